/*
 * Draws shapes given in face units onto a Graphics that works in device pixels, with one transform
 * between the two. Plain fills and strokes hand the path and the transform to Graphics, while soft
 * effects go through glow, which blurs a mask of the shape and tints it; innerShadow is a clipped
 * glow of the shape's surroundings. The text helpers return outlines in face units, so lettering
 * can take the same fills and effects as other shapes.
 */
#include "Canvas.h"

#include <cmath>
#include <vector>

namespace
{
// Separable Gaussian blur of a single-channel image, in place; sigma in device pixels.
void blur (juce::Image& mask, float sigma)
{
    // Three sigmas hold nearly all of the curve: sigma 2 gives radius 6 and 13 weights. Sigma must
    // be above zero, since the weights divide by its square.
    const int radius = juce::jmax (1, (int) std::ceil (sigma * 3.0f));
    std::vector<float> kernel ((size_t) (2 * radius + 1));
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[(size_t) (i + radius)] = std::exp (-0.5f * (float) (i * i) / (sigma * sigma));
    // Weights that add up to 1 keep evenly filled areas at their brightness.
    for (auto& k : kernel)
        k /= sum;

    juce::Image::BitmapData data (mask, juce::Image::BitmapData::readWrite);
    const int w = data.width, h = data.height;
    // Both passes work on floats, so rounding to 8 bits happens once, at the end.
    std::vector<float> a ((size_t) (w * h)), b ((size_t) (w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a[(size_t) (y * w + x)] = *data.getPixelPointer (x, y);

    // Across first, then down over that result. For radius 6 this takes 26 reads per pixel instead
    // of 13 * 13 = 169. Reads beyond the border repeat the edge pixel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float v = 0.0f;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[(size_t) (i + radius)] * a[(size_t) (y * w + juce::jlimit (0, w - 1, x + i))];
            b[(size_t) (y * w + x)] = v;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float v = 0.0f;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[(size_t) (i + radius)] * b[(size_t) (juce::jlimit (0, h - 1, y + i) * w + x)];
            *data.getPixelPointer (x, y) = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (v));
        }
}
} // namespace

Canvas::Canvas (juce::Graphics& g, juce::AffineTransform faceToDevice)
    : graphics (g), toDevice (faceToDevice)
{
}

void Canvas::fill (const juce::Path& path, juce::Colour colour)
{
    graphics.setColour (colour);
    graphics.fillPath (path, toDevice);
}

void Canvas::fill (const juce::Path& path, juce::ColourGradient gradient)
{
    // The gradient's points are used as device pixels and do not pass through toDevice with the
    // path, so they should come from gradient().
    graphics.setGradientFill (gradient);
    graphics.fillPath (path, toDevice);
}

void Canvas::stroke (const juce::Path& path, float width, juce::Colour colour)
{
    graphics.setColour (colour);
    graphics.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded), toDevice);
}

juce::ColourGradient Canvas::gradient (juce::Colour c1, juce::Point<float> p1, juce::Colour c2,
                                       juce::Point<float> p2, bool radial) const
{
    return { c1, p1.transformedBy (toDevice), c2, p2.transformedBy (toDevice), radial };
}

void Canvas::glow (const juce::Path& path, juce::Colour colour, float sigma)
{
    // The root of the determinant is the transform's mean linear scale: at threefold size it is
    // sqrt (9) = 3, so a sigma of 2 face units becomes 6 pixels.
    const float scale = std::sqrt (std::abs (toDevice.getDeterminant()));
    const float deviceSigma = sigma * scale;
    auto device = path;
    device.applyTransform (toDevice);

    // Leaves room for the whole blur radius, 20 pixels for a sigma of 6. With less, the glow would
    // end in a hard edge. The clip area is widened by the same margin because parts of the shape
    // just outside it still blur into view.
    const int margin = (int) std::ceil (deviceSigma * 3.0f) + 2;
    const auto area = device.getBounds().getSmallestIntegerContainer().expanded (margin)
                          .getIntersection (graphics.getClipBounds().expanded (margin));
    if (area.getWidth() < 3 || area.getHeight() < 3)
        return;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics mg (mask);
        mg.setColour (juce::Colours::white);
        mg.fillPath (device, juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
    }
    blur (mask, deviceSigma);

    graphics.setColour (colour);
    // The final true uses the mask as alpha for the current colour instead of drawing it as a
    // picture.
    graphics.drawImageAt (mask, area.getX(), area.getY(), true);
}

void Canvas::innerShadow (const juce::Path& path, juce::Colour colour, float sigma, juce::Point<float> offset)
{
    // The shadow of everything outside the shape, moved by offset and kept inside the shape.
    auto outside = path;
    // With even-odd filling, the added rectangle turns the shape into a hole. Its border must stay
    // beyond the blur's reach of 3 sigma after the move: sigma 2 and offset (0, 3) give 8 + 3 + 2
    // = 13 units, of which at least 10 remain, more than the 6 needed.
    outside.addRectangle (path.getBounds().expanded (sigma * 4.0f + offset.getDistanceFromOrigin() + 2.0f));
    outside.setUsingNonZeroWinding (false);
    outside.applyTransform (juce::AffineTransform::translation (offset));

    juce::Graphics::ScopedSaveState state (graphics);
    // Clips to the shape where it stands, not where the offset moved it; the saved state lifts the
    // clip again on return.
    graphics.reduceClipRegion (path, toDevice);
    glow (outside, colour, sigma);
}

// y is the baseline of the text, not its top.
juce::Path textPath (const juce::Font& font, const juce::String& text, float x, float y)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, x, y);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

juce::Path centredTextPath (const juce::Font& font, const juce::String& text, float cx, float y)
{
    auto path = textPath (font, text, 0.0f, y);
    // Centres the drawn outline rather than the advance width, so blank space beside the first or
    // last glyph does not push it off centre.
    path.applyTransform (juce::AffineTransform::translation (cx - path.getBounds().getCentreX(), 0.0f));
    return path;
}

juce::Path rightAlignedTextPath (const juce::Font& font, const juce::String& text, float right, float y)
{
    auto path = textPath (font, text, 0.0f, y);
    // The outline's right edge lands exactly on right, again without the blank space after the
    // last glyph.
    path.applyTransform (juce::AffineTransform::translation (right - path.getBounds().getRight(), 0.0f));
    return path;
}
