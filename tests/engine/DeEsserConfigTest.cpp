/*
 * Pins the shipped de-esser table: how many entries its lists have, which of them must ascend,
 * single values to the last digit, and how compact data grow into full gain curves and split
 * shapes. The tests read the shared object that getDeEsserConfig returns and make changes to a
 * copy. Several tests index straight into lists, relying on the sizes the first test checks, so a
 * failure there should be read first. Values listed in the table are compared exactly,
 * interpolated ones with a tolerance.
 */
#include "DeEsserConfig.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// The negated comparison makes a NaN fail as well as a repeated value. A list of one entry or none
// passes, which is why the sizes are checked separately.
bool strictlyAscending (const std::vector<double>& v)
{
    for (size_t i = 1; i < v.size(); ++i)
        if (! (v[i] > v[i - 1]))
            return false;
    return true;
}
}

TEST (DeEsserConfig, ShippedTableHasItsShapeAndInvariants)
{
    const auto& c = getDeEsserConfig();

    EXPECT_EQ (c.bandGainCornersHz.size(), 8u);
    EXPECT_EQ (c.bandGains.size(), 8u);
    EXPECT_TRUE (strictlyAscending (c.bandGainCornersHz));
    EXPECT_EQ (c.referenceEqFrequenciesHz.size(), 11u);
    EXPECT_EQ (c.referenceEqGainsDb.size(), 11u);
    EXPECT_TRUE (strictlyAscending (c.referenceEqFrequenciesHz));

    EXPECT_EQ (c.splitShapeCornersHz.size(), 3u);
    EXPECT_EQ (c.splitShapeOriginsHz.size(), 3u);
    ASSERT_EQ (c.splitShapesDb.size(), 3u);
    EXPECT_TRUE (strictlyAscending (c.splitShapeCornersHz));
    for (const auto& shape : c.splitShapesDb)
        EXPECT_EQ (shape.size(), 351u);

    for (size_t p = 0; p < 3; ++p)
    {
        const auto& anchors = c.reductionAnchorsDb[p];
        ASSERT_EQ (anchors.size(), 9u) << p;
        ASSERT_EQ (c.gainCurves[p].size(), 9u) << p;
        // The anchors span the whole reduction range from 0 to 20 dB, with one gain curve per
        // anchor.
        EXPECT_EQ (anchors.front(), 0.0);
        EXPECT_EQ (anchors.back(), 20.0);
        EXPECT_TRUE (strictlyAscending (anchors));
        EXPECT_EQ (c.profiles[p].bandFloorDb, -300.0);

        for (const auto& curve : c.gainCurves[p])
        {
            ASSERT_EQ (curve.excessDb.size(), curve.gainDb.size());
            EXPECT_TRUE (strictlyAscending (curve.excessDb));
            EXPECT_EQ (curve.excessDb.back(), 70.0);
            EXPECT_EQ (curve.gainDb.front(), 0.0);
            // Gains may stay level from point to point but not rise, since a curve can end flat.
            for (size_t i = 1; i < curve.gainDb.size(); ++i)
                EXPECT_LE (curve.gainDb[i], curve.gainDb[i - 1]);
        }
    }
}

TEST (DeEsserConfig, ShippedValuesAreExact)
{
    const auto& c = getDeEsserConfig();
    EXPECT_EQ (c.minCornerHz, 1788.08);  // the default is 1788.1
    // A default-constructed config has a different value here, which proves that the shared table
    // sets its own.
    EXPECT_EQ (DeEsserConfig().minCornerHz, 1788.1);
    EXPECT_EQ (c.maxCornerHz, 15293.6);
    EXPECT_EQ (c.bandGains[4], 0.602299);
    EXPECT_EQ (c.referenceEqGainsDb[3], 1.6681);
    EXPECT_EQ (c.referencePeak2Q, 2.97785);
    EXPECT_EQ (c.profiles[2].referenceAttackMs, 129.646);
    EXPECT_EQ (c.profiles[1].excessFloorDb, -41.9001);
    EXPECT_EQ (c.profiles[0].referenceScale, 0.998186);
    EXPECT_EQ (c.speedMultipliers[4], 1.93416);
    EXPECT_EQ (c.excessPerReductionDb, 1.49744);
    EXPECT_EQ (c.splitExcessReleaseScale, 2.61318);
    EXPECT_EQ (c.lookaheadMs, 3.0);
    EXPECT_EQ (c.reductionAnchorsDb[1][7], 17.196);
}

TEST (DeEsserConfig, GainCurvesExpandFromTheExcessGrid)
{
    const auto& curves = getDeEsserConfig().gainCurves;

    const auto& x0 = curves[0][0];
    ASSERT_EQ (x0.excessDb.size(), 13u);
    EXPECT_EQ (x0.excessDb.front(), -10.5);
    EXPECT_EQ (x0.gainDb[7], -2.8375);  // at 0 dB of excess
    EXPECT_EQ (x0.excessDb[7], 0.0);
    EXPECT_EQ (x0.gainDb.back(), -64.5778);

    EXPECT_EQ (curves[1][8].excessDb.size(), 25u);
    EXPECT_EQ (curves[1][8].excessDb.front(), -42.0);
    for (const size_t p : { 0u, 2u })
    {
        EXPECT_EQ (curves[p][8].excessDb.size(), 24u) << p;
        EXPECT_EQ (curves[p][8].excessDb.front(), -37.0) << p;
    }

    // "X" 8 lists 12 gains for 24 points: the twelfth and every later point repeat the last.
    const auto& x8 = curves[0][8];
    for (size_t i = 11; i < 24; ++i)
        EXPECT_EQ (x8.gainDb[i], -19.9034) << i;
    // Entry 10, the eleventh, still differs, so the repetition begins with the twelfth and not
    // earlier.
    EXPECT_EQ (x8.gainDb[10], -19.0369);
}

TEST (DeEsserConfig, SplitShapesExpandFromTheirKnots)
{
    const auto& shapes = getDeEsserConfig().splitShapesDb;
    EXPECT_EQ (shapes[0].front(), -69.3646);
    EXPECT_EQ (shapes[0].back(), -0.0105);
    EXPECT_EQ (shapes[1].back(), 0.0);
    EXPECT_EQ (shapes[2].back(), 0.0);
    EXPECT_EQ (shapes[2][200], -6.0);  // a knot
    for (const auto& shape : shapes)
        EXPECT_NEAR (shape[200], -6.0, 1e-4);

    // Between knots 0 and 140 (119 in shape 2) the lower part is one line of 0.3356 dB per entry.
    EXPECT_NEAR (shapes[0][70], (-69.3646 + -22.3844) / 2, 1e-12);
    EXPECT_NEAR (shapes[0][1] - shapes[0][0], 0.3356, 1e-4);
    EXPECT_NEAR (shapes[2][100] - shapes[2][99], 0.3356, 1e-4);
    EXPECT_EQ (shapes[1][141], -22.621);
    // Entry 181 is 5 of the 10 entries from one knot to the next, so it is their mean, -10.5229
    // dB.
    EXPECT_NEAR (shapes[1][181], -9.1962 + (-11.8496 + 9.1962) * 5 / 10, 1e-12);

    for (const auto& shape : shapes)
        for (size_t i = 290; i < shape.size(); ++i)
            EXPECT_LE (std::abs (shape[i]), 0.04) << i;
}

TEST (DeEsserConfig, SharedTableIsBuiltOnceAndCopiesAreIndependent)
{
    const DeEsserConfig* seen[2] = {};
    // Each thread writes its own slot and both are joined before the slots are read, so the test
    // adds no data race of its own.
    std::thread a ([&] { seen[0] = &getDeEsserConfig(); });
    std::thread b ([&] { seen[1] = &getDeEsserConfig(); });
    a.join();
    b.join();
    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_EQ (seen[0], &getDeEsserConfig());

    {
        // The vectors are copied in depth. Changing a value, emptying a list and lengthening
        // another in the copy must leave the shared table as it was, which the checks after the
        // block confirm.
        DeEsserConfig copy = getDeEsserConfig();
        copy.splitShapesDb[1][5] = 99.0;
        copy.gainCurves[2][3].gainDb.clear();
        copy.bandGains.push_back (1.0);
    }
    EXPECT_EQ (getDeEsserConfig().gainCurves[2][3].gainDb.size(), 19u);
    EXPECT_EQ (getDeEsserConfig().bandGains.size(), 8u);
    EXPECT_NE (getDeEsserConfig().splitShapesDb[1][5], 99.0);
}
