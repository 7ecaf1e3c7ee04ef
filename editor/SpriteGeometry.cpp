#include "SpriteGeometry.h"

#include <cmath>

namespace
{
juce::Rectangle<int> spriteArea (const Sprite& sprite)
{
    if (sprite.srcW <= 0)
        return {};

    const auto k = threefoldToFace;
    return juce::Rectangle<float> ((float) sprite.dstX * k, (float) sprite.dstY * k,
                                   (float) sprite.srcW * k, (float) sprite.srcH * k)
        .getSmallestIntegerContainer();
}
} // namespace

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

ThreeDigits splitDigits (int value)
{
    if (value < 0)
        return { -1, 0, 0 };

    const int c = std::min (value, 999);
    return { c < 100 ? -1 : c / 100, (c / 10) % 10, c % 10 };
}

int litDotCount (float value, int count)
{
    const float v = value > 0.0f ? std::min (value, 1.0f) : 0.0f;
    const int n = static_cast<int> (std::floor ((float) (count - 1) * v + 0.0001f)) + 1;
    return std::min (n, count);
}
