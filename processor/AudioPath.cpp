#include "OrvelProcessor.h"

#include "HalfbandProduct.h"

#include <algorithm>

namespace
{
constexpr int maxEngineChannels = 8;
constexpr int minimumBlockSize = 16;
} // namespace

void OrvelProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const int channels = std::max (1, getTotalNumOutputChannels());
    auto& engine = *deEsserEngine;
    engine.prepare (sampleRate, channels);
    oversamplingAvailable.store (engine.isOversamplingAvailable());
    engineSettingsDirty = true;

    maxBlockSize = std::max (minimumBlockSize, maximumExpectedSamplesPerBlock);
    scratchBuffer.assign ((size_t) (2 * channels * maxBlockSize), 0.0);

    // One more than the largest latency the engine can have at this rate.
    dryDelayLength = 1 + engine.getFirLength() / 2 + engine.getLookaheadSamples()
                     + (engine.isOversamplingAvailable() ? HalfbandProduct::latency : 0);
    dryDelayLines.assign ((size_t) channels, std::vector<double> ((size_t) dryDelayLength, 0.0));
    dryDelayWritePos = 0;
    dryDelaySamples = -1;

    bypassMixStep = 1.0 / std::max (1.0, 0.02 * sampleRate);
    bypassMix = bypassParameter->get() ? 1.0 : 0.0;

    updateLatency();
}

EngineSettings OrvelProcessor::snapshotSettings() const
{
    EngineSettings settings;
    settings.reduction = (double) raw.reduction->load();
    settings.frequency = (double) raw.freq->load();
    settings.wet = (double) raw.wet->load();
    settings.split = raw.split->load() > 0.5f;
    settings.response = (int32_t) raw.response->load();
    settings.speed = (int32_t) raw.speed->load();
    settings.lookahead = raw.hq->load() > 0.5f;
    settings.oversampling = raw.os->load() > 0.5f;

    // Listen: "on" always, "auto" only while the frequency knob is held; "filter" plays the band,
    // "invert" what the de-esser takes out.
    const int mode = (int) raw.listenMode->load();
    const int type = (int) raw.listenType->load();
    const bool listening = mode == 1 || (mode == 0 && frequencyKnobHeld.load());
    settings.listen = listening ? (type == 1 ? 1 : 2) : 0;
    return settings;
}

int OrvelProcessor::updateDryDelay()
{
    const int delay = std::min (dryDelayLength - 1, latencyForCurrentSettings());

    // After a change the dry signal restarts from silence for the length of the new delay.
    if (delay != dryDelaySamples)
    {
        for (auto& ring : dryDelayLines)
            std::fill (ring.begin(), ring.end(), 0.0);

        dryDelaySamples = delay;
    }

    return delay;
}

void OrvelProcessor::processDryDelay (int channel, const double* source, double* destination, int numSamples,
                                      int writePos)
{
    if ((size_t) channel >= dryDelayLines.size() || dryDelayLength <= 1)
    {
        if (destination != nullptr && destination != source)
            std::copy (source, source + numSamples, destination);

        return;
    }

    // Write before read, so a delay of 0 returns the sample just written and source and
    // destination may be the same block.
    double* ring = dryDelayLines[(size_t) channel].data();
    int p = writePos;

    for (int k = 0; k < numSamples; ++k)
    {
        ring[p] = source[k];

        if (destination != nullptr)
        {
            int readPos = p - dryDelaySamples;
            if (readPos < 0)
                readPos += dryDelayLength;
            destination[k] = ring[readPos];
        }

        if (++p == dryDelayLength)
            p = 0;
    }
}

void OrvelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { processSamples (buffer); }

void OrvelProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) { processSamples (buffer); }

template <typename Sample>
void OrvelProcessor::processSamples (juce::AudioBuffer<Sample>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;

    const int count = buffer.getNumSamples();

    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, count);

    // The engine runs the channels it was prepared for; channels of the buffer beyond those pass
    // through, and prepared channels the buffer lacks are fed silence. Not prepared: pass through.
    const int channels = (int) dryDelayLines.size();
    if (channels == 0)
        return;

    const int used = std::min ({ buffer.getNumChannels(), channels, maxEngineChannels });
    auto& engine = *deEsserEngine;

    const auto settings = snapshotSettings();
    if (engineSettingsDirty || settings != lastEngineSettings)
    {
        engine.setSettings (settings);
        lastEngineSettings = settings;
        engineSettingsDirty = false;
    }

    const double target = bypassParameter->get() ? 1.0 : 0.0;
    const int delay = updateDryDelay();

    double* inputs[maxEngineChannels] {};
    double* outputs[maxEngineChannels] {};
    for (int j = 0; j < channels; ++j)
    {
        inputs[j] = scratchBuffer.data() + (size_t) j * (size_t) maxBlockSize;
        outputs[j] = scratchBuffer.data() + (size_t) (channels + j) * (size_t) maxBlockSize;
    }

    for (int offset = 0; offset < count; offset += maxBlockSize)
    {
        const int n = std::min (count - offset, maxBlockSize);

        for (int j = 0; j < channels; ++j)
        {
            if (j < used)
                std::copy (buffer.getReadPointer (j, offset), buffer.getReadPointer (j, offset) + n, inputs[j]);
            else
                std::fill (inputs[j], inputs[j] + n, 0.0);
        }

        engine.process (inputs, outputs, n);

        const double start = bypassMix;

        for (int j = 0; j < used; ++j)
        {
            Sample* out = buffer.getWritePointer (j, offset);
            const double* processed = outputs[j];

            if (start <= 0.0 && target <= 0.0)
            {
                processDryDelay (j, inputs[j], nullptr, n, dryDelayWritePos);

                for (int k = 0; k < n; ++k)
                    out[k] = (Sample) processed[k];

                continue;
            }

            double* dry = inputs[j];
            processDryDelay (j, dry, dry, n, dryDelayWritePos);

            // Every channel replays the same ramp from the sub-block's start value.
            double m = start;
            for (int k = 0; k < n; ++k)
            {
                m = target > m ? std::min (target, m + bypassMixStep) : std::max (target, m - bypassMixStep);
                out[k] = (Sample) (processed[k] + (dry[k] - processed[k]) * m);
            }
        }

        if (target > start)
            bypassMix = std::min (target, start + n * bypassMixStep);
        else if (target < start)
            bypassMix = std::max (target, start - n * bypassMixStep);

        if (delay > 0)
            dryDelayWritePos = (dryDelayWritePos + n) % dryDelayLength;
    }

    // Lower the meter unless the output is fully dry. The editor resets it with an exchange
    // against 0, so a failed swap retries with the value it found.
    const float g = (float) engine.takeMinGainDb();

    if (bypassMix < 1.0)
    {
        float current = meterMinGainDb.load();
        while (current > g && ! meterMinGainDb.compare_exchange_weak (current, g))
        {
        }
    }
}
