/*
 * Turns sprite table entries into face-pixel rectangles, and numeric values into digit indices or
 * dot counts. Sprites are scaled from threefold to face pixels, widened to whole pixels and joined
 * table by table or group by group. Values are clamped before they are split, so each digit can
 * serve as an offset within its group.
 */
#include "SpriteGeometry.h"

#include <cmath>

juce::Rectangle<float> spriteDestination (const Sprite& sprite, float yOffset)
{
    const auto k = threefoldToFace;
    // yOffset is in face pixels, so it is tripled to survive the scaling by a third.
    return { (float) sprite.dstX * k, ((float) sprite.dstY + 3.0f * yOffset) * k,
             (float) sprite.srcW * k, (float) sprite.srcH * k };
}

juce::Rectangle<int> spriteArea (const Sprite& sprite, float yOffset)
{
    if (sprite.srcW <= 0)
        return {};
    // Rounds outwards: the Frequency glow ring spans x 321.33 to 527.67 and yields 321 to 528.
    return spriteDestination (sprite, yOffset).getSmallestIntegerContainer();
}

juce::Rectangle<int> uniteAreas (juce::Rectangle<int> area, juce::Rectangle<int> addition)
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return addition;
    if (addition.getWidth() <= 0 || addition.getHeight() <= 0)
        return area;
    return area.getUnion (addition);
}

juce::Rectangle<int> spriteBounds (const Sprite* sprites, int count)
{
    juce::Rectangle<int> bounds;
    for (int i = 0; i < count; ++i)
        bounds = uniteAreas (bounds, spriteArea (sprites[i]));
    return bounds;
}

juce::Rectangle<int> digitGroupBounds (const Sprite* sprites, int groupCount)
{
    juce::Rectangle<int> bounds;
    for (int g = 0; g < groupCount; ++g)
        bounds = uniteAreas (bounds, spriteBounds (sprites + g * digitGroupSize, digitGroupSize));
    return bounds;
}

juce::Rectangle<int> reductionReadoutBounds()
{
    return uniteAreas (spriteArea (decimalPointSprite), digitGroupBounds (reductionDigitSprites.data(), 3));
}

ThreeDigits splitDigits (int value)
{
    if (value < 0)
        return { -1, 0, 0 };

    const int c = std::min (value, 999);
    return { c < 100 ? -1 : c / 100, (c / 10) % 10, c % 10 };
}

ReadoutDigits reductionReadoutDigits (float reductionDb)
{
    const float r = juce::jlimit (0.0f, 20.0f, reductionDb);
    ReadoutDigits shown;
    const long tenths = std::lround (r * 10.0f);
    // Testing the rounded tenths sends 9.96 to the whole-decibel branch as 10; testing r would put
    // 10, the blank entry's index, in group 1.
    if (tenths < 100)
    {
        shown.decimalPoint = true;
        shown.digits[1] = (int) (tenths / 10);
        shown.digits[2] = (int) (tenths % 10);
    }
    else
    {
        const long decibels = std::lround (r);
        shown.digits[1] = (int) ((decibels / 10) % 10);
        shown.digits[2] = (int) (decibels % 10);
    }
    return shown;
}

ReadoutDigits frequencyReadoutDigits (double hz)
{
    ReadoutDigits shown;
    const double tens = hz / 10.0;
    if (! (tens >= 0.0)) // negative, or not a number
    {
        shown.digits = { -1, 0, 0, 0 };
        return shown;
    }

    // Capping before lround keeps huge inputs within long; 12345 Hz becomes 1235 and shows 1, 2,
    // 3, 5.
    const long v = std::min (std::lround (std::min (tens, 1999.0)), 1999L);
    shown.digits = { v >= 1000 ? 1 : -1, (int) ((v / 100) % 10), (int) ((v / 10) % 10), (int) (v % 10) };
    return shown;
}

int litDotCount (float value, int count)
{
    const float v = value > 0.0f ? std::min (value, 1.0f) : 0.0f;
    // The small addend rescues products that float rounding left just under a whole number; 0.5
    // over 31 dots gives 15 + 1 = 16.
    const int n = static_cast<int> (std::floor ((float) (count - 1) * v + 0.0001f)) + 1;
    return std::min (n, count);
}
