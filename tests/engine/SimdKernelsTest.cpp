#include "SimdKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

// Every kernel set the processor can run, not only the one in use.
class SimdKernels : public testing::Test
{
protected:
    SimdKernels() { numSets = getSimdKernelSets (sets); }
    SimdKernelSet sets[maxSimdKernelSets];
    int numSets = 0;
    std::mt19937 rng { 11 };
};

TEST_F (SimdKernels, FirRunsAreTheirSumsWhereverARunIsCut)
{
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    for (int k = 0; k < numSets; ++k)
        for (const int n : { 8, 66, 70, 140, 512 })
        {
            SCOPED_TRACE (std::string (sets[k].name) + " n " + std::to_string (n));
            const int count = 64;
            std::vector<double> taps ((size_t) n), x ((size_t) (n - 1 + count)), whole ((size_t) count);
            for (auto& v : taps)
                v = dist (rng);
            for (auto& v : x)
                v = dist (rng);
            sets[k].fir (taps.data(), x.data(), n, count, whole.data());
            for (int s = 0; s < count; ++s)
            {
                double expected = 0.0, scale = 0.0;
                for (int i = 0; i < n; ++i)
                {
                    expected += taps[(size_t) (n - 1 - i)] * x[(size_t) (s + i)];
                    scale += std::abs (taps[(size_t) (n - 1 - i)] * x[(size_t) (s + i)]);
                }
                ASSERT_NEAR (whole[(size_t) s], expected, 1e-14 * scale) << s;
            }
            // Runs of other lengths give the same outputs, bit for bit.
            for (const int piece : { 1, 3, 17, 33 })
                for (int s = 0; s + piece <= count; s += piece)
                {
                    std::vector<double> part ((size_t) piece);
                    sets[k].fir (taps.data(), x.data() + s, n, piece, part.data());
                    for (int j = 0; j < piece; ++j)
                        ASSERT_EQ (part[(size_t) j], whole[(size_t) (s + j)]) << piece << " at " << s + j;
                }
        }
}

TEST_F (SimdKernels, LogarithmsAndExponentialsAgreeWithTheLibrary)
{
    std::uniform_real_distribution<double> exponent (-300.0, 3.0), db (-40.0, 5.0);
    for (int k = 0; k < numSets; ++k)
    {
        SCOPED_TRACE (sets[k].name);
        std::vector<double> x (61), e (61), y (61), z (61);
        for (auto& v : x)
            v = std::pow (10.0, exponent (rng));
        for (auto& v : e)
            v = db (rng);
        e[3] = 0.0;
        sets[k].log (x.data(), y.data(), 61);
        sets[k].exp (e.data(), z.data(), 61);
        for (size_t i = 0; i < x.size(); ++i)
        {
            ASSERT_NEAR (y[i], std::log (x[i]), 4e-16 * std::abs (std::log (x[i]))) << x[i];
            ASSERT_NEAR (z[i], std::exp (e[i]), 4e-16 * std::exp (e[i])) << e[i];
            double one;
            sets[k].log (&x[i], &one, 1);
            ASSERT_EQ (one, y[i]);
            sets[k].exp (&e[i], &one, 1);
            ASSERT_EQ (one, z[i]);
        }
        EXPECT_EQ (z[3], 1.0);  // a gain of 0 dB stays exactly 1
    }
}
