// Pixel rules of the images derived from the artwork: the darkened display marks, the grey
// fader cap and the unlit oversampling lamp.

#include "DerivedImages.h"

#include <gtest/gtest.h>

namespace
{
juce::Image filled (juce::Image::PixelFormat format, int w, int h, juce::Colour colour)
{
    juce::Image image (format, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}

void expectColour (juce::Colour actual, int r, int g, int b, int a, const char* what)
{
    EXPECT_EQ (actual.getRed(), r) << what;
    EXPECT_EQ (actual.getGreen(), g) << what;
    EXPECT_EQ (actual.getBlue(), b) << what;
    EXPECT_EQ (actual.getAlpha(), a) << what;
}
} // namespace

TEST (DisplayOffPatch, DarkPixelsStayAndBrightOnesTurnBlueGrey)
{
    // One row of channel means 0, 44 (kept), 54 (half way), 64 and 255 (fully replaced).
    auto background = filled (juce::Image::RGB, 8, 1, juce::Colours::black);
    const juce::Colour row[] { juce::Colour (0, 0, 0), juce::Colour (44, 44, 44), juce::Colour (30, 40, 62),
                               juce::Colour (54, 54, 54), juce::Colour (64, 64, 64), juce::Colour (255, 255, 255),
                               juce::Colour (255, 0, 0), juce::Colour (10, 20, 30) };
    for (int x = 0; x < 8; ++x)
        background.setPixelAt (x, 0, row[x]);

    const auto patch = makeDisplayOffPatch (background, { 0, 0, 8, 1 });
    ASSERT_EQ (patch.getWidth(), 8);
    expectColour (patch.getPixelAt (0, 0), 0, 0, 0, 255, "black stays");
    expectColour (patch.getPixelAt (1, 0), 44, 44, 44, 255, "mean 44 stays");
    expectColour (patch.getPixelAt (2, 0), 30, 40, 62, 255, "mean 44 in colour stays");
    expectColour (patch.getPixelAt (5, 0), 37, 46, 73, 255, "white becomes the lit-off blue-grey");
    expectColour (patch.getPixelAt (7, 0), 10, 20, 30, 255, "dark colour stays");

    // From a mean of 64 the pixel is the target colour alone: e = (20 x 0.04 + 44) / 44.
    const float e = (20.0f * 0.04f + 44.0f) / 44.0f;
    expectColour (patch.getPixelAt (4, 0), juce::roundToInt (e * 31.0f), juce::roundToInt (e * 39.0f),
                  juce::roundToInt (e * 61.0f), 255, "mean 64 is fully replaced");

    // Half way between a mean of 44 and 64 the pixel is half way toward its target.
    const auto half = patch.getPixelAt (3, 0);
    EXPECT_LT (half.getRed(), 54);
    EXPECT_GT (half.getRed(), 31);

    // Pure red (mean 85) is fully replaced too.
    const float er = (41.0f * 0.04f + 44.0f) / 44.0f;
    expectColour (patch.getPixelAt (6, 0), juce::roundToInt (er * 31.0f), juce::roundToInt (er * 39.0f),
                  juce::roundToInt (er * 61.0f), 255, "red");

    // A dark region comes back as an identical copy that shares no pixels with the background.
    auto dark = filled (juce::Image::RGB, 6, 4, juce::Colour (20, 30, 40));
    auto copy = makeDisplayOffPatch (dark, { 1, 1, 4, 2 });
    EXPECT_EQ (copy.getWidth(), 4);
    EXPECT_EQ (copy.getHeight(), 2);
    EXPECT_EQ (copy.getPixelAt (3, 1), juce::Colour (20, 30, 40));
    copy.setPixelAt (0, 0, juce::Colours::white);
    EXPECT_EQ (dark.getPixelAt (1, 1), juce::Colour (20, 30, 40));
}

TEST (BypassedCap, BluePixelsTurnGreyAndNeutralOnesStay)
{
    EXPECT_FALSE (makeBypassedCap ({}).isValid());

    auto cap = filled (juce::Image::ARGB, 6, 1, juce::Colours::transparentBlack);
    cap.setPixelAt (0, 0, juce::Colour (128, 128, 128));
    cap.setPixelAt (1, 0, juce::Colours::white);
    cap.setPixelAt (2, 0, juce::Colour (0, 0, 255));
    cap.setPixelAt (3, 0, juce::Colour ((juce::uint8) 0, 0, 255, (juce::uint8) 128));
    cap.setPixelAt (4, 0, juce::Colour (100, 100, 108)); // blue excess 8: not blue enough
    cap.setPixelAt (5, 0, juce::Colours::transparentBlack);
    const auto before = cap.createCopy();

    const auto grey = makeBypassedCap (cap);
    ASSERT_EQ (grey.getFormat(), juce::Image::ARGB);
    expectColour (grey.getPixelAt (0, 0), 128, 128, 128, 255, "grey stays");
    expectColour (grey.getPixelAt (1, 0), 255, 255, 255, 255, "white stays");
    expectColour (grey.getPixelAt (2, 0), 33, 34, 39, 255, "pure blue greys out");
    EXPECT_EQ (grey.getPixelAt (3, 0).getAlpha(), 128) << "keeps its alpha";
    EXPECT_NEAR (grey.getPixelAt (3, 0).getBlue(), 39, 2);
    expectColour (grey.getPixelAt (4, 0), 100, 100, 108, 255, "a blue excess of 8 stays");
    EXPECT_EQ (grey.getPixelAt (5, 0).getAlpha(), 0);

    for (int x = 0; x < 6; ++x)
        EXPECT_EQ (cap.getPixelAt (x, 0), before.getPixelAt (x, 0)) << "the input is untouched at " << x;

    // An RGB cap is converted to ARGB.
    EXPECT_EQ (makeBypassedCap (filled (juce::Image::RGB, 2, 2, juce::Colours::blue)).getFormat(), juce::Image::ARGB);
}

TEST (UnlitLamp, DiscCutFromTheBackgroundAtTheLookaheadLamp)
{
    juce::Image background (juce::Image::RGB, 2496, 1608, true);
    for (int y = 1392; y < 1426; ++y)
        for (int x = 2179; x < 2212; ++x)
            background.setPixelAt (x, y, juce::Colour ((juce::uint8) (x - 2179), (juce::uint8) (y - 1392), 200));

    const auto lamp = makeUnlitLamp (background);
    ASSERT_EQ (lamp.getWidth(), 33);
    ASSERT_EQ (lamp.getHeight(), 34);
    EXPECT_EQ (lamp.getFormat(), juce::Image::ARGB);

    for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 32, 0 }, std::pair { 0, 33 }, std::pair { 32, 33 } })
        EXPECT_EQ (lamp.getPixelAt (x, y).getAlpha(), 0) << "corner " << x << ", " << y;

    expectColour (lamp.getPixelAt (15, 16), 15, 16, 200, 255, "centre: background pixel (2194, 1408)");

    // Radius 10.8 fades out over its last 1.5 pixels: (25, 16) has its centre 9.9 from the middle.
    const auto edge = lamp.getPixelAt (25, 16);
    EXPECT_EQ (edge.getAlpha(), juce::roundToInt ((10.8f - std::hypot (25.5f - 15.6f, 16.5f - 16.8f)) / 1.5f * 255.0f));
    EXPECT_EQ (lamp.getPixelAt (27, 16).getAlpha(), 0);

    // Near the background's edge the missing pixels are black.
    const auto cut = makeUnlitLamp (juce::Image (juce::Image::RGB, 2190, 1400, true));
    EXPECT_EQ (cut.getPixelAt (15, 16).getAlpha(), 255);
    EXPECT_EQ (cut.getPixelAt (15, 16).getRed(), 0);
}
