// The built orvel.vst3 as a host runs it: loaded through the framework's VST3 hosting, each
// repetition a fresh plug-in instance (FreshInstances.h), 48 kHz stereo in float blocks of 512 on
// a synthetic sibilant voice, at Reduction 10 and otherwise the defaults, with band split, or
// with band split, lookahead and oversampling on. ORVEL_VST3_BUNDLE names another bundle (an
// absolute path) in place of the one this program was built with.
#include "ProcessBlockTiming.h"

#include <cstdio>
#include <cstdlib>

namespace
{
juce::VST3PluginFormat format;
juce::PluginDescription description;
bench::Instances<juce::AudioPluginInstance> plugins;

void setParameter (juce::AudioPluginInstance& plugin, const juce::String& name, float normalisedValue)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            p->setValueNotifyingHost (normalisedValue);
}

void hostedBlock (benchmark::State& state, bench::Setup setup)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, bench::rate, bench::blockSize, error);
    if (instance == nullptr)
    {
        state.SkipWithError (("cannot load the plug-in: " + error).toRawUTF8());
        return;
    }
    auto& plugin = plugins.keep (std::move (instance));
    setParameter (plugin, "Reduction", 0.5f);  // 10 of 0..20 dB
    setParameter (plugin, "Band Split", setup.split ? 1.0f : 0.0f);
    setParameter (plugin, "Lookahead", setup.lookahead ? 1.0f : 0.0f);
    setParameter (plugin, "Oversampling", setup.oversampling ? 1.0f : 0.0f);
    bench::timeProcessBlocks (state, plugin);
}
} // namespace

BENCHMARK_CAPTURE (hostedBlock, defaults, bench::Setup {})->Apply (bench::acrossFreshInstances);
BENCHMARK_CAPTURE (hostedBlock, split, bench::Setup { true, false, false })->Apply (bench::acrossFreshInstances);
BENCHMARK_CAPTURE (hostedBlock, everything, bench::Setup { true, true, true })->Apply (bench::acrossFreshInstances);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const char* other = std::getenv ("ORVEL_VST3_BUNDLE");
    const juce::String bundle = other != nullptr ? other : ORVEL_VST3_BUNDLE;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle);
    if (types.size() != 1)
    {
        std::fprintf (stderr, "cannot find the plug-in in %s\n", bundle.toRawUTF8());
        return 1;
    }
    description = *types[0];

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plugins.release();
    return 0;
}
