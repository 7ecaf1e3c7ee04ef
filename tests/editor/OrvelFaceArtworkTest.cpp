// The face's artwork members: loading, the sprite cache, sprite drawing and the LED arcs.

#include "FaceTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Adds nothing to FaceFixture; it only gives these tests their own suite name.
struct FaceArtwork : FaceFixture
{
};

// Draws with the face's sprite code into a transparent face-sized ARGB image.
template <typename Draw>
juce::Image drawn (Draw&& draw, float scale = 1.0f)
{
    // The final true clears the image to transparent, so a pixel with alpha above 0 must come from
    // draw. Scale 2 gives 1664 x 1072 pixels, and the transform below lets draw keep using face
    // coordinates at either size.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (832 * scale), juce::roundToInt (536 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

// Right and bottom edges are exclusive. JUCE returns transparent black outside an image, so an
// area hanging over the edge adds no ink there.
bool anyInk (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;
    return false;
}

// Compares colours exactly, with no tolerance, and does not compare pixel formats. Two null images
// have equal empty bounds and count as the same, so validity has to be checked separately.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST_F (FaceArtwork, LoadsTheEmbeddedImagesAndDerivesItsOwn)
{
    const auto& background = OrvelFaceTestAccess::background (face);
    const auto& atlas = OrvelFaceTestAccess::atlas (face);
    ASSERT_TRUE (background.isValid());
    ASSERT_TRUE (atlas.isValid());
    // Three times the 832 x 536 face in both directions: 832 x 3 = 2496 and 536 x 3 = 1608.
    EXPECT_EQ (background.getBounds(), juce::Rectangle<int> (0, 0, 2496, 1608));
    EXPECT_EQ (background.getFormat(), juce::Image::RGB);
    EXPECT_EQ (atlas.getBounds(), juce::Rectangle<int> (0, 0, 3072, 1020));
    EXPECT_EQ (atlas.getFormat(), juce::Image::ARGB);

    EXPECT_EQ (OrvelFaceTestAccess::bypassedCap (face).getBounds(), juce::Rectangle<int> (0, 0, 169, 114));
    EXPECT_EQ (OrvelFaceTestAccess::unlitLamp (face).getBounds(), juce::Rectangle<int> (0, 0, 33, 34));

    const auto& patches = OrvelFaceTestAccess::patches (face);
    // This has to be an ASSERT: the loop below indexes displayOffAreas with the index of a patch,
    // so differing counts must end the test first.
    ASSERT_EQ (patches.size(), displayOffAreas.size());
    for (size_t i = 0; i < patches.size(); ++i)
    {
        const auto& a = displayOffAreas[i];
        EXPECT_EQ (patches[i].x, a.x1);
        EXPECT_EQ (patches[i].y, a.y1);
        // x2 and y2 are exclusive, so the patch size is the plain difference with no extra pixel.
        EXPECT_EQ (patches[i].image.getBounds(), juce::Rectangle<int> (0, 0, a.x2 - a.x1, a.y2 - a.y1));
    }

    // Only the cap was cut out so far; the cached cap itself keeps its blue.
    EXPECT_EQ (OrvelFaceTestAccess::cacheSize (face), 1u);
    EXPECT_FALSE (samePixels (face.getSprite (faderCapSprite), OrvelFaceTestAccess::bypassedCap (face)));
    // Compares the cached cap with a fresh cut from the atlas, which would show up a bypassed cap
    // made by recolouring the cached pixels in place.
    EXPECT_TRUE (samePixels (face.getSprite (faderCapSprite),
                             atlas.getClippedImage ({ faderCapSprite.srcX, faderCapSprite.srcY, 169, 114 })));
}

TEST_F (FaceArtwork, SpriteCacheCutsEachSourceOnce)
{
    // The cache already holds the cap at this point, so the checks below count from here rather
    // than from zero.
    const auto before = OrvelFaceTestAccess::cacheSize (face);
    const auto& first = face.getSprite (freqArcSprites[3]);
    const auto& second = face.getSprite (freqArcSprites[3]);
    // Equal addresses show that the second call returned the stored image itself, not a new cut
    // with the same content.
    EXPECT_EQ (&first, &second);
    EXPECT_EQ (OrvelFaceTestAccess::cacheSize (face), before + 1);
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, freqArcSprites[3].srcW, freqArcSprites[3].srcH));

    // The Lookahead and oversampling lamps share one entry.
    EXPECT_EQ (&face.getSprite (hqLampSprite), &face.getSprite (osLampSprite));
    // One entry for the arc sprite and one for both lamps. A cache that told the two lamp sprites
    // apart would reach before + 3.
    EXPECT_EQ (OrvelFaceTestAccess::cacheSize (face), before + 2);

    // The cached copy shares no pixels with the atlas.
    auto copy = face.getSprite (freqArcSprites[3]);
    // Copying a juce::Image copies a reference to its pixels, so this turns the cached sprite
    // itself red. Had the cache kept the result of getClippedImage alone, which shares its
    // parent's pixels, the atlas would turn red too. Checks that need the real sprite must come
    // before this line.
    copy.clear (copy.getBounds(), juce::Colours::red);
    EXPECT_NE (OrvelFaceTestAccess::atlas (face).getPixelAt (freqArcSprites[3].srcX + 25, freqArcSprites[3].srcY + 25),
               juce::Colour (juce::Colours::red));
}

TEST_F (FaceArtwork, DrawSpriteLandsAtOneThirdOfItsDestination)
{
    // A solid 6 x 6 threefold image at (300, 600) covers face pixels (100, 200) to (102, 202).
    juce::Image solid (juce::Image::ARGB, 6, 6, true);
    solid.clear (solid.getBounds(), juce::Colours::white);
    const Sprite at { 0, 0, 6, 6, 300, 600 };
    constexpr int solidKey = -1020;

    const auto image = drawn ([&] (juce::Graphics& g) {
        OrvelFaceTestAccess::drawArtworkAt (face, g, solid, solidKey, at, 0.0f, 1.0f);
    });
    // The sprite is 6 / 3 = 2 pixels wide and starts at exactly 300 / 3 = 100, so no edge is
    // blended: columns 100 and 101 are opaque, 99 and 102 are empty.
    EXPECT_EQ (image.getPixelAt (100, 200).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (101, 201).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (99, 200).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (102, 200).getAlpha(), 0);

    // yOffset is in face pixels, positive downwards.
    const auto moved = drawn ([&] (juce::Graphics& g) {
        // The row becomes 600 / 3 - 10 = 190. An offset taken in threefold pixels would move the
        // sprite up by only 3.33, leaving row 190 empty.
        OrvelFaceTestAccess::drawArtworkAt (face, g, solid, solidKey, at, -10.0f, 1.0f);
    });
    EXPECT_EQ (moved.getPixelAt (100, 190).getAlpha(), 255);
    EXPECT_EQ (moved.getPixelAt (100, 200).getAlpha(), 0);

    // Opacity applies to the image and is reset to 1 afterwards.
    const auto faded = drawn ([&] (juce::Graphics& g) {
        OrvelFaceTestAccess::drawArtworkAt (face, g, solid, solidKey, at, 0.0f, 0.5f);
        g.setColour (juce::Colours::white);
        g.fillRect (0, 0, 2, 2);
    });
    // Half of 255 is 127.5, so the tolerance of 1 accepts rounding either way.
    EXPECT_NEAR (faded.getPixelAt (100, 200).getAlpha(), 128, 1);
    EXPECT_EQ (faded.getPixelAt (0, 0).getAlpha(), 255);

    // Nothing for a null image, an opacity not above 0, an empty sprite.
    const auto nothing = drawn ([&] (juce::Graphics& g) {
        OrvelFaceTestAccess::drawArtworkAt (face, g, juce::Image(), solidKey, at, 0.0f, 1.0f);
        OrvelFaceTestAccess::drawArtworkAt (face, g, solid, solidKey, at, 0.0f, 0.0f);
        // Every ordered comparison with NaN is false, so an early return on opacity <= 0 would let
        // this one through. The test has to be that opacity is not above 0.
        OrvelFaceTestAccess::drawArtworkAt (face, g, solid, solidKey, at, 0.0f, std::numeric_limits<float>::quiet_NaN());
        face.drawSprite (g, Sprite {}, 0.0f, 1.0f);
        face.drawSprite (g, freqArcSprites[0], 0.0f, -1.0f);
    });
    EXPECT_FALSE (anyInk (nothing, nothing.getBounds()));
}

TEST_F (FaceArtwork, LedArcLightsTheFirstDotsOverAGlowThatGrowsWithTheValue)
{
    // The counts follow 1 + 30 x value with the value held to 0 to 1: 0.1 gives 4, 0.5 gives 16,
    // 2.0 stays at 31 and -1.0 at 1. The first dot is therefore lit even at zero. The products are
    // whole apart from float error, so these cases do not settle how a value between two dots
    // rounds.
    const struct { float value; int lit; } cases[] { { 0.0f, 1 }, { 0.1f, 4 }, { 0.5f, 16 }, { 1.0f, 31 }, { 2.0f, 31 }, { -1.0f, 1 } };
    for (const auto& c : cases)
    {
        // Dots alone (the glow drawn elsewhere), at twice the size so each dot's middle is clear.
        const Sprite noGlow {};
        const auto dots = drawn ([&] (juce::Graphics& g) {
            face.drawLedArc (g, freqArcSprites.data(), (int) freqArcSprites.size(), noGlow, c.value);
        }, 2.0f);
        for (int i = 0; i < 31; ++i)
        {
            const auto& s = freqArcSprites[(size_t) i];
            // Destinations are in threefold pixels and the image is at twice face size, hence the
            // factor 2 / 3.
            const juce::Point<int> middle (juce::roundToInt ((s.dstX + s.srcW / 2) * 2.0f / 3.0f),
                                           juce::roundToInt ((s.dstY + s.srcH / 2) * 2.0f / 3.0f));
            // One comparison checks both sides: at 0.1, dots 0 to 3 must exceed alpha 200 and dots
            // 4 to 30 must not.
            EXPECT_EQ (dots.getPixelAt (middle.x, middle.y).getAlpha() > 200, i < c.lit) << c.value << " dot " << i;
        }

        // The glow alone: the same as drawing it at opacity lit / 31.
        const std::array<Sprite, 31> none {};
        const auto glow = drawn ([&] (juce::Graphics& g) { face.drawLedArc (g, none.data(), 31, freqGlowSprite, c.value); });
        // For 0.1 the opacity is 4 / 31, about 0.13: the glow follows the whole number of lit
        // dots, not the raw value.
        const auto expected = drawn ([&] (juce::Graphics& g) { face.drawSprite (g, freqGlowSprite, 0.0f, (float) c.lit / 31.0f); });
        EXPECT_TRUE (samePixels (glow, expected)) << c.value;
    }
}
