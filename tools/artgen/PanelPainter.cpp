/*
 * Draws the front panel of a de-esser as scalable artwork: plates, knobs, readouts, keys, lamps
 * and fader. Coordinates are in face pixels; small helpers turn them into paths, which the Canvas
 * fills, strokes or blurs in back-to-front order. paintBackground lays down the whole face in its
 * resting, mostly unlit state, and the methods after it draw single lit or movable pieces on their
 * own. Both sides take their geometry from the same tables and sprite positions, so a lit mark
 * lands exactly on its dark counterpart. The constructor measures the typeface first, because text
 * sizing divides by that measurement.
 */
#include "PanelPainter.h"

#include "FaceLayout.h"

#include <algorithm>
#include <cmath>

using juce::Colour;
using juce::Path;
using juce::Point;
using juce::Rectangle;

namespace
{
// Palette. The lit blue is the interface's accent (the update colour); unlit segments use the
// blue-grey that bypassed display marks turn into, a little darker so they read as off.
const Colour chassis { 0xff0a0b0d };
const Colour plateTop { 0xff1c1f24 }, plateBottom { 0xff15171b };
const Colour moduleTop { 0xff21242a }, moduleBottom { 0xff1a1c21 };
const Colour edgeDark { 0xff0b0c0e };
const Colour glass { 0xff07080b };
const Colour ghost { 0xff131828 };       // unlit display segments
const Colour ghostDot { 0xff1a2134 };    // unlit LED dots, lamps and meter segments
const Colour accent { 0xff52b4f0 };
const Colour litCore { 0xffc4e9ff };
const Colour litSegment { 0xff9fdcff };
const Colour legend = juce::Colours::white.withAlpha (0.62f);
const Colour scaleText = juce::Colours::white.withAlpha (0.5f);
const Colour strip { 0xff0b0c0e };

Point<float> centreOf (FacePoint p) { return { p.x, p.y }; }
Rectangle<float> rectOf (FaceRect r) { return { r.x, r.y, r.w, r.h }; }

Path rounded (Rectangle<float> r, float radius)
{
    Path p;
    p.addRoundedRectangle (r, radius);
    return p;
}

Path disc (Point<float> centre, float radius)
{
    Path p;
    p.addEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
    return p;
}

// ---- seven-segment readouts -------------------------------------------------------------------

struct DigitCell
{
    // The outer bounds of the digit, stroke thickness included; digitPath moves its centre lines
    // inwards by half a stroke to stay within them.
    float left, top, width, height, stroke;
};

// Geometry and bloom of one readout, shared by the ghost digits and the lit ones, so that changing
// a cell moves both together.
struct ReadoutLook
{
    std::array<DigitCell, 4> cells; // by digit group; a zero width marks a group that never shows
    // Blur of the wide bloom in face pixels; paintLit derives its tighter halo from it.
    float glowSigma;
};

// Cell of each digit group, placed inside that group's sprites (editor/SpriteTables.h) so that
// a 1 keeps to the right of its cell, and around the printed decimal points and legends.
const ReadoutLook& lookOf (PanelPainter::Readout readout)
{
    // Only the two middle groups have cells. The place of group 0 is taken by the fixed minus sign
    // of paintPrintedMarks, and the decimal point at x 145.4 sits in the gap between 143 and
    // 148.5.
    static const ReadoutLook reduction { { { { 0, 0, 0, 0, 0 }, { 129.0f, 378.0f, 14.0f, 21.0f, 3.0f },
                                             { 148.5f, 378.0f, 14.0f, 21.0f, 3.0f }, {} } }, 2.0f };
    // Cells stand 19 pixels apart. The decimal point at x 405.6 falls between the second cell,
    // which ends at 402, and the third, which starts at 409.
    static const ReadoutLook frequency { { { { 371.0f, 376.0f, 12.0f, 22.0f, 2.6f }, { 390.0f, 376.0f, 12.0f, 22.0f, 2.6f },
                                             { 409.0f, 376.0f, 12.0f, 22.0f, 2.6f }, { 428.0f, 376.0f, 12.0f, 22.0f, 2.6f } } }, 1.8f };
    static const ReadoutLook meter { { { { 39.0f, 381.0f, 7.0f, 15.0f, 1.8f }, { 50.0f, 381.0f, 7.0f, 15.0f, 1.8f },
                                         { 64.0f, 381.0f, 7.0f, 15.0f, 1.8f }, {} } }, 1.3f };
    static const ReadoutLook dryWet { { { { 681.5f, 273.5f, 10.0f, 18.0f, 2.2f }, { 695.0f, 273.5f, 10.0f, 18.0f, 2.2f },
                                          { 709.5f, 273.5f, 10.0f, 18.0f, 2.2f }, {} } }, 1.4f };
    switch (readout)
    {
        case PanelPainter::Readout::reduction: return reduction;
        case PanelPainter::Readout::frequency: return frequency;
        case PanelPainter::Readout::meter: return meter;
        case PanelPainter::Readout::dryWet: return dryWet;
    }
    // Reached only by a value that matches none of the cases; it keeps the returned reference
    // valid.
    return reduction;
}

// Segments a to g as bits 0 to 6.
constexpr std::array<int, 10> segmentsOfDigit { 0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f };

// A bar with pointed ends, centred on y and t thick. The ends must be more than 1.32 t apart, or
// the slanted tips would cross.
Path horizontalSegment (float x1, float x2, float y, float t)
{
    // The gap pulls each tip back from the corner where two segments meet. For t = 3 the half
    // thickness is 1.5 and the gap 0.48, so a bar from 112 to 121.4 has its tips at 112.48 and
    // 120.92.
    const float h = t * 0.5f, gap = t * 0.16f;
    Path p;
    p.startNewSubPath (x1 + gap, y);
    p.lineTo (x1 + gap + h, y - h);
    p.lineTo (x2 - gap - h, y - h);
    p.lineTo (x2 - gap, y);
    p.lineTo (x2 - gap - h, y + h);
    p.lineTo (x1 + gap + h, y + h);
    p.closeSubPath();
    return p;
}

// The same bar turned upright, with y1 the upper end. Its 45 degree tips run parallel to those of
// a horizontal segment at the same corner, which leaves an even slit between the two.
Path verticalSegment (float x, float y1, float y2, float t)
{
    const float h = t * 0.5f, gap = t * 0.16f;
    Path p;
    p.startNewSubPath (x, y1 + gap);
    p.lineTo (x + h, y1 + gap + h);
    p.lineTo (x + h, y2 - gap - h);
    p.lineTo (x, y2 - gap);
    p.lineTo (x - h, y2 - gap - h);
    p.lineTo (x - h, y1 + gap + h);
    p.closeSubPath();
    return p;
}

// Builds one path from the set bits of segments; no bits give an empty path. The segments do not
// overlap, so they can be filled and blurred as a single shape.
Path digitPath (const DigitCell& cell, int segments)
{
    // Centre lines of the strokes. The cell at 129, 378 of 14 by 21 with stroke 3 gives l = 130.5,
    // r = 141.5, top = 379.5, mid = 388.5 and bottom = 397.5.
    const float t = cell.stroke, h = t * 0.5f;
    const float l = cell.left + h, r = cell.left + cell.width - h;
    const float top = cell.top + h, mid = cell.top + cell.height * 0.5f, bottom = cell.top + cell.height - h;
    Path p;
    // Bits run clockwise from the top bar, with the middle bar last. A 2 is 0x5b: top, upper
    // right, bottom, lower left and middle. A 1 is 0x06, both bars on r, which is why it hugs the
    // right of its cell.
    if (segments & 0x01) p.addPath (horizontalSegment (l, r, top, t));
    if (segments & 0x02) p.addPath (verticalSegment (r, top, mid, t));
    if (segments & 0x04) p.addPath (verticalSegment (r, mid, bottom, t));
    if (segments & 0x08) p.addPath (horizontalSegment (l, r, bottom, t));
    if (segments & 0x10) p.addPath (verticalSegment (l, mid, bottom, t));
    if (segments & 0x20) p.addPath (verticalSegment (l, top, mid, t));
    if (segments & 0x40) p.addPath (horizontalSegment (l, r, mid, t));
    return p;
}

// A lit mark: a soft blue bloom, a tighter halo and a pale core.
void paintLit (Canvas& c, const Path& shape, float sigma)
{
    // Widest blur first and core last, so the bloom never veils the crisp shape. A sigma of 2
    // gives a halo of 0.8.
    c.glow (shape, accent.withAlpha (0.55f), sigma);
    c.glow (shape, accent.withAlpha (0.6f), sigma * 0.4f);
    c.fill (shape, litSegment);
}

// Printed lit marks stay inside their display-off areas, so their bloom is kept small.
void paintPrintedLit (Canvas& c, const Path& shape)
{
    c.glow (shape, accent.withAlpha (0.5f), 0.7f);
    c.fill (shape, litSegment);
}

Path decimalPoint (Point<float> centre, float radius)
{
    return rounded ({ centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f }, radius * 0.45f);
}

// ---- layout of the panel's own parts ----------------------------------------------------------

const Rectangle<float> meterWindow { 39.0f, 148.0f, 27.0f, 204.0f };
const Rectangle<float> meterReadoutWindow { 29.0f, 371.0f, 50.0f, 35.0f };
const Rectangle<float> reductionReadoutWindow { 104.0f, 365.0f, 72.0f, 45.0f };
const Rectangle<float> frequencyReadoutWindow { 360.0f, 364.0f, 112.0f, 46.0f };
const Rectangle<float> dryWetReadoutWindow { 672.0f, 262.0f, 62.0f, 41.0f };

// The points rest on the bottom edge of their digits: here 397.3 plus the radius 1.7 is 399, the
// same as 378 + 21 of the cells. Moving a cell means moving its point too.
const Point<float> reductionDecimalPoint { 145.4f, 397.3f };
const Point<float> frequencyDecimalPoint { 405.6f, 396.4f };
const Point<float> meterDecimalPoint { 60.5f, 394.8f };
const Point<float> dryWetDecimalPoint { 707.3f, 290.2f };

// The titles of the three upper modules share one baseline.
constexpr float moduleTitleBaseline = 123.0f;

// The cap's indicator at rest (0 dB) and the fader scale: 20 dB is faderTravel higher.
constexpr float capIndicatorY = 342.67f;

const Rectangle<float> bypassTrack { 727.0f, 57.0f, 40.0f, 12.6f };

// The height comes from the lit segment's sprite, so the dark segments, the printed scale and the
// lit segments stay aligned. This file asks for indices 0 to 19.
float meterLedCentreY (int i) { return PanelPainter::spriteCentre (meterLedSprites[(size_t) i]).y; }
} // namespace

// ---- construction and fonts --------------------------------------------------------------------

PanelPainter::PanelPainter (juce::Typeface::Ptr medium, juce::Typeface::Ptr regular)
    : mediumTypeface (std::move (medium)), regularTypeface (std::move (regular))
{
    // A capital H has a flat top and foot, so its ink height is the cap height. Measuring it at
    // font height 100 gives the ratio that font() divides by. The member is read because the
    // parameter has already been moved from.
    const auto h = textPath (juce::Font (mediumTypeface).withHeight (100.0f), "H", 0.0f, 0.0f).getBounds();
    capHeightPerFontHeight = h.getHeight() / 100.0f;
}

// Takes the wanted height of the capitals in face pixels, not the font height. With a ratio of
// 0.7, a cap height of 7 asks for a font height of 10. The ratio measured on the medium face
// serves both weights.
juce::Font PanelPainter::font (bool medium, float capHeight) const
{
    return juce::Font (medium ? mediumTypeface : regularTypeface).withHeight (capHeight / capHeightPerFontHeight);
}

// Sprite positions and sizes are in pixels of the threefold image, hence the division by 3. A
// sprite at dstX 300 that is 30 wide has its centre at (300 + 15) / 3 = 105 face pixels.
juce::Point<float> PanelPainter::spriteCentre (const Sprite& s)
{
    return { ((float) s.dstX + (float) s.srcW * 0.5f) / 3.0f, ((float) s.dstY + (float) s.srcH * 0.5f) / 3.0f };
}

// Written as a corner plus an offset in threefold pixels, then divided by 3: this one comes to
// about (538.2, 469.9). The background, the label position and the label's fitting all start from
// this point.
juce::Point<float> PanelPainter::splitLampCentre() { return { (1599.0f + 15.6f) / 3.0f, (1393.0f + 16.8f) / 3.0f }; }
juce::Point<float> PanelPainter::lookaheadLampCentre() { return { (2179.0f + 15.6f) / 3.0f, (1392.0f + 16.8f) / 3.0f }; }

// ---- background --------------------------------------------------------------------------------

void PanelPainter::paintBackground (Canvas& c) const
{
    // Must come first, since it fills the whole face with an opaque colour and would cover
    // anything drawn earlier.
    paintPanel (c);
    paintLogo (c);
    paintBypassSwitch (c);
    paintMeterAndFader (c);

    c.fill (centredTextPath (font (true, 8.0f), "Frequency", frequencyKnobCentre.x, moduleTitleBaseline), legend);
    // The ring radius, 90.4 here and 55 for the other knob, is repeated in the glow methods
    // further down, and the dot radius in the lit dots. Change them together.
    paintKnob (c, centreOf (frequencyKnobCentre), 90.4f, 72.0f, freqArcSprites.data(), (int) freqArcSprites.size(), 2.7f);
    c.fill (centredTextPath (font (true, 8.0f), "Dry/Wet", dryWetKnobCentre.x, moduleTitleBaseline), legend);
    paintKnob (c, centreOf (dryWetKnobCentre), 55.0f, 42.0f, wetArcSprites.data(), (int) wetArcSprites.size(), 2.5f);

    // The windows are filled with opaque glass, so they have to be in place before the ghost
    // digits and printed marks that lie on them.
    paintReadoutWindow (c, meterReadoutWindow);
    paintReadoutWindow (c, reductionReadoutWindow);
    paintReadoutWindow (c, frequencyReadoutWindow);
    paintReadoutWindow (c, dryWetReadoutWindow);
    for (auto readout : { Readout::reduction, Readout::frequency, Readout::meter, Readout::dryWet })
        paintGhostDigits (c, readout);
    paintPrintedMarks (c);

    paintRows (c);
    // Both lamp labels in one size: the one at which the longer fits its narrower button.
    const auto lampFont = std::min ({ lampLabelFont (rectOf (splitButton), splitLampCentre(), "Band Split"),
                                      lampLabelFont (rectOf (lookaheadButton), lookaheadLampCentre(), "Lookahead") },
                                    [] (const juce::Font& a, const juce::Font& b)
                                    { return a.getHeight() * a.getHorizontalScale() < b.getHeight() * b.getHorizontalScale(); });
    // The fonts were compared by height times horizontal scale, the measure of how wide a text
    // runs, because a fitted font may have been narrowed, shrunk or both.
    paintLampButton (c, rectOf (splitButton), splitLampCentre(), "Band Split", lampFont);
    paintLampButton (c, rectOf (lookaheadButton), lookaheadLampCentre(), "Lookahead", lampFont);
    paintBottomStrip (c);
}

void PanelPainter::paintPanel (Canvas& c) const
{
    Path all;
    all.addRectangle (0.0f, 0.0f, faceWidth, faceHeight);
    c.fill (all, chassis);

    // The plate ends at 3 + 503 = 506 while the bottom strip starts at 508, which leaves a dark
    // seam of chassis 2 pixels high between them.
    const Rectangle<float> plate { 3.0f, 3.0f, faceWidth - 6.0f, 503.0f };
    c.fill (rounded (plate, 10.0f), c.gradient (plateTop, plate.getTopLeft(), plateBottom, plate.getBottomLeft()));
    // Inset by 0.6 so that the 1 pixel line runs from 0.1 to 1.1 inside the edge and does not
    // spill onto the chassis.
    c.stroke (rounded (plate.reduced (0.6f), 9.5f), 1.0f, juce::Colours::white.withAlpha (0.05f));

    // Brushed grain: faint horizontal strokes of random length and brightness.
    juce::Random random (20240611);
    // The seed is fixed, so repeated runs give the same grain. The pattern also depends on the
    // order of the random calls in the loop; adding or swapping one changes the strokes after it.
    for (int i = 0; i < 2600; ++i)
    {
        const float y = plate.getY() + random.nextFloat() * plate.getHeight();
        const float x = plate.getX() + random.nextFloat() * plate.getWidth();
        const float length = 20.0f + random.nextFloat() * 160.0f;
        Path line;
        line.startNewSubPath (x, y);
        // Ends stop 4 pixels short of the right edge. A stroke that starts inside that margin
        // simply runs back to the same limit.
        line.lineTo (juce::jmin (plate.getRight() - 4.0f, x + length), y);
        const bool light = random.nextBool();
        // White gets about a quarter of black's opacity, since a light line shows up much sooner
        // on a plate this dark.
        c.stroke (line, 0.35f, (light ? juce::Colours::white : juce::Colours::black).withAlpha (light ? 0.012f : 0.05f));
    }

    // Modules: raised plates with a lit top edge and a dark outline.
    const Rectangle<float> modules[] { { 16.0f, 104.0f, 176.0f, 316.0f }, { 200.0f, 104.0f, 332.0f, 316.0f },
                                       { 540.0f, 104.0f, 276.0f, 316.0f }, { 16.0f, 428.0f, 800.0f, 72.0f } };
    // The modules are separated by gutters of 8 pixels: the first ends at 16 + 176 = 192 and the
    // next starts at 200.
    for (const auto& m : modules)
    {
        // The shadow is shifted 2 pixels down and drawn first, so the opaque body hides its middle
        // and only the blurred rim remains.
        c.glow (rounded (m.translated (0.0f, 2.0f), 8.0f), juce::Colours::black.withAlpha (0.55f), 3.0f);
        c.fill (rounded (m, 8.0f), c.gradient (moduleTop, m.getTopLeft(), moduleBottom, m.getBottomLeft()));
        c.stroke (rounded (m, 8.0f), 1.0f, edgeDark);
        // Inset by 1, this line covers 0.6 to 1.4 inside the edge and so clears the dark outline,
        // which reaches 0.5 inwards.
        c.stroke (rounded (m.reduced (1.0f), 7.0f), 0.8f, juce::Colours::white.withAlpha (0.045f));
    }

    // Two screws in the header.
    for (float x : { 30.0f, 802.0f })
    {
        const Point<float> centre { x, 58.0f };
        c.glow (disc (centre.translated (0.0f, 0.8f), 5.6f), juce::Colours::black.withAlpha (0.7f), 1.0f);
        c.fill (disc (centre, 5.4f), c.gradient (Colour (0xff5b6068), centre.translated (-3.0f, -3.0f),
                                                   Colour (0xff23262b), centre.translated (3.0f, 4.0f)));
        Path slot;
        // Built around the origin so that the rotation turns it about its own middle; only then is
        // it moved onto the screw.
        slot.addRectangle (-3.6f, -0.55f, 7.2f, 1.1f);
        slot.applyTransform (juce::AffineTransform::rotation (0.6f).translated (centre));
        c.fill (slot, Colour (0xff121316));
        c.stroke (disc (centre, 5.4f), 0.5f, juce::Colours::black.withAlpha (0.6f));
    }
}

void PanelPainter::paintLogo (Canvas& c) const
{
    const auto area = rectOf (logoArea);
    auto word = textPath (font (true, 20.0f), "orvel", 0.0f, 0.0f);
    const auto ink = word.getBounds();
    const float scale = 31.0f / ink.getHeight();
    // Moving the ink to the origin first keeps the scaling from shifting it. The word ends up 31
    // pixels high whatever size it was set in, and 15.5, half of that, centres it in the logo
    // area.
    word.applyTransform (juce::AffineTransform::translation (-ink.getX(), -ink.getY()).scaled (scale)
                             .translated (area.getX() + 4.0f, area.getCentreY() - 15.5f));
    const auto placed = word.getBounds();
    c.glow (word, juce::Colours::black.withAlpha (0.6f), 1.2f);
    c.fill (word, c.gradient (Colour (0xfff4f6f8), placed.getTopLeft(), Colour (0xffc9cdd3), placed.getBottomLeft()));

    // The LED full stop of the mark.
    const Point<float> dot { placed.getRight() + 5.5f, placed.getBottom() - 2.6f };
    // Its centre lies one radius above the bottom of the word's ink, so the dot stands on the same
    // line as the letters.
    c.glow (disc (dot, 2.6f), accent.withAlpha (0.7f), 2.0f);
    c.fill (disc (dot, 2.6f), c.gradient (litCore, dot.translated (-0.8f, -0.8f), accent, dot.translated (2.6f, 2.6f), true));

    c.fill (textPath (font (false, 6.6f), "de-esser", dot.x + 9.0f, placed.getBottom()),
            juce::Colours::white.withAlpha (0.45f));
}

void PanelPainter::paintBypassSwitch (Canvas& c) const
{
    c.fill (rightAlignedTextPath (font (true, 7.6f), "Bypass", bypassTrack.getX() - 9.0f, bypassTrack.getCentreY() + 4.0f), legend);

    // Half the height as corner radius gives fully round ends. Only the empty track is drawn here;
    // the knob is a separate piece, painted by paintBypassKnob.
    const auto track = rounded (bypassTrack, bypassTrack.getHeight() * 0.5f);
    c.fill (track, Colour (0xff050607));
    c.innerShadow (track, juce::Colours::black, 1.5f, { 0.0f, 1.2f });
    // The rim grows by 0.6 on each side and its radius by the same amount, which keeps both curves
    // concentric.
    c.stroke (rounded (bypassTrack.expanded (0.6f), bypassTrack.getHeight() * 0.5f + 0.6f), 0.7f,
              juce::Colours::white.withAlpha (0.07f));
}

void PanelPainter::paintMeterAndFader (Canvas& c) const
{
    // Gain-reduction meter: dark column with unlit segments and its scale in dB on the left.
    paintReadoutWindow (c, meterWindow);
    for (int i = 0; i < 20; ++i)
    {
        const float y = meterLedCentreY (i);
        // The same rectangle and corner radius as in paintMeterLed; if they differed, dark edges
        // would show around a lit segment.
        c.fill (rounded ({ 47.25f, y - 2.5f, 10.5f, 5.0f }, 1.0f), ghostDot);
    }
    const auto numbers = font (true, 6.2f);
    for (int d = 0; d <= 20; d += 5)
    {
        // Each segment stands for 1 dB, so a number belongs on the boundary after that many
        // segments: 5 sits midway between segments 4 and 5. The ends have a neighbour on one side
        // only and are placed 4.8 pixels beyond the outer segments, which also keeps the indices
        // within 0 to 19.
        const float y = d == 0 ? meterLedCentreY (0) - 4.8f
                      : d == 20 ? meterLedCentreY (19) + 4.8f
                                : (meterLedCentreY (d - 1) + meterLedCentreY (d)) * 0.5f;
        c.fill (rightAlignedTextPath (numbers, juce::String (d), 35.5f, y + 2.8f), scaleText);
    }

    // Reduction fader: scale on the left (the cap's pointer reads it), slot, legend above.
    c.fill (centredTextPath (font (true, 8.0f), "Reduction", 131.0f, moduleTitleBaseline), legend);
    for (int db = 0; db <= 20; ++db)
    {
        // Linear scale upwards from the cap's resting line: 0 dB lies at 342.67, 10 dB half of
        // faderTravel above it and 20 dB the whole of it.
        const float y = capIndicatorY - faderTravel * (float) db / 20.0f;
        const bool major = db % 5 == 0;
        Path tick;
        // Long and short ticks share their right end at x = 100 (92 + 8 and 95 + 5), facing the
        // pointer. Those on the other side share their left end at 162.
        tick.addRectangle (major ? 92.0f : 95.0f, y - 0.35f, major ? 8.0f : 5.0f, 0.7f);
        c.fill (tick, juce::Colours::white.withAlpha (major ? 0.45f : 0.22f));
        Path right;
        right.addRectangle (162.0f, y - 0.35f, major ? 7.0f : 4.0f, 0.7f);
        c.fill (right, juce::Colours::white.withAlpha (major ? 0.3f : 0.14f));
        if (major)
            c.fill (rightAlignedTextPath (numbers, juce::String (db), 89.0f, y + 2.8f), scaleText);
    }

    const auto slotArea = rectOf (faderSlot);
    const auto slot = rounded (slotArea, faderSlotCornerRadius);
    c.fill (slot, Colour (0xff030304));
    c.innerShadow (slot, juce::Colours::black, 2.0f, { 0.0f, 1.5f });
    c.stroke (rounded (slotArea.expanded (0.7f), faderSlotCornerRadius + 0.7f), 0.8f, juce::Colours::white.withAlpha (0.08f));
    Path centreLine;
    // Kept 6 pixels away from both ends of the slot, clear of its rounded corners.
    centreLine.addRectangle (slotArea.getCentreX() - 0.4f, slotArea.getY() + 6.0f, 0.8f, slotArea.getHeight() - 12.0f);
    c.fill (centreLine, juce::Colours::white.withAlpha (0.05f));
}

// Paints one knob without any value shown: channel, dark dots, body and cap, from the outside in.
// dots must point to dotCount sprites. The dots follow their sprite positions, while ringRadius
// only places the channel around them.
void PanelPainter::paintKnob (Canvas& c, Point<float> centre, float ringRadius, float bodyRadius,
                              const Sprite* dots, int dotCount, float dot) const
{
    // Recessed channel that holds the LED dots.
    Path channel = disc (centre, ringRadius + 7.0f);
    // The second circle becomes a hole only because of the even-odd rule set next; with non-zero
    // winding the whole disc would be filled. A ring radius of 90.4 gives a channel from 83.4 to
    // 97.4.
    channel.addPath (disc (centre, ringRadius - 7.0f));
    channel.setUsingNonZeroWinding (false);
    c.fill (channel, Colour (0xff111317));
    c.innerShadow (channel, juce::Colours::black.withAlpha (0.9f), 1.5f, { 0.0f, 1.2f });

    for (int i = 0; i < dotCount; ++i)
    {
        const auto p = spriteCentre (dots[i]);
        // A rim 0.7 pixels wider than the dot makes it look set into the channel.
        c.fill (disc (p, dot + 0.7f), Colour (0xff08090b));
        c.fill (disc (p, dot), c.gradient (Colour (0xff222b41), p.translated (0.0f, -dot), ghostDot, p.translated (0.0f, dot)));
    }

    // Body: shadow, knurled skirt, spun cap with its highlight, and a shallow centre dimple.
    c.glow (disc (centre.translated (0.0f, 4.0f), bodyRadius), juce::Colours::black.withAlpha (0.8f), bodyRadius * 0.09f);
    c.fill (disc (centre, bodyRadius), c.gradient (Colour (0xff30343b), centre.translated (0.0f, -bodyRadius),
                                                   Colour (0xff131518), centre.translated (0.0f, bodyRadius)));
    // The count grows with the radius, so the knurling is equally fine on both knobs: 72 gives 115
    // ridges and 42 gives 67, each a little under 4 pixels apart at the rim.
    const int ridges = (int) (bodyRadius * 1.6f);
    for (int i = 0; i < ridges; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * (float) i / (float) ridges;
        Path ridge;
        ridge.startNewSubPath (centre.getPointOnCircumference (bodyRadius - 0.6f, a));
        // The ridges end at 0.86 of the radius and the cap drawn afterwards reaches 0.8, so a
        // smooth band is left between them.
        ridge.lineTo (centre.getPointOnCircumference (bodyRadius * 0.86f, a));
        c.stroke (ridge, 0.5f, (i % 2 == 0 ? juce::Colours::white.withAlpha (0.07f) : juce::Colours::black.withAlpha (0.35f)));
    }
    c.stroke (disc (centre, bodyRadius - 0.3f), 0.6f, juce::Colours::black.withAlpha (0.8f));

    const float capRadius = bodyRadius * 0.8f;
    c.glow (disc (centre.translated (0.0f, 1.5f), capRadius), juce::Colours::black.withAlpha (0.7f), capRadius * 0.04f);
    c.fill (disc (centre, capRadius), c.gradient (Colour (0xff4b5059), centre.translated (-capRadius * 0.5f, -capRadius),
                                                  Colour (0xff1b1d21), centre.translated (capRadius * 0.5f, capRadius)));
    // Seeding from the radius gives each of the two knobs its own grain, repeated identically on
    // the next run.
    juce::Random random ((juce::int64) (bodyRadius * 1000.0f));
    for (float r = 1.0f; r < capRadius - 1.0f; r += 0.45f)
        c.stroke (disc (centre, r), 0.25f, (random.nextBool() ? juce::Colours::white : juce::Colours::black)
                                               .withAlpha (0.018f + 0.02f * random.nextFloat()));
    // Specular sweep: a soft light patch up and to the left, a fainter one down and to the right.
    for (const auto& [offset, alpha] : { std::pair { -0.45f, 0.16f }, std::pair { 0.5f, 0.06f } })
    {
        Path sheen;
        // The wedge spans 1.1 radians around offset * 3, measured clockwise from the top: -0.45
        // gives -1.9 to -0.8, and 0.5 gives 0.95 to 2.05. The last argument leaves a small hole in
        // the middle.
        sheen.addPieSegment (centre.x - capRadius, centre.y - capRadius, capRadius * 2.0f, capRadius * 2.0f,
                             offset * 3.0f - 0.55f, offset * 3.0f + 0.55f, 0.15f);
        // The blur spreads past the wedge, so it is clipped to the cap. The saved state is
        // restored after each pass; otherwise the clip would also cut what is drawn later. The
        // clip needs toDevice because the path is in face pixels.
        juce::Graphics::ScopedSaveState state (c.graphics);
        c.graphics.reduceClipRegion (disc (centre, capRadius), c.toDevice);
        c.glow (sheen, juce::Colours::white.withAlpha (alpha), capRadius * 0.12f);
    }
    c.stroke (disc (centre, capRadius - 0.4f), 0.8f, juce::Colours::white.withAlpha (0.1f));
    // Dark above and light below, the reverse of the cap's own gradient, so the centre reads as
    // hollow.
    c.fill (disc (centre, capRadius * 0.16f), c.gradient (Colour (0xff17191c), centre.translated (0.0f, -capRadius * 0.16f),
                                                          Colour (0xff3d4148), centre.translated (0.0f, capRadius * 0.16f)));
}

// Also used for the tall meter column. Its contents must be painted afterwards, as the glass is
// opaque.
void PanelPainter::paintReadoutWindow (Canvas& c, Rectangle<float> area) const
{
    const auto window = rounded (area, 4.0f);
    c.stroke (rounded (area.expanded (1.0f), 5.0f), 1.2f, juce::Colours::white.withAlpha (0.06f));
    c.fill (window, glass);
    c.innerShadow (window, juce::Colours::black, 2.0f, { 0.0f, 1.5f });
    c.stroke (window, 0.8f, Colour (0xff020203));
}

void PanelPainter::paintGhostDigits (Canvas& c, Readout readout) const
{
    const auto& look = lookOf (readout);
    // An 8 has every segment, so whichever digit is lit later covers part of the same ghost shape.
    for (size_t g = 0; g < look.cells.size(); ++g)
    {
        const auto& cell = look.cells[g];
        if (cell.width <= 0.0f)
            continue;
        // A leading position that only ever shows a 1 keeps only the segments of a 1.
        const bool onlyOne = (readout == Readout::frequency || readout == Readout::dryWet) && g == 0;
        c.fill (digitPath (cell, onlyOne ? segmentsOfDigit[1] : segmentsOfDigit[8]), ghost);
    }
    // Only this readout's point is switched, with paintDecimalPoint as its lit form. The points of
    // the other readouts are printed lit and need no ghost.
    if (readout == Readout::reduction)
        c.fill (decimalPoint (reductionDecimalPoint, 1.7f), ghost);
}

void PanelPainter::paintPrintedMarks (Canvas& c) const
{
    // The fixed minus sign of the reduction readout, in the style of a middle segment: 388.5 is
    // the mid height of its digits, 378 + 21 / 2, and 3 is their stroke.
    paintPrintedLit (c, horizontalSegment (112.0f, 121.4f, 388.5f, 3.0f));
    paintPrintedLit (c, decimalPoint (frequencyDecimalPoint, 1.5f));
    // The baseline at 398 is the bottom edge of the frequency digits, 376 + 22.
    paintPrintedLit (c, textPath (font (true, 7.0f), "kHz", 443.6f, 398.0f));
    paintPrintedLit (c, decimalPoint (meterDecimalPoint, 1.0f));
    paintPrintedLit (c, decimalPoint (dryWetDecimalPoint, 1.3f));
}

// ---- switch rows -------------------------------------------------------------------------------

namespace
{
// Describes one row of keys for both the resting and the lit drawing. The pointers refer to tables
// and string literals that it does not own.
struct RowLook
{
    const FaceRect* keys;
    int count;
    // Rows with fewer than five keys leave the remaining entries null, so only indices below count
    // may be read.
    std::array<const char*, 5> labels;
    const char* legend; // printed left of the row, or above it when legendAbove
    bool legendAbove;
};

const RowLook& rowLook (PanelPainter::Row row)
{
    // The count must agree with both the position table and the labels given; nothing here checks
    // it.
    static const RowLook listenMode { listenModePositions.data(), 3, { "AUTO", "ON", "OFF" }, "Listen", false };
    static const RowLook listenType { listenTypePositions.data(), 2, { "What\xe2\x80\x99s removed", "Filter" }, "Listen Type", false };
    static const RowLook response { responsePositions.data(), 3, { "O", "V", "X" }, "Response", true };
    // The minus sign is written as UTF-8 bytes. The literal is split before the digit because a
    // hex escape takes in as many hex digits as follow, and \x92 would otherwise swallow the 3 or
    // the 6.
    static const RowLook speed { speedPositions.data(), 5, { "+6", "+3", "0", "\xe2\x88\x92" "3", "\xe2\x88\x92" "6" }, "Speed", true };
    switch (row)
    {
        case PanelPainter::Row::listenMode: return listenMode;
        case PanelPainter::Row::listenType: return listenType;
        case PanelPainter::Row::response: return response;
        case PanelPainter::Row::speed: return speed;
    }
    return listenMode;
}

// Cap height shared by the row keys and the lamp buttons, so their labels match unless one has to
// be shrunk to fit.
constexpr float keyLabelCap = 7.2f;
} // namespace

void PanelPainter::paintRows (Canvas& c) const
{
    for (auto row : { Row::listenMode, Row::listenType, Row::response, Row::speed })
    {
        const auto& look = rowLook (row);
        // The tray is the union of the key rectangles grown by 2 pixels, so it follows the layout
        // tables by itself. Starting from the first key means a row needs at least one.
        auto tray = rectOf (look.keys[0]);
        for (int i = 1; i < look.count; ++i)
            tray = tray.getUnion (rectOf (look.keys[i]));
        tray = tray.expanded (2.0f);
        c.fill (rounded (tray, 5.0f), Colour (0xff0c0d10));
        c.innerShadow (rounded (tray, 5.0f), juce::Colours::black, 1.2f, { 0.0f, 1.0f });
        c.stroke (rounded (tray.expanded (0.6f), 5.6f), 0.7f, juce::Colours::white.withAlpha (0.06f));

        for (int i = 0; i < look.count; ++i)
            paintKey (c, rectOf (look.keys[i]), juce::String::fromUTF8 (look.labels[(size_t) i]), keyLabelCap, false);

        const auto legendFont = font (true, 7.6f);
        if (look.legendAbove)
            c.fill (centredTextPath (legendFont, look.legend, tray.getCentreX(), tray.getY() - 7.0f), legend);
        else
            c.fill (rightAlignedTextPath (legendFont, look.legend, tray.getX() - 8.0f, tray.getCentreY() + 4.0f), legend);
    }
}

// Both states use the same body outline, so a lit key painted over a resting one covers it. An
// empty label is allowed: its width of 0 never exceeds the room, so the division below is not
// reached.
void PanelPainter::paintKey (Canvas& c, Rectangle<float> key, const juce::String& label, float capHeight, bool lit) const
{
    const auto body = rounded (key.reduced (0.4f), 3.2f);
    if (lit)
    {
        c.glow (body, accent.withAlpha (0.55f), 1.0f);
        c.fill (body, c.gradient (Colour (0xff2f5f85), key.getTopLeft(), Colour (0xff1b3a55), key.getBottomLeft()));
        // With no offset the inner shadow becomes an even blue glow along the whole edge instead
        // of a recess.
        c.innerShadow (body, accent.withAlpha (0.6f), 1.6f, { 0.0f, 0.0f });
        Path bar = rounded ({ key.getX() + 7.0f, key.getY() + 3.0f, key.getWidth() - 14.0f, 1.6f }, 0.8f);
        c.glow (bar, accent, 1.0f);
        c.fill (bar, litCore);
    }
    else
    {
        c.fill (body, c.gradient (Colour (0xff2d3138), key.getTopLeft(), Colour (0xff202328), key.getBottomLeft()));
        Path top;
        top.addRectangle (key.getX() + 3.0f, key.getY() + 0.9f, key.getWidth() - 6.0f, 0.6f);
        c.fill (top, juce::Colours::white.withAlpha (0.09f));
    }
    c.stroke (body, 0.7f, juce::Colours::black.withAlpha (0.85f));

    // The label, shrunk when needed to keep 5 pixels clear on each side.
    auto f = font (true, capHeight);
    const float room = key.getWidth() - 10.0f;
    const float width = textPath (f, label, 0.0f, 0.0f).getBounds().getWidth();
    // Text width grows in step with its height, so one proportional step is enough: a label 50
    // wide in 40 pixels of room goes from 7.2 to 5.76.
    if (width > room)
        f = font (true, capHeight * room / width);
    // The cap height is worked out again from the font because it may have shrunk. Half of it puts
    // the capitals around the centre, and the extra pixel sets them slightly low: 4.6 below the
    // middle at full size.
    const auto text = centredTextPath (f, label, key.getCentreX(), key.getCentreY() + 1.0f + f.getHeight() * capHeightPerFontHeight * 0.5f);
    if (lit)
    {
        c.glow (text, accent.withAlpha (0.9f), 1.2f);
        c.fill (text, juce::Colours::white);
    }
    else
    {
        c.fill (text, juce::Colours::white.withAlpha (0.6f));
    }
}

// position counts from 0 in the order of the row's labels and must be below its count.
void PanelPainter::paintLitKey (Canvas& c, Row row, int position) const
{
    const auto& look = rowLook (row);
    paintKey (c, rectOf (look.keys[position]), juce::String::fromUTF8 (look.labels[(size_t) position]), keyLabelCap, true);
}

// The dark bezel of the lamp has a radius of 3.1, so the label starts 2.4 pixels clear of it.
float PanelPainter::lampLabelLeft (Point<float> lamp)
{
    return lamp.x + 5.5f;
}

juce::Font PanelPainter::lampLabelFont (Rectangle<float> button, Point<float> lamp, const juce::String& label) const
{
    // A label too long for its room is first set a little narrower and only then smaller, so it
    // keeps the height of the other labels as long as it can.
    const float room = button.getRight() - 3.5f - lampLabelLeft (lamp);
    auto f = font (true, keyLabelCap);
    const float width = textPath (f, label, 0.0f, 0.0f).getBounds().getWidth();
    constexpr float narrowest = 0.86f;
    // width was measured at normal proportions, so the ratio is the scale needed: 54 in a room of
    // 50 asks for about 0.93, while 70 would ask for 0.71 and is held at 0.86.
    if (width > room)
        f = f.withHorizontalScale (std::max (narrowest, room / width));
    // For the width of 70, 0.86 still leaves 60.2 in a room of 50, so the cap height drops to 7.2
    // * 50 / 60.2, about 5.98, with the narrowing kept.
    if (width * f.getHorizontalScale() > room)
        f = font (true, keyLabelCap * room / (width * narrowest)).withHorizontalScale (narrowest);
    return f;
}

void PanelPainter::paintLampButton (Canvas& c, Rectangle<float> button, Point<float> lamp, const juce::String& label,
                                    const juce::Font& labelFont) const
{
    const auto tray = button.expanded (2.0f);
    c.fill (rounded (tray, 5.0f), Colour (0xff0c0d10));
    c.innerShadow (rounded (tray, 5.0f), juce::Colours::black, 1.2f, { 0.0f, 1.0f });
    c.stroke (rounded (tray.expanded (0.6f), 5.6f), 0.7f, juce::Colours::white.withAlpha (0.06f));
    // The key gets no label of its own, because paintKey would centre it; here the text has to
    // start beside the lamp.
    paintKey (c, button, {}, keyLabelCap, false);
    paintUnlitLamp (c, lamp);

    // The label beside the lamp, centred on it.
    const float cap = labelFont.getHeight() * capHeightPerFontHeight;
    const auto text = textPath (labelFont, label, lampLabelLeft (lamp), lamp.y + cap * 0.5f);
    c.fill (text, juce::Colours::white.withAlpha (0.6f));
}

void PanelPainter::paintUnlitLamp (Canvas& c, Point<float> centre) const
{
    c.fill (disc (centre, 3.1f), Colour (0xff060708));
    c.stroke (disc (centre, 3.1f), 0.5f, juce::Colours::white.withAlpha (0.08f));
    // The lens is 2.3 in radius and the one in paintLitLamp 2.4, so the lit lamp hides it
    // completely.
    c.fill (disc (centre, 2.3f), c.gradient (Colour (0xff27314a), centre.translated (0.0f, -2.3f), ghostDot, centre.translated (0.0f, 2.3f)));
}

void PanelPainter::paintBottomStrip (Canvas& c) const
{
    Path band;
    band.addRectangle (0.0f, 508.0f, faceWidth, faceHeight - 508.0f);
    c.fill (band, c.gradient (strip, { 0.0f, 508.0f }, Colour (0xff08090a), { 0.0f, faceHeight }));
    // Two thin lines form the step below the plate: black from 508 to 508.8, then a faint light
    // one right under it.
    Path edge;
    edge.addRectangle (0.0f, 508.0f, faceWidth, 0.8f);
    c.fill (edge, juce::Colours::black);
    Path lip;
    lip.addRectangle (0.0f, 508.8f, faceWidth, 0.5f);
    c.fill (lip, juce::Colours::white.withAlpha (0.04f));
}

// ---- sprites -----------------------------------------------------------------------------------

void PanelPainter::paintDigit (Canvas& c, Readout readout, int group, int digit) const
{
    // group picks a cell from 0 to 3 and digit a pattern from 0 to 9; neither is checked. Only the
    // lit segments are drawn, since the dark ones belong to the background.
    const auto& look = lookOf (readout);
    paintLit (c, digitPath (look.cells[(size_t) group], segmentsOfDigit[(size_t) digit]), look.glowSigma);
}

void PanelPainter::paintDecimalPoint (Canvas& c) const
{
    // The same centre and radius as the ghost point, with the bloom of the reduction digits.
    paintLit (c, decimalPoint (reductionDecimalPoint, 1.7f), 2.0f);
}

void PanelPainter::paintFrequencyDot (Canvas& c, Point<float> centre) const
{
    // The halo fades to zero opacity exactly at the rim of its disc, so no edge is visible. The
    // core drawn over it has the radius of the dark dot in the knob's ring, 2.7.
    c.fill (disc (centre, 8.0f), c.gradient (accent.withAlpha (0.45f), centre, accent.withAlpha (0.0f), centre.translated (8.0f, 0.0f), true));
    c.glow (disc (centre, 2.7f), accent.withAlpha (0.8f), 1.2f);
    c.fill (disc (centre, 2.7f), c.gradient (Colour (0xfff2fbff), centre.translated (-0.6f, -0.8f), Colour (0xff6cc4f6), centre.translated (2.7f, 2.7f), true));
}

void PanelPainter::paintDryWetDot (Canvas& c, Point<float> centre) const
{
    // Like the frequency dot but smaller, to suit the 2.5 pixel dots of this knob.
    c.fill (disc (centre, 7.8f), c.gradient (accent.withAlpha (0.45f), centre, accent.withAlpha (0.0f), centre.translated (7.8f, 0.0f), true));
    c.glow (disc (centre, 2.5f), accent.withAlpha (0.8f), 1.1f);
    c.fill (disc (centre, 2.5f), c.gradient (Colour (0xfff2fbff), centre.translated (-0.6f, -0.8f), Colour (0xff6cc4f6), centre.translated (2.5f, 2.5f), true));
}

namespace
{
void paintGlowRing (Canvas& c, Point<float> centre, float radius)
{
    Path arc;
    // Angles run clockwise from the top, so the arc covers 276 degrees and leaves 84 open at the
    // bottom.
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, juce::degreesToRadians (-138.0f),
                       juce::degreesToRadians (138.0f), true);
    Path ring;
    // Canvas blurs the filled area of a path, so the bare arc is first turned into the outline of
    // a 4 pixel wide band. The band itself is not filled; only its glow is drawn.
    juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (ring, arc);
    c.glow (ring, accent.withAlpha (0.55f), 3.0f);
}
} // namespace

void PanelPainter::paintFrequencyGlow (Canvas& c) const { paintGlowRing (c, centreOf (frequencyKnobCentre), 90.4f); }
void PanelPainter::paintDryWetGlow (Canvas& c) const { paintGlowRing (c, centreOf (dryWetKnobCentre), 55.0f); }

void PanelPainter::paintMeterLed (Canvas& c, int index) const
{
    const float y = meterLedCentreY (index);
    const auto body = rounded ({ 47.25f, y - 2.5f, 10.5f, 5.0f }, 1.0f);
    c.glow (body, accent.withAlpha (0.7f), 1.0f);
    // The deeper the segment, the deeper its blue.
    const float depth = (float) index / 19.0f;
    c.fill (body, c.gradient (litCore.interpolatedWith (Colour (0xff8fd0ff), depth), { 52.5f, y - 2.5f },
                              Colour (0xff62bdf3).interpolatedWith (Colour (0xff3c8fe6), depth), { 52.5f, y + 2.5f }));
}

void PanelPainter::paintLitLamp (Canvas& c, Point<float> centre) const
{
    c.fill (disc (centre, 5.2f), c.gradient (accent.withAlpha (0.5f), centre, accent.withAlpha (0.0f), centre.translated (5.2f, 0.0f), true));
    c.fill (disc (centre, 2.4f), c.gradient (Colour (0xfff2fbff), centre.translated (-0.5f, -0.7f), Colour (0xff5fbdf4), centre.translated (2.4f, 2.4f), true));
}

// Outline of the cap in its resting position at 0 dB, shared by the cap and its shadow so that
// they fit together.
juce::Path PanelPainter::capBody() const
{
    // Centred on the slot; the sprite's extra room on the left holds the pointer.
    const float width = 47.8f, height = 35.0f;
    return rounded ({ faderSlot.x + faderSlot.w * 0.5f - width * 0.5f, capIndicatorY - height * 0.5f, width, height }, 3.5f);
}

void PanelPainter::paintFaderShadow (Canvas& c) const
{
    const auto body = capBody();
    Path outside;
    outside.addRectangle (body.getBounds().expanded (40.0f));
    outside.addPath (body);
    // Even-odd filling turns the rectangle and the cap into a frame with a cap-shaped hole. Used
    // as a clip, it keeps the shadow out from under the cap, and its 40 pixel margin is far wider
    // than the blur.
    outside.setUsingNonZeroWinding (false);
    juce::Graphics::ScopedSaveState state (c.graphics);
    c.graphics.reduceClipRegion (outside, c.toDevice);
    c.glow (body, juce::Colours::black.withAlpha (0.85f), 1.9f);
    Path lower = body;
    lower.applyTransform (juce::AffineTransform::translation (0.0f, 1.0f));
    c.glow (lower, juce::Colours::black.withAlpha (0.5f), 1.4f);
}

void PanelPainter::paintFaderCap (Canvas& c) const
{
    const auto body = capBody();
    const auto b = body.getBounds();

    c.fill (body, c.gradient (Colour (0xff9aa0a8), b.getTopLeft(), Colour (0xff4a4f56), b.getBottomLeft()));
    // Grip grooves above and below the indicator, lit from above.
    for (int i = 1; i <= 4; ++i)
        for (float side : { -1.0f, 1.0f })
        {
            // The grooves lie 6.1 to 15.4 pixels either side of the indicator, inside the cap's
            // half height of 17.5.
            const float y = capIndicatorY + side * (3.0f + 3.1f * (float) i);
            Path dark, light;
            dark.addRectangle (b.getX() + 3.0f, y - 0.45f, b.getWidth() - 6.0f, 0.8f);
            light.addRectangle (b.getX() + 3.0f, y + 0.35f, b.getWidth() - 6.0f, 0.6f);
            c.fill (dark, Colour (0xff2c2f34).withAlpha (0.8f));
            c.fill (light, Colour (0xffd5d9de).withAlpha (0.45f));
        }
    Path top;
    top.addRectangle (b.getX() + 2.0f, b.getY() + 0.6f, b.getWidth() - 4.0f, 0.8f);
    c.fill (top, Colour (0xffe9ecef).withAlpha (0.7f));
    c.stroke (body, 0.8f, Colour (0xff121315));

    // The blue indicator across the cap and its pointer to the scale.
    Path line = rounded ({ b.getX() + 1.5f, capIndicatorY - 1.1f, b.getWidth() - 3.0f, 2.2f }, 1.0f);
    {
        juce::Graphics::ScopedSaveState state (c.graphics);
        // Keeps the glow of the indicator on the cap. The clip ends with this block, because the
        // pointer drawn below lies mostly outside the cap.
        c.graphics.reduceClipRegion (body, c.toDevice);
        c.glow (line, accent.withAlpha (0.8f), 1.2f);
    }
    c.fill (line, Colour (0xff6cc4f6));
    Path pointer;
    // The tip at 103.2 stops 3.2 pixels short of the scale ticks, and the base reaches 0.5 into
    // the cap so that no gap shows between them.
    pointer.addTriangle (103.2f, capIndicatorY, b.getX() + 0.5f, capIndicatorY - 3.2f, b.getX() + 0.5f, capIndicatorY + 3.2f);
    c.fill (pointer, accent);
}

void PanelPainter::paintBypassKnob (Canvas& c, bool on) const
{
    // The two states differ only in where the knob sits; the drawing is the same.
    const auto& sprite = on ? bypassOnSprite : bypassOffSprite;
    const auto centre = spriteCentre (sprite);
    // 16.4 high against the track's 12.6, so the knob stands out by 1.9 above and below when
    // centred on it.
    const Rectangle<float> knob { centre.x - 10.0f, centre.y - 8.2f, 20.0f, 16.4f };
    const auto body = rounded (knob, 3.0f);
    c.glow (body, juce::Colours::black.withAlpha (0.8f), 0.9f);
    c.fill (body, c.gradient (Colour (0xffb4bac2), knob.getTopLeft(), Colour (0xff5a6068), knob.getBottomLeft()));
    // Five upright grooves 2.6 apart, at most 5.2 from the centre, each a dark line with a light
    // one directly to its right.
    for (int i = -2; i <= 2; ++i)
    {
        Path dark, light;
        dark.addRectangle (centre.x + (float) i * 2.6f - 0.45f, knob.getY() + 3.5f, 0.8f, knob.getHeight() - 7.0f);
        light.addRectangle (centre.x + (float) i * 2.6f + 0.35f, knob.getY() + 3.5f, 0.55f, knob.getHeight() - 7.0f);
        c.fill (dark, Colour (0xff33373c).withAlpha (0.8f));
        c.fill (light, Colour (0xffe2e5e9).withAlpha (0.5f));
    }
    c.stroke (body, 0.7f, Colour (0xff111214));
}
