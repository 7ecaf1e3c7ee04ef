// Sprite areas, readout digits and the lit part of a knob's LED arc.

#include "SpriteGeometry.h"

#include <gtest/gtest.h>

#include <limits>

// Compares the geometry functions with literal numbers, so no image or window is needed. Two tests
// cover number conversions, where input out of range is clamped; the others cover areas in face
// pixels, where an empty sprite or rectangle must not stretch a union. In the digit cases -1
// stands for a blank place: 5 gives blank, 0, 5, while 1234 gives 9, 9, 9.
TEST (SpriteGeometry, SplitDigits)
{
    const struct { int value; ThreeDigits expected; } cases[] {
        { 0, { -1, 0, 0 } }, { 5, { -1, 0, 5 } }, { 7, { -1, 0, 7 } }, { 99, { -1, 9, 9 } }, { 100, { 1, 0, 0 } },
        { 123, { 1, 2, 3 } }, { 999, { 9, 9, 9 } }, { 1234, { 9, 9, 9 } }, { -5, { -1, 0, 0 } },
        { std::numeric_limits<int>::min(), { -1, 0, 0 } }, { std::numeric_limits<int>::max(), { 9, 9, 9 } },
    };
    for (const auto& c : cases)
    {
        const auto d = splitDigits (c.value);
        EXPECT_EQ (d.hundreds, c.expected.hundreds) << c.value;
        EXPECT_EQ (d.tens, c.expected.tens) << c.value;
        EXPECT_EQ (d.units, c.expected.units) << c.value;
    }
}

TEST (SpriteGeometry, LitDotCount)
{
    // The rows fit 1 + floor (value * (count - 1)) with value held to 0..1: 0.1 of 31 gives 1 + 3
    // = 4, and 0.9999 of 21 gives 1 + 19 = 20, not 21. NaN counts as zero, which still lights one
    // dot.
    const struct { float value; int count, lit; } cases[] {
        { 0.0f, 31, 1 }, { 1.0f, 31, 31 }, { 0.5f, 31, 16 }, { 0.1f, 31, 4 }, { 1.7f, 31, 31 }, { -0.3f, 31, 1 },
        { std::numeric_limits<float>::quiet_NaN(), 31, 1 }, { 0.0f, 21, 1 }, { 1.0f, 21, 21 }, { 0.5f, 21, 11 },
        { 0.95f, 21, 20 }, { 0.9999f, 21, 20 }, { 0.049f, 21, 1 }, { 0.05f, 21, 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (litDotCount (c.value, c.count), c.lit) << c.value << " of " << c.count;
}

TEST (SpriteGeometry, EmptySpritesCoverNothing)
{
    const Sprite empty[3] {};
    EXPECT_EQ (spriteBounds (empty, 3), juce::Rectangle<int>());
    EXPECT_EQ (spriteBounds (reductionDigitSprites.data(), digitGroupSize), juce::Rectangle<int>());
    EXPECT_EQ (spriteBounds (empty, 0), juce::Rectangle<int>());

    // An empty sprite among drawn ones changes nothing, wherever it stands.
    const Sprite mixed[] { {}, decimalPointSprite, {} };
    // Threefold pixels 412 to 460 across and 1167 to 1215 down, divided by 3 and rounded outwards,
    // give 137 to 154 and 389 to 405.
    EXPECT_EQ (spriteBounds (mixed, 3), juce::Rectangle<int> (137, 389, 17, 16));
}

TEST (SpriteGeometry, DigitGroupBoundsJoinTheGroups)
{
    EXPECT_EQ (digitGroupBounds (reductionDigitSprites.data(), 3), juce::Rectangle<int> (119, 368, 53, 39));
    EXPECT_EQ (digitGroupBounds (freqDigitSprites.data(), 4), juce::Rectangle<int> (369, 369, 82, 37));
    EXPECT_EQ (digitGroupBounds (meterDigitSprites.data(), 3), juce::Rectangle<int> (32, 375, 44, 28));
    EXPECT_EQ (digitGroupBounds (wetDigitSprites.data(), 3), juce::Rectangle<int> (679, 267, 48, 32));
    EXPECT_EQ (digitGroupBounds (reductionDigitSprites.data(), 1), juce::Rectangle<int>());
}

TEST (SpriteGeometry, UniteAreas)
{
    const juce::Rectangle<int> a (10, 10, 5, 5), b (20, 30, 2, 2), none;
    EXPECT_EQ (uniteAreas (none, a), a);
    EXPECT_EQ (uniteAreas (a, none), a);
    EXPECT_EQ (uniteAreas (a, b), juce::Rectangle<int> (10, 10, 12, 22));
    EXPECT_EQ (uniteAreas (juce::Rectangle<int> (5, 5, 0, 9), b), b); // no width: counts as empty
}
