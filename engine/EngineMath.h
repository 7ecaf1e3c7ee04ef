#pragma once

#include <cmath>

// Numbers and small functions the engine's stages share, each in one place.
namespace deesser
{
inline constexpr double pi = 3.14159265358979323846;

// 10^(dB / 20) and 10 log10(power) through exp and ln, which cost a fraction of pow and log10
// and agree with them to a few units in the last place.
inline constexpr double ln10 = 2.302585092994045684;
inline constexpr double gainPerDb = ln10 / 20.0;  // 10^(dB / 20) = e^(dB x gainPerDb)
inline constexpr double dbPerLn = 10.0 / ln10;    // 10 log10 p = ln p x dbPerLn
inline double dbToGain (double db) { return std::exp (db * gainPerDb); }

// A crossfade at or above almostOne is fully on, at or below almostZero fully off.
inline constexpr double almostOne = 0.999999999;
inline constexpr double almostZero = 1e-9;

// Listen 2 plays the normal output minus this much of the dry signal, so 1 - listenDryCancel of
// the dry signal stays in it.
inline constexpr double listenDryCancel = 0.992;

// lo..hi; a value that is not a number gives lo.
inline double clampNaNSafe (double v, double lo, double hi) { return v > lo ? (v < hi ? v : hi) : lo; }

// The one-pole coefficient exp(-1 / (ms x 0.001 x sampleRate)); 0 (no smoothing) for ms <= 0.
inline double coefficientForMs (double ms, double sampleRate)
{
    return ms > 0.0 ? std::exp (-1.0 / (ms * 0.001 * sampleRate)) : 0.0;
}
} // namespace deesser
