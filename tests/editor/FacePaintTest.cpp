// The face's paint, judged by telling pixels: the digit rules of the readouts, the bypassed look,
// the fader shadow kept out of the slot, the bottom strip's alphas, the update pill, the helper
// text and missing artwork. References are drawn with the face's own sprite code.

#include "FaceTestSupport.h"

#include "ParameterIds.h"
#include "UiFont.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace id = ParameterIds;

// Tests set the face's snapshot, strip or helper state directly, paint the face, and compare the
// result with a picture built by reference() from the same drawing code. Since both sides share
// that code, a comparison judges which artwork is drawn, where and how strongly, and not whether
// the artwork itself looks right.
struct FacePaint : FaceFixture
{
    // Returned by reference, so a test can overwrite single fields after readSnapshot() and paint
    // a state the processor is not in.
    FaceSnapshot& snapshot() { return OrvelFaceTestAccess::snapshot (face); }

    // Puts the checker in the state that makes the pill appear: updateAvailable together with an
    // https link. Tests that need the pill on screen call this first.
    void publishUpdate()
    {
        UpdateCheckerTestAccess::publish (*processor.updateChecker,
                                          { UpdateStatus::updateAvailable, "1.3.0", "https://x.invalid" });
    }

    // The background as paint draws it, then whatever draw adds, at the given scale.
    juce::Image reference (const std::function<void (juce::Graphics&)>& draw = {}, float scale = 1.0f)
    {
        // The face measures 832 by 536 units, so a scale of 2 gives an image of 1664 by 1072
        // pixels.
        const int w = juce::roundToInt (832.0f * scale), h = juce::roundToInt (536.0f * scale);
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::Graphics g (image);
        // With the scale in the transform, draw callbacks keep working in face coordinates
        // whatever the size of the image.
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        OrvelFaceTestAccess::drawArtwork (face, g, OrvelFaceTestAccess::background (face), -1000, {});
        // An empty std::function tests false, and calling one would throw. This is what lets
        // reference() with no arguments give the bare background.
        if (draw)
            draw (g);
        return image;
    }

    juce::Image withSprites (std::initializer_list<const Sprite*> sprites)
    {
        return reference ([&] (juce::Graphics& g) {
            for (const auto* sprite : sprites)
                face.drawSprite (g, *sprite, 0.0f, 1.0f);
        });
    }
};

// Largest difference of any channel over a face-pixel area of two images of one scale.
int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> faceArea, float scale = 1.0f)
{
    // Scales the area, rounds it outwards to whole pixels and clips it to the first image: { 98,
    // 517, 13, 13 } at scale 2 becomes { 196, 1034, 26, 26 }. The second image is not checked, so
    // it must be at least as large. An area wholly outside leaves nothing to visit and gives 0.
    const auto area = (faceArea.toFloat() * scale).getSmallestIntegerContainer().getIntersection (a.getBounds());
    int largest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // The channels are promoted to int before the subtraction, so a negative difference
            // survives until std::abs. Alpha is not compared.
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()) });
        }
    return largest;
}

// The brightest channel value over a face-pixel area: white marks at alpha a over the dark
// strip peak near 10 + a x 245 where their strokes cover whole pixels.
int peakBrightness (const juce::Image& image, juce::Rectangle<int> faceArea, float scale)
{
    const auto area = (faceArea.toFloat() * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    int peak = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The casts give the list a single type, which std::max needs for an initializer list.
            peak = std::max ({ peak, (int) p.getRed(), (int) p.getGreen(), (int) p.getBlue() });
        }
    return peak;
}

int expectedPeak (float alpha)
{
    return juce::roundToInt (10.0f + alpha * 245.0f);
}

// Pixels over a face-pixel area that are clearly blue (the update pill's colour).
int bluePixels (const juce::Image& image, juce::Rectangle<int> faceArea)
{
    // Takes no scale and does no clipping, so it needs an image painted at scale 1 and an area
    // inside it.
    int count = 0;
    for (int y = faceArea.getY(); y < faceArea.getBottom(); ++y)
        for (int x = faceArea.getX(); x < faceArea.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Blue has to exceed red by more than 60. White, grey and black have equal channels
            // and never count, which is why a pill turned white yields 0.
            count += (int) p.getBlue() - (int) p.getRed() > 60 ? 1 : 0;
        }
    return count;
}

// Columns of a face-pixel band that hold ink brighter than the strip's background.
std::vector<bool> inkColumns (const juce::Image& image, int top, int bottom)
{
    // One flag per image column, so the index equals the face's x only for an image painted at
    // scale 1.
    std::vector<bool> ink ((size_t) image.getWidth(), false);
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = top; y < bottom; ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.25f)
                ink[(size_t) x] = true;
    return ink;
}

// Gives the last inked column in the half-open range from..to, or -1 when there is none. The range
// is not checked, so to must not exceed the image width.
int lastInk (const std::vector<bool>& ink, int from, int to)
{
    int last = -1;
    for (int x = from; x < to; ++x)
        if (ink[(size_t) x])
            last = x;
    return last;
}

// These areas limit what the readout tests compare. They are in face pixels and enclose the digits
// of one readout, so differences elsewhere on the face do not count.
const juce::Rectangle<int> reductionReadout { 119, 368, 53, 39 };
const juce::Rectangle<int> frequencyReadout { 369, 369, 82, 37 };
const juce::Rectangle<int> meterReadout { 32, 375, 44, 28 };
const juce::Rectangle<int> dryWetReadout { 679, 267, 48, 32 };

// Finds a digit's sprite in a table laid out group by group, one group per position. Meter 123
// takes digit 1 of group 0, 2 of group 1 and 3 of group 2. The frequency cases index their table
// directly, because they reach entry 38, beyond the 33 this parameter type allows.
const Sprite* digit (const std::array<Sprite, 33>& table, int group, int d)
{
    return &table[(size_t) (group * digitGroupSize + d)];
}
} // namespace

TEST (ReadoutDigits, ReductionFrequencyAndThreeDigitRules)
{
    struct ReductionCase
    {
        float db;
        // These are the two middle positions of the display. While the point is lit they hold
        // units and tenths, so 9.94 is expected as 9 and 9 with the point, reading 9.9.
        int tens, units;
        bool point;
    };
    // Below 10 the value is rounded to a tenth, from 10 on to a whole number. 9.95 already rounds
    // up to 10 and loses the point, 12.5 goes up to 13, and values outside 0 to 20 are held at the
    // ends.
    for (const auto& c : { ReductionCase { 0.0f, 0, 0, true }, ReductionCase { 9.94f, 9, 9, true },
                           ReductionCase { 9.95f, 1, 0, false }, ReductionCase { 10.0f, 1, 0, false },
                           ReductionCase { 12.5f, 1, 3, false }, ReductionCase { 13.0f, 1, 3, false },
                           ReductionCase { 20.0f, 2, 0, false }, ReductionCase { 25.0f, 2, 0, false },
                           ReductionCase { -1.0f, 0, 0, true } })
    {
        const auto shown = reductionReadoutDigits (c.db);
        // A -1 marks a position without a digit. The reduction readout leaves its two outer
        // positions blank in all of these cases.
        EXPECT_EQ (shown.digits, (std::array<int, 4> { -1, c.tens, c.units, -1 })) << c.db;
        EXPECT_EQ (shown.decimalPoint, c.point) << c.db;
    }

    // The four digits are kilohertz with two decimals, and the leading one is blank below 10 kHz.
    // Halves round up: 12345 Hz is 1234.5 hundredths and reads 12.35, and 9995 Hz carries over to
    // 10.00. The display stops at 19.99 and does not go below 0.00.
    const std::pair<double, std::array<int, 4>> frequencies[] {
        { 6500.0, { -1, 6, 5, 0 } },    { 12345.0, { 1, 2, 3, 5 } },  { 19985.0, { 1, 9, 9, 9 } },
        { 25000.0, { 1, 9, 9, 9 } },    { 990.0, { -1, 0, 9, 9 } },   { 9995.0, { 1, 0, 0, 0 } },
        { 4.0, { -1, 0, 0, 0 } },       { -20.0, { -1, 0, 0, 0 } },
    };
    for (const auto& [hz, digits] : frequencies)
        EXPECT_EQ (frequencyReadoutDigits (hz).digits, digits) << hz;
}

TEST_F (FacePaint, ReadoutsShowTheirDigitRules)
{
    struct Case
    {
        const char* what;
        std::function<void (FaceSnapshot&)> set;
        juce::Rectangle<int> area;
        // The complete set of lit sprites in the area. A missing digit and an extra one both show
        // up as a difference from the reference.
        std::vector<const Sprite*> sprites;
    };
    const auto& red = reductionDigitSprites;
    const auto& meter = meterDigitSprites;
    const auto& wet = wetDigitSprites;
    const auto& freq = freqDigitSprites;
    // The second frequency case uses 12348 Hz instead of 12345, which lies exactly on a rounding
    // boundary and could tip either way after passing through the normalised value. In the dry/wet
    // cases the groups are tens, units and tenths, so 7.5 leaves group 0 dark.
    const Case cases[] {
        { "reduction 0.0", [] (FaceSnapshot& s) { s.reduction = 0.0f; }, reductionReadout,
          { &decimalPointSprite, digit (red, 1, 0), digit (red, 2, 0) } },
        { "reduction 9.9", [] (FaceSnapshot& s) { s.reduction = 9.94f; }, reductionReadout,
          { &decimalPointSprite, digit (red, 1, 9), digit (red, 2, 9) } },
        { "reduction 10", [] (FaceSnapshot& s) { s.reduction = 9.95f; }, reductionReadout,
          { digit (red, 1, 1), digit (red, 2, 0) } },
        { "reduction 13", [] (FaceSnapshot& s) { s.reduction = 12.5f; }, reductionReadout,
          { digit (red, 1, 1), digit (red, 2, 3) } },
        { "reduction 20", [] (FaceSnapshot& s) { s.reduction = 20.0f; }, reductionReadout,
          { digit (red, 1, 2), digit (red, 2, 0) } },
        { "6.50 kHz", [] (FaceSnapshot& s) { s.frequency = normalisedFrequencyFor (6500.0); }, frequencyReadout,
          { &freq[11 + 6], &freq[22 + 5], &freq[33 + 0] } },
        { "12.35 kHz", [] (FaceSnapshot& s) { s.frequency = normalisedFrequencyFor (12348.0); }, frequencyReadout,
          { &freq[1], &freq[11 + 2], &freq[22 + 3], &freq[33 + 5] } },
        { "meter 0", [] (FaceSnapshot& s) { s.readout = 0; }, meterReadout,
          { digit (meter, 1, 0), digit (meter, 2, 0) } },
        { "meter 5", [] (FaceSnapshot& s) { s.readout = 5; }, meterReadout,
          { digit (meter, 1, 0), digit (meter, 2, 5) } },
        { "meter 123", [] (FaceSnapshot& s) { s.readout = 123; }, meterReadout,
          { digit (meter, 0, 1), digit (meter, 1, 2), digit (meter, 2, 3) } },
        { "dry/wet 10", [] (FaceSnapshot& s) { s.dryWet = 10.0f; }, dryWetReadout,
          { digit (wet, 0, 1), digit (wet, 1, 0), digit (wet, 2, 0) } },
        { "dry/wet 7.5", [] (FaceSnapshot& s) { s.dryWet = 7.5f; }, dryWetReadout,
          { digit (wet, 1, 7), digit (wet, 2, 5) } },
        { "dry/wet 0", [] (FaceSnapshot& s) { s.dryWet = 0.0f; }, dryWetReadout,
          { digit (wet, 1, 0), digit (wet, 2, 0) } },
        // Off the tenths grid the readout rounds: truncating would show 2.3 and 9.9.
        { "dry/wet 2.37", [] (FaceSnapshot& s) { s.dryWet = 2.37f; }, dryWetReadout,
          { digit (wet, 1, 2), digit (wet, 2, 4) } },
        { "dry/wet 9.96", [] (FaceSnapshot& s) { s.dryWet = 9.96f; }, dryWetReadout,
          { digit (wet, 0, 1), digit (wet, 1, 0), digit (wet, 2, 0) } },
    };

    for (const auto& c : cases)
    {
        // Starting again from the processor's state undoes the previous case's change, so a case
        // differs by its own field alone. The read has to come before c.set, or it would overwrite
        // the change.
        snapshot() = face.readSnapshot();
        c.set (snapshot());
        const auto painted = paintFace (face);
        const auto expected = reference ([&] (juce::Graphics& g) {
            for (const auto* sprite : c.sprites)
                face.drawSprite (g, *sprite, 0.0f, 1.0f);
        });
        // A difference of 1 is allowed for rounding in the blending.
        EXPECT_LE (largestDifference (painted, expected, c.area), 1) << c.what;
        // The digits are really there: the readout differs from the unlit display.
        EXPECT_GT (largestDifference (painted, reference(), c.area), 60) << c.what;
    }
}

TEST_F (FacePaint, BypassedFaceShowsDarkDisplaysUnlitControlsAGreyCapAndTheSwitchOn)
{
    // Split, HQ and listen mode are switched on so that their lamps and rows have something to
    // lose when the face is bypassed. They must be set before the snapshot is read.
    setPlain (id::split, 1.0f);
    setPlain (id::hq, 1.0f);
    setPlain (id::listenMode, 1.0f);
    snapshot() = face.readSnapshot();
    // Lit LEDs and a non-zero readout give the meter and its digits visible ink without any audio
    // having been processed.
    snapshot().litLeds = 20;
    snapshot().readout = 88;
    const auto lit = paintFace (face);
    // Only this flag changes between the two pictures, so any difference between them comes from
    // the bypassed look.
    snapshot().bypass = true;
    const auto bypassed = paintFace (face);

    const auto k = threefoldToFace;
    // The bypassed look without its cap: the background, the patches laid over it, and the switch
    // sprite last. Patch positions are multiplied by k to get face coordinates, and the keys count
    // down from -1001, below the -1000 that reference() gives the background.
    const auto dark = reference ([&] (juce::Graphics& g) {
        int key = -1001;
        for (const auto& patch : OrvelFaceTestAccess::patches (face))
            OrvelFaceTestAccess::drawArtwork (face, g, patch.image, key--,
                                              { (float) patch.x * k, (float) patch.y * k });
        face.drawSprite (g, bypassOnSprite, 0.0f, 1.0f);
    });

    // Knobs, readouts, switch rows, lamps and meter show the unlit background with its marks
    // darkened; with the processor running they are lit.
    const std::pair<const char*, juce::Rectangle<int>> areas[] {
        { "frequency knob", { 321, 144, 207, 207 } }, { "dry/wet knob", { 630, 127, 136, 137 } },
        { "reduction readout", { 108, 370, 65, 38 } }, { "frequency readout", { 365, 365, 105, 45 } },
        { "meter readout", { 30, 372, 48, 33 } },      { "dry/wet readout", { 677, 265, 52, 36 } },
        { "listen row", { 614, 328, 168, 37 } },       { "split lamp", { 531, 462, 15, 16 } },
        { "lookahead lamp", { 724, 462, 16, 16 } },    { "meter", { 44, 153, 17, 193 } },
        { "bypass switch", { 724, 50, 45, 26 } },
    };
    // The first check shows that the area has gone dark. The second shows that it was lit before,
    // since an area that never lights up would pass the first for nothing.
    for (const auto& [what, area] : areas)
    {
        EXPECT_LE (largestDifference (bypassed, dark, area), 1) << what;
        EXPECT_GT (largestDifference (lit, dark, area), 40) << what;
    }

    // The cap's blue accent turns grey.
    const auto blueness = [] (juce::Colour c)
    {
        // Blue over the average of red and green: 0 for any grey, and 140 for a colour such as
        // (40, 120, 220).
        return (int) c.getBlue() - ((int) c.getRed() + (int) c.getGreen()) / 2;
    };
    // With no offset given, this is the cap's place at rest, where both pictures have it.
    const auto cap = spriteArea (faderCapSprite);
    int blueInLit = 0, blueInBypassed = 0;
    for (int y = cap.getY(); y < cap.getBottom(); ++y)
        for (int x = cap.getX(); x < cap.getRight(); ++x)
        {
            blueInLit += blueness (lit.getPixelAt (x, y)) > 40 ? 1 : 0;
            blueInBypassed += blueness (bypassed.getPixelAt (x, y)) > 40 ? 1 : 0;
        }
    // Without blue in the lit cap, finding none in the bypassed one would prove nothing.
    EXPECT_GT (blueInLit, 20);
    EXPECT_EQ (blueInBypassed, 0);
}

TEST_F (FacePaint, GreyCapMovesWithTheReductionWhileBypassed)
{
    snapshot() = face.readSnapshot();
    snapshot().bypass = true;
    // 20 dB is the full travel, so a grey cap that stayed at rest while bypassed would miss the
    // compared area.
    snapshot().reduction = 20.0f;
    const auto painted = paintFace (face);
    const auto expected = reference ([&] (juce::Graphics& g) {
        // The grey cap is separate artwork, not a sprite, so it borrows its position from the blue
        // cap's sprite moved by the same offset.
        const auto topLeft = spriteDestination (faderCapSprite, -190.4f).getTopLeft();
        OrvelFaceTestAccess::drawArtwork (face, g, OrvelFaceTestAccess::bypassedCap (face), -1010, topLeft);
    });
    // The cap at the top of its travel, 190.4 pixels above its place at rest; the shadow lies
    // under it and around it, so only its middle is compared.
    EXPECT_LE (largestDifference (painted, expected, { 112, 137, 40, 30 }), 1);
}

TEST_F (FacePaint, FaderShadowIsNeverDrawnInsideTheSlot)
{
    // The shadow hugs the cap, so inside the slot it would show along the cap's top and bottom
    // edges; everywhere else the slot shows the background.
    bool shadowWouldShow = false;
    for (const float db : { 0.0f, 5.0f, 12.5f, 20.0f })
    {
        snapshot() = face.readSnapshot();
        snapshot().reduction = db;
        // Travel is linear in the reduction, and negative is upwards: 0 dB gives 0, 5 dB gives
        // -47.6, 12.5 dB gives -119 and 20 dB gives -190.4.
        const float offset = -190.4f * db / 20.0f;
        const auto painted = paintFace (face);
        // Two references: capOnly is how the slot must look, and unclipped is how it would look if
        // the shadow were painted there too. The shadow goes first in the second one because the
        // cap lies on top of it.
        const auto capOnly = reference ([&] (juce::Graphics& g) { face.drawSprite (g, faderCapSprite, offset, 1.0f); });
        const auto unclipped = reference ([&] (juce::Graphics& g) {
            face.drawSprite (g, faderShadowSprite, offset, 1.0f);
            face.drawSprite (g, faderCapSprite, offset, 1.0f);
        });

        // The slot's inside, away from its rounded ends and its anti-aliased sides.
        for (int y = 154; y < 342; ++y)
        {
            // Comparing one row at a time lets a failure name the exact y.
            const juce::Rectangle<int> row { 130, y, 9, 1 };
            EXPECT_LE (largestDifference (painted, capOnly, row), 1) << db << " dB, y " << y;
            // One row at one fader position is enough. Once the flag is true, the short circuit
            // skips the extra comparison.
            shadowWouldShow = shadowWouldShow || largestDifference (unclipped, capOnly, row) > 3;
        }
        // Beside the slot the shadow is drawn.
        const auto cap = spriteArea (faderCapSprite, offset);
        // This patch to the left of the slot moves with the cap. It guards against passing the
        // slot check by not drawing the shadow at all.
        EXPECT_GT (largestDifference (painted, capOnly, { 104, cap.getY() + 5, 7, 20 }), 3) << db << " dB";
    }
    // If the unclipped shadow never reached the slot, the row checks above would pass with or
    // without a clip.
    EXPECT_TRUE (shadowWouldShow) << "the shadow has ink over the slot, so the clip is what keeps it out";
}

TEST_F (FacePaint, StripMarksTakeTheirAlphaFromHoverAndAvailability)
{
    auto& history = *processor.settingsHistory;
    const auto undoArea = juce::Rectangle<int> (27, 518, 13, 12);
    const auto redoArea = juce::Rectangle<int> (45, 518, 13, 12);
    const auto labelArea = [] (int slot) { return OrvelFace::abButtonBounds (slot).getSmallestIntegerContainer(); };
    // Starts to the right of the lamp, which ends before x 111, so a lit lamp cannot raise the
    // label's peak.
    const auto osLabel = juce::Rectangle<int> (112, 512, 20, 24);

    struct Case
    {
        const char* what;
        bool canUndo, canRedo, osOn, osAvailable;
        // 0 means nothing is hovered; 1 is undo, 2 redo, 3 A, 4 B and 5 the OS label.
        int hovered;
        float undo, redo, a, b, os;
    };
    // Undo and redo show 0.22 when unavailable, 0.62 when available and 0.92 when also hovered.
    // The current slot stays at 0.92, while the other goes from 0.32 to 0.62 under the mouse. OS
    // shows 0.32 off, 0.62 hovered and 0.92 on, but being unavailable overrides all three with
    // 0.22.
    const Case cases[] {
        { "nothing available", false, false, false, true, 0, 0.22f, 0.22f, 0.92f, 0.32f, 0.32f },
        { "undo hovered but unavailable", false, false, false, true, 1, 0.22f, 0.22f, 0.92f, 0.32f, 0.32f },
        { "undo available", true, false, false, true, 0, 0.62f, 0.22f, 0.92f, 0.32f, 0.32f },
        { "undo hovered", true, false, false, true, 1, 0.92f, 0.22f, 0.92f, 0.32f, 0.32f },
        { "redo hovered", true, true, false, true, 2, 0.62f, 0.92f, 0.92f, 0.32f, 0.32f },
        { "redo available", true, true, false, true, 0, 0.62f, 0.62f, 0.92f, 0.32f, 0.32f },
        { "A hovered", false, false, false, true, 3, 0.22f, 0.22f, 0.92f, 0.32f, 0.32f },
        { "B hovered", false, false, false, true, 4, 0.22f, 0.22f, 0.92f, 0.62f, 0.32f },
        { "OS hovered", false, false, false, true, 5, 0.22f, 0.22f, 0.92f, 0.32f, 0.62f },
        { "OS on", false, false, true, true, 5, 0.22f, 0.22f, 0.92f, 0.32f, 0.92f },
        { "OS unavailable", false, false, false, false, 5, 0.22f, 0.22f, 0.92f, 0.32f, 0.22f },
        { "OS on but unavailable", false, false, true, false, 0, 0.22f, 0.22f, 0.92f, 0.32f, 0.22f },
    };

    // A history whose current snapshot is the present values, with a step before it for undo and
    // one after it for redo.
    const auto setHistory = [&history] (bool undo, bool redo)
    {
        // Held while the snapshots and the index are rewritten, because they do not agree with
        // each other until the lambda ends.
        const juce::ScopedLock lock (history.lock);
        auto present = history.captureValues(), other = present;
        // Changing one value is enough to make this a different snapshot from the present one.
        other[0] += 0.25f;
        auto& slot = history.slots[history.currentSlot];
        slot.snapshots.clear();
        if (undo)
            slot.snapshots.push_back (other);
        slot.snapshots.push_back (present);
        // The index must point at the present snapshot, so it is taken before the redo step is
        // appended. With both steps the list is other, present, other and the index is 1; with
        // redo alone it is 0.
        slot.index = (int) slot.snapshots.size() - 1;
        if (redo)
            slot.snapshots.push_back (other);
    };

    for (const auto& c : cases)
    {
        setHistory (c.canUndo, c.canRedo);
        // Stops the test if the prepared history does not offer the intended steps, since the
        // brightness checks would then be judging the wrong state.
        ASSERT_EQ (history.canUndo(), c.canUndo) << c.what;
        ASSERT_EQ (history.canRedo(), c.canRedo) << c.what;

        setPlain (id::os, c.osOn ? 1.0f : 0.0f);
        processor.oversamplingAvailable.store (c.osAvailable);
        OrvelFaceTestAccess::hoveredStripItem (face) = c.hovered;
        // Painted at double size because the peak only matches the alpha where a stroke covers
        // whole pixels, which thin marks may not do at scale 1.
        const auto painted = paintFace (face, 2.0f);

        SCOPED_TRACE (c.what);
        EXPECT_NEAR (peakBrightness (painted, undoArea, 2.0f), expectedPeak (c.undo), 10);
        EXPECT_NEAR (peakBrightness (painted, redoArea, 2.0f), expectedPeak (c.redo), 10);
        EXPECT_NEAR (peakBrightness (painted, labelArea (0), 2.0f), expectedPeak (c.a), 10);
        EXPECT_NEAR (peakBrightness (painted, labelArea (1), 2.0f), expectedPeak (c.b), 10);
        EXPECT_NEAR (peakBrightness (painted, osLabel, 2.0f), expectedPeak (c.os), 10);
    }

    // The current slot's label stays at full strength while hovered; B current dims A.
    history.selectSlot (1);
    OrvelFaceTestAccess::hoveredStripItem (face) = 4;
    auto painted = paintFace (face, 2.0f);
    EXPECT_NEAR (peakBrightness (painted, labelArea (1), 2.0f), expectedPeak (0.92f), 10);
    EXPECT_NEAR (peakBrightness (painted, labelArea (0), 2.0f), expectedPeak (0.32f), 10);
}

TEST_F (FacePaint, OversamplingLampShowsItsStateAtItsOpacity)
{
    struct Case
    {
        bool on, available;
        // Strength of the unlit lamp drawn underneath: full when on, half when off, a quarter when
        // oversampling is unavailable. The lit sprite goes over it only when the setting is both
        // on and available, so the two unavailable cases look the same.
        float unlitOpacity;
        bool lit;
    };
    for (const auto& c : { Case { true, true, 1.0f, true }, Case { false, true, 0.5f, false },
                           Case { false, false, 0.25f, false }, Case { true, false, 0.25f, false } })
    {
        setPlain (id::os, c.on ? 1.0f : 0.0f);
        processor.oversamplingAvailable.store (c.available);
        const auto painted = paintFace (face);
        const auto expected = reference ([&] (juce::Graphics& g) {
            OrvelFaceTestAccess::drawArtwork (face, g, OrvelFaceTestAccess::unlitLamp (face), -1011,
                                              spriteDestination (osLampSprite).getTopLeft(), c.unlitOpacity);
            if (c.lit)
                face.drawSprite (g, osLampSprite, 0.0f, 1.0f);
        });
        // The area ends before the OS label begins, which matters because the reference does not
        // contain the label.
        EXPECT_LE (largestDifference (painted, expected, { 98, 517, 13, 13 }), 1) << c.on << c.available;
    }
}

TEST_F (FacePaint, UpdatePillOnlyForAVerifiedHttpsUpdate)
{
    const juce::Rectangle<int> pillBand { 560, 512, 228, 24 };
    struct Case
    {
        UpdateStatus status;
        const char* url;
        bool shown;
    };
    // Status and link must both qualify. The scheme is matched without regard to case, and plain
    // http or a single slash after the colon keeps the pill away even when an update is available.
    const Case cases[] {
        { UpdateStatus::notChecked, "", false },
        { UpdateStatus::checking, "https://example.invalid/1.3.0", false },
        { UpdateStatus::upToDate, "https://example.invalid/1.2.0", false },
        { UpdateStatus::checkFailed, "", false },
        { UpdateStatus::updateAvailable, "https://example.invalid/1.3.0", true },
        { UpdateStatus::updateAvailable, "HTTPS://EXAMPLE.INVALID/1.3.0", true },
        { UpdateStatus::updateAvailable, "http://example.invalid/1.3.0", false },
        { UpdateStatus::updateAvailable, "https:/example.invalid", false },
    };
    for (const auto& c : cases)
    {
        UpdateCheckerTestAccess::publish (*processor.updateChecker, { c.status, "1.3.0", c.url });
        // Read after publishing, because the bounds follow the checker's state and have no width
        // while the pill is hidden.
        const auto pill = face.updatePillBounds();
        const auto painted = paintFace (face);
        EXPECT_EQ (bluePixels (painted, pillBand) > 30, c.shown) << c.url;
        EXPECT_EQ (pill.getWidth() > 0.0f, c.shown) << c.url;
        if (c.shown)
        {
            // The right edge is fixed at 788 and the width is the text plus 15, so a longer
            // version text moves the left edge further left.
            EXPECT_EQ (pill.getRight(), 788.0f);
            EXPECT_EQ (pill.getY(), 512.0f);
            EXPECT_EQ (pill.getHeight(), 24.0f);
            const float textWidth = getUiFont (11.0f, true).getStringWidthFloat (updatePillText ("1.3.0"));
            EXPECT_NEAR (pill.getWidth(), textWidth + 15.0f, 1e-3f);
            // The arrow fills the pill's last pixels.
            EXPECT_GT (bluePixels (painted, { 781, 512, 7, 24 }), 3);
        }
    }

    // A version ending in .0 is shown without it. The text goes through CharPointer_UTF8 because
    // juce::String expects plain ASCII from a bare char pointer, and the space after the second
    // escape ends it before the v.
    EXPECT_EQ (updatePillText ("1.3.0"), juce::String (juce::CharPointer_UTF8 ("Update available \xc2\xb7 v1.3")));

    // Hovered, the pill turns white.
    publishUpdate();
    // The update is published again just before this, since the last case of the loop left a link
    // that hides the pill.
    OrvelFaceTestAccess::updatePillHovered (face) = true;
    const auto hovered = paintFace (face);
    EXPECT_EQ (bluePixels (hovered, pillBand), 0);
    // Zero blue pixels would also be the result of no pill at all, so bright ink has to be present
    // too.
    EXPECT_GT (peakBrightness (hovered, pillBand, 1.0f), 200);
}

TEST_F (FacePaint, HelperTextShowsTitleAndDescriptionOnOneLineCutAtItsArea)
{
    auto& shown = OrvelFaceTestAccess::shownHelperText (face);
    // At full strength the text clears the threshold of inkColumns. The helper text is set
    // directly, without moving the mouse.
    OrvelFaceTestAccess::helperAlpha (face) = 1.0f;

    shown = "Bypass";
    const auto titleOnly = inkColumns (paintFace (face), 514, 534);
    // The search starts at x 135, where the text begins, so the marks further left in the strip
    // are not counted.
    const int titleEnd = lastInk (titleOnly, 135, 832);
    // The measured width includes the space around the last letter, so its final inked column can
    // lie a pixel or two away.
    EXPECT_NEAR (titleEnd, 135.0f + getUiFont (11.0f, true).getStringWidthFloat ("Bypass"), 2.0f);

    // The line break separates title from description in the stored text; both are painted on the
    // same line.
    shown = "Bypass\nTurns it all off.";
    const auto withDescription = inkColumns (paintFace (face), 514, 534);
    // The end of the range is excluded, hence the + 1. Finding titleEnd again shows that adding a
    // description did not move the title.
    EXPECT_EQ (lastInk (withDescription, 135, titleEnd + 1), titleEnd);
    // Five spaces, then the description in the regular face.
    const float gap = getUiFont (11.0f, false).getStringWidthFloat ("     ");
    EXPECT_EQ (lastInk (withDescription, titleEnd + 1, titleEnd + (int) gap), -1);
    EXPECT_GT (lastInk (withDescription, 135, 832), titleEnd + (int) gap + 40);

    // Title at 0.92 and description at 0.62 of the fade level.
    OrvelFaceTestAccess::helperAlpha (face) = 0.5f;
    const auto faded = paintFace (face, 2.0f);
    // The fade multiplies both strengths: 0.92 x 0.5 = 0.46 gives a peak of 123, and 0.62 x 0.5 =
    // 0.31 gives 86. The two areas lie on either side of the gap, so the brighter title cannot
    // hide the description's level.
    EXPECT_NEAR (peakBrightness (faded, { 135, 512, titleEnd - 135, 24 }, 2.0f), expectedPeak (0.46f), 10);
    EXPECT_NEAR (peakBrightness (faded, { titleEnd + (int) gap, 512, 60, 24 }, 2.0f), expectedPeak (0.31f), 10);

    // A long text stops at the area's right edge: at x 788, or 24 pixels left of the pill.
    OrvelFaceTestAccess::helperAlpha (face) = 1.0f;
    // Twelve repeats make nearly 400 characters, far more than fit between x 135 and the right
    // edge.
    shown = "Lookahead\n" + juce::String::repeatedString ("Looks ahead so each S is caught. ", 12);
    const int end = lastInk (inkColumns (paintFace (face), 514, 534), 135, 832);
    // The edge at 788 is excluded, so 787 is the last column allowed. The lower bound shows that
    // the text is cut at the edge and does not stop well short of it.
    EXPECT_LE (end, 787);
    EXPECT_GT (end, 780);
    publishUpdate();
    const auto pill = face.updatePillBounds();
    // The search ends where the pill begins, or the pill's own ink would be taken for the end of
    // the text.
    const int cutEnd = lastInk (inkColumns (paintFace (face), 514, 534), 135, (int) pill.getX());
    // Together the two bounds put the last ink between 24 and 32 pixels left of the pill.
    EXPECT_LT ((float) cutEnd, pill.getX() - 24.0f);
    EXPECT_GT ((float) cutEnd, pill.getX() - 32.0f);

    // Nothing at all while faded out or empty.
    OrvelFaceTestAccess::helperAlpha (face) = 0.0f;
    EXPECT_EQ (lastInk (inkColumns (paintFace (face), 514, 534), 135, (int) pill.getX()), -1);
}

TEST_F (FacePaint, PaintCopesWithMissingArtwork)
{
    // Gives the complete picture a lit lamp as well, before any artwork is taken away.
    setPlain (id::split, 1.0f);
    snapshot() = face.readSnapshot();
    const auto full = paintFace (face);

    // Without the atlas: the background and the strip, but no sprite.
    OrvelFaceTestAccess::dropArtwork (face, false, true);
    const auto noAtlas = paintFace (face);
    // Stops at y 508 because the strip below still paints its marks, which reference() does not
    // have.
    EXPECT_LE (largestDifference (noAtlas, reference(), { 0, 0, 832, 508 }), 1);
    EXPECT_GT (peakBrightness (noAtlas, { 112, 512, 20, 24 }, 1.0f), 40) << "OS label";
    snapshot().bypass = true;
    // The top 100 rows contain the bypass switch, so an unchanged picture shows that its sprite is
    // left out when the atlas is gone.
    EXPECT_LE (largestDifference (paintFace (face), noAtlas, { 0, 0, 832, 100 }), 1);

    // Without the background either: a flat fill, and still no crash while bypassed.
    OrvelFaceTestAccess::dropArtwork (face, true, false);
    const auto bare = paintFace (face);
    // reference() depends on the background that has just been dropped, so the fill is checked by
    // its exact colour. The second point lies in the middle of the frequency knob, where leftover
    // artwork would show.
    EXPECT_EQ (bare.getPixelAt (5, 100), juce::Colour (0xff15171a));
    EXPECT_EQ (bare.getPixelAt (420, 250), juce::Colour (0xff15171a));
    EXPECT_GT (peakBrightness (bare, { 112, 512, 20, 24 }, 1.0f), 40) << "OS label";
    // Confirms that the first picture really had artwork, so the bare one is a change and not how
    // the face looked all along.
    EXPECT_GT (largestDifference (full, bare, { 0, 0, 832, 508 }), 40);
}
