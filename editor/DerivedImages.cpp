/*
 * Recomputes artwork pixel by pixel into separate images. The two recolouring functions take a
 * private copy and let changeEveryPixel blend each pixel toward a dim target, more strongly the
 * further it passes a threshold. The lamp instead starts transparent and receives background
 * pixels inside a soft-edged disc.
 */
#include "DerivedImages.h"

#include <cmath>

namespace
{
// Calls change (colour) for every pixel of an image and stores what it returns.
template <typename Change>
void changeEveryPixel (juce::Image& image, Change&& change)
{
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            data.setPixelColour (x, y, change (data.getPixelColour (x, y)));
}
} // namespace

juce::Image makeDisplayOffPatch (const juce::Image& background, juce::Rectangle<int> area)
{
    // The clipped image still refers to the background's pixels; without createCopy the darkening
    // would write into the artwork.
    auto patch = background.getClippedImage (area).createCopy();
    if (! patch.isValid())
        return patch;

    changeEveryPixel (patch, [] (juce::Colour c)
    {
        const float v = (c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue()) * 85.0f;
        if (v <= 44.0f)
            return c;

        // Only 4 % of the brightness above 44 survives: v = 144 gives e = 48 / 44 and a target
        // near (34, 43, 67).
        const float e = ((v - 44.0f) * 0.04f + 44.0f) / 44.0f;
        const auto target = juce::Colour::fromFloatRGBA (e * 31.0f / 255.0f, e * 39.0f / 255.0f,
                                                         e * 61.0f / 255.0f, 1.0f);
        return c.interpolatedWith (target, juce::jlimit (0.0f, 1.0f, (v - 44.0f) / 20.0f));
    });
    return patch;
}

juce::Image makeBypassedCap (const juce::Image& cap)
{
    if (! cap.isValid())
        return {};

    // convertedToFormat returns the same shared pixels for a cap that is already ARGB, so the copy
    // is still needed.
    auto grey = cap.convertedToFormat (juce::Image::ARGB).createCopy();
    changeEveryPixel (grey, [] (juce::Colour c)
    {
        const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
        const float f = ((b - (r + g) * 0.5f) * 255.0f - 8.0f) / 30.0f;
        if (f <= 0.0f)
            return c;

        // For example, (51, 102, 204) has a blue excess of 127.5 and turns fully into 42 % of its
        // mean, tinted to about (46, 48, 54).
        const float level = (r + g + b) * 0.42f / 3.0f;
        const auto target = juce::Colour::fromFloatRGBA (level * 0.93f, level * 0.96f,
                                                         std::min (level * 1.08f, 1.0f), c.getFloatAlpha());
        return c.interpolatedWith (target, std::min (f, 1.0f));
    });
    return grey;
}

juce::Image makeUnlitLamp (const juce::Image& background)
{
    constexpr int width = 33, height = 34, left = 2179, top = 1392;
    juce::Image lamp (juce::Image::ARGB, width, height, true);
    if (! background.isValid())
        return lamp;

    const juce::Image::BitmapData source (background, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target (lamp, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const float d = std::hypot ((float) x + 0.5f - 15.6f, (float) y + 0.5f - 16.8f);
            // Coverage falls from 1 at distance 9.3 to 0 at 10.8; d = 10.05 gives 0.5, stored as
            // alpha 128.
            const float a = (10.8f - d) / 1.5f;
            if (a <= 0.0f)
                continue;

            const int bx = left + x, by = top + y;
            // Left and top are positive constants, so only the far edges need checking.
            const bool inside = bx < source.width && by < source.height;
            const auto colour = inside ? source.getPixelColour (bx, by) : juce::Colour();
            const auto alpha = a >= 1.0f ? 255 : juce::roundToInt (a * 255.0f);
            target.setPixelColour (x, y, colour.withAlpha ((juce::uint8) alpha));
        }
    }
    return lamp;
}
