/*
 * Checks what the processor tells its host: bus layouts, names, programs, the stored interface
 * scale and above all its latency. A latency change takes one of two routes, an immediate report
 * when made on the message thread, or a pending flag that a later settings history tick turns into
 * a report. The tests follow both by changing parameters from either thread and counting the
 * reports a listener receives.
 */
#include "ProcessorFixture.h"
#include "SettingsFile.h"

#include <thread>

namespace
{
namespace id = ParameterIds;
using Set = juce::AudioChannelSet;

using ProcessorObject = ProcessorFixture;

TEST_F (ProcessorObject, AcceptsOnlyEqualMonoOrStereoLayouts)
{
    struct Case
    {
        Set input, output;
        bool supported;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input.getDescription() + " -> " + c.output.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor->isBusesLayoutSupported (layout), c.supported);
    }

    // Here the bus is absent, not merely disabled as in the table, so the check has to cope with
    // an empty list of inputs.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor->isBusesLayoutSupported (noInput));
}

TEST_F (ProcessorObject, IdentityAndPrograms)
{
    EXPECT_EQ (processor->getName(), "orvel");
    EXPECT_EQ (processor->getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_TRUE (processor->supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor->hasEditor());
    // The host's own bypass control acts on this parameter, so bypassing goes through the
    // processor's delayed dry path.
    EXPECT_EQ (processor->getBypassParameter(), &parameter (id::bypass));
    EXPECT_EQ (processor->valueTreeState.state.getType().toString(), "orvelState");

    // Both calls have to be without effect, as the values read next show: there is one program and
    // its name is fixed.
    processor->setCurrentProgram (3);
    processor->changeProgramName (0, "renamed");
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "Default");

    // The history tracks nine parameters, not "os" and not "bypass".
    ASSERT_EQ (processor->settingsHistory->parameters.size(), 9u);
    // In the layout "hq" is ninth, directly before "os" and "bypass", so leaving those two out
    // makes it the last.
    EXPECT_EQ (processor->settingsHistory->parameters.back()->paramID, "hq");
}

TEST_F (ProcessorObject, StartsWithTheStoredScale)
{
    // The fixture's config folder is new, so no stored scale exists and the default of 1 applies.
    EXPECT_FLOAT_EQ (processor->uiScale.load(), 1.0f);

    getSettingsFile().getParentDirectory().createDirectory();
    getSettingsFile().replaceWithText ("<orvelSettings uiScale=\"1.25\"/>");
    // The file is read during construction, so a temporary processor is enough to see the value.
    EXPECT_FLOAT_EQ (OrvelProcessor().uiScale.load(), 1.25f);

    getSettingsFile().replaceWithText ("<orvelSettings uiScale=\"3\"/>");
    // A stored 3 is limited to 2 and not rejected in favour of the default.
    EXPECT_FLOAT_EQ (OrvelProcessor().uiScale.load(), 2.0f);
}

TEST_F (ProcessorObject, LatencyFollowsLookaheadAndOversampling)
{
    struct Case
    {
        double sampleRate;
        bool hq, os;
        int latency;
    };
    // The parts add up. At 48 kHz the base is 35, lookahead adds 144 (3 ms) and oversampling adds
    // 65, which gives 35 + 144 + 65 = 244. At 96 kHz the base is 70, lookahead adds 288 (again 3
    // ms) and oversampling adds nothing.
    const Case cases[] = {
        { 48000.0, false, false, 35 }, { 48000.0, true, false, 179 }, { 48000.0, false, true, 100 },
        { 48000.0, true, true, 244 },  { 96000.0, false, true, 70 },  { 96000.0, true, true, 358 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + (c.hq ? " hq" : "") + (c.os ? " os" : ""));
        set (id::hq, c.hq ? 1.0f : 0.0f);
        set (id::os, c.os ? 1.0f : 0.0f);
        prepare (c.sampleRate);
        EXPECT_EQ (processor->getLatencySamples(), c.latency);
        EXPECT_EQ (processor->oversamplingAvailable.load(), c.sampleRate == 48000.0);
    }

    prepare (48000.0);
    // One more than the longest latency at 48 kHz, 244: to delay by that much, the line must hold
    // the current sample as well as the 244 before it.
    EXPECT_EQ (processor->dryDelayLength, 245);
}

// Counts latency reports and remembers whether each came on the message thread.
struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // The same callback also announces other changes, such as the program or parameter info,
        // which must not count as latency reports.
        if (! details.latencyChanged)
            return;
        ++reports;
        // Once a report has come on another thread this stays false, so a single check at the end
        // covers them all.
        allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }
    int reports = 0;
    bool allOnMessageThread = true;
};

// A change on the message thread (the editor's switches, undo and A/B) is reported at once; one
// that a host makes on the audio thread only raises a flag, which the settings history's 50 ms
// tick on the message thread turns into one report.
TEST_F (ProcessorObject, LatencyChangeIsReportedFromTheMessageThreadAtOnceOrOnTheNextHistoryTick)
{
    // Comes before the listener is added, so the latency set during preparation is not counted.
    prepare();
    LatencyListener listener;
    processor->addListener (&listener);
    // The thread is joined at once, so the change is complete before the next line, yet it was
    // made off the message thread.
    const auto onAudioThread = [this] (const char* paramId, float value) { std::thread ([=] { set (paramId, value); }).join(); };
    // Calls the timer's callback directly, so the test needs neither a running message loop nor a
    // wait of 50 ms.
    const auto historyTick = [this] { processor->settingsHistory->timerCallback(); };

    onAudioThread (id::hq, 1.0f);
    EXPECT_EQ (listener.reports, 0);
    EXPECT_EQ (processor->getLatencySamples(), 35);
    historyTick();
    EXPECT_EQ (listener.reports, 1);
    EXPECT_EQ (processor->getLatencySamples(), 179);

    // Off and on again before the tick: the final latency is the reported one.
    onAudioThread (id::hq, 0.0f);
    onAudioThread (id::hq, 1.0f);
    historyTick();
    // The latency is 179 again by the time of the tick, and setting an unchanged latency notifies
    // nobody.
    EXPECT_EQ (listener.reports, 1);

    // Other parameters never touch the latency.
    onAudioThread (id::reduction, 12.0f);
    EXPECT_FALSE (processor->latencyUpdatePending.load());

    // On the message thread the report needs no tick.
    set (id::os, 1.0f);
    EXPECT_EQ (listener.reports, 2);
    EXPECT_EQ (processor->getLatencySamples(), 244);
    // The immediate route leaves no flag behind, so the tick further down has nothing to report a
    // second time.
    EXPECT_FALSE (processor->latencyUpdatePending.load());
    set (id::hq, 0.0f);
    EXPECT_EQ (listener.reports, 3);
    // Without lookahead the latency falls by its 144 samples, from 244 to 100.
    EXPECT_EQ (processor->getLatencySamples(), 100);

    historyTick();
    EXPECT_EQ (listener.reports, 3);
    EXPECT_TRUE (listener.allOnMessageThread);
    // The listener is a local variable and the processor outlives the test body, so it has to be
    // detached here.
    processor->removeListener (&listener);
}

TEST_F (ProcessorObject, OversamplingHasNoEffectAt96kHz)
{
    prepare (96000.0);
    LatencyListener listener;
    processor->addListener (&listener);
    // The switch itself does change, but the latency stays at 70, so the host is told nothing.
    set (id::os, 1.0f);
    EXPECT_EQ (listener.reports, 0);
    EXPECT_EQ (processor->getLatencySamples(), 70);
    processor->removeListener (&listener);
}
} // namespace
