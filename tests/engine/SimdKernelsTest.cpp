/*
 * Checks each kernel set that getSimdKernelSets returns on random data, in two ways. Results are
 * compared within a rounding tolerance against a plain scalar sum or the standard library, and
 * compared exactly against the same kernel called in another form or with another run length. The
 * exact checks matter because callers may cut a signal into blocks of different sizes, and the
 * output must not depend on where the cuts fall. The fixture supplies the sets and a random
 * generator, and the two tests cover the folded filters and then log and exp.
 */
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
    // The fixed seed makes a failure repeatable: gtest builds a new fixture for each test, so each
    // starts from the same sequence.
    std::mt19937 rng { 11 };
};

TEST_F (SimdKernels, FoldedFirsAreTheirSumsWhereverARunIsCut)
{
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    // Odd lengths with a tap past them (the engine's filters: N - 1 and tap 0) and even ones
    // without (the halfband kernel).
    struct Case { int length; bool extra; };
    // Length 7 with the extra tap has 3 mirrored pairs, a middle tap at in[3] and the extra at
    // in[7]; length 8 without it has 4 pairs and no middle.
    const Case cases[] = { { 7, true }, { 8, false }, { 63, true }, { 66, false }, { 69, true }, { 69, false },
                           { 139, true }, { 511, true } };
    for (int k = 0; k < numSets; ++k)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (sets[k].name) + " length " + std::to_string (c.length) + (c.extra ? " extra" : ""));
            const int count = 64, half = c.length / 2;
            // The input holds length + count samples, so the last output, s = 63, can still read
            // its extra tap at in[length], the final element.
            std::vector<double> w1 ((size_t) half + 1), w2 (w1.size()), x ((size_t) (c.length + count));
            for (auto* v : { &w1, &w2, &x })
                for (auto& e : *v)
                    e = dist (rng);
            const double extra1 = c.extra ? dist (rng) : 0.0, extra2 = c.extra ? dist (rng) : 0.0;
            std::vector<double> whole ((size_t) count), first ((size_t) count), second ((size_t) count);
            sets[k].folded (w1.data(), c.length, extra1, x.data(), count, whole.data());
            sets[k].folded2 (w1.data(), extra1, w2.data(), extra2, c.length, x.data(), count, first.data(), second.data());
            for (int s = 0; s < count; ++s)
            {
                const double* in = x.data() + s;
                double expected = 0.0, scale = 0.0;
                const auto add = [&] (double term) { expected += term; scale += std::abs (term); };
                for (int i = 0; i < half; ++i)
                {
                    add (w1[(size_t) i] * in[i]);
                    // One weight serves both ends of the window, so the filter is symmetric about
                    // its middle.
                    add (w1[(size_t) i] * in[c.length - 1 - i]);
                }
                if (c.length % 2 != 0)
                    add (w1[(size_t) half] * in[half]);
                if (c.extra)
                    add (extra1 * in[c.length]);
                // The bound follows the sum of term magnitudes, since terms that cancel leave a
                // small result with the rounding error of large ones.
                ASSERT_NEAR (whole[(size_t) s], expected, 1e-14 * scale) << s;
                ASSERT_EQ (first[(size_t) s], whole[(size_t) s]) << s;  // the dual form, bit for bit
            }
            std::vector<double> alone ((size_t) count);
            sets[k].folded (w2.data(), c.length, extra2, x.data(), count, alone.data());
            EXPECT_EQ (second, alone);

            // Runs of other lengths give the same outputs, bit for bit.
            for (const int piece : { 1, 3, 17, 33 })
                for (int s = 0; s + piece <= count; s += piece)
                {
                    // Runs of 17 start at 0, 17 and 34, so a sample falls at different places
                    // within a run than in the whole block.
                    std::vector<double> part ((size_t) piece), part1 ((size_t) piece), part2 ((size_t) piece);
                    sets[k].folded (w1.data(), c.length, extra1, x.data() + s, piece, part.data());
                    sets[k].folded2 (w1.data(), extra1, w2.data(), extra2, c.length, x.data() + s, piece, part1.data(), part2.data());
                    for (int j = 0; j < piece; ++j)
                    {
                        ASSERT_EQ (part[(size_t) j], whole[(size_t) (s + j)]) << piece << " at " << s + j;
                        ASSERT_EQ (part1[(size_t) j], whole[(size_t) (s + j)]) << piece << " at " << s + j;
                        ASSERT_EQ (part2[(size_t) j], second[(size_t) (s + j)]) << piece << " at " << s + j;
                    }
                }
        }
}

TEST_F (SimdKernels, LogarithmsAndExponentialsAgreeWithTheLibrary)
{
    std::uniform_real_distribution<double> exponent (-300.0, 3.0), db (-40.0, 5.0);
    for (int k = 0; k < numSets; ++k)
    {
        SCOPED_TRACE (sets[k].name);
        // 61 is odd, so a kernel working on 2, 4 or 8 values at a time has a remainder to handle.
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
            // A run of one value must match the long run exactly, whichever position the value had
            // there.
            sets[k].log (&x[i], &one, 1);
            ASSERT_EQ (one, y[i]);
            sets[k].exp (&e[i], &one, 1);
            ASSERT_EQ (one, z[i]);
        }
        EXPECT_EQ (z[3], 1.0);  // a gain of 0 dB stays exactly 1
    }
}
