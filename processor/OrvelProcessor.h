#pragma once

#include "DeEsserEngine.h"
#include "SettingsHistory.h"
#include "UpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

// The audio processor of one plug-in instance (or of the standalone application): the parameter
// tree, the de-essing engine with the dry-path delay and bypass ramp around it, the settings
// history and the processor's share of the update checker.
class OrvelProcessor : public juce::AudioProcessor,
                       public juce::AudioProcessorValueTreeState::Listener
{
public:
    OrvelProcessor();
    ~OrvelProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Any thread. A change of "hq" or "os" on the message thread reports the new latency at
    // once; on any other thread it only raises latencyUpdatePending. Hosts apply parameter
    // changes on the audio thread, where posting a message would take the message queue's lock
    // and write to its pipe.
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    // Message thread, on every 50 ms tick of the settings history: reports the latency when "hq"
    // or "os" changed on another thread since the last tick.
    void reportPendingLatency();

    // Reports firLength / 2, plus the lookahead while "hq" is on, plus 65 while "os" is on and
    // available, when that differs from the reported latency.
    void updateLatency();

    // Audio thread.
    EngineSettings snapshotSettings() const;
    int updateDryDelay();
    void processDryDelay (int channel, const double* source, double* destination, int numSamples, int writePos);

    juce::AudioProcessorValueTreeState valueTreeState;
    std::atomic<float> meterMinGainDb { 0.0f }; // dB; lowered by the audio thread, taken by the editor
    std::atomic<bool> frequencyKnobHeld { false };
    std::atomic<float> uiScale;                 // 0.7 .. 2.0
    std::atomic<bool> editorOwnsScale { false };
    std::shared_ptr<UpdateChecker> updateChecker;
    std::unique_ptr<DeEsserEngine> deEsserEngine;
    std::atomic<bool> oversamplingAvailable { true };
    juce::AudioParameterBool* bypassParameter = nullptr;
    std::vector<std::vector<double>> dryDelayLines; // one ring per prepared channel
    int dryDelayLength = 1;
    int dryDelayWritePos = 0;
    int dryDelaySamples = -1;                       // -1 until the first block after preparation
    double bypassMix = 0.0;                         // 0 processed .. 1 dry
    double bypassMixStep = 1.0 / 960.0;             // per sample: a full ramp lasts 20 ms
    std::vector<double> scratchBuffer;              // holds the scratch blocks
    double* scratchBlocks = nullptr;                // engine input blocks, then output blocks, on cache lines
    int scratchStride = 0;                          // doubles from one block to the next, never a multiple of 4 KB
    int maxBlockSize = 0;                           // sub-block length, at least 16 once prepared
    EngineSettings lastEngineSettings;
    bool engineSettingsDirty = true;
    std::unique_ptr<SettingsHistory> settingsHistory;
    std::atomic<bool> latencyUpdatePending { false }; // "hq" or "os" changed off the message thread

private:
    // The raw values of the parameters the audio path reads, looked up by ID once at construction
    // (the tree's atomics live as long as the processor).
    struct RawParameterValues
    {
        explicit RawParameterValues (juce::AudioProcessorValueTreeState& tree);
        std::atomic<float>* reduction;
        std::atomic<float>* freq;
        std::atomic<float>* wet;
        std::atomic<float>* split;
        std::atomic<float>* listenMode;
        std::atomic<float>* listenType;
        std::atomic<float>* response;
        std::atomic<float>* speed;
        std::atomic<float>* hq;
        std::atomic<float>* os;
    };
    const RawParameterValues raw;

    // Samples of delay the engine has with the current "hq" and "os" values.
    int latencyForCurrentSettings() const;

    template <typename Sample>
    void processSamples (juce::AudioBuffer<Sample>& buffer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelProcessor)
};
