/*
 * Pins down what a host sees of the parameter list and how its values read as text. The first test
 * walks a fresh processor's parameters against a table, the second finds the exact position where
 * the frequency text changes format, and the third replaces the processor to check that the choice
 * lists do not depend on the one that was destroyed.
 */
#include "FilterDesign.h"
#include "ParameterLayout.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Expected
{
    const char* paramId;
    const char* name;
    const char* text;
    int versionHint;
    bool automatable;
};

using Parameters = ProcessorFixture;

TEST_F (Parameters, FreshListInHostOrder)
{
    // The position in this table is the parameter's index in the host, so the order is checked
    // along with the contents. The texts are those of the default values.
    const Expected expected[] = {
        { "reduction", "Reduction", "0.00", 1, true },
        { "freq", "Frequency", "5.40 kHz", 1, true },
        { "wet", "Dry/Wet", "10.00", 1, true },
        { "split", "Band Split", "Off", 1, true },
        { "listenMode", "Listen", "off", 1, true },
        { "listenType", "Listen Type", "invert", 1, true },
        { "response", "Response", "V", 1, true },
        { "speed", "Speed", "0", 1, true },
        { "hq", "Lookahead", "Off", 1, true },
        { "os", "Oversampling", "Off", 2, false },
        { "bypass", "Bypass", "Off", 1, true },
    };

    const auto& parameters = processor->getParameters();
    // Has to stop the test on a mismatch, since the loop below indexes eleven entries.
    ASSERT_EQ (parameters.size(), 11);

    for (int i = 0; i < 11; ++i)
    {
        SCOPED_TRACE (expected[i].paramId);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, expected[i].paramId);
        EXPECT_EQ (p->getName (100), expected[i].name);
        EXPECT_EQ (p->getCurrentValueAsText(), expected[i].text);
        EXPECT_EQ (p->getVersionHint(), expected[i].versionHint);
        EXPECT_EQ (p->isAutomatable(), expected[i].automatable);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }

    auto& freq = dynamic_cast<juce::AudioParameterFloat&> (*parameters[1]);
    // This position is the one shown as "5.40 kHz" in the table.
    EXPECT_EQ (freq.get(), 0.4672f);
    EXPECT_EQ (freq.getNormalisableRange().interval, 0.0001f);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat&> (*parameters[0]).getNormalisableRange().end, 20.0f);
}

TEST_F (Parameters, FrequencyTextSwitchesToOneDecimalAt10kHz)
{
    // The smallest single-precision position at or above 10000 Hz, and the one just below it.
    float lo = 0.0f, hi = 1.0f;
    // Bisection that keeps lo below 10000 Hz and hi at or above it, which holds at the start
    // because 0 gives 2 kHz and 1 gives 15.4 kHz. It ends when no float lies between the two, and
    // it relies on the frequency rising with the position.
    while (std::nextafter (lo, 1.0f) < hi)
    {
        const float mid = lo + (hi - lo) / 2.0f;
        (frequencyForDisplay (mid) >= 10000.0 ? hi : lo) = mid;
    }
    ASSERT_GE (frequencyForDisplay (hi), 10000.0);
    ASSERT_LT (frequencyForDisplay (hi), 10000.01);
    ASSERT_GT (frequencyForDisplay (lo), 9999.99);

    EXPECT_EQ (frequencyText (hi, 100), "10.0 kHz");
    // The format is chosen from the unrounded frequency: 9999.99... is below the limit, so it
    // keeps two decimals and rounds to 10.00.
    EXPECT_EQ (frequencyText (lo, 100), "10.00 kHz");
    // A maximum length of 3 does not shorten the text.
    EXPECT_EQ (frequencyText (0.0f, 3), "2.00 kHz");
    EXPECT_EQ (frequencyText (1.0f, 3), "15.4 kHz");
}

TEST_F (Parameters, ChoiceListsOutliveEveryProcessor)
{
    // "Reset to default state" of the standalone application: one processor goes, another comes.
    processor.reset();
    // The old processor is destroyed first, so the new one's parameters are built when no other
    // processor is left to keep the lists alive.
    processor = std::make_unique<OrvelProcessor>();

    const std::pair<const char*, const juce::StringArray*> lists[] = {
        { ParameterIds::listenMode, &listenModeChoices },
        { ParameterIds::listenType, &listenTypeChoices },
        { ParameterIds::response, &responseChoices },
        { ParameterIds::speed, &speedChoices },
    };

    for (const auto& [paramId, list] : lists)
        EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter (paramId)).choices, *list);

    // A parameter stores the index, so the order matters as much as the words: speed index 2 is
    // "0", the default.
    EXPECT_EQ (listenModeChoices, juce::StringArray ({ "auto", "on", "off" }));
    EXPECT_EQ (listenTypeChoices, juce::StringArray ({ "invert", "filter" }));
    EXPECT_EQ (responseChoices, juce::StringArray ({ "X", "V", "D" }));
    EXPECT_EQ (speedChoices, juce::StringArray ({ "+6", "+3", "0", "-3", "-6" }));
}
} // namespace
