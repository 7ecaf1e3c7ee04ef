#pragma once

// The threefold artwork resampled to the pixels it is shown on. The framework's software
// renderer only interpolates between neighbouring pixels: shrinking the threefold images to
// 0.7 to 2 times the face that way skips most of their pixels (thin strokes and text break up)
// and resamples the whole background on every paint. Each image is instead resampled once per
// display scale with an area average and then copied onto whole pixels. Message thread.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <unordered_map>

// The source image shrunk by ratio (target pixels per source pixel, 0 < ratio < 1), every target
// pixel the mean of the source area it covers. The source's left and top edges fall phaseX and
// phaseY (0..1) into the first target column and row. An ARGB source gives an ARGB image whose
// partly covered edge pixels are partly transparent; an RGB source gives an RGB image whose edge
// pixels are the mean of their covered part.
juce::Image shrinkByAreaAverage (const juce::Image& source, float ratio, float phaseX, float phaseY);

class ScaledArtwork
{
public:
    // Draws a threefold image with its top-left corner at topLeft (face pixels) at the given
    // opacity. key names the image; an image keeps its key for as long as it is drawn. Beyond
    // 3 device pixels per face pixel the image is drawn as it is.
    void draw (juce::Graphics& g, const juce::Image& image, int key, juce::Point<float> topLeft, float opacity);

    // Images held for the present scale.
    std::size_t size() const { return images.size(); }

private:
    float scale = 0.0f; // device pixels per face pixel of the images held
    std::unordered_map<std::int64_t, juce::Image> images;
};
