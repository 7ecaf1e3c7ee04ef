/*
 * Defines the parameters the processor's tree is built from, with their ranges, defaults and
 * choice lists. The audio path reads them back as plain floats: a switch as 0 or 1, a choice as
 * its index. The order of each list is therefore part of its meaning, and snapshotSettings must
 * change with it.
 */
#include "ParameterLayout.h"

#include "FilterDesign.h"
#include "ParameterIds.h"

// snapshotSettings tests for 0 and 1, so index 2 means no listening.
const juce::StringArray listenModeChoices { "auto", "on", "off" };
const juce::StringArray listenTypeChoices { "invert", "filter" };
// The engine receives the bare index of this list and the next: "V" arrives as 1, speed "0" as 2.
const juce::StringArray responseChoices { "X", "V", "D" };
const juce::StringArray speedChoices { "+6", "+3", "0", "-3", "-6" };

juce::String frequencyText (float value, int /*maximumLength*/)
{
    // 8250 Hz reads "8.25 kHz" and 12340 Hz "12.3 kHz". The decimals are chosen before rounding,
    // so 9999 Hz would read "10.00 kHz".
    const double hz = frequencyForDisplay ((double) value);
    return juce::String (hz / 1000.0, hz >= 10000.0 ? 1 : 2) + " kHz";
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace juce;
    namespace id = ParameterIds;

    // Every parameter has version hint 1 except "os", which a later version of the set added.
    auto floatParameter = [] (const char* paramId, const char* name, float end, float step, float defaultValue,
                              const AudioParameterFloatAttributes& attributes = {})
    {
        return std::make_unique<AudioParameterFloat> (ParameterID { paramId, 1 }, name,
                                                      NormalisableRange<float> (0.0f, end, step), defaultValue,
                                                      attributes);
    };
    auto choiceParameter = [] (const char* paramId, const char* name, const StringArray& choices, int defaultIndex)
    {
        return std::make_unique<AudioParameterChoice> (ParameterID { paramId, 1 }, name, choices, defaultIndex);
    };

    AudioProcessorValueTreeState::ParameterLayout layout;
    // "freq" stores a knob position from 0 to 1, not hertz; frequencyText converts it for display.
    // The choice defaults are indices: listening starts "off", its type "invert", response "V" and
    // speed "0".
    layout.add (floatParameter (id::reduction, "Reduction", 20.0f, 0.01f, 0.0f),
                floatParameter (id::freq, "Frequency", 1.0f, 0.0001f, 0.4672f,
                                AudioParameterFloatAttributes().withStringFromValueFunction (frequencyText)),
                floatParameter (id::wet, "Dry/Wet", 10.0f, 0.01f, 10.0f),
                std::make_unique<AudioParameterBool> (ParameterID { id::split, 1 }, "Band Split", false),
                choiceParameter (id::listenMode, "Listen", listenModeChoices, 2),
                choiceParameter (id::listenType, "Listen Type", listenTypeChoices, 0),
                choiceParameter (id::response, "Response", responseChoices, 1),
                choiceParameter (id::speed, "Speed", speedChoices, 2),
                std::make_unique<AudioParameterBool> (ParameterID { id::hq, 1 }, "Lookahead", false),
                std::make_unique<AudioParameterBool> (ParameterID { id::os, 2 }, "Oversampling", false,
                                                      AudioParameterBoolAttributes().withAutomatable (false)),
                std::make_unique<AudioParameterBool> (ParameterID { id::bypass, 1 }, "Bypass", false));
    return layout;
}
