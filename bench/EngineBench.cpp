// Cost of the de-essing engine: ns per sample per channel (total time / (frames x channels))
// for 48 kHz stereo in blocks of 512 on a synthetic sibilant voice, and the cost of one filter
// redesign at several sample rates.
#include "DeEsserEngine.h"
#include "EngineTestSignals.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

struct Setup
{
    bool split, lookahead, oversampling;
    bool gliding = false;  // Reduction moves every block, as under automation
};

void processBlocks (benchmark::State& state, Setup setup)
{
    const auto left = enginetest::sibilantVoice (rate, 2.0, 1), right = enginetest::sibilantVoice (rate, 2.0, 2);
    std::vector<double> outL (blockSize), outR (blockSize);

    EngineSettings s;  // the plug-in's defaults at Reduction 10
    s.reduction = 10.0;
    s.frequency = 0.4672;
    s.split = setup.split;
    s.lookahead = setup.lookahead;
    s.oversampling = setup.oversampling;
    DeEsserEngine engine (getDeEsserConfig());
    engine.prepare (rate, numChannels);
    engine.setSettings (s);

    const size_t blocks = left.size() / blockSize;
    size_t block = 0;
    for (auto _ : state)
    {
        if (setup.gliding)
        {
            s.reduction = block % 2 ? 9.0 : 11.0;
            engine.setSettings (s);
        }
        const double* in[] = { left.data() + block * blockSize, right.data() + block * blockSize };
        double* out[] = { outL.data(), outR.data() };
        engine.process (in, out, blockSize);
        engine.minGainDb = 0.0;
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
        benchmark::ClobberMemory();
        block = (block + 1) % blocks;
    }
    state.counters["ns_per_sample_channel"] = benchmark::Counter (
        (double) state.iterations() * blockSize * numChannels * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void redesign (benchmark::State& state)
{
    DeEsserEngine engine (getDeEsserConfig());
    engine.prepare ((double) state.range (0), 2);
    int step = 0;
    for (auto _ : state)
    {
        engine.settings.frequency = 0.3 + 0.001 * (step++ % 100);
        engine.designFilters();
        benchmark::DoNotOptimize (engine.bandFir.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel ("N " + std::to_string (engine.firLength));
}
}

BENCHMARK_CAPTURE (processBlocks, defaults, Setup { false, false, false });
BENCHMARK_CAPTURE (processBlocks, split, Setup { true, false, false });
BENCHMARK_CAPTURE (processBlocks, lookahead, Setup { false, true, false });
BENCHMARK_CAPTURE (processBlocks, oversampling, Setup { false, false, true });
BENCHMARK_CAPTURE (processBlocks, everything, Setup { true, true, true });
BENCHMARK_CAPTURE (processBlocks, reductionGliding, Setup { false, false, false, true });
BENCHMARK (redesign)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
