#pragma once

// Drawing in face pixels onto a threefold image. Every shape is scaled to the device before it
// is rasterised, so edges, text and glows are rendered at full threefold resolution.

#include <juce_graphics/juce_graphics.h>

class Canvas
{
public:
    // toDevice maps face pixels to the pixels of the image behind g.
    Canvas (juce::Graphics& graphics, juce::AffineTransform faceToDevice);

    void fill (const juce::Path& path, juce::Colour colour);
    void fill (const juce::Path& path, juce::ColourGradient gradient);
    void stroke (const juce::Path& path, float width, juce::Colour colour);

    // A soft Gaussian glow (or shadow) of the filled path; sigma in face pixels.
    void glow (const juce::Path& path, juce::Colour colour, float sigma);

    // Shadow cast inside a filled path by its own edge, offset in face pixels (a recess).
    void innerShadow (const juce::Path& path, juce::Colour colour, float sigma, juce::Point<float> offset);

    // Linear gradient between two face points; radial when radial is true (p1 centre, p2 edge).
    juce::ColourGradient gradient (juce::Colour c1, juce::Point<float> p1, juce::Colour c2,
                                   juce::Point<float> p2, bool radial = false) const;

    juce::Graphics& graphics;
    const juce::AffineTransform toDevice;
};

// A line of text as a path, its baseline starting at (x, y) in face pixels.
juce::Path textPath (const juce::Font& font, const juce::String& text, float x, float y);

// The same, placed so its ink is centred horizontally on cx, baseline at y.
juce::Path centredTextPath (const juce::Font& font, const juce::String& text, float cx, float y);

// Ink ends at right, baseline at y.
juce::Path rightAlignedTextPath (const juce::Font& font, const juce::String& text, float right, float y);
