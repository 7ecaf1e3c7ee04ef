#pragma once

// The threefold artwork resampled to the pixels it is shown on. The framework's software
// renderer only interpolates between neighbouring pixels: shrinking the threefold images to
// 0.7 to 2 times the face that way skips most of their pixels (thin strokes and text break up)
// and resamples the whole background on every paint. Each image is instead resampled once per
// display scale with an area average and then copied onto whole pixels. That work waits until a
// resize has settled: while the size is still changing, the face draws through the transform.
// Message thread.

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
    // Draws a threefold image resampled for the context's device scale, its top-left corner at
    // topLeft (face pixels), at the given opacity, and returns true. The first scale drawn at is
    // taken at once. While the scale differs from the one taken, as it does during a live resize,
    // nothing is drawn or made and the result is false: the caller draws the image through the
    // transform instead, until settle() takes the new scale. Beyond 3 device pixels per face
    // pixel the image is drawn as it is. key names the image; an image keeps its key for as long
    // as it is drawn.
    bool draw (juce::Graphics& g, const juce::Image& image, int key, juce::Point<float> topLeft, float opacity);

    // The face's tick, outside paint. Once a scale other than the one taken has been drawn at and
    // has stayed for settleTicks calls, the copies made for the old scale go and the new one is
    // taken; true then, and the caller repaints, so the next paint resamples once for the new
    // scale.
    bool settle();

    // Ticks of 33 ms that a new scale must stay: about 200 ms after the last resize.
    static constexpr int settleTicks = 6;

    // Images held for the scale taken.
    std::size_t size() const { return images.size(); }

private:
    // Whether the images held are for this device scale; the first one is taken, another one is
    // noted for settle().
    bool holds (float s);
    // The image's copy for the scale held (made on first use), onto whole device pixels.
    void drawResampled (juce::Graphics& g, const juce::Image& image, int key, juce::Point<float> topLeft, float s);

    float scale = 0.0f;        // device pixels per face pixel of the images held; 0 until the first draw
    float drawnScale = 0.0f;   // the scale last drawn at while it differs from scale, else 0
    int ticksAtDrawnScale = 0; // settle() calls since drawnScale last changed
    std::unordered_map<std::int64_t, juce::Image> images;
};
