// Artwork resampled to the pixels it is shown on: area averages instead of skipped pixels,
// edges that keep their place, and one cached copy per image, position and scale.

#include "FaceTestSupport.h"

#include "ScaledArtwork.h"

#include <gtest/gtest.h>

namespace
{
juce::Image solid (juce::Image::PixelFormat format, int w, int h, juce::Colour colour)
{
    juce::Image image (format, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// One-pixel black and white squares.
juce::Image checkerboard (int size)
{
    juce::Image image (juce::Image::RGB, size, size, true);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixelAt (x, y, (x + y) % 2 == 0 ? juce::Colours::white : juce::Colours::black);
    return image;
}

template <typename Draw>
juce::Image drawnAt (float scale, Draw&& draw)
{
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}
} // namespace

TEST (ShrinkByAreaAverage, EveryTargetPixelIsTheMeanOfTheAreaItCovers)
{
    // A flat image stays flat at any ratio and phase, edges included.
    const auto flat = solid (juce::Image::RGB, 31, 17, juce::Colour (0xff3070c0));
    for (const float ratio : { 0.7f / 3.0f, 1.0f / 3.0f, 2.0f / 3.0f })
        for (const float phase : { 0.0f, 0.375f })
        {
            const auto shrunk = shrinkByAreaAverage (flat, ratio, phase, phase);
            EXPECT_EQ (shrunk.getFormat(), juce::Image::RGB);
            EXPECT_EQ (shrunk.getWidth(), (int) std::ceil (phase + 31.0f * ratio));
            EXPECT_EQ (shrunk.getHeight(), (int) std::ceil (phase + 17.0f * ratio));
            for (int y = 0; y < shrunk.getHeight(); ++y)
                for (int x = 0; x < shrunk.getWidth(); ++x)
                    ASSERT_EQ (shrunk.getPixelAt (x, y), juce::Colour (0xff3070c0)) << ratio << " " << x << ", " << y;
        }

    // Fine detail averages out instead of breaking up: the squares give an even grey.
    const auto grey = shrinkByAreaAverage (checkerboard (60), 0.5f, 0.0f, 0.0f);
    for (int y = 0; y < grey.getHeight(); ++y)
        for (int x = 0; x < grey.getWidth(); ++x)
            ASSERT_NEAR (grey.getPixelAt (x, y).getRed(), 128, 1) << x << ", " << y;
    const auto thirds = shrinkByAreaAverage (checkerboard (60), 1.0f / 3.0f, 0.0f, 0.0f);
    for (int y = 0; y < thirds.getHeight(); ++y)
        for (int x = 0; x < thirds.getWidth(); ++x)
            ASSERT_NEAR (thirds.getPixelAt (x, y).getRed(), (x + y) % 2 == 0 ? 142 : 113, 1) << x << ", " << y;
}

TEST (ShrinkByAreaAverage, TransparentEdgesFadeWithTheirCoverage)
{
    // Six white threefold pixels from half a target pixel on cover half, all, half of three pixels.
    const auto white = solid (juce::Image::ARGB, 6, 6, juce::Colours::white);
    const auto shrunk = shrinkByAreaAverage (white, 1.0f / 3.0f, 0.5f, 0.0f);
    ASSERT_EQ (shrunk.getFormat(), juce::Image::ARGB);
    ASSERT_EQ (shrunk.getWidth(), 3);
    ASSERT_EQ (shrunk.getHeight(), 2);
    for (int y = 0; y < 2; ++y)
    {
        EXPECT_EQ (shrunk.getPixelAt (0, y).getAlpha(), 128);
        EXPECT_EQ (shrunk.getPixelAt (1, y).getAlpha(), 255);
        EXPECT_EQ (shrunk.getPixelAt (2, y).getAlpha(), 128);
        EXPECT_EQ (shrunk.getPixelAt (0, y).withAlpha ((juce::uint8) 255), juce::Colour (juce::Colours::white));
    }

    EXPECT_FALSE (shrinkByAreaAverage (white, 1.0f, 0.0f, 0.0f).isValid());
    EXPECT_FALSE (shrinkByAreaAverage ({}, 0.5f, 0.0f, 0.0f).isValid());
}

TEST (ScaledArtwork, DrawsOntoWholePixelsWhereThePlainDrawWouldLand)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto white = solid (juce::Image::ARGB, 6, 6, juce::Colours::white);
    ScaledArtwork artwork;

    // At the face's own size: face pixels (10, 20) to (12, 22), as the sprite tables say.
    const auto once = drawnAt (1.0f, [&] (juce::Graphics& g) { artwork.draw (g, white, 7, { 10.0f, 20.0f }, 1.0f); });
    EXPECT_EQ (once.getPixelAt (10, 20).getAlpha(), 255);
    EXPECT_EQ (once.getPixelAt (11, 21).getAlpha(), 255);
    EXPECT_EQ (once.getPixelAt (9, 20).getAlpha(), 0);
    EXPECT_EQ (once.getPixelAt (12, 21).getAlpha(), 0);
    EXPECT_EQ (artwork.size(), 1u);

    // Twice the size, once the resize has settled; a quarter pixel in: device pixels 20.5 to
    // 24.5, half-covered ends.
    drawnAt (2.0f, [&] (juce::Graphics& g) { EXPECT_FALSE (artwork.draw (g, white, 7, { 10.25f, 20.0f }, 1.0f)); });
    while (! artwork.settle())
        ;
    EXPECT_EQ (artwork.size(), 0u) << "a new scale drops the copies made for the old one";
    const auto twice = drawnAt (2.0f, [&] (juce::Graphics& g) { EXPECT_TRUE (artwork.draw (g, white, 7, { 10.25f, 20.0f }, 1.0f)); });
    EXPECT_EQ (twice.getPixelAt (20, 41).getAlpha(), 128);
    EXPECT_EQ (twice.getPixelAt (21, 41).getAlpha(), 255);
    EXPECT_EQ (twice.getPixelAt (23, 41).getAlpha(), 255);
    EXPECT_EQ (twice.getPixelAt (24, 41).getAlpha(), 128);
    EXPECT_EQ (twice.getPixelAt (25, 41).getAlpha(), 0);
    EXPECT_EQ (artwork.size(), 1u);

    // Opacity applies and is reset.
    const auto faded = drawnAt (2.0f, [&] (juce::Graphics& g) {
        artwork.draw (g, white, 7, { 10.25f, 20.0f }, 0.5f);
        g.setColour (juce::Colours::white);
        g.fillRect (0, 0, 2, 2);
    });
    EXPECT_NEAR (faded.getPixelAt (22, 41).getAlpha(), 128, 1);
    EXPECT_EQ (faded.getPixelAt (0, 0).getAlpha(), 255);
    EXPECT_EQ (artwork.size(), 1u);

    // Outside the clip nothing is drawn or made; beyond 3 device pixels per face pixel the
    // image is drawn as it is.
    drawnAt (2.0f, [&] (juce::Graphics& g) {
        g.reduceClipRegion (0, 0, 4, 4);
        artwork.draw (g, white, 8, { 10.0f, 20.0f }, 1.0f);
    });
    EXPECT_EQ (artwork.size(), 1u);
    const auto large = drawnAt (4.0f, [&] (juce::Graphics& g) { artwork.draw (g, white, 8, { 10.0f, 5.0f }, 1.0f); });
    EXPECT_EQ (large.getPixelAt (41, 21).getAlpha(), 255);
    EXPECT_EQ (large.getPixelAt (48, 21).getAlpha(), 0);
}

// The first scale is taken at once. Another one is only taken once it has stayed for
// settleTicks ticks, and until then nothing is drawn or resampled for it: the caller draws
// through the transform, so a live resize does no pixel work of its own.
TEST (ScaledArtwork, ANewScaleIsTakenOnlyOnceTheResizeHasSettled)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto white = solid (juce::Image::ARGB, 6, 6, juce::Colours::white);
    ScaledArtwork artwork;
    const auto drawAt = [&] (float scale) {
        bool drawn = false;
        const auto image = drawnAt (scale, [&] (juce::Graphics& g) { drawn = artwork.draw (g, white, 1, { 10.0f, 20.0f }, 1.0f); });
        EXPECT_EQ (drawn, image.getPixelAt ((int) (11.0f * scale), (int) (21.0f * scale)).getAlpha() == 255) << scale;
        return drawn;
    };
    const auto ticksUntilSettled = [&] {
        for (int tick = 1; tick <= 3 * ScaledArtwork::settleTicks; ++tick)
            if (artwork.settle())
                return tick;
        return 0;
    };

    EXPECT_FALSE (artwork.settle());
    EXPECT_TRUE (drawAt (1.0f));
    EXPECT_EQ (ticksUntilSettled(), 0) << "nothing to settle at the first scale";

    // A resize under way: each new size starts the count again.
    EXPECT_FALSE (drawAt (1.5f));
    for (int tick = 1; tick < ScaledArtwork::settleTicks; ++tick)
        EXPECT_FALSE (artwork.settle());
    EXPECT_FALSE (drawAt (1.6f));
    EXPECT_EQ (artwork.size(), 1u) << "the copy for the old scale is kept while the size changes";
    EXPECT_EQ (ticksUntilSettled(), ScaledArtwork::settleTicks);
    EXPECT_EQ (artwork.size(), 0u);
    EXPECT_TRUE (drawAt (1.6f));
    EXPECT_EQ (artwork.size(), 1u);

    // Back at the scale taken before it settled: nothing to do.
    EXPECT_FALSE (drawAt (2.0f));
    EXPECT_TRUE (drawAt (1.6f));
    EXPECT_EQ (ticksUntilSettled(), 0);
}

TEST_F (FaceFixture, ResampledBackgroundIsTheInterpolatedPictureInItsPlace)
{
    // The background at twice the face's size against the framework's own interpolation of it.
    const auto& background = OrvelFaceTestAccess::background (face);
    juce::Image resampled (juce::Image::RGB, 1664, 1072, true), interpolated (juce::Image::RGB, 1664, 1072, true);
    {
        juce::Graphics g (resampled);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        OrvelFaceTestAccess::drawArtwork (face, g, background, -1000, {});
    }
    {
        juce::Graphics g (interpolated);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (background, juce::AffineTransform::scale (threefoldToFace));
    }
    EXPECT_LT (meanDifference (resampled, interpolated), 1.5);
}
