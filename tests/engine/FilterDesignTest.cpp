/*
 * Checks the filter design functions against closed-form values, hand-worked points and a direct
 * design. designLinearPhaseFir is run over a shared list of lengths, once with its own cosines and
 * once with a caller's table, and its taps are compared with those of ReferenceModel::designFir.
 * The lookup and band functions are probed inside their ranges, at the ends and beyond them, where
 * the result has to hold at the nearest end value.
 */
#include "FilterDesign.h"
#include "ReferenceModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// All even; 64, 70, 140 and 280 are the lengths ReferenceModel::prepare derives for 44100, 48000,
// 96000 and 192000 Hz, while 8 and 512 are its limits.
const int firLengths[] = { 2, 8, 10, 64, 70, 140, 256, 280, 512 };
}

TEST (FilterDesign, AllOneMagnitudesGiveAUnitImpulseAtTheCentre)
{
    for (const int n : firLengths)
    {
        const std::vector<double> ones ((size_t) (n / 2 + 1), 1.0);
        // Prefilled with 7 so that a tap the design leaves unwritten fails the check.
        std::vector<double> taps ((size_t) n, 7.0);
        designLinearPhaseFir (ones.data(), n, taps.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (taps[(size_t) i], i == n / 2 ? 1.0 : 0.0, 1e-15) << "n " << n << " tap " << i;
    }
}

TEST (FilterDesign, TableDesignEqualsTheDirectFormula)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<double> dist (0.0, 2.0);
    std::vector<double> cosines (maxFirLength);

    for (const int n : firLengths)
    {
        std::vector<double> m ((size_t) (n / 2 + 1));
        for (auto& v : m)
            v = dist (rng);
        const auto expected = ReferenceModel::designFir (m, n);

        std::vector<double> own ((size_t) n), tabled ((size_t) n);
        designLinearPhaseFir (m.data(), n, own.data());
        fillCosineTable (cosines.data(), n);
        designLinearPhaseFir (m.data(), n, tabled.data(), cosines.data());
        for (int i = 0; i < n; ++i)
        {
            ASSERT_NEAR (own[(size_t) i], expected[(size_t) i], 1e-12) << "n " << n << " tap " << i;
            // Exact equality: a supplied table may change only where the cosines come from, not
            // one bit of the result.
            ASSERT_EQ (tabled[(size_t) i], own[(size_t) i]) << "n " << n << " tap " << i;
        }
    }
}

TEST (FilterDesign, LengthsOutsideTheRangeDesignNothing)
{
    const std::vector<double> ones (300, 1.0);
    // Zero, negative, odd, and one even step above the longest tested length; the prefilled 5s
    // must survive in the whole buffer.
    for (const int n : { 0, -4, 7, 514 })
    {
        std::vector<double> taps (600, 5.0);
        designLinearPhaseFir (ones.data(), n, taps.data());
        for (const double t : taps)
            ASSERT_EQ (t, 5.0) << n;
    }
}

TEST (FilterDesign, InterpolateLogFrequency)
{
    const std::vector<double> xs { 100, 1000, 4000 }, ys { 1, 3, -5 };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double f; double expected; };
    // The square root of 100 x 1000 lies midway in ln(f), so it gives (1 + 3) / 2 = 2; 2000 is
    // midway between 1000 and 4000, so it gives (3 - 5) / 2 = -1.
    const Case cases[] = {
        { 10, 1 }, { 100, 1 }, { std::sqrt (100.0 * 1000.0), 2 }, { 1000, 3 }, { 2000, -1 },
        { 4000, -5 }, { 1e6, -5 }, { nan, 1 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (interpolateLogFrequency (xs, ys, c.f, 0.6), c.expected, 1e-12) << c.f;

    EXPECT_EQ (interpolateLogFrequency ({}, {}, 500, 0.6), 0.6);
    EXPECT_EQ (interpolateLogFrequency ({ 300 }, { 2 }, nan, 0.6), 2.0);
    EXPECT_EQ (interpolateLogFrequency ({ 300 }, { 2 }, 5000, 0.6), 2.0);
}

TEST (FilterDesign, FrequencyForDisplayGivesTheBandsHalfPowerPoint)
{
    struct Case { double value; double hz; };
    const Case cases[] = { { 0.0, 2004.3 }, { 0.4672, 5399.7 }, { 1.0, 15385.4 }, { -0.5, 2004.3 }, { 3.0, 15385.4 } };
    for (const auto& c : cases)
        EXPECT_NEAR (frequencyForDisplay (c.value), c.hz, 0.05) << c.value;

    EXPECT_EQ (frequencyForDisplay (-1.0), frequencyForDisplay (0.0));
    EXPECT_EQ (frequencyForDisplay (2.0), frequencyForDisplay (1.0));

    const auto band = getBandCorner (getDeEsserConfig(), 0.4672);
    // The displayed frequency is where the band shape passes 0.5, not the corner, where the shape
    // is q to the fourth power.
    EXPECT_NEAR (bandShape (frequencyForDisplay (0.4672), band.cornerHz, band.q), 0.5, 1e-12);
}

TEST (FilterDesign, BandCornerAndShape)
{
    const auto& config = getDeEsserConfig();
    const auto low = getBandCorner (config, 0.0), high = getBandCorner (config, 1.0);
    EXPECT_DOUBLE_EQ (low.cornerHz, 1788.08);
    EXPECT_DOUBLE_EQ (high.cornerHz, 15293.6);
    EXPECT_DOUBLE_EQ (high.q, 0.760387 * std::sqrt (1.0 + std::pow (15293.6 / 33490.3, 2.0)));
    EXPECT_EQ (getBandCorner (config, std::numeric_limits<double>::quiet_NaN()).cornerHz, low.cornerHz);

    EXPECT_EQ (bandShape (0.0, 2000.0, 0.7), 0.0);
    EXPECT_NEAR (bandShape (2000.0, 2000.0, 0.7), std::pow (0.7, 4.0), 1e-12);  // |H| = Q at the corner
    EXPECT_NEAR (bandShape (2e6, 2000.0, 0.7), 1.0, 1e-5);
}

TEST (FilterDesign, SampleSplitShapeClampsAndInterpolates)
{
    const std::vector<double> shape { -10, -4, 0 };
    struct Case { double u; double expected; };
    // u counts grid steps: 1.25 is a quarter of the way from -4 to 0, so the result is -3.
    const Case cases[] = {
        { -3, -10 }, { 0, -10 }, { 0.5, -7 }, { 1, -4 }, { 1.25, -3 }, { 2, 0 }, { 9, 0 },
        { std::numeric_limits<double>::quiet_NaN(), -10 }, { std::numeric_limits<double>::infinity(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (sampleSplitShape (shape, c.u), c.expected) << c.u;
}
