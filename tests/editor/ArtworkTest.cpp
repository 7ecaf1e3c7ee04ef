// The generated artwork itself: formats, every sprite painted, every lit state visible over the
// background at rest, and display marks that can all go dark.

#include "FaceTestSupport.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Checks the embedded PNG files from their raw header bytes, then the decoded images and what the
// face derives from them, pixel by pixel. drawableSprites flattens the layout's sprite tables into
// one named list, so a single loop can composite each entry over the background. channelMean
// supplies the brightness scale on which the display, lamp and patch thresholds are set. The pixel
// tests only read the images, so they need no particular order.
struct Artwork : FaceFixture
{
    // Base classes are built before members, so FaceFixture is ready when these references bind.
    // They own no pixels and must not outlive the face's images.
    const juce::Image& background = OrvelFaceTestAccess::background (face);
    const juce::Image& atlas = OrvelFaceTestAccess::atlas (face);
};

struct PngHeader
{
    int width, height, bitDepth, colourType;
};

PngHeader readPngHeader (const void* data, int size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    // The last field read is byte 25, hence the minimum of 26. The size test comes first so that
    // neither memcmp runs past short data; a failed check returns all zeros, which the size
    // expectations then report.
    if (size < 26 || std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return {};
    // PNG stores integers with the high byte first: 00 00 09 C0 gives 9 x 256 + 192 = 2496. The
    // bytes must be unsigned, or C0 would be sign-extended to a negative number.
    auto big = [bytes] (int at) { return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]; };
    return { big (16), big (20), bytes[24], bytes[25] };
}

// The three floats sum to at most 3, and 3 x 85 = 255, so the mean is in 8-bit levels. Alpha is
// ignored.
float channelMean (juce::Colour c) { return (c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue()) * 85.0f; }

// Every drawable sprite with a name for messages.
std::vector<std::pair<juce::String, Sprite>> drawableSprites()
{
    std::vector<std::pair<juce::String, Sprite>> all;
    auto add = [&all] (const char* name, const Sprite* sprites, size_t count) {
        // Entries without width have nothing to draw and are skipped, but the index still counts
        // them, so a failure message names the sprite's real place in its table.
        for (size_t i = 0; i < count; ++i)
            if (sprites[i].srcW > 0)
                all.push_back ({ juce::String (name) + " " + juce::String ((int) i), sprites[i] });
    };
    // The list is kept by hand: a sprite table not added here is not covered by the visibility
    // test.
    add ("freqArc", freqArcSprites.data(), freqArcSprites.size());
    add ("freqGlow", &freqGlowSprite, 1);
    add ("wetArc", wetArcSprites.data(), wetArcSprites.size());
    add ("wetGlow", &wetGlowSprite, 1);
    add ("reductionDigit", reductionDigitSprites.data(), reductionDigitSprites.size());
    add ("decimalPoint", &decimalPointSprite, 1);
    add ("freqDigit", freqDigitSprites.data(), freqDigitSprites.size());
    add ("meterDigit", meterDigitSprites.data(), meterDigitSprites.size());
    add ("wetDigit", wetDigitSprites.data(), wetDigitSprites.size());
    add ("meterLed", meterLedSprites.data(), meterLedSprites.size());
    add ("listenMode", listenModeSprites.data(), listenModeSprites.size());
    add ("listenType", listenTypeSprites.data(), listenTypeSprites.size());
    add ("response", responseSprites.data(), responseSprites.size());
    add ("speed", speedSprites.data(), speedSprites.size());
    add ("splitLamp", &splitLampSprite, 1);
    add ("hqLamp", &hqLampSprite, 1);
    add ("faderShadow", &faderShadowSprite, 1);
    add ("faderCap", &faderCapSprite, 1);
    add ("bypassOff", &bypassOffSprite, 1);
    add ("bypassOn", &bypassOnSprite, 1);
    return all;
}
} // namespace

TEST (EmbeddedAssets, ImagesAreEightBitPngOfTheFixedSizes)
{
    // The file header is read because a decoded juce::Image no longer tells the file's bit depth
    // or colour type.
    const auto bg = readPngHeader (BinaryData::bg_png, BinaryData::bg_pngSize);
    EXPECT_EQ (bg.width, 2496);
    EXPECT_EQ (bg.height, 1608);
    EXPECT_EQ (bg.bitDepth, 8);
    EXPECT_EQ (bg.colourType, 2) << "RGB without alpha";

    const auto atlas = readPngHeader (BinaryData::atlas_png, BinaryData::atlas_pngSize);
    EXPECT_EQ (atlas.width, 3072);
    EXPECT_EQ (atlas.height, 1020);
    EXPECT_EQ (atlas.bitDepth, 8);
    EXPECT_EQ (atlas.colourType, 6) << "RGBA";

    EXPECT_GT (BinaryData::PoppinsMedium_ttfSize, 100000);
    EXPECT_GT (BinaryData::PoppinsRegular_ttfSize, 100000);
}

// Each sprite is painted, and drawn over the background at rest it visibly changes what the
// user sees: at least 1 % of its pixels move by 12 levels or more in some channel.
TEST_F (Artwork, EverySpriteIsPaintedAndVisibleOverTheBackground)
{
    for (const auto& [name, s] : drawableSprites())
    {
        // Both views have the sprite's source size, since sprites are compared unscaled, one atlas
        // pixel to one background pixel. Inside the views, coordinates start at 0, 0.
        const juce::Image::BitmapData sprite (atlas, s.srcX, s.srcY, s.srcW, s.srcH);
        const juce::Image::BitmapData under (background, s.dstX, s.dstY, s.srcW, s.srcH);
        int painted = 0, changed = 0;
        for (int y = 0; y < s.srcH; ++y)
            for (int x = 0; x < s.srcW; ++x)
            {
                const auto top = sprite.getPixelColour (x, y);
                if (top.getAlpha() == 0)
                    continue;
                ++painted;
                const auto bottom = under.getPixelColour (x, y);
                const auto seen = bottom.overlaidWith (top);
                // The largest change of a single channel counts, so a tint that only lifts blue
                // from 10 to 22 passes with a delta of 12.
                const int delta = juce::jmax (std::abs (seen.getRed() - bottom.getRed()), std::abs (seen.getGreen() - bottom.getGreen()),
                                              std::abs (seen.getBlue() - bottom.getBlue()));
                changed += delta >= 12 ? 1 : 0;
            }
        EXPECT_GT (painted, 0) << name << " has no pixels";
        // Transparent pixels stay in the divisor. A 20 x 30 sprite has 600 pixels and needs 6
        // changed ones, as 5 x 100 falls short of 600.
        EXPECT_GE (changed * 100, s.srcW * s.srcH) << name << " hardly shows over the background";
    }
}

// Around each printed lit mark the display is dark, so the whole mark goes dark while bypassed;
// inside, the mark is bright.
TEST_F (Artwork, DisplayMarksLieInsideTheirAreasOnDarkGlass)
{
    for (size_t i = 0; i < displayOffAreas.size(); ++i)
    {
        const auto& a = displayOffAreas[i];
        // x2 and y2 are exclusive, so the plain difference is the size.
        const juce::Rectangle<int> area (a.x1, a.y1, a.x2 - a.x1, a.y2 - a.y1);
        float brightest = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                brightest = juce::jmax (brightest, channelMean (background.getPixelAt (x, y)));
        EXPECT_GT (brightest, 120.0f) << "area " << i << " holds no lit mark";

        // Six pixels are added on each side: a 10 x 10 area gives a 22 x 22 ring, of which the 384
        // pixels outside the area are tested.
        const auto ring = area.expanded (6);
        for (int y = ring.getY(); y < ring.getBottom(); ++y)
            for (int x = ring.getX(); x < ring.getRight(); ++x)
            {
                if (! area.contains (x, y))
                {
                    // 44 is the mean up to which makeDisplayOffPatch keeps a pixel unchanged.
                    // Anything brighter out here would lie beyond the patch and stay lit during
                    // bypass. ASSERT stops at the first such pixel instead of reporting each one.
                    ASSERT_LE (channelMean (background.getPixelAt (x, y)), 44.0f) << "area " << i << " at " << x << ", " << y;
                }
            }
    }

    // Bypassed, every patch is dark.
    for (const auto& patch : OrvelFaceTestAccess::patches (face))
        for (int y = 0; y < patch.image.getHeight(); ++y)
            for (int x = 0; x < patch.image.getWidth(); ++x)
                ASSERT_LE (channelMean (patch.image.getPixelAt (x, y)), 60.0f);
}

TEST_F (Artwork, LookaheadLampAtRestIsWhatTheUnlitOversamplingLampShows)
{
    // The unlit lamp is cut around (2194.6, 1408.8): a lens inside a dark bezel, both within the
    // disc, and the lit sprite brightens the lens.
    const auto& lamp = OrvelFaceTestAccess::unlitLamp (face);
    // The lamp image starts at background pixel (2179, 1392), so (15, 16) is (2194, 1408). Eight
    // pixels to the right is about 7.9 from the disc's middle, inside the 9.3 where its edge
    // starts to fade, so both samples must be opaque.
    const auto lens = lamp.getPixelAt (15, 16), bezel = lamp.getPixelAt (15 + 8, 16);
    EXPECT_EQ (lens.getAlpha(), 255);
    EXPECT_EQ (bezel.getAlpha(), 255);
    EXPECT_GT (channelMean (lens) - channelMean (bezel), 15.0f);
    EXPECT_GT (channelMean (lens.overlaidWith (face.getSprite (hqLampSprite).getPixelAt (16, 17))), channelMean (lens) + 60.0f);
}

TEST_F (Artwork, BypassedCapGreysTheBlueAccents)
{
    const auto& cap = face.getSprite (faderCapSprite);
    const auto& grey = OrvelFaceTestAccess::bypassedCap (face);
    int blue = 0, greyed = 0;
    for (int y = 0; y < cap.getHeight(); ++y)
        for (int x = 0; x < cap.getWidth(); ++x)
        {
            const auto c = cap.getPixelAt (x, y), b = grey.getPixelAt (x, y);
            // Blue excess is blue minus the mean of red and green. Nearly opaque pixels alone are
            // judged, which leaves out the soft edge. Pure blue has an excess of 255 and turns
            // into (33, 34, 39), whose excess of 6 passes the limit of 12 below.
            if (c.getAlpha() > 200 && c.getBlue() - (c.getRed() + c.getGreen()) / 2 > 40)
            {
                ++blue;
                greyed += b.getBlue() - (b.getRed() + b.getGreen()) / 2 < 12 ? 1 : 0;
            }
        }
    // Without this minimum, a cap with no blue at all would pass the next check as 0 equals 0.
    EXPECT_GT (blue, 200) << "the cap has its blue indicator";
    EXPECT_EQ (greyed, blue);
}
