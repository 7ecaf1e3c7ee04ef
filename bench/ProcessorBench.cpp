#include "DeEsserConfig.h"
#include "DeEsserEngine.h"
#include "OrvelProcessor.h"
#include "ParameterIds.h"

#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

// One stereo block of 512 samples at 48 kHz at Reduction 10 dB, otherwise at the defaults
// (argument 0) or with band split, lookahead and oversampling on (argument 1): the engine alone
// against the whole processBlock (float buffer) around it.
// "per_sample_channel" is the time per sample and channel. On a busy machine compare medians of
// interleaved runs: --benchmark_repetitions=30 --benchmark_enable_random_interleaving=true
namespace
{
constexpr int blockSize = 512;
constexpr int channels = 2;

std::vector<float> testSignal()
{
    juce::Random random (3);
    std::vector<float> signal (channels * blockSize);
    for (auto& s : signal)
        s = 0.5f * (random.nextFloat() - 0.5f);
    return signal;
}

void setPerSampleCounter (benchmark::State& state)
{
    state.counters["per_sample_channel"] = benchmark::Counter ((double) state.iterations() * blockSize * channels,
                                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void engineBlock (benchmark::State& state)
{
    DeEsserEngine engine (getDeEsserConfig());
    engine.prepare (48000.0, channels);
    const bool everythingOn = state.range (0) != 0;
    EngineSettings settings;
    settings.reduction = 10.0;
    settings.frequency = 0.4672;  // the parameter's default
    settings.split = settings.lookahead = settings.oversampling = everythingOn;
    engine.setSettings (settings);

    const auto signal = testSignal();
    std::vector<double> in (channels * blockSize), out (channels * blockSize);
    const double* inputs[] = { in.data(), in.data() + blockSize };
    double* outputs[] = { out.data(), out.data() + blockSize };

    for (auto _ : state)
    {
        std::copy (signal.begin(), signal.end(), in.begin());
        engine.process (inputs, outputs, blockSize);
        engine.minGainDb = 0.0;
        benchmark::DoNotOptimize (out.data());
    }
    setPerSampleCounter (state);
}

void processorBlock (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    OrvelProcessor processor;
    auto set = [&] (const char* paramId, float plainValue)
    {
        auto& p = *processor.valueTreeState.getParameter (paramId);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    };
    const float everythingOn = state.range (0) != 0 ? 1.0f : 0.0f;
    set (ParameterIds::reduction, 10.0f);
    set (ParameterIds::split, everythingOn);
    set (ParameterIds::hq, everythingOn);
    set (ParameterIds::os, everythingOn);
    processor.setRateAndBufferSizeDetails (48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);

    const auto signal = testSignal();
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, signal.data() + ch * blockSize, blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    setPerSampleCounter (state);
}
} // namespace

BENCHMARK (engineBlock)->ArgName ("everythingOn")->Arg (0)->Arg (1);
BENCHMARK (processorBlock)->ArgName ("everythingOn")->Arg (0)->Arg (1);
BENCHMARK_MAIN();
