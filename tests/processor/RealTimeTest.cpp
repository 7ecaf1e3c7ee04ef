#include "AudioThreadCounter.h"
#include "ProcessorFixture.h"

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
            processor->handleUpdateNowIfNeeded();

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

TEST_F (RealTime, TheCounterSeesAllocationsAndLocks)
{
    {
        const CountingScope scope;
        const auto text = juce::String::repeatedString ("allocated", 100);
        EXPECT_EQ (text.length(), 900);
        juce::CriticalSection lock;
        const juce::ScopedLock sl (lock);
    }
    EXPECT_GE (countedAllocations(), 1);
    EXPECT_GE (countedLocks(), 1);
}
} // namespace
