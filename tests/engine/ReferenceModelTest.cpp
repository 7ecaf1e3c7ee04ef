// The engine against a plain per-sample model of the same algorithm (ReferenceModel): every
// output sample and the meter after every block, across sample rates, channel counts, block
// sizes and scripted settings changes on a sibilant voice.
#include "EngineTestSignals.h"
#include "ReferenceModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace enginetest;

namespace
{
constexpr double tolerance = 1e-9;  // on signals of unit level; scaled by outputScale

struct Step
{
    double atMs;  // applied before the first block that starts at or after this time
    std::function<void (EngineSettings&)> change;
};

struct Scenario
{
    const char* name;
    double rate;
    int channels;
    double seconds;
    std::vector<int> blocks;  // block sizes, taken in turn (a block of 0 samples only takes settings)
    std::vector<Step> script;
    double automationEveryMs = 0.0;  // above 0: Reduction moves this often from automationFromMs
    double automationFromMs = 0.0, automationToMs = 0.0;
};

Step lookahead (double ms, bool on) { return { ms, [on] (EngineSettings& s) { s.lookahead = on; } }; }
Step oversampling (double ms, bool on) { return { ms, [on] (EngineSettings& s) { s.oversampling = on; } }; }
Step split (double ms, bool on) { return { ms, [on] (EngineSettings& s) { s.split = on; } }; }
Step listen (double ms, int mode) { return { ms, [mode] (EngineSettings& s) { s.listen = mode; } }; }
Step response (double ms, int r) { return { ms, [r] (EngineSettings& s) { s.response = r; } }; }
Step speed (double ms, int v) { return { ms, [v] (EngineSettings& s) { s.speed = v; } }; }
Step wet (double ms, double v) { return { ms, [v] (EngineSettings& s) { s.wet = v; } }; }
Step reduction (double ms, double db) { return { ms, [db] (EngineSettings& s) { s.reduction = db; } }; }
Step frequency (double ms, double v) { return { ms, [v] (EngineSettings& s) { s.frequency = v; } }; }

const Scenario scenarios[] = {
    { "every switch, mid-crossfade and mid-glide changes", 48000, 2, 0.9, { 1, 7, 0, 63, 64, 65, 512, 1000 },
      { lookahead (60, true), oversampling (70, true), split (120, true), lookahead (180, false),
        lookahead (190, true), oversampling (240, false), oversampling (250, true), listen (300, 1),
        listen (360, 2), listen (420, 0), reduction (450, 18), reduction (480, 3), response (485, 0),
        speed (520, 0), wet (560, 2), wet (575, 10), frequency (600, 0.8), split (650, false), split (730, true),
        response (700, 2), speed (700, 4), lookahead (750, false), oversampling (750, false),
        reduction (800, 12), lookahead (805, true) } },
    { "lookahead and oversampling back after a long time off, then past 65536 samples", 48000, 1, 1.5, { 1000 },
      { lookahead (0, true), oversampling (0, true), lookahead (40, false), oversampling (40, false),
        lookahead (390, true), lookahead (430, false), lookahead (1300, true), oversampling (1440, true) } },
    { "lookahead soon after prepare, off until silent and on again", 44100, 1, 0.3, { 65 },
      { lookahead (2, true), lookahead (20, false), lookahead (62, true), oversampling (200, true),
        lookahead (220, false) } },
    { "oversampling resuming in a run of zero gain terms just before they end", 48000, 1, 0.4, { 7 },
      { oversampling (0, true), oversampling (60, false), listen (360, 1), oversampling (365, true),
        listen (365.1, 0) } },
    { "32 kHz, three channels, automated Reduction", 32000, 3, 0.5, { 63, 1 },
      { lookahead (0, true), oversampling (0, true), split (100, true), listen (400, 2) }, 3, 150, 350 },
    { "60 kHz, everything on from the start, the reduction's ends", 60000, 2, 0.5, { 64 },
      { lookahead (0, true), oversampling (0, true), split (0, true), reduction (100, 20), reduction (200, 0),
        listen (300, 1), oversampling (350, false), oversampling (400, true), reduction (420, 20) } },
    { "96 kHz, eight channels, a frequency move during automation", 96000, 8, 0.25, { 1000, 7 },
      { lookahead (50, true), split (80, true), frequency (150, 0.1), oversampling (160, true) }, 2, 100, 200 },
    { "192 kHz split band", 192000, 1, 0.25, { 512 },
      { split (0, true), lookahead (60, true), response (100, 0), speed (100, 0), wet (150, 0), reduction (180, 20) } },
    { "blocks of one sample, gliding", 48000, 3, 0.25, { 1 },
      { oversampling (50, true), lookahead (100, true), split (150, true), wet (160, 4) }, 1, 20, 200 },
    { "automation every block, everything on", 48000, 2, 0.4, { 512 },
      { split (0, true), lookahead (0, true), oversampling (0, true) }, 10.6, 0, 400 },
};

// Channel c: a sibilant voice of its own at one of four levels (the fourth is silence); the first
// channel carries a single sample at the largest single-precision value and a burst at 1e160,
// which the side chain measures at its limit, the second a few samples that are not finite.
Channels testSignal (double rate, int channels, double seconds)
{
    constexpr double levels[] = { 1.0, 0.7, 1.4, 0.0 };
    Channels in;
    for (int c = 0; c < channels; ++c)
    {
        auto x = sibilantVoice (rate, seconds, (unsigned) c + 1);
        for (auto& v : x)
            v *= levels[c % 4];
        if (c == 0)
        {
            x[x.size() * 2 / 5] = 3.4e38;
            for (size_t t = x.size() * 7 / 10; t < x.size() * 7 / 10 + 48; ++t)
                x[t] = t % 2 ? 1e160 : -1e160;
        }
        if (c == 1)
        {
            x[x.size() / 5] = std::numeric_limits<double>::quiet_NaN();
            x[x.size() / 3] = std::numeric_limits<double>::infinity();
        }
        in.push_back (std::move (x));
    }
    return in;
}

// The largest input magnitude (at least 1) that output t can depend on: rounding differences
// between the engine and the model grow with it.
std::vector<double> outputScale (const std::vector<double>& x)
{
    constexpr size_t reach = 4096;  // more than N + L + 131 at every rate tested
    std::vector<double> scale (x.size(), 1.0);
    for (size_t t = 0; t < x.size(); ++t)
        if (std::isfinite (x[t]) && std::abs (x[t]) > 1.0)
            for (size_t u = t; u < std::min (x.size(), t + reach); ++u)
                scale[u] = std::max (scale[u], std::abs (x[t]));
    return scale;
}

void compare (const Scenario& sc)
{
    SCOPED_TRACE (sc.name);
    const auto in = testSignal (sc.rate, sc.channels, sc.seconds);
    const int total = (int) in[0].size();
    Channels engineOut (in.size(), std::vector<double> ((size_t) total)), modelOut = engineOut, scale;
    for (const auto& x : in)
        scale.push_back (outputScale (x));

    // The engine has run at another rate, channel count and settings before; its prepare must
    // leave nothing of that behind. The model is fresh.
    DeEsserEngine engine (getDeEsserConfig());
    EngineSettings s;
    s.reduction = 20.0;
    s.frequency = 0.9;
    s.split = s.lookahead = s.oversampling = true;
    s.response = 0;
    {
        const double otherRate = sc.rate == 44100 ? 48000 : 44100;
        const auto warmUp = testSignal (otherRate, 8, 0.05);
        engine.prepare (otherRate, 8);
        engine.setSettings (s);
        run (engine, warmUp);
        engine.takeMinGainDb();  // taken by the processor after every block
    }
    engine.prepare (sc.rate, sc.channels);
    ReferenceModel model;
    model.prepare (sc.rate, sc.channels);
    s = EngineSettings();
    s.reduction = 10.0;
    s.frequency = 0.4672;

    EngineSettings handedOver;
    size_t nextStep = 0, nextBlock = 0;
    double nextAutomationMs = sc.automationFromMs;
    for (int start = 0; start < total;)
    {
        const double nowMs = 1000.0 * start / sc.rate;
        for (; nextStep < sc.script.size() && sc.script[nextStep].atMs <= nowMs; ++nextStep)
            sc.script[nextStep].change (s);
        if (sc.automationEveryMs > 0.0 && nowMs >= nextAutomationMs && nowMs < sc.automationToMs)
        {
            s.reduction = 10.0 + 9.0 * std::sin (nowMs * 0.05);
            nextAutomationMs += sc.automationEveryMs;
        }
        if (start == 0 || s != handedOver)
        {
            handedOver = s;
            engine.setSettings (s);
            model.setSettings (s);
        }

        const int count = std::min (sc.blocks[nextBlock++ % sc.blocks.size()], total - start);
        std::vector<const double*> ins;
        std::vector<double*> engineOuts, modelOuts;
        for (size_t c = 0; c < in.size(); ++c)
        {
            ins.push_back (in[c].data() + start);
            engineOuts.push_back (engineOut[c].data() + start);
            modelOuts.push_back (modelOut[c].data() + start);
        }
        engine.process (ins.data(), engineOuts.data(), count);
        model.process (ins.data(), modelOuts.data(), count);

        for (size_t c = 0; c < in.size(); ++c)
            for (int t = start; t < start + count; ++t)
                ASSERT_LE (std::abs (engineOut[c][(size_t) t] - modelOut[c][(size_t) t]),
                           tolerance * scale[c][(size_t) t])
                    << "channel " << c << " sample " << t << ": engine " << engineOut[c][(size_t) t]
                    << ", model " << modelOut[c][(size_t) t];
        ASSERT_NEAR (engine.takeMinGainDb(), model.minGainDb, tolerance) << "block at sample " << start;
        model.minGainDb = 0.0;
        start += count;
    }
}
}

TEST (ReferenceModel, EngineMatchesThePlainModelSampleForSample)
{
    for (const auto& sc : scenarios)
        compare (sc);
}
