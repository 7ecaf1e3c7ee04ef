// Cost of the de-essing engine: ns per sample per channel (total time / (frames x channels)) for
// 48 kHz stereo in blocks of 512 on a synthetic sibilant voice, each repetition a fresh engine
// (FreshInstances.h), and the cost of one filter redesign at several sample rates.
#include "DeEsserEngine.h"
#include "EngineInternals.h"
#include "FreshInstances.h"

namespace
{
// Holds the engines of processBlocks, not the local one of redesign. main empties it before
// returning, so they are destroyed there and not during static destruction.
bench::Instances<DeEsserEngine> engines;

EngineSettings settingsFor (const bench::Setup& setup)
{
    EngineSettings s;  // the plug-in's defaults at Reduction 10
    s.reduction = 10.0;
    s.frequency = 0.4672;
    s.split = setup.split;
    s.lookahead = setup.lookahead;
    s.oversampling = setup.oversampling;
    return s;
}

// Two clocks run here: the library times the whole loop body, setSettings and takeMinGainDb
// included, while quiet.time covers engine.process alone.
void processBlocks (benchmark::State& state, bench::Setup setup)
{
    // The first call synthesises both channels, so it has to come before the timed loop.
    const auto& in = bench::voice();
    std::vector<double> outL (bench::blockSize), outR (bench::blockSize);

    auto s = settingsFor (setup);
    auto& engine = engines.keep (std::make_unique<DeEsserEngine> (getDeEsserConfig()));
    engine.prepare (bench::rate, bench::numChannels);
    engine.setSettings (s);

    bench::QuietTime quiet;
    int block = 0;
    for (auto _ : state)
    {
        if (setup.gliding)
        {
            // Even blocks ask for 11 and odd ones for 9, around the fixed 10 of the other runs.
            // The value follows the block number, so each pass meets the same one at a given block
            // and the fastest pass is picked among equal work.
            s.reduction = block % 2 ? 9.0 : 11.0;
            engine.setSettings (s);
        }
        // A channel has 96000 samples, which gives 187 whole blocks: the last, number 186, starts
        // at 95232 and ends at 95744, inside the signal.
        const auto offset = (size_t) block * bench::blockSize;
        const double* inputs[] = { in[0].data() + offset, in[1].data() + offset };
        double* outputs[] = { outL.data(), outR.data() };
        quiet.time (block, [&] { engine.process (inputs, outputs, bench::blockSize); });
        engine.takeMinGainDb();
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
        benchmark::ClobberMemory();
        block = (block + 1) % bench::blocksInSignal;
    }
    quiet.setCounters (state);
}

void redesign (benchmark::State& state)
{
    DeEsserEngine engine (getDeEsserConfig());
    engine.prepare ((double) state.range (0), 2);
    EngineInternals internals (engine);
    int step = 0;
    for (auto _ : state)
    {
        // The argument cycles through 100 values from 0.3 to 0.399, so no two consecutive designs
        // get the same one.
        internals.designFor (0.3 + 0.001 * (step++ % 100));
        benchmark::DoNotOptimize (internals.detector().bandFir.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel ("N " + std::to_string (engine.getFirLength()));
}
} // namespace

BENCHMARK_CAPTURE (processBlocks, defaults, bench::Setup {})->Apply (bench::acrossFreshInstances);
BENCHMARK_CAPTURE (processBlocks, split, bench::Setup { true, false, false })->Apply (bench::acrossFreshInstances);
BENCHMARK_CAPTURE (processBlocks, lookahead, bench::Setup { false, true, false })->Apply (bench::acrossFreshInstances);
BENCHMARK_CAPTURE (processBlocks, oversampling, bench::Setup { false, false, true })->Apply (bench::acrossFreshInstances);
BENCHMARK_CAPTURE (processBlocks, everything, bench::Setup { true, true, true })->Apply (bench::acrossFreshInstances);
// The fourth flag is gliding; the three before it stay off, so the difference from the defaults
// run is the cost of changing Reduction.
BENCHMARK_CAPTURE (processBlocks, reductionGliding, bench::Setup { false, false, false, true })
    ->Apply (bench::acrossFreshInstances);
BENCHMARK (redesign)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    engines.release();
    return 0;
}
