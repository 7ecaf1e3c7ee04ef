#pragma once

#include "OrvelProcessor.h"
#include "ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

// A processor over a config folder of the test's own (so the settings file starts empty), with
// helpers that set plain parameter values the way a host does and run blocks of audio.
class ProcessorFixture : public ::testing::Test
{
public:
    ProcessorFixture()
    {
        configFolder.createDirectory();
        setenv ("XDG_CONFIG_HOME", configFolder.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<OrvelProcessor>();
    }

    ~ProcessorFixture() override
    {
        processor.reset();
        configFolder.deleteRecursively();
    }

    juce::RangedAudioParameter& parameter (const char* paramId)
    {
        return *processor->valueTreeState.getParameter (paramId);
    }

    // A plain value: dB for "reduction", a choice index, 0 or 1 for a switch.
    void set (const char* paramId, float plainValue)
    {
        auto& p = parameter (paramId);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    float raw (const char* paramId) { return processor->valueTreeState.getRawParameterValue (paramId)->load(); }

    void prepare (double sampleRate = 48000.0, int blockSize = 512)
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    // Runs the signal through in blocks of blockSize; one channel is copied to every channel.
    template <typename Sample = float>
    std::vector<Sample> run (const std::vector<Sample>& input, int blockSize, int channels = 2)
    {
        std::vector<Sample> output;
        juce::MidiBuffer midi;

        for (size_t offset = 0; offset < input.size(); offset += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, input.size() - offset);
            juce::AudioBuffer<Sample> buffer (channels, n);
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, input.data() + offset, n);

            processor->processBlock (buffer, midi);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }

        return output;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::File configFolder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("orvel-processor-" + juce::String (getpid()), "") };
    std::unique_ptr<OrvelProcessor> processor;
};

// Test signals at 48 kHz.
inline std::vector<float> impulseAt (size_t position, size_t length)
{
    std::vector<float> signal (length, 0.0f);
    signal[position] = 1.0f;
    return signal;
}

inline std::vector<float> sine (double hz, float amplitude, size_t length, double sampleRate = 48000.0)
{
    std::vector<float> signal (length);
    for (size_t i = 0; i < length; ++i)
        signal[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / sampleRate);
    return signal;
}

inline std::vector<float> noise (size_t length, float amplitude, juce::int64 seed = 1)
{
    juce::Random random (seed);
    std::vector<float> signal (length);
    for (auto& s : signal)
        s = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return signal;
}

// Level in dB of samples [from, to).
template <typename Sample>
double levelDb (const std::vector<Sample>& signal, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) signal[i] * (double) signal[i];
    return 10.0 * std::log10 (sum / (double) (to - from) + 1e-30);
}

template <typename Sample>
size_t peakIndex (const std::vector<Sample>& signal)
{
    size_t best = 0;
    for (size_t i = 1; i < signal.size(); ++i)
        if (std::abs (signal[i]) > std::abs (signal[best]))
            best = i;
    return best;
}
