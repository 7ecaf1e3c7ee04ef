#pragma once

// What the processBlock and hosted benchmarks share: a processor, the plug-in's own or a hosted
// instance of the built bundle, timed on float blocks of the signal as a host hands them over.
#include "FreshInstances.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace bench
{
// Prepares the processor for the benchmark's rate and block size, then times its processBlock on
// every block of the signal in turn.
inline void timeProcessBlocks (benchmark::State& state, juce::AudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    voice();  // made before the timing starts
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    QuietTime quiet;
    int block = 0;
    for (auto _ : state)
    {
        copyBlockAsFloats (block, buffer.getArrayOfWritePointers());
        quiet.time (block, [&] { processor.processBlock (buffer, midi); });
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        block = (block + 1) % blocksInSignal;
    }
    quiet.setCounters (state);
}
} // namespace bench
