#include "AudioThreadCounter.h"
#include "ParameterHost.h"
#include "ProcessorFixture.h"

#include <thread>
#include <unistd.h>

namespace
{
// Blocks of every size up to four times the announced one, with every parameter changed between
// blocks as a host would (bypass ramps, latency changes, filter redesigns, listen modes), in
// single and double precision: processBlock allocates nothing and takes no lock.
class RealTime : public ProcessorFixture
{
protected:
    template <typename Sample>
    void runChangingEverything (juce::Random& random);
};

template <typename Sample>
void RealTime::runChangingEverything (juce::Random& random)
{
    const char* const everyParameter[] = { ParameterIds::reduction, ParameterIds::freq,   ParameterIds::wet,
                                           ParameterIds::split,     ParameterIds::listenMode, ParameterIds::listenType,
                                           ParameterIds::response,  ParameterIds::speed,  ParameterIds::hq,
                                           ParameterIds::os,        ParameterIds::bypass };
    juce::AudioBuffer<Sample> storage (2, 2048);
    juce::MidiBuffer midi;

    for (int block = 0; block < 600; ++block)
    {
        for (const char* paramId : everyParameter)
            if (random.nextInt (4) == 0)
                parameter (paramId).setValueNotifyingHost (random.nextFloat());
        processor->frequencyKnobHeld = random.nextBool();
        if (block % 50 == 0)
            processor->settingsHistory->timerCallback(); // the message thread's tick

        const int n = block % 7 == 0 ? 2048 : random.nextInt (1300);
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < n; ++k)
                storage.setSample (ch, k, (Sample) (random.nextFloat() - 0.5f));
        juce::AudioBuffer<Sample> buffer (storage.getArrayOfWritePointers(), 2, n);

        const CountingScope audioThread;
        processor->processBlock (buffer, midi);
    }
}

TEST_F (RealTime, ProcessBlockNeitherAllocatesNorLocks)
{
    juce::Random random (42);
    prepare (48000.0, 512);
    runChangingEverything<float> (random);
    prepare (44100.0, 256);
    runChangingEverything<double> (random);

    EXPECT_EQ (countedAllocations(), 0);
    EXPECT_EQ (countedLocks(), 0);
}

struct Counted
{
    int allocations, locks, writes;
    bool operator== (const Counted& o) const { return allocations == o.allocations && locks == o.locks && writes == o.writes; }
};

// What the work costs on a thread of its own, as a host's audio thread runs it: not the message
// thread, on which a latency change is reported at once.
template <typename Work>
Counted countedOnAudioThread (Work&& work)
{
    const Counted before { countedAllocations(), countedLocks(), countedWrites() };
    std::thread ([&] {
        const CountingScope audioThread;
        work();
    }).join();
    return { countedAllocations() - before.allocations, countedLocks() - before.locks, countedWrites() - before.writes };
}

void PrintTo (const Counted& c, std::ostream* os)
{
    *os << c.allocations << " allocations, " << c.locks << " locks, " << c.writes << " writes";
}

// Hosts (the framework's VST3 client among them) apply parameter changes on the audio thread,
// between blocks. What the processor's listeners do then (the latency hand-over of "hq" and
// "os", the settings history's gesture count) adds nothing to what the framework itself does
// for a change, measured on a bare processor with the same parameters: no allocation, no lock,
// no write to the message queue's pipe. The latency still reaches the host on the history's next
// tick.
TEST_F (RealTime, ParameterChangesOnTheAudioThreadAddNeitherAllocationsNorLocks)
{
    const char* const everyParameter[] = { ParameterIds::hq,       ParameterIds::os,        ParameterIds::reduction,
                                           ParameterIds::freq,     ParameterIds::wet,       ParameterIds::split,
                                           ParameterIds::listenMode, ParameterIds::listenType, ParameterIds::response,
                                           ParameterIds::speed,    ParameterIds::bypass };
    prepare (48000.0, 512);
    ParameterHost bare;
    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 200; ++block)
    {
        for (const char* paramId : everyParameter)
        {
            SCOPED_TRACE (paramId);
            const float value = random.nextFloat();
            auto change = [paramId, value] (juce::RangedAudioParameter& p)
            {
                p.beginChangeGesture();
                p.setValueNotifyingHost (value);
                p.endChangeGesture();
            };
            const auto framework = countedOnAudioThread ([&] { change (bare.parameter (paramId)); });
            ASSERT_EQ (countedOnAudioThread ([&] { change (parameter (paramId)); }), framework);
        }

        buffer.clear();
        ASSERT_EQ (countedOnAudioThread ([&] { processor->processBlock (buffer, midi); }), (Counted { 0, 0, 0 }));
    }

    set (ParameterIds::hq, 1.0f);
    set (ParameterIds::os, 1.0f);
    std::thread ([this] { parameter (ParameterIds::hq).setValueNotifyingHost (0.0f); }).join();
    processor->settingsHistory->timerCallback();
    EXPECT_EQ (processor->getLatencySamples(), 100);
}

TEST_F (RealTime, TheCounterSeesAllocationsAndLocks)
{
    {
        const CountingScope scope;
        const auto text = juce::String::repeatedString ("allocated", 100);
        EXPECT_EQ (text.length(), 900);
        juce::CriticalSection lock;
        const juce::ScopedLock sl (lock);
        EXPECT_EQ (::write (STDOUT_FILENO, "", 0), 0);
    }
    EXPECT_GE (countedAllocations(), 1);
    EXPECT_GE (countedLocks(), 1);
    EXPECT_GE (countedWrites(), 1);
}
} // namespace
