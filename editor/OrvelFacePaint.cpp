// Painting the control surface in layer order, from the members alone: background, bypassed
// look, lit controls, fader, bypass switch, helper text, update pill and the bottom strip.

#include "OrvelFace.h"

#include "FaceLayout.h"
#include "FilterDesign.h"
#include "SpriteGeometry.h"
#include "UiFont.h"
#include "VersionText.h"

#include <cmath>

namespace
{
// Opaque, so the face still covers whatever lies behind it when the background image isn't valid.
const juce::Colour noBackgroundFill { 0xff15171a };
const juce::Colour updatePillColour { 0xff52b4f0 };
const juce::Colour separatorColour = juce::Colours::white.withAlpha ((juce::uint8) 0x38);

// White marks and texts of the strip: active or hovered, available, idle, unavailable.
constexpr float activeAlpha = 0.92f;
constexpr float availableAlpha = 0.62f;
constexpr float idleAlpha = 0.32f;
constexpr float unavailableAlpha = 0.22f;

constexpr float pillArrowStroke = 1.3f;
// The glyph is only moved or mirrored, not scaled, so this is also its width in face pixels before
// any display scaling.
constexpr float historyArrowStroke = 1.45f;
constexpr float historyArrowWidth = 12.0f;


const juce::String descriptionSeparator = "     ";

// Keys of the images that are not atlas crops, for the resampled artwork (crops use their
// source corner, which is never negative).
constexpr int backgroundKey = -1;
constexpr int bypassedCapKey = -2;
constexpr int unlitLampKey = -3;
// Patch i takes this key minus i: -4, -5, -6 and so on. Everything from -4 down therefore belongs
// to the patches, and a further fixed key below -3 would collide with them.
constexpr int firstDisplayOffPatchKey = -4;

// Where a whole threefold image is drawn (its top-left corner, threefold pixels), as a sprite's
// destination.
Sprite placedAt (int x, int y)
{
    // Only the destination is filled in; the zero source fields suit whole images, which are not
    // cropped. The casts need coordinates that fit 16 bits.
    return { 0, 0, 0, 0, (std::int16_t) x, (std::int16_t) y };
}

juce::Font stripFont()
{
    return getUiFont (11.0f, true);
}

juce::Font descriptionFont()
{
    return getUiFont (11.0f, false);
}

juce::Colour white (float alpha)
{
    return juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
}

void drawStripText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    g.drawText (text, area, juce::Justification::centredLeft, false);
}

// The hooked shaft and the left-pointing head of the undo glyph, 12 x 10.2 in its own pixels.
juce::Path makeHistoryGlyph()
{
    // The arc's angles run clockwise from twelve o'clock, so 0 to pi bulges to the right, from (8,
    // 3.2) to (8, 10.4) around (8, 6.8). That starts it exactly where the first line ends, and the
    // shaft stays one stroke.
    juce::Path glyph;
    glyph.startNewSubPath (1.2f, 3.2f);
    glyph.lineTo (8.0f, 3.2f);
    glyph.addCentredArc (8.0f, 6.8f, 3.6f, 3.6f, 0.0f, 0.0f, juce::MathConstants<float>::pi);
    glyph.lineTo (5.6f, 10.4f);
    glyph.startNewSubPath (4.2f, 0.2f);
    glyph.lineTo (1.2f, 3.2f);
    glyph.lineTo (4.2f, 6.2f);
    return glyph;
}

float historyArrowAlpha (bool available, bool hovered)
{
    if (! available)
        return unavailableAlpha;
    return hovered ? activeAlpha : availableAlpha;
}

// Returns a pointer into the table, which must outlive its use, or null for an index outside it.
// drawControls skips null, so an unknown choice simply leaves every lamp of that row unlit.
template <std::size_t N>
const Sprite* choiceSprite (const std::array<Sprite, N>& table, int index)
{
    return index >= 0 && index < (int) N ? &table[(std::size_t) index] : nullptr;
}
} // namespace

// The link test is the same one openReleaseLink makes, so the pill isn't offered for a link that
// function would refuse to open.
bool offersVerifiedUpdate (const UpdateInfo& info)
{
    return info.status == UpdateStatus::updateAvailable && info.url.startsWithIgnoreCase ("https://");
}

// updatePillBounds measures this text and drawUpdatePill draws it. Both must go through here, or
// the pill's width would no longer fit its words.
juce::String updatePillText (const juce::String& latestVersion)
{
    // The middle dot is U+00B7.
    return juce::String (juce::CharPointer_UTF8 ("Update available \xc2\xb7 "))
           + formatVersionForDisplay (latestVersion);
}

void OrvelFace::paint (juce::Graphics& g)
{
    // Matters for images drawn through a scaling transform; copies already on whole device pixels
    // gain nothing from it.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (backgroundImage.isValid())
        drawArtwork (g, backgroundImage, backgroundKey, placedAt (0, 0), 0.0f, 1.0f);
    else
        g.fillAll (noBackgroundFill);

    // While bypassed the displays go dark and the background shows every control unlit.
    if (snapshot.bypass)
    {
        // The index is part of the key, so each patch keeps its own resampled copy: patch 0 has
        // key -4, patch 1 has key -5. Reordering the patches while copies are held would show the
        // wrong ones.
        for (size_t i = 0; i < displayOffPatches.size(); ++i)
        {
            const auto& patch = displayOffPatches[i];
            drawArtwork (g, patch.image, firstDisplayOffPatchKey - (int) i, placedAt (patch.x, patch.y), 0.0f, 1.0f);
        }
    }
    else
    {
        drawControls (g);
    }

    // From here on the layers are drawn in both states, over the dark patches or the lit controls.
    drawFader (g);
    drawSprite (g, snapshot.bypass ? bypassOnSprite : bypassOffSprite, 0.0f, 1.0f);
    drawHelperText (g);
    drawUpdatePill (g);
    drawBottomStrip (g);
}

// Runs only while not bypassed. It draws just the lit parts, because the background already shows
// each control unlit.
void OrvelFace::drawControls (juce::Graphics& g)
{
    drawLedArc (g, freqArcSprites.data(), (int) freqArcSprites.size(), freqGlowSprite, snapshot.frequency);
    // Dry/wet is held as 0 to 10, so 7.5 goes to the arc as 0.75.
    drawLedArc (g, wetArcSprites.data(), (int) wetArcSprites.size(), wetGlowSprite, snapshot.dryWet / 10.0f);
    drawReadouts (g);

    // An entry is null when its choice index is out of range; the other rows are still drawn.
    for (const auto* sprite : { choiceSprite (listenModeSprites, snapshot.listenMode),
                                choiceSprite (listenTypeSprites, snapshot.listenType),
                                choiceSprite (responseSprites, snapshot.response),
                                choiceSprite (speedSprites, snapshot.speed) })
        if (sprite != nullptr)
            drawSprite (g, *sprite, 0.0f, 1.0f);

    if (snapshot.split)
        drawSprite (g, splitLampSprite, 0.0f, 1.0f);
    if (snapshot.lookahead)
        drawSprite (g, hqLampSprite, 0.0f, 1.0f);

    // The meter grows from its top, the 0 dB end, downward.
    for (int i = 0; i < std::min (snapshot.litLeds, (int) meterLedSprites.size()); ++i)
        drawSprite (g, meterLedSprites[(std::size_t) i], 0.0f, 1.0f);
}

// The table holds the digits of the first group, then those of the next, so digit 7 of group 2 is
// entry 2 * digitGroupSize + 7. A digit outside the range, such as -1, leaves the place blank. The
// group itself isn't checked: the caller must not ask for more groups than the table has.
void OrvelFace::drawDigit (juce::Graphics& g, const Sprite* table, int group, int digit)
{
    if (digit >= 0 && digit < digitGroupSize)
        drawSprite (g, table[group * digitGroupSize + digit], 0.0f, 1.0f);
}

void OrvelFace::drawReadouts (juce::Graphics& g)
{
    // groupCount must not exceed the four entries of ReadoutDigits or the groups in the table.
    const auto drawGroups = [this, &g] (const Sprite* table, const ReadoutDigits& shown, int groupCount)
    {
        for (int group = 0; group < groupCount; ++group)
            drawDigit (g, table, group, shown.digits[(std::size_t) group]);
    };
    const auto threeDigits = [] (int value)
    {
        const auto split = splitDigits (value);
        ReadoutDigits shown;
        // The fourth place exists for the frequency readout; -1 keeps it blank here.
        shown.digits = { split.hundreds, split.tens, split.units, -1 };
        return shown;
    };

    // The decimal point is a sprite of its own, so the formatter reports it as a flag beside the
    // digits.
    const auto reduction = reductionReadoutDigits (snapshot.reduction);
    if (reduction.decimalPoint)
        drawSprite (g, decimalPointSprite, 0.0f, 1.0f);
    drawGroups (reductionDigitSprites.data(), reduction, 3);
    drawGroups (freqDigitSprites.data(), frequencyReadoutDigits (frequencyForDisplay ((double) snapshot.frequency)), 4);
    drawGroups (meterDigitSprites.data(), threeDigits (snapshot.readout), 3);
    // Clamped before scaling so the result stays within 0 to 100: 7.46 shows as 75, and 10 needs
    // all three places.
    drawGroups (wetDigitSprites.data(),
                threeDigits ((int) std::lround (juce::jlimit (0.0f, 10.0f, snapshot.dryWet) * 10.0f)), 3);
}

void OrvelFace::drawFader (juce::Graphics& g)
{
    // Clamped so that a larger reduction can't push the cap past the end of its travel. A
    // reduction of 5 gives an offset of -faderTravel / 4, and 0 leaves the cap at its sprite's own
    // position.
    const float reduction = juce::jlimit (0.0f, 20.0f, snapshot.reduction);
    const float offset = -faderTravel * reduction / 20.0f;

    // The shadow moves with the cap but never darkens the slot the cap runs in.
    {
        // Limits the clip to the shadow; the cap below must be drawn unclipped, since it sits over
        // the slot.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path outsideSlot;
        outsideSlot.addRectangle (getLocalBounds().toFloat());
        outsideSlot.addRoundedRectangle (faderSlot.x, faderSlot.y, faderSlot.w, faderSlot.h, faderSlotCornerRadius,
                                         faderSlotCornerRadius, true, true, true, true);
        // With even-odd filling, a point inside both the face rectangle and the slot is enclosed
        // twice and counts as outside, which makes the slot a hole in the clip. Under the non-zero
        // rule the slot could stay filled and be darkened.
        outsideSlot.setUsingNonZeroWinding (false);
        g.reduceClipRegion (outsideSlot);
        drawSprite (g, faderShadowSprite, offset, 1.0f);
    }

    // Both branches place the cap by faderCapSprite and the same offset, so switching bypass
    // doesn't move it. Without a valid bypassed image the normal cap is used.
    if (snapshot.bypass && bypassedCapImage.isValid())
        drawArtwork (g, bypassedCapImage, bypassedCapKey, faderCapSprite, offset, 1.0f);
    else
        drawSprite (g, faderCapSprite, offset, 1.0f);
}

void OrvelFace::drawHelperText (juce::Graphics& g)
{
    // Written as a negated comparison so that a NaN alpha also draws nothing.
    if (shownHelperText.isEmpty() || ! (helperAlpha > 0.0f))
        return;

    const auto area = helperTextArea();
    const auto clip = area.getSmallestIntegerContainer();
    // Returns before any text is laid out when the repaint is elsewhere on the face.
    if (! g.clipRegionIntersects (clip))
        return;

    // The first line feed parts title from description. Without one the whole text is the title,
    // and later ones stay in the description.
    const int lineFeed = shownHelperText.indexOfChar ('\n');
    const auto title = lineFeed < 0 ? shownHelperText : shownHelperText.substring (0, lineFeed);
    const auto description = lineFeed < 0 ? juce::String() : shownHelperText.substring (lineFeed + 1);

    juce::AttributedString text;
    text.setJustification (juce::Justification::centredLeft);
    // Without this a long text would wrap onto further lines, and the strip has room for one.
    text.setWordWrap (juce::AttributedString::none);
    text.setLineSpacing (0.0f);
    // The fade multiplies the normal strength, so at helperAlpha 0.5 the title is drawn at 0.46
    // and the description at 0.31.
    text.append (title, stripFont(), white (activeAlpha * helperAlpha));
    if (description.isNotEmpty())
        text.append (descriptionSeparator + description, descriptionFont(), white (availableAlpha * helperAlpha));

    // A text longer than the area is cut off at its right edge.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (clip);
    text.draw (g, area);
}

void OrvelFace::drawUpdatePill (juce::Graphics& g)
{
    // Empty bounds mean there is no pill, which includes having no update checker. The pointer is
    // used below without another test, so this return has to stay ahead of it.
    const auto pill = updatePillBounds();
    if (! (pill.getWidth() > 0.0f && pill.getHeight() > 0.0f))
        return;

    // No background: coloured text, then an arrow up and to the right in the last 15 pixels.
    g.setColour (updatePillHovered ? juce::Colours::white : updatePillColour);
    g.setFont (stripFont());
    const auto info = updateChecker->getUpdateInfo();
    // Leaves out the same arrow width that updatePillBounds added, so the text gets just the width
    // it was measured at.
    drawStripText (g, updatePillText (info.latest),
                   pill.withWidth (std::max (0.0f, pill.getWidth() - updatePillArrowWidth)));

    // The arrow's tip is at xr + 6, one pixel inside the pill's right edge, which leaves room for
    // half of the 1.3-pixel stroke.
    const float xr = pill.getRight() - 7.0f, cy = pill.getCentreY();
    juce::Path arrow;
    arrow.startNewSubPath (xr, cy + 3.0f);
    arrow.lineTo (xr + 6.0f, cy - 3.0f);
    arrow.startNewSubPath (xr + 1.8f, cy - 3.0f);
    arrow.lineTo (xr + 6.0f, cy - 3.0f);
    arrow.lineTo (xr + 6.0f, cy + 1.2f);
    g.strokePath (arrow, juce::PathStrokeType (pillArrowStroke, juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));
}

// Rounded outward, so a repaint touching just a fractional edge of the strip still counts as
// touching it.
juce::Rectangle<int> OrvelFace::bottomStripBounds()
{
    return toRectangle (bottomStripArea).getSmallestIntegerContainer();
}

void OrvelFace::drawBottomStrip (juce::Graphics& g)
{
    // What is drawn here is what the tick compares against, so a paint clipped elsewhere (the
    // meter's, on every tick while audio plays) must record nothing: the history may have changed
    // since the strip was last drawn.
    if (! g.clipRegionIntersects (bottomStripBounds()))
        return;

    // Read once, then both recorded and drawn, so the shown members match what is on screen.
    // drawSlotLabel reads shownSlot, so the recording must come before the labels.
    const auto state = readStripState();
    shownCanUndo = state.canUndo;
    shownCanRedo = state.canRedo;
    shownSlot = state.slot;
    shownOversamplingOn = state.oversamplingOn;
    shownOversamplingAvailable = state.oversamplingAvailable;

    drawHistoryArrow (g, undoArrowX, false, historyArrowAlpha (state.canUndo, hoveredStripItem == StripItem::undo));
    drawHistoryArrow (g, redoArrowX, true, historyArrowAlpha (state.canRedo, hoveredStripItem == StripItem::redo));

    g.setFont (stripFont());
    drawSlotLabel (g, 0, "A");
    drawSlotLabel (g, 1, "B");

    g.setColour (separatorColour);
    // A thin line in the 3-pixel gap between the labels.
    const float separatorX = slotLabelLeft + stripFont().getStringWidthFloat ("A") + slotLabelPadding + 1.0f;
    g.fillRect (juce::Rectangle<float> (separatorX, 519.0f, 1.0f, 10.0f));

    const bool available = state.oversamplingAvailable;
    // A setting that is on but unavailable is shown as unavailable, not as lit.
    const bool lit = available && state.oversamplingOn;
    if (lit)
    {
        drawArtwork (g, unlitLampImage, unlitLampKey, osLampSprite, 0.0f, 1.0f);
        drawSprite (g, osLampSprite, 0.0f, 1.0f);
    }
    else
    {
        drawArtwork (g, unlitLampImage, unlitLampKey, osLampSprite, 0.0f, available ? 0.5f : 0.25f);
    }

    // Hovering brightens the label only when oversampling is available and off, from 0.32 to 0.62;
    // the lit and unavailable strengths ignore the mouse.
    float labelAlpha = unavailableAlpha;
    if (lit)
        labelAlpha = activeAlpha;
    else if (available)
        labelAlpha = hoveredStripItem == StripItem::oversampling ? availableAlpha : idleAlpha;
    g.setFont (stripFont());
    g.setColour (white (labelAlpha));
    drawStripText (g, "OS", toRectangle (oversamplingLabelArea));
}

void OrvelFace::drawHistoryArrow (juce::Graphics& g, float x, bool mirrored, float alpha)
{
    // Built on the first call and shared by both arrows; the placement below moves it. Mirrored,
    // the head's tip at 1.2 lands at x + 10.8, so the redo arrow points right within the same 12
    // pixels.
    static const juce::Path glyph = makeHistoryGlyph();
    // Mirrored, (px, py) goes to (x + 12 - px, top + py).
    const auto placement = mirrored
                               ? juce::AffineTransform (-1.0f, 0.0f, x + historyArrowWidth, 0.0f, 1.0f, historyArrowTop)
                               : juce::AffineTransform::translation (x, historyArrowTop);
    const juce::PathStrokeType stroke (historyArrowStroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (white (alpha));
    g.strokePath (glyph, stroke, placement);
}

// Draws from shownSlot, so drawBottomStrip must have recorded the state first. The hover test adds
// the slot number to StripItem::slotA, which needs slot B's item to come directly after it.
void OrvelFace::drawSlotLabel (juce::Graphics& g, int slot, const juce::String& text)
{
    float alpha = idleAlpha;
    if (slot == shownSlot)
        alpha = activeAlpha;
    else if (hoveredStripItem == StripItem::slotA + slot)
        alpha = availableAlpha;

    const auto bounds = abButtonBounds (slot);
    g.setColour (white (alpha));
    // Half the padding is taken off each side, which leaves exactly the measured width of the
    // letter.
    drawStripText (g, text, bounds.reduced (slotLabelPadding * 0.5f, 0.0f));
}

// An empty rectangle stands for no pill; drawUpdatePill and helperTextArea both test for that.
juce::Rectangle<float> OrvelFace::updatePillBounds() const
{
    if (updateChecker == nullptr)
        return {};

    const auto info = updateChecker->getUpdateInfo();
    if (! offersVerifiedUpdate (info))
        return {};

    // The right edge is fixed and the width follows the text, so a longer version number moves the
    // left edge and shortens the helper text area.
    const float width = stripFont().getStringWidthFloat (updatePillText (info.latest)) + updatePillArrowWidth;
    return { updatePillRight - width, bottomStripTop, width, stripHeight };
}

// Zero and below mean A, anything above means B. B starts after A's measured width, so a change of
// strip font moves B along with it.
juce::Rectangle<float> OrvelFace::abButtonBounds (int slot)
{
    const auto font = stripFont();
    const float widthA = font.getStringWidthFloat ("A");
    if (slot <= 0)
        return { slotLabelLeft, bottomStripTop, widthA + slotLabelPadding, stripHeight };

    const float widthB = font.getStringWidthFloat ("B");
    return { slotLabelLeft + widthA + slotLabelGap, bottomStripTop, widthB + slotLabelPadding, stripHeight };
}

// The text ends short of the pill when there is one, otherwise at the pill's right limit. A pill
// reaching past the text's left edge gives a width of 0, not a negative one.
juce::Rectangle<float> OrvelFace::helperTextArea() const
{
    const auto pill = updatePillBounds();
    const bool pillShown = pill.getWidth() > 0.0f && pill.getHeight() > 0.0f;
    const float right = pillShown ? pill.getX() - helperTextPillGap : updatePillRight;
    return { helperTextLeft, bottomStripTop, std::max (0.0f, right - helperTextLeft), stripHeight };
}
