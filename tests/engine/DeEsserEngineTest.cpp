// Engine state, preparation, settings hand-over, filter design inside the engine and the gain
// computer's tables.
#include "DeEsserEngine.h"
#include "EngineInternals.h"
#include "EngineTestSignals.h"
#include "ReferenceModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

using namespace enginetest;
using deesser::GainComputer;

// Before prepare the engine holds defaults, not the shipped timing: a lookahead of 96 samples is 2
// ms at 48 kHz, while prepare gives 144 from the table's 3 ms. Both boxcar lengths follow from it
// as 96 / 2 + 1 = 49.
TEST (DeEsserEngine, ConstructionStartsWithItsDocumentedState)
{
    DeEsserEngine e (getDeEsserConfig());
    EngineInternals in (e);
    EXPECT_EQ (in.sampleRate(), 48000.0);
    EXPECT_EQ (in.numChannels(), 1);
    EXPECT_EQ (e.getFirLength(), 70);
    EXPECT_EQ (e.getLookaheadSamples(), 96);
    EXPECT_EQ (in.boxcarLength1(), 49);
    EXPECT_EQ (in.boxcarLength2(), 49);
    EXPECT_EQ (in.settings(), EngineSettings());
    EXPECT_EQ (in.settings().frequency, 0.6566);
    EXPECT_EQ (in.settings().response, 1);
    EXPECT_EQ (in.settings().speed, 2);
    EXPECT_FALSE (in.primed());
    EXPECT_FALSE (e.isOversamplingAvailable());
    EXPECT_EQ (in.depth(), 1.0);
    EXPECT_EQ (in.detector().bandFir[0], 0.0);
    EXPECT_EQ (in.detector().referencePeak1.b0, 1.0);
    EXPECT_EQ (in.channel (7).detector.smoothedExcess, -300.0);
    EXPECT_TRUE (in.channel (0).detector.inputRing.empty());
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ (in.gains().inverseTables (r).size(), 9u);
}

TEST (DeEsserEngine, PrepareSizesEverythingForTheRate)
{
    // n is the FIR length, l the lookahead in samples, and box1 and box2 are the lengths of the
    // two boxcars, which add up to l + 2.
    struct Case { double rate; int channels; int n, l, box1, box2; bool oversampling; int expectedChannels; };
    // The rows sit on the edges of the rules. The FIR length is the even number nearest to rate x
    // 70 / 48000, held from 8 to 512: 6171 Hz gives 8.9994 and so 8, 6172 Hz gives 9.0008 and so
    // 10. The lookahead is 3 ms rounded, at least 2: 6171 Hz gives 18.5 and so 19. Oversampling is
    // offered from 40000 to 60000 Hz inclusive, and the channel count is held from 1 to 8.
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
        EngineInternals in (e);
        e.prepare (c.rate, c.channels);
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (in.numChannels(), c.expectedChannels);
        EXPECT_EQ (e.getFirLength(), c.n);
        EXPECT_EQ (e.getLookaheadSamples(), c.l);
        EXPECT_EQ (in.boxcarLength1(), c.box1);
        EXPECT_EQ (in.boxcarLength2(), c.box2);
        EXPECT_EQ (e.isOversamplingAvailable(), c.oversampling);
        EXPECT_FALSE (in.primed());
        for (int channel = 0; channel < DeEsserEngine::maxChannels; ++channel)  // all eight, whatever the count
        {
            const auto& ch = in.channel (channel);
            EXPECT_EQ (ch.detector.inputRing.size(), (size_t) (2 * c.n));
            EXPECT_EQ (ch.detector.referenceRing.size(), (size_t) (2 * c.n));
            // Histories of a power of two that hold the 2L + 2 gains a rebuild replays and the
            // signals the oversampled output reaches behind the delayed ones.
            const auto history = ch.lookahead.gainHistory.size();
            // Clearing the lowest set bit leaves 0 for a power of two. A size of zero would pass
            // as well, but the lower bounds that follow rule it out.
            EXPECT_EQ (history & (history - 1), 0u);
            EXPECT_GE (history, (size_t) (2 * c.l + 2));
            EXPECT_GE (history, (size_t) (c.l + 132));
            // Keeps the size to the smallest power of two that fits: with l = 144 the need is max
            // (290, 276), so 512 passes and 1024 doesn't.
            EXPECT_LT (history, (size_t) (2 * std::max (2 * c.l + 2, c.l + 132)));
            for (const auto* h : { &ch.lookahead.dryHistory, &ch.lookahead.highHistory, &ch.lookahead.bandHistory,
                                   &ch.lookahead.suffixMinima })
                EXPECT_EQ (h->size(), history);
            EXPECT_EQ (ch.lookahead.boxcar1.size(), (size_t) c.box1);
            EXPECT_EQ (ch.lookahead.boxcar2.size(), (size_t) c.box2);
        }
    }
}

namespace
{
// |H| of a section's coefficients at f (Hz).
template <typename Section>
double magnitudeAt (const Section& b, double f, double rate)
{
    // Evaluates the section on the unit circle, with z1 as one sample of delay and z2 as two. The
    // leading denominator coefficient is taken as 1, so the coefficients must be normalised.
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
    // A centre that is zero, negative or not a number has no usable filter, so the section must
    // pass the signal unchanged: b0 is 1 and the rest 0.
    for (const double f : { 0.0, -10.0, std::numeric_limits<double>::quiet_NaN() })
    {
        const auto b = makePeakingSection (48000, f, 6.0, 1.0);
        EXPECT_EQ (b.b0, 1.0);
        EXPECT_EQ (b.b1, 0.0);
        EXPECT_EQ (b.b2, 0.0);
        EXPECT_EQ (b.a1, 0.0);
        EXPECT_EQ (b.a2, 0.0);
    }
    const auto flat = makePeakingSection (48000, 1000.0, 0.0, 2.0);
    EXPECT_EQ (flat.b0, 1.0);
    // At 0 dB the numerator equals the denominator, so the two cancel and the section is flat
    // although its a1 and a2 needn't be 0.
    EXPECT_EQ (flat.b1, flat.a1);
    EXPECT_EQ (flat.b2, flat.a2);

    // The reference sections are installed in every channel with zero state.
    DeEsserEngine e (getDeEsserConfig());
    EngineInternals in (e);
    e.prepare (48000, 1);
    const auto& d = in.detector();
    EXPECT_EQ (in.channel (5).detector.referencePeak2.b0, d.referencePeak2.b0);
    EXPECT_EQ (in.channel (5).detector.referenceHighPass.a1, d.referenceHighPass.a1);
    // First-order high-pass from the bilinear transform with its corner at 53.3366 Hz; the tangent
    // prewarps the corner so that it lands on that frequency at this rate.
    const double k = std::tan (pi * 53.3366 / 48000.0);
    EXPECT_DOUBLE_EQ (d.referenceHighPass.b0, 1.0 / (k + 1.0));
    EXPECT_DOUBLE_EQ (d.referenceHighPass.a1, (k - 1.0) / (k + 1.0));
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
        const auto b = makePeakingSection (c.rate, c.hz, c.gainDb, c.q);
        // The first three checks need no model: the bell has its full gain at the centre and a
        // gain of 1 at 0 Hz and at half the rate. The last then compares coefficients, which
        // catches changes that keep those three points, such as a different width.
        EXPECT_NEAR (20.0 * std::log10 (magnitudeAt (b, c.hz, c.rate)), c.gainDb, 1e-9);
        EXPECT_NEAR (magnitudeAt (b, 0.0, c.rate), 1.0, 1e-12);
        EXPECT_NEAR (magnitudeAt (b, c.rate / 2, c.rate), 1.0, 1e-9);
        expectSameCoefficients (b, ReferenceModel::peakingSection (c.rate, c.hz, c.gainDb, c.q));
    }
}

TEST (DeEsserEngine, DesignedFiltersEqualThePlainFormulas)
{
    DeEsserEngine e (getDeEsserConfig());
    EngineInternals in (e);
    const auto& d = in.detector();
    ReferenceModel model;
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        e.prepare (rate, 1);
        model.prepare (rate, 1);
        expectSameCoefficients (d.referenceHighPass, model.highPassSection());
        expectSameCoefficients (d.referencePeak1, model.peak1Section());
        expectSameCoefficients (d.referencePeak2, model.peak2Section());
        // Below, at and between the split shapes' corners, and beyond the last.
        for (const double frequency : { 0.0, 0.3, 0.4672, 0.6566, 0.8, 1.0 })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, frequency " + std::to_string (frequency));
            EngineSettings s;
            s.frequency = frequency;
            e.setSettings (s);
            model.setSettings (s);
            ASSERT_EQ ((int) model.bandTaps().size(), e.getFirLength());
            for (int i = 0; i < e.getFirLength(); ++i)
            {
                ASSERT_NEAR (d.bandFir[(size_t) i], model.bandTaps()[(size_t) i], 1e-12) << i;
                ASSERT_NEAR (d.splitFir[(size_t) i], model.splitTaps()[(size_t) i], 1e-12) << i;
                ASSERT_NEAR (d.referenceFir[(size_t) i], model.referenceTaps()[(size_t) i], 1e-12) << i;
            }
        }
    }
}

TEST (DeEsserEngine, DesignedFiltersHaveTheirMagnitudesAtDc)
{
    DeEsserEngine e (getDeEsserConfig());
    EngineInternals in (e);
    const auto& d = in.detector();
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        e.prepare (rate, 1);
        // Band and split magnitudes are 0 at bin 0; the reference one (designed last, in the
        // band's scratch) is its first curve value.
        EXPECT_EQ (in.splitMagnitudes()[0], 0.0);
        EXPECT_DOUBLE_EQ (in.bandMagnitudes()[0], std::pow (10.0, -1.63727 / 20.0));
        double band = 0.0, split = 0.0, reference = 0.0;
        // The sum of the taps is the filter's gain at 0 Hz: nothing for band and split, about
        // 0.828 for the reference, which is -1.63727 dB.
        for (int i = 0; i < e.getFirLength(); ++i)
        {
            band += d.bandFir[(size_t) i];
            split += d.splitFir[(size_t) i];
            reference += d.referenceFir[(size_t) i];
        }
        EXPECT_NEAR (band, 0.0, 1e-13) << rate;
        EXPECT_NEAR (split, 0.0, 1e-13) << rate;
        EXPECT_NEAR (reference, std::pow (10.0, -1.63727 / 20.0), 1e-13) << rate;
        // The tap arrays reach up to maxFirLength. At 48 kHz 70 taps are in use, and the entries
        // from 70 on have to be 0.
        for (int i = e.getFirLength(); i < maxFirLength; ++i)
            ASSERT_EQ (d.bandFir[(size_t) i], 0.0);
    }
}

TEST (DeEsserEngine, SetSettingsRedesignsAndRetimesOnlyWhenNeeded)
{
    // redesigns means that the band and split filters are computed again, retimes that the time
    // coefficients are and that the sections in the channels are written again.
    struct Case { const char* what; void (*change) (EngineSettings&); bool redesigns; bool retimes; };
    // Two rows bracket the tolerance for the frequency: a step of 1e-9 counts as no change and
    // leaves the filters alone, a step of 3e-9 designs them again.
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
        EngineInternals in (*e);
        auto& d = in.detector();
        d.bandFir[3] = 1234.0;  // markers a redesign or a retiming overwrites
        d.splitFir[3] = 1234.0;
        d.referenceFir[3] = 1234.0;
        d.bandAttackCoef = 5.0;
        in.channel (1).detector.referencePeak1.b0 = 5.0;
        c.change (s);
        e->setSettings (s);
        EXPECT_EQ (in.settings(), s);
        EXPECT_EQ (d.bandFir[3] != 1234.0, c.redesigns);
        EXPECT_EQ (d.splitFir[3] != 1234.0, c.redesigns);
        EXPECT_EQ (d.referenceFir[3], 1234.0);  // depends on the sample rate alone
        EXPECT_EQ (d.bandAttackCoef != 5.0, c.retimes);
        EXPECT_EQ (in.channel (1).detector.referencePeak1.b0 != 5.0, c.retimes);
    }
}

TEST (DeEsserEngine, TimeConstantsFollowResponseSpeedAndSplit)
{
    const auto& config = getDeEsserConfig();
    // One-pole smoothing coefficient for a time in milliseconds at 48 kHz: 1 ms is 48 samples,
    // which gives exp (-1 / 48), about 0.9794. Longer times come closer to 1.
    const auto coef = [] (double ms) { return std::exp (-1.0 / (ms * 0.001 * 48000.0)); };
    EngineSettings s;
    s.response = 2;
    s.speed = 4;
    s.split = true;
    auto e = makeEngine (48000, 1, s);
    // The EngineInternals object is gone after this line, but d refers to state inside the engine,
    // so the checks after the next setSettings see the new values through it.
    const auto& d = EngineInternals (*e).detector();
    const auto& p = config.profiles[2];
    // Speed scales the band times and split the excess times; the reference times stay as the
    // profile gives them. 1.93416 is the multiplier of speed 4, 0.228468 further down that of
    // speed 0.
    EXPECT_DOUBLE_EQ (d.bandAttackCoef, coef (1.93416 * p.bandAttackMs));
    EXPECT_DOUBLE_EQ (d.bandReleaseCoef, coef (1.93416 * p.bandReleaseMs));
    EXPECT_DOUBLE_EQ (d.referenceAttackCoef, coef (p.referenceAttackMs));
    EXPECT_DOUBLE_EQ (d.referenceReleaseCoef, coef (p.referenceReleaseMs));
    EXPECT_DOUBLE_EQ (d.excessAttackCoef, coef (2.40035 * p.excessAttackMs));
    EXPECT_DOUBLE_EQ (d.excessReleaseCoef, coef (2.61318 * p.excessReleaseMs));

    s.response = 9;  // clamped to 2
    s.speed = -3;    // clamped to 0
    s.split = false;
    e->setSettings (s);
    EXPECT_DOUBLE_EQ (d.bandAttackCoef, coef (0.228468 * p.bandAttackMs));
    EXPECT_DOUBLE_EQ (d.excessAttackCoef, coef (p.excessAttackMs));

    DeEsserConfig instant = config;
    // A time of 0 ms must end in a coefficient of exactly 0, the limit the exponential reaches as
    // the time shrinks.
    instant.profiles[1].referenceAttackMs = 0.0;
    DeEsserEngine f (instant);
    f.prepare (48000, 1);
    EXPECT_EQ (EngineInternals (f).detector().referenceAttackCoef, 0.0);
}

// Gain computer.

TEST (GainComputer, InverseTablesOfFlatAndFallingTails)
{
    // An inverse table has 401 entries in steps of 0.05 dB: entry j holds the excess at which the
    // curve reaches -0.05 x j dB, and 1000 marks a step it doesn't reach.
    const GainComputer g (getDeEsserConfig());
    // "X" 8 ends flat at -19.9034 dB: the steps below it are never reached.
    const auto& flatTail = g.inverseTables (0)[8];
    // Entry 398 is -19.9 dB and still reached by a curve that ends at -19.9034; entry 399 is
    // -19.95 dB and isn't.
    for (size_t j = 399; j < 401; ++j)
        EXPECT_EQ (flatTail[j], 1000.0) << j;
    EXPECT_LT (flatTail[398], 1000.0);

    // "X" 0 keeps falling to -64.5778 dB at 70 dB: every step is reached on the extended segment.
    const auto& falling = g.inverseTables (0)[0];
    for (const double v : falling)
        EXPECT_LT (v, 1000.0);
    EXPECT_EQ (falling[0], -10.5);
    // -20 dB lies on the last segment, from (10, -12.024) to (70, -64.5778).
    EXPECT_NEAR (falling[400], 10.0 + 60.0 * (-12.024 + 20.0) / (-12.024 + 64.5778), 1e-12);

    for (int r = 0; r < 3; ++r)
        for (const auto& t : g.inverseTables (r))
            for (size_t j = 1; j < t.size(); ++j)
                ASSERT_GE (t[j], t[j - 1]);
}

TEST (GainComputer, BlendClampsAndMatchesAnchors)
{
    GainComputer g (getDeEsserConfig());
    // Returns a copy of the table, because the next setReductionCurve changes the one inside g and
    // two results are compared in a single line.
    const auto tableAt = [&] (double reduction) { g.setReductionCurve (1, reduction); return g.activeTable(); };

    EXPECT_EQ (tableAt (-5.0), tableAt (0.0));
    EXPECT_EQ (tableAt (25.0), tableAt (20.0));
    EXPECT_EQ (tableAt (std::numeric_limits<double>::quiet_NaN()), tableAt (0.0));
    EXPECT_EQ (tableAt (20.0), g.inverseTables (1)[8]);

    // At an interior anchor the lower table is that anchor's, with weight 0.
    const double anchor = getDeEsserConfig().reductionAnchorsDb[1][4];
    const auto at = tableAt (anchor);
    const auto& own = g.inverseTables (1)[4];
    for (size_t j = 0; j < own.size(); ++j)
        if (own[j] < 1000.0)
        {
            EXPECT_EQ (at[j], own[j]) << j;
        }

    // Halfway between two anchors where both curves reach a step: the mean.
    const auto& lo = g.inverseTables (1)[2];
    const auto& hi = g.inverseTables (1)[3];
    const auto& anchors = getDeEsserConfig().reductionAnchorsDb[1];
    const auto mid = tableAt ((anchors[2] + anchors[3]) / 2);
    EXPECT_NEAR (mid[100], (lo[100] + hi[100]) / 2, 1e-12);
}

namespace
{
// Two curves over anchors 0 and 20 dB in profile 0: one falls 1 dB per dB all the way, the other
// stops at -10 dB, so the steps below -10 dB are reached by one curve only.
const GainCurve steady { { 0, 20 }, { 0, -20 } }, stopping { { 0, 10, 20 }, { 0, -10, -10 } };

// Anchors and curves are replaced together because they go in pairs: low belongs to reduction 0
// and high to 20. Just profile 0 changes, so response 0 has to be chosen with it.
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
    // Up to entry 200 both curves need 0.05 x j dB of excess. Past it the stopping curve borrows
    // the steady one's excess, shifted by u = 29.9488. As the low curve it gets u more, with
    // weight 0.75: entry 201 is 10.05 + 22.4616 = 32.5116. As the high curve it gets u less, with
    // weight 0.25: entry 201 would be 10.05 - 7.4872 = 2.5628, so it is held at 10 until entry 350
    // gives 10.0128.
    const Case cases[] = {
        { stopping, steady, [] (int j, double uu) { return j <= 200 ? 0.05 * j : 0.05 * j + 0.75 * uu; } },
        { steady, stopping, [] (int j, double uu) { return j <= 200 ? 0.05 * j : std::max (10.0, 0.05 * j - 0.25 * uu); } },
    };
    for (const auto& c : cases)
    {
        GainComputer g (twoCurveConfig (c.low, c.high));
        const bool lowerStops = c.low.gainDb.back() == -10.0;
        EXPECT_EQ (g.inverseTables (0)[0][201] >= 1000.0, lowerStops);
        g.setReductionCurve (0, 5.0);
        for (int j = 0; j <= 400; ++j)
            ASSERT_NEAR (g.activeTable()[(size_t) j], c.expected (j, u), 1e-12) << j;
    }
}

TEST (GainComputer, InverseTablesHoldTheExcessAtWhichEachCurveReachesEachStep)
{
    // The shipped profiles, and curves that stop falling (their lower steps never reached).
    std::vector<std::pair<DeEsserConfig, int>> cases;
    for (int r = 0; r < 3; ++r)
        cases.emplace_back (getDeEsserConfig(), r);
    cases.emplace_back (twoCurveConfig (stopping, steady), 0);
    for (const auto& [config, response] : cases)
    {
        const GainComputer g (config);
        const ReferenceModel model (config);  // finds each step on the curve itself, by bisection
        const auto& tables = g.inverseTables (response);
        const auto& found = model.inverseTablesOf (response);
        ASSERT_EQ (tables.size(), found.size());
        for (size_t t = 0; t < tables.size(); ++t)
            for (size_t j = 0; j < tables[t].size(); ++j)
                ASSERT_NEAR (tables[t][j], found[t][j], 1e-9) << "profile " << response << " curve " << t << " step " << j;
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
        GainComputer g (config);
        const auto& tables = g.inverseTables (response);
        // Runs from -1 to 21 dB in hundredths, so both ends of the clamp are crossed and points
        // between anchors are covered too.
        for (int i = -100; i <= 2100; ++i)
        {
            g.setReductionCurve (response, i * 0.01);
            const auto plain = ReferenceModel::blend (tables, config.reductionAnchorsDb[(size_t) response],
                                                      config.excessPerReductionDb, i * 0.01);
            // Compares for equality without a tolerance, so a change to the order of the
            // arithmetic in either blend can fail this test even if the result is as accurate.
            ASSERT_TRUE (std::equal (plain.begin(), plain.end(), g.activeTable().begin()))
                << "profile " << response << " at " << i * 0.01;
        }
    }
}

TEST (GainComputer, LookupEdgesAndFloor)
{
    GainComputer g (getDeEsserConfig());
    g.setReductionCurve (1, 12.0);
    const auto& t = g.activeTable();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double excess; double gain; };
    // Entry 40 is the -2 dB step and halfway to entry 41 the gain is -2.025, so lookups
    // interpolate. Too little excess or NaN gives 0 dB. Entry 400 would be -20 dB, but the shipped
    // limit holds it at -19.94, even for infinite excess.
    const Case cases[] = {
        { t[0] - 5.0, 0.0 }, { t[0], 0.0 }, { nan, 0.0 }, { -std::numeric_limits<double>::infinity(), 0.0 },
        { t[40], -2.0 }, { (t[40] + t[41]) / 2, -2.025 },
        { t[400], -19.94 }, { 900.0, -19.94 }, { std::numeric_limits<double>::infinity(), -19.94 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (g.gainForExcess (c.excess), c.gain, 1e-12) << c.excess;

    // Without the floor the last step is -20 dB.
    DeEsserConfig unfloored = getDeEsserConfig();
    // With the limit out of the way at 30 the table's own end decides, and its deepest step is -20
    // dB. The limit is changed before f is built from the config.
    unfloored.maxReductionDb = 30.0;
    GainComputer f (unfloored);
    f.setReductionCurve (1, 20.0);
    EXPECT_EQ (f.gainForExcess (500.0), -20.0);
}
