// Engine state, preparation, settings hand-over, filter design inside the engine and the gain
// computer's tables.
#include "DeEsserEngine.h"
#include "EngineTestSignals.h"
#include "ReferenceModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

using namespace enginetest;

TEST (DeEsserEngine, ConstructionStartsWithItsDocumentedState)
{
    DeEsserEngine e (getDeEsserConfig());
    EXPECT_EQ (e.sampleRate, 48000.0);
    EXPECT_EQ (e.numChannels, 1);
    EXPECT_EQ (e.firLength, 70);
    EXPECT_EQ (e.lookaheadSamples, 96);
    EXPECT_EQ (e.boxcarLength1, 49);
    EXPECT_EQ (e.boxcarLength2, 49);
    EXPECT_EQ (e.settings, EngineSettings());
    EXPECT_EQ (e.settings.frequency, 0.6566);
    EXPECT_EQ (e.settings.response, 1);
    EXPECT_EQ (e.settings.speed, 2);
    EXPECT_FALSE (e.primed);
    EXPECT_FALSE (e.oversamplingAvailable);
    EXPECT_EQ (e.depth, 1.0);
    EXPECT_EQ (e.bandFir[0], 0.0);
    EXPECT_EQ (e.referencePeak1.b0, 1.0);
    EXPECT_EQ (e.channels[7].smoothedExcess, -300.0);
    EXPECT_TRUE (e.channels[0].inputRing.empty());
    for (size_t r = 0; r < 3; ++r)
        EXPECT_EQ (e.inverseTables[r].size(), 9u);
}

TEST (DeEsserEngine, PrepareSizesEverythingForTheRate)
{
    struct Case { double rate; int channels; int n, l, box1, box2; bool oversampling; int expectedChannels; };
    const Case cases[] = {
        { 44100, 2, 64, 132, 67, 67, true, 2 },
        { 48000, 2, 70, 144, 73, 73, true, 2 },
        { 96000, 1, 140, 288, 145, 145, false, 1 },
        { 40000, 1, 58, 120, 61, 61, true, 1 },
        { 60000, 1, 88, 180, 91, 91, true, 1 },
        { 39999, 1, 58, 120, 61, 61, false, 1 },
        { 60001, 1, 88, 180, 91, 91, false, 1 },
        { 48000, 0, 70, 144, 73, 73, true, 1 },
        { 48000, 12, 70, 144, 73, 73, true, 8 },
        { 6171, 1, 8, 19, 10, 11, false, 1 },
        { 6172, 1, 10, 19, 10, 11, false, 1 },
        { 350399, 1, 510, 1051, 526, 527, false, 1 },
        { 350400, 1, 512, 1051, 526, 527, false, 1 },
        { 768000, 1, 512, 2304, 1153, 1153, false, 1 },
        { 400, 1, 8, 2, 2, 2, false, 1 },
    };
    for (const auto& c : cases)
    {
        DeEsserEngine e (getDeEsserConfig());
        e.prepare (c.rate, c.channels);
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (e.numChannels, c.expectedChannels);
        EXPECT_EQ (e.firLength, c.n);
        EXPECT_EQ (e.lookaheadSamples, c.l);
        EXPECT_EQ (e.boxcarLength1, c.box1);
        EXPECT_EQ (e.boxcarLength2, c.box2);
        EXPECT_EQ (e.oversamplingAvailable, c.oversampling);
        EXPECT_FALSE (e.primed);
        for (const auto& ch : e.channels)  // all eight, whatever the channel count
        {
            EXPECT_EQ (ch.inputRing.size(), (size_t) (2 * c.n));
            EXPECT_EQ (ch.referenceRing.size(), (size_t) (2 * c.n));
            EXPECT_EQ (ch.dryDelay.size(), (size_t) (c.l + 1));
            EXPECT_EQ (ch.bandDelay.size(), (size_t) (c.l + 1));
            EXPECT_EQ (ch.minValues.size(), (size_t) (c.l + 2));
            EXPECT_EQ (ch.minStamps.size(), (size_t) (c.l + 2));
            EXPECT_EQ (ch.boxcar1.size(), (size_t) c.box1);
            EXPECT_EQ (ch.boxcar2.size(), (size_t) c.box2);
        }
    }
}

namespace
{
// |H| of a section's coefficients at f (Hz).
template <typename Section>
double magnitudeAt (const Section& b, double f, double rate)
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * f / rate), z2 = z1 * z1;
    return std::abs ((b.b0 + b.b1 * z1 + b.b2 * z2) / (1.0 + b.a1 * z1 + b.a2 * z2));
}

template <typename A, typename B>
void expectSameCoefficients (const A& a, const B& b)
{
    EXPECT_NEAR (a.b0, b.b0, 1e-14);
    EXPECT_NEAR (a.b1, b.b1, 1e-14);
    EXPECT_NEAR (a.b2, b.b2, 1e-14);
    EXPECT_NEAR (a.a1, b.a1, 1e-14);
    EXPECT_NEAR (a.a2, b.a2, 1e-14);
}
}

TEST (DeEsserEngine, PeakingSections)
{
    DeEsserEngine e (getDeEsserConfig());
    e.prepare (48000, 1);
    for (const double f : { 0.0, -10.0, std::numeric_limits<double>::quiet_NaN() })
    {
        const auto b = e.makePeakingBiquad (f, 6.0, 1.0);
        EXPECT_EQ (b.b0, 1.0);
        EXPECT_EQ (b.b1, 0.0);
        EXPECT_EQ (b.b2, 0.0);
        EXPECT_EQ (b.a1, 0.0);
        EXPECT_EQ (b.a2, 0.0);
    }
    const auto flat = e.makePeakingBiquad (1000.0, 0.0, 2.0);
    EXPECT_EQ (flat.b0, 1.0);
    EXPECT_EQ (flat.b1, flat.a1);
    EXPECT_EQ (flat.b2, flat.a2);

    // The reference sections are installed in every channel with zero state.
    EXPECT_EQ (e.channels[5].referencePeak2.b0, e.referencePeak2.b0);
    EXPECT_EQ (e.channels[5].referenceHighPass.a1, e.referenceHighPass.a1);
    const double k = std::tan (pi * 53.3366 / 48000.0);
    EXPECT_DOUBLE_EQ (e.referenceHighPass.b0, 1.0 / (k + 1.0));
    EXPECT_DOUBLE_EQ (e.referenceHighPass.a1, (k - 1.0) / (k + 1.0));
}

TEST (DeEsserEngine, PeakingSectionsHaveTheirGainAtTheCentreAndNoneAtTheEnds)
{
    struct Case { double rate, hz, gainDb, q; };
    const Case cases[] = {
        { 48000, 1000, 6, 1.4 }, { 48000, 362.322, -3.30067, 0.385352 }, { 44100, 1133.7, -0.792053, 2.97785 },
        { 96000, 8000, 12, 0.5 }, { 192000, 250, -18, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        DeEsserEngine e (getDeEsserConfig());
        e.prepare (c.rate, 1);
        const auto b = e.makePeakingBiquad (c.hz, c.gainDb, c.q);
        EXPECT_NEAR (20.0 * std::log10 (magnitudeAt (b, c.hz, c.rate)), c.gainDb, 1e-9);
        EXPECT_NEAR (magnitudeAt (b, 0.0, c.rate), 1.0, 1e-12);
        EXPECT_NEAR (magnitudeAt (b, c.rate / 2, c.rate), 1.0, 1e-9);
        expectSameCoefficients (b, ReferenceModel::peakingSection (c.rate, c.hz, c.gainDb, c.q));
    }
}

TEST (DeEsserEngine, DesignedFiltersEqualThePlainFormulas)
{
    DeEsserEngine e (getDeEsserConfig());
    ReferenceModel model;
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        e.prepare (rate, 1);
        model.prepare (rate, 1);
        expectSameCoefficients (e.referenceHighPass, model.highPassSection());
        expectSameCoefficients (e.referencePeak1, model.peak1Section());
        expectSameCoefficients (e.referencePeak2, model.peak2Section());
        // Below, at and between the split shapes' corners, and beyond the last.
        for (const double frequency : { 0.0, 0.3, 0.4672, 0.6566, 0.8, 1.0 })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, frequency " + std::to_string (frequency));
            EngineSettings s;
            s.frequency = frequency;
            e.setSettings (s);
            model.setSettings (s);
            ASSERT_EQ ((int) model.bandTaps().size(), e.firLength);
            for (int i = 0; i < e.firLength; ++i)
            {
                ASSERT_NEAR (e.bandFir[(size_t) i], model.bandTaps()[(size_t) i], 1e-12) << i;
                ASSERT_NEAR (e.splitFir[(size_t) i], model.splitTaps()[(size_t) i], 1e-12) << i;
                ASSERT_NEAR (e.referenceFir[(size_t) i], model.referenceTaps()[(size_t) i], 1e-12) << i;
            }
        }
    }
}

TEST (DeEsserEngine, DesignedFiltersHaveTheirMagnitudesAtDc)
{
    DeEsserEngine e (getDeEsserConfig());
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        e.prepare (rate, 1);
        // Band and split magnitudes are 0 at bin 0; the reference one is its first curve value.
        EXPECT_EQ (e.magnitudeScratch2[0], 0.0);
        EXPECT_DOUBLE_EQ (e.magnitudeScratch1[0], std::pow (10.0, -1.63727 / 20.0));
        double band = 0.0, split = 0.0, reference = 0.0;
        for (int i = 0; i < e.firLength; ++i)
        {
            band += e.bandFir[(size_t) i];
            split += e.splitFir[(size_t) i];
            reference += e.referenceFir[(size_t) i];
        }
        EXPECT_NEAR (band, 0.0, 1e-13) << rate;
        EXPECT_NEAR (split, 0.0, 1e-13) << rate;
        EXPECT_NEAR (reference, std::pow (10.0, -1.63727 / 20.0), 1e-13) << rate;
        for (int i = e.firLength; i < maxFirLength; ++i)
            ASSERT_EQ (e.bandFir[(size_t) i], 0.0);
    }
}

TEST (DeEsserEngine, SetSettingsRedesignsAndRetimesOnlyWhenNeeded)
{
    struct Case { const char* what; void (*change) (EngineSettings&); bool redesigns; bool retimes; };
    const Case cases[] = {
        { "reduction", [] (EngineSettings& s) { s.reduction = 14; }, false, false },
        { "wet", [] (EngineSettings& s) { s.wet = 3; }, false, false },
        { "listen", [] (EngineSettings& s) { s.listen = 2; }, false, false },
        { "lookahead", [] (EngineSettings& s) { s.lookahead = true; }, false, false },
        { "oversampling", [] (EngineSettings& s) { s.oversampling = true; }, false, false },
        { "frequency by 1e-9", [] (EngineSettings& s) { s.frequency += 1e-9; }, false, false },
        { "frequency by 3e-9", [] (EngineSettings& s) { s.frequency += 3e-9; }, true, false },
        { "frequency", [] (EngineSettings& s) { s.frequency = 0.2; }, true, false },
        { "speed", [] (EngineSettings& s) { s.speed = 0; }, false, true },
        { "response", [] (EngineSettings& s) { s.response = 2; }, false, true },
        { "split", [] (EngineSettings& s) { s.split = true; }, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineSettings s;
        s.frequency = 0.5;
        auto e = makeEngine (48000, 2, s);
        e->bandFir[3] = 1234.0;  // markers a redesign or a retiming overwrites
        e->splitFir[3] = 1234.0;
        e->referenceFir[3] = 1234.0;
        e->bandAttackCoef = 5.0;
        e->channels[1].referencePeak1.b0 = 5.0;
        c.change (s);
        e->setSettings (s);
        EXPECT_EQ (e->settings, s);
        EXPECT_EQ (e->bandFir[3] != 1234.0, c.redesigns);
        EXPECT_EQ (e->splitFir[3] != 1234.0, c.redesigns);
        EXPECT_EQ (e->referenceFir[3], 1234.0);  // depends on the sample rate alone
        EXPECT_EQ (e->bandAttackCoef != 5.0, c.retimes);
        EXPECT_EQ (e->channels[1].referencePeak1.b0 != 5.0, c.retimes);
    }
}

TEST (DeEsserEngine, TimeConstantsFollowResponseSpeedAndSplit)
{
    const auto& config = getDeEsserConfig();
    const auto coef = [] (double ms) { return std::exp (-1.0 / (ms * 0.001 * 48000.0)); };
    EngineSettings s;
    s.response = 2;
    s.speed = 4;
    s.split = true;
    auto e = makeEngine (48000, 1, s);
    const auto& p = config.profiles[2];
    EXPECT_DOUBLE_EQ (e->bandAttackCoef, coef (1.93416 * p.bandAttackMs));
    EXPECT_DOUBLE_EQ (e->bandReleaseCoef, coef (1.93416 * p.bandReleaseMs));
    EXPECT_DOUBLE_EQ (e->referenceAttackCoef, coef (p.referenceAttackMs));
    EXPECT_DOUBLE_EQ (e->referenceReleaseCoef, coef (p.referenceReleaseMs));
    EXPECT_DOUBLE_EQ (e->excessAttackCoef, coef (2.40035 * p.excessAttackMs));
    EXPECT_DOUBLE_EQ (e->excessReleaseCoef, coef (2.61318 * p.excessReleaseMs));

    s.response = 9;  // clamped to 2
    s.speed = -3;    // clamped to 0
    s.split = false;
    e->setSettings (s);
    EXPECT_DOUBLE_EQ (e->bandAttackCoef, coef (0.228468 * p.bandAttackMs));
    EXPECT_DOUBLE_EQ (e->excessAttackCoef, coef (p.excessAttackMs));

    DeEsserConfig instant = config;
    instant.profiles[1].referenceAttackMs = 0.0;
    DeEsserEngine f (instant);
    f.prepare (48000, 1);
    EXPECT_EQ (f.referenceAttackCoef, 0.0);
}

// Gain computer.

TEST (GainComputer, InverseTablesOfFlatAndFallingTails)
{
    DeEsserEngine e (getDeEsserConfig());
    // "X" 8 ends flat at -19.9034 dB: the steps below it are never reached.
    const auto& flatTail = e.inverseTables[0][8];
    for (size_t j = 399; j < 401; ++j)
        EXPECT_EQ (flatTail[j], 1000.0) << j;
    EXPECT_LT (flatTail[398], 1000.0);

    // "X" 0 keeps falling to -64.5778 dB at 70 dB: every step is reached on the extended segment.
    const auto& falling = e.inverseTables[0][0];
    for (const double v : falling)
        EXPECT_LT (v, 1000.0);
    EXPECT_EQ (falling[0], -10.5);
    // -20 dB lies on the last segment, from (10, -12.024) to (70, -64.5778).
    EXPECT_NEAR (falling[400], 10.0 + 60.0 * (-12.024 + 20.0) / (-12.024 + 64.5778), 1e-12);

    for (size_t r = 0; r < 3; ++r)
        for (const auto& t : e.inverseTables[r])
            for (size_t j = 1; j < t.size(); ++j)
                ASSERT_GE (t[j], t[j - 1]);
}

TEST (GainComputer, BlendClampsAndMatchesAnchors)
{
    DeEsserEngine e (getDeEsserConfig());
    e.settings.response = 1;
    const auto tableAt = [&] (double reduction) { e.setReductionCurve (reduction); return e.activeTable; };

    EXPECT_EQ (tableAt (-5.0), tableAt (0.0));
    EXPECT_EQ (tableAt (25.0), tableAt (20.0));
    EXPECT_EQ (tableAt (std::numeric_limits<double>::quiet_NaN()), tableAt (0.0));
    EXPECT_EQ (tableAt (20.0), e.inverseTables[1][8]);

    // At an interior anchor the lower table is that anchor's, with weight 0.
    const double anchor = getDeEsserConfig().reductionAnchorsDb[1][4];
    const auto at = tableAt (anchor);
    const auto& own = e.inverseTables[1][4];
    for (size_t j = 0; j < own.size(); ++j)
        if (own[j] < 1000.0)
        {
            EXPECT_EQ (at[j], own[j]) << j;
        }

    // Halfway between two anchors where both curves reach a step: the mean.
    const auto& lo = e.inverseTables[1][2];
    const auto& hi = e.inverseTables[1][3];
    const auto& anchors = getDeEsserConfig().reductionAnchorsDb[1];
    const auto mid = tableAt ((anchors[2] + anchors[3]) / 2);
    EXPECT_NEAR (mid[100], (lo[100] + hi[100]) / 2, 1e-12);
}

namespace
{
// Two curves over anchors 0 and 20 dB in profile 0: one falls 1 dB per dB all the way, the other
// stops at -10 dB, so the steps below -10 dB are reached by one curve only.
const GainCurve steady { { 0, 20 }, { 0, -20 } }, stopping { { 0, 10, 20 }, { 0, -10, -10 } };

DeEsserConfig twoCurveConfig (const GainCurve& low, const GainCurve& high)
{
    DeEsserConfig config = getDeEsserConfig();
    config.reductionAnchorsDb[0] = { 0, 20 };
    config.gainCurves[0] = { low, high };
    return config;
}
}

TEST (GainComputer, ACurveThatNeverReachesAStepIsTakenToReachItFurtherOn)
{
    // At Reduction 5 the weight is 0.25 and u = 20 x 1.49744.
    const double u = 20 * 1.49744;
    struct Case { GainCurve low, high; double (*expected) (int j, double u); };
    const Case cases[] = {
        { stopping, steady, [] (int j, double uu) { return j <= 200 ? 0.05 * j : 0.05 * j + 0.75 * uu; } },
        { steady, stopping, [] (int j, double uu) { return j <= 200 ? 0.05 * j : std::max (10.0, 0.05 * j - 0.25 * uu); } },
    };
    for (const auto& c : cases)
    {
        DeEsserEngine e (twoCurveConfig (c.low, c.high));
        e.settings.response = 0;
        const bool lowerStops = c.low.gainDb.back() == -10.0;
        EXPECT_EQ (e.inverseTables[0][0][201] >= 1000.0, lowerStops);
        e.setReductionCurve (5.0);
        for (int j = 0; j <= 400; ++j)
            ASSERT_NEAR (e.activeTable[(size_t) j], c.expected (j, u), 1e-12) << j;
    }
}

TEST (GainComputer, BlendIsExactlyThePlainBlendMadeNonDecreasing)
{
    // The shipped profiles (some of whose blends fall in their last entries) and both orders of
    // the one-sided curves above (one of whose blends falls where the curves part).
    std::vector<std::pair<DeEsserConfig, int>> cases;
    for (int r = 0; r < 3; ++r)
        cases.emplace_back (getDeEsserConfig(), r);
    cases.emplace_back (twoCurveConfig (stopping, steady), 0);
    cases.emplace_back (twoCurveConfig (steady, stopping), 0);
    for (const auto& [config, response] : cases)
    {
        DeEsserEngine e (config);
        e.settings.response = response;
        ReferenceModel model (config);
        EngineSettings s;
        s.response = response;
        model.setSettings (s);
        for (int i = -100; i <= 2100; ++i)
        {
            e.setReductionCurve (i * 0.01);
            const auto plain = model.blendedTable (i * 0.01);
            ASSERT_TRUE (std::equal (plain.begin(), plain.end(), e.activeTable.begin()))
                << "profile " << response << " at " << i * 0.01;
        }
    }
}

TEST (GainComputer, LookupEdgesAndFloor)
{
    DeEsserEngine e (getDeEsserConfig());
    e.settings.response = 1;
    e.setReductionCurve (12.0);
    const auto& t = e.activeTable;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double excess; double gain; };
    const Case cases[] = {
        { t[0] - 5.0, 0.0 }, { t[0], 0.0 }, { nan, 0.0 }, { -std::numeric_limits<double>::infinity(), 0.0 },
        { t[40], -2.0 }, { (t[40] + t[41]) / 2, -2.025 },
        { t[400], -19.94 }, { 900.0, -19.94 }, { std::numeric_limits<double>::infinity(), -19.94 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (e.gainForExcess (c.excess), c.gain, 1e-12) << c.excess;

    // Without the floor the last step is -20 dB.
    DeEsserConfig unfloored = getDeEsserConfig();
    unfloored.maxReductionDb = 30.0;
    DeEsserEngine f (unfloored);
    f.settings.response = 1;
    f.setReductionCurve (20.0);
    EXPECT_EQ (f.gainForExcess (500.0), -20.0);
}
