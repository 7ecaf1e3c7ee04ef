#pragma once

// Signals and helpers shared by the engine tests.

#include "Biquad.h"
#include "DeEsserEngine.h"
#include "EngineMath.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace enginetest
{
using deesser::pi;

using Channels = std::vector<std::vector<double>>;

inline std::unique_ptr<DeEsserEngine> makeEngine (double sampleRate, int numChannels, const EngineSettings& s)
{
    auto engine = std::make_unique<DeEsserEngine> (getDeEsserConfig());
    engine->prepare (sampleRate, numChannels);
    engine->setSettings (s);
    return engine;
}

// Runs every channel through the engine in blocks; the engine must be prepared for in.size().
inline Channels run (DeEsserEngine& engine, const Channels& in, int blockSize = 512)
{
    Channels out (in.size(), std::vector<double> (in[0].size()));
    std::vector<const double*> ins (in.size());
    std::vector<double*> outs (in.size());
    const int total = (int) in[0].size();
    for (int start = 0; start < total; start += blockSize)
    {
        for (size_t c = 0; c < in.size(); ++c)
        {
            ins[c] = in[c].data() + start;
            outs[c] = out[c].data() + start;
        }
        engine.process (ins.data(), outs.data(), std::min (blockSize, total - start));
    }
    return out;
}

// Audio EQ Cookbook low- and high-pass sections, for measuring bands in tests.
inline Biquad makePass (bool highPass, double hz, double q, double sampleRate)
{
    const double w0 = 2.0 * pi * hz / sampleRate, cw = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    Biquad b;
    b.b0 = (highPass ? (1.0 + cw) : (1.0 - cw)) / 2.0 / a0;
    b.b1 = (highPass ? -(1.0 + cw) : (1.0 - cw)) / a0;
    b.b2 = b.b0;
    b.a1 = -2.0 * cw / a0;
    b.a2 = (1.0 - alpha) / a0;
    return b;
}

// Fourth-order Butterworth-like filter: two sections at Q 0.541 and 1.307.
inline std::vector<double> filter4 (const std::vector<double>& x, bool highPass, double hz, double sampleRate)
{
    Biquad a = makePass (highPass, hz, 0.5412, sampleRate), b = makePass (highPass, hz, 1.3066, sampleRate);
    std::vector<double> y (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = b.process (a.process (x[i]));
    return y;
}

inline std::vector<double> lowBand (const std::vector<double>& x, double sr) { return filter4 (x, false, 2000.0, sr); }
inline std::vector<double> highBand (const std::vector<double>& x, double sr)
{
    return filter4 (filter4 (x, true, 6000.0, sr), false, 9000.0, sr);
}

inline double rmsDb (const std::vector<double>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += x[i] * x[i];
    return 10.0 * std::log10 (sum / (double) (to - from));
}

// A synthetic sibilant voice: a voiced tone (140 Hz with six harmonics, below 1 kHz) under
// bursts of noise band-limited to 6..9 kHz, 120 ms on and 230 ms off with 10 ms ramps.
inline std::vector<double> sibilantVoice (double sampleRate, double seconds, unsigned seed = 1)
{
    const auto total = (size_t) (seconds * sampleRate);
    std::mt19937 rng (seed);
    std::normal_distribution<double> noise (0.0, 1.0);
    std::vector<double> hiss (total);
    for (auto& v : hiss)
        v = noise (rng);
    hiss = highBand (hiss, sampleRate);

    std::vector<double> x (total);
    const double period = 0.35, on = 0.12, ramp = 0.01;
    for (size_t i = 0; i < total; ++i)
    {
        const double t = (double) i / sampleRate;
        double voiced = 0.0;
        for (int k = 1; k <= 6; ++k)
            voiced += 0.12 / k * std::sin (2.0 * pi * 140.0 * k * t + k);
        const double phase = std::fmod (t, period);
        double envelope = 0.0;
        if (phase < on)
            envelope = std::min ({ 1.0, phase / ramp, (on - phase) / ramp });
        x[i] = voiced + 0.5 * envelope * hiss[i];
    }
    return x;
}
}
