#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Choice lists shared by every processor of the module; made at load, read-only afterwards.
extern const juce::StringArray listenModeChoices; // "auto", "on", "off"
extern const juce::StringArray listenTypeChoices; // "invert", "filter"
extern const juce::StringArray responseChoices;   // "X", "V", "D"
extern const juce::StringArray speedChoices;      // "+6", "+3", "0", "-3", "-6"

// The eleven parameters in host order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Text of "freq": the displayed frequency in kHz, one decimal from 10 kHz on, two below.
// The maximum length is ignored. Any thread.
juce::String frequencyText (float value, int maximumLength);
