/*
 * Shrinks threefold images by area averaging and draws the cached copies on whole device pixels.
 * draw asks holds whether the context's scale is the one the cache was made for. If it is,
 * drawResampled finds or makes the copy; if not, holds notes the new scale and draw returns false.
 * settle, called on each tick, counts how long the noted scale has stayed, then empties the cache
 * and adopts it.
 */
#include "ScaledArtwork.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{
// The source pixels that make up each target pixel along one axis, with the share of the target
// pixel each covers (the shares of a fully covered target pixel add up to 1).
struct Footprints
{
    std::vector<int> first, count;     // per target pixel: its first source pixel and how many
    std::vector<int> offset;           // per target pixel: where its shares start in shares
    std::vector<float> shares, coverage;
};

// Target pixel i covers the source from (i - start) / shrink to (i + 1 - start) / shrink, cut to
// the source's ends. With 4 source pixels, shrink 0.5 and start 0.5, pixel 0 takes half a share of
// source 0, pixel 1 takes halves of sources 1 and 2, and pixel 2 takes half of source 3: coverages
// 0.5, 1 and 0.5.
Footprints footprints (int sourceLength, float shrink, float start, int targetLength)
{
    const double ratio = shrink, phase = start;
    Footprints f;
    for (int i = 0; i < targetLength; ++i)
    {
        const double lo = std::max (0.0, ((double) i - phase) / ratio);
        const double hi = std::min ((double) sourceLength, ((double) i + 1.0 - phase) / ratio);
        // Capped so that a target pixel beyond the source gets a count of 0 and reads nothing.
        const int first = std::min ((int) std::floor (lo), sourceLength);
        f.first.push_back (first);
        f.offset.push_back ((int) f.shares.size());
        float covered = 0.0f;
        int count = 0;
        for (int j = first; j < sourceLength && (double) j < hi; ++j, ++count)
        {
            const auto share = (float) std::max (0.0, (std::min (hi, j + 1.0) - std::max (lo, (double) j)) * ratio);
            f.shares.push_back (share);
            covered += share;
        }
        f.count.push_back (count);
        f.coverage.push_back (covered);
    }
    return f;
}

juce::uint8 toByte (float value)
{
    // Rounds to nearest for the non-negative sums made here; the cap catches float sums that end
    // slightly above 255.
    return (juce::uint8) std::min (255, (int) (value + 0.5f));
}

// Both passes for pixels of `channels` bytes, averaged byte by byte (premultiplied ARGB or RGB).
template <int channels>
void shrinkRows (const juce::Image::BitmapData& in, const juce::Image::BitmapData& out, const Footprints& columns,
                 const Footprints& rows, bool opaque)
{
    // Each target row is first gathered into one row of source width, then averaged along x. This
    // works because a pixel's weight is its row share times its column share.
    std::vector<float> rowSum ((size_t) (in.width * channels));
    for (int y = 0; y < out.height; ++y)
    {
        // The source rows this target row covers, weighted by their shares.
        std::fill (rowSum.begin(), rowSum.end(), 0.0f);
        for (int r = 0; r < rows.count[(size_t) y]; ++r)
        {
            const auto* src = in.getLinePointer (rows.first[(size_t) y] + r);
            const float share = rows.shares[(size_t) (rows.offset[(size_t) y] + r)];
            for (size_t i = 0; i < rowSum.size(); ++i)
                rowSum[i] += share * (float) src[i];
        }

        auto* dst = out.getLinePointer (y);
        for (int x = 0; x < out.width; ++x, dst += out.pixelStride)
        {
            float pixel[channels] {};
            const float* sum = rowSum.data() + (size_t) (columns.first[(size_t) x] * channels);
            const float* share = columns.shares.data() + columns.offset[(size_t) x];
            for (int c = 0; c < columns.count[(size_t) x]; ++c, sum += channels)
                for (int ch = 0; ch < channels; ++ch)
                    pixel[ch] += share[c] * sum[ch];

            // An opaque image has no edge to fade: its edge pixels take the mean of what they cover.
            const float coverage = columns.coverage[(size_t) x] * rows.coverage[(size_t) y];
            // A pixel half covered by an opaque image sums to half its brightness, so it is
            // doubled. With alpha the sum stays as it is, and the edge fades out.
            const float scale = opaque && coverage > 0.0f ? 1.0f / coverage : 1.0f;
            for (int ch = 0; ch < channels; ++ch)
                dst[ch] = toByte (pixel[ch] * scale);
        }
    }
}
} // namespace

juce::Image shrinkByAreaAverage (const juce::Image& source, float ratio, float phaseX, float phaseY)
{
    // The negated form also turns away a NaN ratio.
    if (! source.isValid() || ! (ratio > 0.0f && ratio < 1.0f))
        return {};

    const bool opaque = ! source.hasAlphaChannel();
    const auto format = opaque ? juce::Image::RGB : juce::Image::ARGB;
    const auto input = source.getFormat() == format ? source : source.convertedToFormat (format);
    // The phase counts towards the size: 4 pixels at ratio 0.5 and phase 0.5 need ceil (2.5) = 3
    // columns.
    const int width = (int) std::ceil (phaseX + (float) input.getWidth() * ratio);
    const int height = (int) std::ceil (phaseY + (float) input.getHeight() * ratio);
    juce::Image result (format, width, height, true, juce::SoftwareImageType());

    const juce::Image::BitmapData in (input, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    const auto columns = footprints (in.width, ratio, phaseX, width);
    const auto rows = footprints (in.height, ratio, phaseY, height);
    if (in.pixelStride == 3)
        shrinkRows<3> (in, out, columns, rows, opaque);
    else
        shrinkRows<4> (in, out, columns, rows, opaque);
    return result;
}

bool ScaledArtwork::draw (juce::Graphics& g, const juce::Image& image, int key, juce::Point<float> topLeft,
                          float opacity)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const bool shrinks = s > 0.0f && s < 3.0f;
    // Tested before the image and opacity, so a call with nothing to draw still notes a changed
    // scale.
    if (shrinks && ! holds (s))
        return false;
    if (! image.isValid() || ! (opacity > 0.0f))
        return true;

    g.setOpacity (opacity);
    if (shrinks)
        drawResampled (g, image, key, topLeft, s);
    else
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / 3.0f).translated (topLeft));
    // Put back so that later drawing with this context isn't faded too.
    g.setOpacity (1.0f);
    return true;
}

bool ScaledArtwork::holds (float s)
{
    if (scale == 0.0f)
        scale = s;
    if (s == scale)
    {
        // Returning to the held scale drops the pending change, and the cached copies stay in use.
        drawnScale = 0.0f;
        return true;
    }
    if (s != drawnScale)
    {
        // A further scale restarts the count, so a continuing resize keeps putting off the
        // resampling.
        drawnScale = s;
        ticksAtDrawnScale = 0;
    }
    return false;
}

void ScaledArtwork::drawResampled (juce::Graphics& g, const juce::Image& image, int key, juce::Point<float> topLeft,
                                   float s)
{
    const auto faceArea = juce::Rectangle<float> (topLeft.x, topLeft.y, (float) image.getWidth() / 3.0f,
                                                  (float) image.getHeight() / 3.0f);
    if (! g.clipRegionIntersects (faceArea.getSmallestIntegerContainer()))
        return;

    // Cached per eighth of a device pixel of the position, so moving sprites keep a few copies.
    const auto onDevice = topLeft * s;
    auto column = std::floor (onDevice.x), row = std::floor (onDevice.y);
    int phaseX = juce::roundToInt ((onDevice.x - column) * 8.0f), phaseY = juce::roundToInt ((onDevice.y - row) * 8.0f);
    // A position of 10.3 becomes column 10, phase 2, but 10.97 rounds to phase 8, which is phase 0
    // of column 11. Without the carry it would run into the next id's range.
    if (phaseX == 8)
    {
        phaseX = 0;
        column += 1.0f;
    }
    if (phaseY == 8)
    {
        phaseY = 0;
        row += 1.0f;
    }

    // The two phases fill 0 to 63, so ids of different keys can't meet, negative keys included:
    // key -1 owns -64 to -1.
    const auto id = (std::int64_t) key * 64 + phaseX * 8 + phaseY;
    auto found = images.find (id);
    if (found == images.end())
    {
        auto shrunk = shrinkByAreaAverage (image, s / 3.0f, (float) phaseX / 8.0f, (float) phaseY / 8.0f);
        found = images.emplace (id, std::move (shrunk)).first;
    }

    // With the context's scale this is a copy onto whole device pixels.
    g.drawImageTransformed (found->second, juce::AffineTransform::scale (1.0f / s).translated (column / s, row / s));
}

bool ScaledArtwork::settle()
{
    // The count advances only while a new scale is pending, and the sixth call takes it.
    if (drawnScale == 0.0f || ++ticksAtDrawnScale < settleTicks)
        return false;

    // The ids don't contain the scale, so copies for the old one must go before the new one is
    // used.
    images.clear();
    scale = std::exchange (drawnScale, 0.0f);
    return true;
}
