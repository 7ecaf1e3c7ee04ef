/*
 * Gives an AudioProcessorValueTreeState the processor it has to be attached to, and nothing more:
 * audio, programs and state calls do nothing or return fixed values. Tests construct the host,
 * fetch a parameter by its ID and change it, without starting an engine or reading a settings
 * file.
 */
#pragma once

#include "ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A bare processor that owns the eleven parameters, for tests of what sits on top of them.
class ParameterHost : public juce::AudioProcessor
{
public:
    // The null argument means that there is no undo manager, so parameter changes are not recorded
    // by the tree.
    ParameterHost() : tree (*this, nullptr, "orvelState", createParameterLayout()) {}

    // The ID has to be one from the layout: getParameter returns null for an unknown one, and it
    // is dereferenced here.
    juce::RangedAudioParameter& parameter (const char* paramId) { return *tree.getParameter (paramId); }

    const juce::String getName() const override { return "host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree;
};
