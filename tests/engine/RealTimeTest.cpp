// setSettings and process on the audio thread allocate nothing.
#include "AllocationCounter.h"
#include "DeEsserEngine.h"
#include "EngineTestSignals.h"

#include <gtest/gtest.h>

using namespace enginetest;

TEST (RealTime, SetSettingsAndProcessNeverAllocate)
{
    for (const double rate : { 44100.0, 48000.0, 192000.0 })
    {
        DeEsserEngine engine (getDeEsserConfig());
        engine.prepare (rate, 2);
        const auto voice = sibilantVoice (rate, 0.3);
        std::vector<double> left (voice), right (voice.rbegin(), voice.rend()), outL (512), outR (512);
        const int blocks = (int) voice.size() / 512;

        const long allocatedBefore = allocationCount(), freedBefore = deallocationCount();
        EngineSettings s;
        for (int b = 0; b < blocks; ++b)
        {
            // Every field moves over the run: frequency each block, the rest now and then.
            s.frequency = 0.5 + 0.4 * std::sin (b * 0.3);
            s.reduction = (b * 7) % 21;
            s.wet = (b % 11);
            s.split = b % 3 == 0;
            s.listen = (b / 4) % 3;
            s.response = (b / 2) % 3;
            s.speed = b % 5;
            s.lookahead = b % 6 < 3;
            s.oversampling = b % 10 < 5;
            engine.setSettings (s);
            const double* in[] = { left.data() + b * 512, right.data() + b * 512 };
            double* out[] = { outL.data(), outR.data() };
            engine.process (in, out, 512);
            engine.takeMinGainDb();
        }
        EXPECT_EQ (allocationCount() - allocatedBefore, 0) << rate;
        EXPECT_EQ (deallocationCount() - freedBefore, 0) << rate;
    }
    // The counter itself works; the volatile pointer keeps the allocation from being elided.
    const long before = allocationCount();
    std::vector<double>* volatile p = new std::vector<double> (8);
    delete p;
    EXPECT_EQ (allocationCount() - before, 2);
}
