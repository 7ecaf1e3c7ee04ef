// The engine alone against the whole processBlock (float buffer) around it: 48 kHz stereo in
// blocks of 512 at Reduction 10, otherwise at the defaults (argument 0) or with band split,
// lookahead and oversampling on (argument 1), each repetition a fresh engine or a fresh processor
// (FreshInstances.h).
#include "DeEsserConfig.h"
#include "DeEsserEngine.h"
#include "OrvelProcessor.h"
#include "ParameterIds.h"
#include "ProcessBlockTiming.h"

namespace
{
bench::Instances<DeEsserEngine> engines;
bench::Instances<OrvelProcessor> processors;

// Follows the same steps as bench::timeProcessBlocks, with the same signal, block order and
// timing, so that its figures can be set against those of processorBlock. The engine gets doubles
// in separate input and output buffers, where the processor works in place on floats.
void engineBlock (benchmark::State& state)
{
    const bool everythingOn = state.range (0) != 0;
    auto& engine = engines.keep (std::make_unique<DeEsserEngine> (getDeEsserConfig()));
    engine.prepare (bench::rate, bench::numChannels);
    EngineSettings settings;
    settings.reduction = 10.0;
    settings.frequency = 0.4672;  // the parameter's default
    settings.split = settings.lookahead = settings.oversampling = everythingOn;
    engine.setSettings (settings);

    const auto& signal = bench::voice();
    // Each vector holds both channels end to end, 2 x 512 = 1024 samples, with the second channel
    // starting at 512.
    std::vector<double> in (bench::numChannels * bench::blockSize), out (in.size());
    const double* inputs[] = { in.data(), in.data() + bench::blockSize };
    double* outputs[] = { out.data(), out.data() + bench::blockSize };

    bench::QuietTime quiet;
    int block = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < bench::numChannels; ++ch)
        {
            const double* from = signal[(size_t) ch].data() + (size_t) block * bench::blockSize;
            // The copy stays outside quiet.time but inside the iteration, as copyBlockAsFloats
            // does for the processor, so both whole-run figures include filling the input.
            std::copy (from, from + bench::blockSize, in.begin() + ch * bench::blockSize);
        }
        quiet.time (block, [&] { engine.process (inputs, outputs, bench::blockSize); });
        engine.takeMinGainDb();
        benchmark::DoNotOptimize (out.data());
        block = (block + 1) % bench::blocksInSignal;
    }
    quiet.setCounters (state);
}

void processorBlock (benchmark::State& state)
{
    auto& processor = processors.keep (std::make_unique<OrvelProcessor>());
    auto set = [&] (const char* paramId, float plainValue)
    {
        // The result is dereferenced at once, so paramId must name a parameter that exists in the
        // tree.
        auto& p = *processor.valueTreeState.getParameter (paramId);
        // Hosts speak in normalised values, so the plain one is converted first: a Reduction of 10
        // on its 0 to 20 dB range is sent as 0.5.
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    };
    const float everythingOn = state.range (0) != 0 ? 1.0f : 0.0f;
    set (ParameterIds::reduction, 10.0f);
    set (ParameterIds::split, everythingOn);
    set (ParameterIds::hq, everythingOn);
    set (ParameterIds::os, everythingOn);
    // The parameters are already set when this call prepares the processor, whereas engineBlock
    // prepares first and sets afterwards.
    bench::timeProcessBlocks (state, processor);
}
} // namespace

BENCHMARK (engineBlock)->ArgName ("everythingOn")->Arg (0)->Arg (1)->Apply (bench::acrossFreshInstances);
BENCHMARK (processorBlock)->ArgName ("everythingOn")->Arg (0)->Arg (1)->Apply (bench::acrossFreshInstances);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The processors must go while the JUCE initialiser above is still alive; left in the global
    // holder, they would outlive it.
    processors.release();
    engines.release();
    return 0;
}
