/*
 * Checks a gain-times-signal product that runs through halfband filters with a fixed delay. Some
 * tests feed impulses and constants and look at delay, reach and level; others feed random data
 * and require the different ways of calling it to agree. process returns an output for a pair,
 * push only records the pair, and the run calls do the same for a block, so a mix of them has to
 * leave the same history behind.
 */
#include "HalfbandProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <vector>
#include <algorithm>

TEST (HalfbandProduct, CoefficientsHaveUnityGainAtDc)
{
    const auto& h = HalfbandProduct::coefficients;
    // The array holds one side of a symmetric filter, each coefficient serving two taps, hence the
    // factor 2.
    EXPECT_NEAR (2.0 * std::accumulate (h.begin(), h.end(), 0.0), 1.0, 1e-12);
}

TEST (HalfbandProduct, FreshObjectOutputsZeroForZeroGain)
{
    HalfbandProduct p;
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ (p.process (0.0, std::sin (n * 0.1) * 3.0), 0.0) << n;
}

TEST (HalfbandProduct, ConstantInputsGiveTheirProduct)
{
    HalfbandProduct p;
    double y = 0.0;
    // 131 pairs fill the whole window that an output depends on, so the start-up zeros are gone by
    // the last call.
    for (int n = 0; n < 131; ++n)
        y = p.process (-0.4, 0.75);
    EXPECT_NEAR (y, -0.3, 1e-12);
}

TEST (HalfbandProduct, SingleGainTermReachesExactlyOneHundredThirtyOneOutputs)
{
    HalfbandProduct p;
    const int t = 300;
    int firstNonZero = -1, lastNonZero = -1;
    for (int n = 0; n < 800; ++n)
    {
        const double y = p.process (n == t ? 1.0 : 0.0, 1.0);
        // Compared with exact zero, so even a rounding residue outside calls 300 to 430 fails.
        if (y != 0.0)
        {
            if (firstNonZero < 0)
                firstNonZero = n;
            lastNonZero = n;
        }
    }
    EXPECT_GE (firstNonZero, t);
    EXPECT_LE (lastNonZero, t + 130);
}

TEST (HalfbandProduct, ImpulseThroughUnityGainPeaksSixtyFiveSamplesLateAndSymmetric)
{
    HalfbandProduct p;
    const int t = 400;
    std::vector<double> out;
    for (int n = 0; n < 700; ++n)
        out.push_back (p.process (1.0, n == t ? 1.0 : 0.0));

    const auto peak = std::max_element (out.begin(), out.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); });
    // With a latency of 65 the peak is at 465, and the mirrored pairs below cover 400 to 530.
    EXPECT_EQ (peak - out.begin(), t + HalfbandProduct::latency);
    for (int k = 1; k <= 65; ++k)
        EXPECT_NEAR (out[(size_t) (t + 65 - k)], out[(size_t) (t + 65 + k)], 1e-15) << k;
    EXPECT_NEAR (std::accumulate (out.begin(), out.end(), 0.0), 1.0, 1e-12);
}

TEST (HalfbandProduct, ProcessAfterPushesMatchesAnUninterruptedStream)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);

    // Counts below and above the 131-pair window; 200 ends 50 pairs into a zero stretch, so
    // processing resumes with a zero run under way.
    for (const int pushes : { 1, 40, 65, 200, 1000 })
    {
        HalfbandProduct continuous, resumed;
        for (int n = 0; n < 500; ++n)
        {
            const double g = dist (rng), s = dist (rng);
            continuous.process (g, s);
            resumed.process (g, s);
        }
        for (int n = 0; n < pushes; ++n)
        {
            // Zero gain runs as well as busy ones, so the resume covers the zero shortcut.
            const double g = n % 300 < 150 ? dist (rng) : 0.0, s = dist (rng);
            continuous.process (g, s);
            resumed.push (g, s);
        }
        for (int n = 0; n < 300; ++n)
        {
            const double g = dist (rng), s = dist (rng);
            ASSERT_DOUBLE_EQ (resumed.process (g, s), continuous.process (g, s)) << pushes << " pushes, call " << n;
        }
    }
}

TEST (HalfbandProduct, RunsGiveWhatPairByPairCallsGive)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> gains (3000), signals (3000);
    for (size_t n = 0; n < gains.size(); ++n)
    {
        // Busy stretches, zero stretches long and short, so every shortcut is taken.
        const bool zero = (n / 200) % 3 == 1 || (n % 97) < 20;
        gains[n] = zero ? 0.0 : dist (rng);
        signals[n] = dist (rng);
    }

    HalfbandProduct single, runs;
    std::vector<double> expected (gains.size());
    // Pairs 1500 to 1999 are only pushed; the 0.0 is a filler that the loop below never compares.
    for (size_t n = 0; n < gains.size(); ++n)
        expected[n] = (n / 500) % 4 == 3 ? (single.push (gains[n], signals[n]), 0.0) : single.process (gains[n], signals[n]);

    size_t n = 0;
    int length = 1;
    while (n < gains.size())
    {
        // Runs never cross a stretch of pushes, as in the engine.
        const size_t stretchEnd = (n / 500 + 1) * 500;
        // Cut at the next multiple of 500 and at the end of the data, so one run is either all
        // processed or all pushed.
        const int count = (int) std::min ({ (size_t) length, stretchEnd - n, gains.size() - n });
        if ((n / 500) % 4 == 3)
            runs.pushRun (&gains[n], &signals[n], count);
        else
        {
            std::vector<double> out ((size_t) count);
            runs.processRun (&gains[n], &signals[n], out.data(), count);
            for (int j = 0; j < count; ++j)
                ASSERT_EQ (out[(size_t) j], expected[n + (size_t) j]) << n + (size_t) j;
        }
        n += (size_t) count;
        length = length % (HalfbandProduct::maxRun - 7) + 7;  // 7 .. 63, and 1 at first
    }
}
