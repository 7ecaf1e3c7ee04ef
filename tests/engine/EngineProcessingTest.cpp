// The per-sample path: delays, listen signals, depth, glides and crossfades, the gain floor,
// the lookahead gain, non-finite input and a synthetic sibilant voice.
#include "DeEsserEngine.h"
#include "EngineInternals.h"
#include "EngineTestSignals.h"
#include "ReferenceModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace enginetest;

namespace
{
// One combination of the three switches that change the signal path. The expected delay, the
// tolerances and the failure messages below are all derived from it.
struct Mode
{
    bool split, lookahead, oversampling;
    std::string name() const
    {
        // The first operand is turned into a std::string so that the + signs join text; two bare
        // literals could not be added. With every switch off the name is empty.
        return std::string (split ? "split " : "") + (lookahead ? "lookahead " : "") + (oversampling ? "oversampling" : "");
    }
};

// All eight combinations of the three switches, so a test that loops over this table also covers
// how they interact.
const Mode allModes[] = {
    { false, false, false }, { true, false, false }, { false, true, false }, { false, false, true },
    { true, true, false }, { true, false, true }, { false, true, true }, { true, true, true },
};

// Sets the fields that the modes and the levels depend on and leaves the others, such as wet and
// response, at the defaults of EngineSettings. Tests that need another value change the returned
// copy before they hand it over.
EngineSettings settingsFor (const Mode& m, double reduction, int listen = 0)
{
    EngineSettings s;
    s.reduction = reduction;
    s.frequency = 0.4672;
    s.split = m.split;
    s.lookahead = m.lookahead;
    s.oversampling = m.oversampling;
    s.listen = listen;
    return s;
}

// Delay of the output behind the input where no gain applies.
int delayOf (const DeEsserEngine& e, const Mode& m)
{
    // Half the FIR length is the delay of a symmetric filter. The engine reports its lookahead
    // length even while lookahead is off, so the mode decides whether it counts. Oversampling adds
    // its latency only where the engine offers it at the prepared rate, so the engine must be
    // prepared before this is called.
    return e.getFirLength() / 2 + (m.lookahead ? e.getLookaheadSamples() : 0)
         + (m.oversampling && e.isOversamplingAvailable() ? HalfbandProduct::latency : 0);
}

// Before the delay has passed the engine puts out its cleared state, hence 0.0. The test also
// relies on this for a negative t, which stands for time before the first input sample and must
// not index the vector.
double delayed (const std::vector<double>& x, int t, int delay) { return t >= delay ? x[(size_t) (t - delay)] : 0.0; }

// Small impulses: the band excess stays far below every curve's first point at Reduction 0.
std::vector<double> impulses (size_t length, double amplitude)
{
    // Starts at 300 and then steps by 997, which shares no factor with the block sizes used here,
    // so the impulses land at different places within a block. With 6000 samples there are six,
    // the last at 5285.
    std::vector<double> x (length);
    for (size_t t = 300; t < length; t += 997)
        x[t] = amplitude;
    return x;
}

std::vector<double> sine (double hz, double amplitude, double sampleRate, size_t length)
{
    std::vector<double> x (length);
    for (size_t t = 0; t < length; ++t)
        x[t] = amplitude * std::sin (2.0 * pi * hz * (double) t / sampleRate);
    return x;
}
}

TEST (EngineProcessing, SilenceGivesSilenceInEveryMode)
{
    const Channels silence (2, std::vector<double> (4000, 0.0));
    // Listen values 0, 1 and 2 select the normal output, the band signal and the removed signal.
    // Each engine starts fresh, so no state is carried from one combination to the next.
    for (const auto& m : allModes)
        for (const int listen : { 0, 1, 2 })
        {
            auto e = makeEngine (48000, 2, settingsFor (m, 12.0, listen));
            const auto out = run (*e, silence);
            for (const auto& ch : out)
                for (const double v : ch)
                    ASSERT_EQ (v, 0.0) << m.name() << " listen " << listen;
        }
}

TEST (EngineProcessing, OutputIsTheInputDelayedWhereNoGainApplies)
{
    for (const double rate : { 48000.0, 96000.0 })
        for (const auto& m : allModes)
        {
            SCOPED_TRACE (m.name() + " at " + std::to_string (rate));
            auto e = makeEngine (rate, 2, settingsFor (m, 0.0));
            const auto x = impulses (6000, 1e-3);
            std::vector<double> x2 (x.size());
            // Scaling by a power of two is exact in binary floating point, so the second channel
            // can be compared bit for bit as well. Its different sign and size would reveal
            // swapped or mixed channels.
            std::transform (x.begin(), x.end(), x2.begin(), [] (double v) { return -0.5 * v; });
            // Blocks of 300 in place of the default 512 put the first impulse on the first sample
            // of the second block.
            const auto out = run (*e, { x, x2 }, 300);

            const int delay = delayOf (*e, m);
            // delayOf takes the oversampling latency from HalfbandProduct; this pins it to the
            // number 65 and pins the rates at which it applies, so a change of the reported delay
            // fails here even if the audio still lines up.
            EXPECT_EQ (delay, e->getFirLength() / 2 + (m.lookahead ? e->getLookaheadSamples() : 0)
                                  + (m.oversampling && rate == 48000.0 ? 65 : 0));  // no oversampling at 96 kHz
            for (int t = 0; t < (int) x.size(); ++t)
            {
                // The comparison is exact on purpose: without gain the dry signal has to pass
                // unrounded, in split and oversampling modes too. A path that recombines bands
                // with a rounding error would fail.
                ASSERT_EQ (out[0][(size_t) t], delayed (x, t, delay)) << t;
                ASSERT_EQ (out[1][(size_t) t], delayed (x2, t, delay)) << t;
            }
        }
}

TEST (EngineProcessing, ListenOneGivesTheBandSignal)
{
    for (const auto& m : allModes)
    {
        SCOPED_TRACE (m.name());
        auto e = makeEngine (48000, 1, settingsFor (m, 0.0, 1));
        const auto x = impulses (3000, 1e-3);
        const auto out = run (*e, { x })[0];
        // The convolution below already contains the filter's own delay, so N/2 has to come off
        // here or it would be counted twice.
        const int delay = delayOf (*e, m) - e->getFirLength() / 2;  // the band filter brings its own N/2
        // The reference points into the engine that e owns, so it outlives the temporary
        // EngineInternals.
        const auto& bandFir = EngineInternals (*e).detector().bandFir;
        for (int t = 0; t < (int) x.size(); ++t)
        {
            // Direct convolution of the delayed input with the band taps. As long as the filter is
            // shorter than the 997 samples between impulses, at most one term is nonzero, so the
            // order of the additions cannot change the result and an exact comparison is possible.
            double expected = 0.0;
            for (int j = 0; j < e->getFirLength(); ++j)
                expected += bandFir[(size_t) j] * delayed (x, t - delay, j);
            ASSERT_EQ (out[(size_t) t], expected) << t;
        }
    }
}

TEST (EngineProcessing, ListenTwoIsTheOutputMinusMostOfTheDrySignal)
{
    const auto voice = sibilantVoice (48000, 0.8);
    for (const auto& m : allModes)
    {
        SCOPED_TRACE (m.name());
        auto normal = makeEngine (48000, 1, settingsFor (m, 12.0, 0));
        // Same settings and input as the normal engine, so both compute the same gain and the
        // difference of their outputs isolates what the listen mode subtracts.
        auto removed = makeEngine (48000, 1, settingsFor (m, 12.0, 2));
        const auto a = run (*normal, { voice })[0];
        const auto b = run (*removed, { voice })[0];
        const int delay = delayOf (*normal, m);
        double difference = 0.0;
        for (int t = 0; t < (int) voice.size(); ++t)
        {
            // The removed signal is the output minus 0.992 of the dry signal, so a - b must give
            // that share back whatever the gain is doing at that moment.
            ASSERT_NEAR (a[(size_t) t] - b[(size_t) t], 0.992 * delayed (voice, t, delay), 1e-12) << t;
            difference = std::max (difference, std::abs (a[(size_t) t] - delayed (voice, t, delay)));
        }
        // With a gain of 1 throughout, the identity above would hold as well; this makes sure that
        // it was tested under real reduction.
        EXPECT_GT (difference, 0.01);  // the reduction did work

        // Where no gain applies, 0.008 of the dry signal remains.
        auto quiet = makeEngine (48000, 1, settingsFor (m, 0.0, 2));
        const auto x = impulses (3000, 1e-3);
        const auto out = run (*quiet, { x })[0];
        // With no gain the output equals the dry signal, and 1 - 0.992 leaves 0.008 of it. The
        // tolerance of 1e-18 is a few rounding steps of a value near 1e-3.
        for (int t = 0; t < (int) x.size(); ++t)
            ASSERT_NEAR (out[(size_t) t], 0.008 * delayed (x, t, delay), 1e-18) << t;
    }
}

TEST (EngineProcessing, DepthAtWetZeroLeavesATenthOfTheReduction)
{
    const auto voice = sibilantVoice (48000, 0.8);
    for (const auto& m : allModes)
    {
        SCOPED_TRACE (m.name());
        auto full = makeEngine (48000, 1, settingsFor (m, 15.0));
        auto s = settingsFor (m, 15.0);
        s.wet = 0.0;
        auto tenth = makeEngine (48000, 1, s);
        const auto a = run (*full, { voice })[0];
        const auto b = run (*tenth, { voice })[0];
        EXPECT_EQ (EngineInternals (*full).depth(), 1.0);
        EXPECT_DOUBLE_EQ (EngineInternals (*tenth).depth(), 0.1);
        const int delay = delayOf (*full, m);
        for (int t = 0; t < (int) voice.size(); ++t)
        {
            const double dry = delayed (voice, t, delay);
            // Depth scales the difference from the dry signal linearly and not the gain in dB. If
            // full depth takes a sample from 1.0 to 0.4, depth 0.1 takes it to 0.94.
            ASSERT_NEAR (b[(size_t) t] - dry, 0.1 * (a[(size_t) t] - dry), 1e-12) << t;
        }
    }

    EngineSettings half;
    half.wet = 5.0;
    auto e = makeEngine (48000, 1, half);
    run (*e, { std::vector<double> (16, 0.0) });
    // The expected values for wet 0, 2 and 5 in these tests are 10 to the power -1, -0.512 and
    // -0.125, which all fit the exponent -(1 - wet / 10)^3. Wet 5 therefore gives about 0.75.
    EXPECT_DOUBLE_EQ (EngineInternals (*e).depth(), std::pow (10.0, -0.125));
}

TEST (EngineProcessing, FirstSnapshotAfterPrepareTakesEffectAtOnce)
{
    EngineSettings s;
    s.reduction = 15.0;
    s.wet = 2.0;
    s.lookahead = true;
    s.oversampling = true;
    auto e = makeEngine (48000, 1, s);
    EngineInternals in (*e);
    // A single sample is enough to tell a jump from a glide: a gliding value would have moved by a
    // small fraction of the way only.
    run (*e, { std::vector<double> (1, 0.0) });
    EXPECT_EQ (in.smoothedReduction(), 15.0);
    EXPECT_DOUBLE_EQ (in.depth(), std::pow (10.0, -0.512));
    EXPECT_EQ (in.lookaheadMix(), 1.0);
    EXPECT_EQ (in.oversamplingMix(), 1.0);
    EXPECT_TRUE (in.primed());

    // A later change of Reduction glides with 10 ms and ends exactly on the new curve.
    s.reduction = 5.0;
    e->setSettings (s);
    run (*e, { std::vector<double> (1, 0.0) });
    // The factor of a one-pole smoother with a 10 ms time constant, about 0.99792 per sample at 48
    // kHz. One step from 15 towards 5 therefore leaves about 14.979.
    const double a10 = std::exp (-1.0 / (0.01 * 48000.0));
    EXPECT_NEAR (in.smoothedReduction(), 5.0 + 10.0 * a10, 1e-12);
    run (*e, { std::vector<double> (9600, 0.0) });
    // 9600 samples are 20 time constants, after which a pure exponential would still be about 2e-8
    // away. The exact comparison holds only if the smoother jumps to its target once it is close.
    EXPECT_EQ (in.smoothedReduction(), 5.0);
    const auto glided = in.gains().activeTable();
    // Computes the curve directly for 5.0. The table left by the glide must match it exactly, so
    // the last update has to happen with the final value and not with one just short of it.
    in.gains().setReductionCurve (s.response, 5.0);
    EXPECT_EQ (glided, in.gains().activeTable());

    // A new prepare starts again without a glide.
    e->prepare (48000, 1);
    s.reduction = 9.0;
    e->setSettings (s);
    run (*e, { std::vector<double> (1, 0.0) });
    // Had the smoother kept its old value of 5.0, one sample would have brought it to about 5.008
    // only.
    EXPECT_EQ (in.smoothedReduction(), 9.0);
}

TEST (EngineProcessing, CrossfadesLandExactlyOnTheirTargetsAbout37MsAfterASwitch)
{
    const double rate = 48000.0;
    const double a4 = std::exp (-1.0 / (0.004 * rate));
    // The remaining distance shrinks by a4 per sample, and the mix is set to its target once the
    // distance is below 1e-4. At 48 kHz that is 192 * 9.21 = 1768.4, so 1769 samples or 36.9 ms.
    const int expected = (int) std::ceil (std::log (1e-4) / std::log (a4));
    EXPECT_NEAR (expected / rate, 0.037, 0.0005);

    struct Case { bool lookahead; bool switchOn; };
    for (const auto& c : { Case { true, true }, Case { true, false }, Case { false, true }, Case { false, false } })
    {
        SCOPED_TRACE (std::string (c.lookahead ? "lookahead" : "oversampling") + (c.switchOn ? " on" : " off"));
        EngineSettings s;
        (c.lookahead ? s.lookahead : s.oversampling) = ! c.switchOn;
        auto e = makeEngine (rate, 1, s);
        const auto voice = sibilantVoice (rate, 0.1);
        run (*e, { voice });

        (c.lookahead ? s.lookahead : s.oversampling) = c.switchOn;
        e->setSettings (s);
        const double target = c.switchOn ? 1.0 : 0.0;
        int landed = -1;
        for (int t = 0; t < 3000 && landed < 0; ++t)
        {
            // One sample per call, so the mix can be read after every step of the fade. If it
            // never lands, landed stays -1 and the check after the loop fails.
            run (*e, { std::vector<double> (1, voice[(size_t) t]) });
            const double mix = c.lookahead ? EngineInternals (*e).lookaheadMix() : EngineInternals (*e).oversamplingMix();
            if (mix == target)
                landed = t + 1;
            else
                ASSERT_TRUE (mix > 0.0 && mix < 1.0) << t;
        }
        // One sample of slack, because rounding in the recursion can move the crossing of the
        // threshold to a neighbouring sample.
        EXPECT_NEAR (landed, expected, 1);
    }
}

TEST (EngineProcessing, AfterACrossfadeTheOutputEqualsTheSwitchedOnesFromTheStart)
{
    const auto voice = sibilantVoice (48000, 0.6);
    for (const auto& target : { Mode { false, true, false }, Mode { false, false, true }, Mode { true, true, true } })
    {
        SCOPED_TRACE (target.name());
        auto settled = makeEngine (48000, 1, settingsFor (target, 12.0));
        // Split is taken from the target from the start, so the switch below changes lookahead and
        // oversampling alone, the two settings that crossfade.
        auto switched = makeEngine (48000, 1, settingsFor (Mode { target.split, false, false }, 12.0));
        const auto a = run (*settled, { voice })[0];

        // A multiple of the default block size of 512, so both engines see the same block
        // boundaries before and after the switch.
        const size_t switchAt = 8192;
        const Channels first { std::vector<double> (voice.begin(), voice.begin() + (long) switchAt) };
        const Channels rest { std::vector<double> (voice.begin() + (long) switchAt, voice.end()) };
        auto b = run (*switched, first)[0];
        switched->setSettings (settingsFor (target, 12.0));
        const auto tail = run (*switched, rest)[0];
        b.insert (b.end(), tail.begin(), tail.end());

        // The fade takes about 1769 samples, so 2000 leaves some room. From there on, no trace of
        // the earlier mode may remain in the delays, the gain or the filters.
        for (size_t t = switchAt + 2000; t < voice.size(); ++t)
            ASSERT_NEAR (b[t], a[t], 1e-12) << t;  // the same up to rounding
    }
}

TEST (EngineProcessing, GainNeverGoesBelowTheFloorAlsoInTheMeter)
{
    // "V" at Reduction 20 reaches -20.04 dB, below the -19.94 dB floor.
    const auto tone = sine (8000.0, 0.5, 48000.0, 24000);
    for (const auto& m : allModes)
    {
        SCOPED_TRACE (m.name());
        auto e = makeEngine (48000, 1, settingsFor (m, 20.0));
        double lowest = 0.0;
        std::vector<double> out (64);
        for (size_t start = 0; start < tone.size(); start += 64)
        {
            const double* in = tone.data() + start;
            double* o = out.data();
            e->process (&in, &o, 64);
            // Read after every block of 64, so the floor is checked throughout the attack and not
            // just for the tone as a whole.
            const double blockLowest = e->takeMinGainDb();
            ASSERT_GE (blockLowest, -19.94);
            lowest = std::min (lowest, blockLowest);
        }
        EXPECT_NEAR (lowest, -19.94, 1e-9);  // reached (the lookahead average up to rounding)
    }
}

TEST (EngineProcessing, LookaheadGainIsTheSmoothedSlidingMinimumOfTheDirectGain)
{
    const auto voice = sibilantVoice (48000, 0.5);
    // Runs the voice in blocks of one sample, which turns the meter's block minimum into the gain
    // of that very sample. This relies on a take starting a new minimum.
    const auto gains = [&] (bool lookahead)
    {
        EngineSettings s;
        s.reduction = 12.0;
        s.lookahead = lookahead;
        auto e = makeEngine (48000, 1, s);
        std::vector<double> g, out (1);
        for (const double v : voice)
        {
            const double* in = &v;
            double* o = out.data();
            e->process (&in, &o, 1);
            g.push_back (e->takeMinGainDb());
        }
        return std::make_pair (g, e->getLookaheadSamples());
    };
    const auto [direct, l] = gains (false);
    const auto look = gains (true).first;

    // Two moving averages in a row span len1 + len2 - 1 = l + 1 samples, the same as the minimum's
    // window. For l = 5 the lengths are 3 and 4 and the span is 6. A dip at t thus holds the
    // minimum down until t + l, and the averages reach it fully just when the delayed sample comes
    // out.
    const int len1 = l / 2 + 1, len2 = l - l / 2 + 1;
    std::vector<double> m (direct.size()), m1 (direct.size());
    double worst = 0.0;
    for (size_t t = 0; t < direct.size(); ++t)
    {
        // The window holds the current gain and the l before it, cut short at the start of the
        // signal.
        m[t] = *std::min_element (direct.begin() + (long) (t >= (size_t) l ? t - (size_t) l : 0), direct.begin() + (long) t + 1);
        double sum1 = 0.0, sum2 = 0.0;
        for (int i = 0; i < len1 && (size_t) i <= t; ++i)
            sum1 += m[t - (size_t) i];
        // Divides by the full length even during the first samples, so values before the start
        // count as 0 dB. The averages are taken over decibels, not over linear gains.
        m1[t] = sum1 / len1;
        for (int i = 0; i < len2 && (size_t) i <= t; ++i)
            sum2 += m1[t - (size_t) i];
        ASSERT_NEAR (look[t], sum2 / len2, 1e-9) << t;
        worst = std::min (worst, look[t]);
    }
    EXPECT_LT (worst, -6.0);
}

TEST (EngineProcessing, RunningSumsAreRebuiltEvery65536Samples)
{
    EngineSettings s;
    s.reduction = 12.0;
    s.lookahead = true;
    auto e = makeEngine (48000, 1, s);
    // The extra 10 ms keep the voice longer than 65536 samples even if the length is truncated
    // when it is converted to an integer.
    const auto voice = sibilantVoice (48000, 65536.0 / 48000.0 + 0.01);
    const auto plainSum = [] (const std::vector<double>& ring) { double sum = 0.0; for (const double v : ring) sum += v; return sum; };

    run (*e, { std::vector<double> (voice.begin(), voice.begin() + 65535) });
    auto& ch = EngineInternals (*e).channel (0).lookahead;
    // One sample before the rebuild the running sum may carry rounding errors from 65535 additions
    // and subtractions, hence a tolerance here and exact equality after the next sample.
    EXPECT_NEAR (ch.boxcar1Sum, plainSum (ch.boxcar1), 1e-9);
    EXPECT_NE (ch.boxcar1Sum, 0.0);
    run (*e, { std::vector<double> (1, voice[65535]) });
    EXPECT_EQ (ch.sampleCounter, 65536);
    // Equality to the last bit depends on the order of the additions: plainSum goes through the
    // ring from its first slot, and a rebuild in another order could differ slightly.
    EXPECT_EQ (ch.boxcar1Sum, plainSum (ch.boxcar1));
    EXPECT_EQ (ch.boxcar2Sum, plainSum (ch.boxcar2));
}

TEST (EngineProcessing, ChannelsAreIndependent)
{
    // The seeds change the noise only; the voiced tone and the timing of the bursts are the same
    // in both channels.
    const auto a = sibilantVoice (48000, 0.4, 1), b = sibilantVoice (48000, 0.4, 2);
    const auto s = settingsFor (Mode { true, true, true }, 12.0);
    auto stereo = makeEngine (48000, 2, s);
    auto left = makeEngine (48000, 1, s), right = makeEngine (48000, 1, s);
    const auto both = run (*stereo, { a, b });
    // Exact equality with a mono run shows that neither the gain nor any filter state is shared
    // between the channels.
    EXPECT_EQ (both[0], run (*left, { a })[0]);
    EXPECT_EQ (both[1], run (*right, { b })[0]);
}

TEST (EngineProcessing, NonFiniteInputEntersAsSilence)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case { double rate; Mode mode; };
    const Case cases[] = { { 48000, { false, false, false } }, { 48000, { true, true, true } }, { 96000, { true, true, false } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode.name() + " at " + std::to_string (c.rate));
        auto clean = sibilantVoice (c.rate, 0.5);
        auto dirty = clean;
        for (const size_t t : { 1000u, 5000u, 5001u, 9000u })
        {
            // Gives infinity at 1000, 5000 and 9000 and NaN at 5001, so single faults and two
            // different ones in a row are both covered. The clean copy gets zeros at the same
            // places.
            dirty[t] = t % 2 ? nan : inf;
            clean[t] = 0.0;
        }
        for (size_t t = 12000; t < 12100; ++t)
        {
            dirty[t] = t % 3 == 0 ? -inf : nan;
            clean[t] = 0.0;
        }
        auto a = makeEngine (c.rate, 1, settingsFor (c.mode, 12.0));
        auto b = makeEngine (c.rate, 1, settingsFor (c.mode, 12.0));
        const auto fromDirty = run (*a, { dirty })[0];
        const auto fromClean = run (*b, { clean })[0];
        for (size_t t = 0; t < dirty.size(); ++t)
        {
            ASSERT_TRUE (std::isfinite (fromDirty[t])) << t;
            ASSERT_EQ (fromDirty[t], fromClean[t]) << t;
        }
        EXPECT_TRUE (std::isfinite (a->takeMinGainDb()));
        // A NaN in a recursive smoother would stay there for good, so the state is checked as well
        // as the output.
        EXPECT_TRUE (std::isfinite (EngineInternals (*a).channel (0).detector.smoothedExcess));
    }
}

TEST (EngineProcessing, DetectorRecoversFromHugeFiniteInput)
{
    // A voice whose bursts start every 350 ms, interrupted 250 ms in by a single sample at the
    // largest single-precision value or by 10 ms at 1e160. The detector then forgets the loudest
    // level it measures (+80 dBFS) within about 30 reference release times (ln (1e8 / 1e-5)),
    // and every burst that starts after that is reduced within 50 ms of its start again, as
    // the bursts before were.
    const double rate = 48000.0, period = 0.35, hugeAt = 0.25;
    const int blockSize = 48;  // 1 ms, the meter's resolution here
    struct Input { const char* name; void (*apply) (std::vector<double>&, size_t at); };
    const Input inputs[] = {
        { "one sample at 3.4e38", [] (std::vector<double>& x, size_t at) { x[at] = 3.4e38; } },
        { "10 ms at 1e160", [] (std::vector<double>& x, size_t at)
          {
              // The square of 1e160 exceeds the largest double, so any level measured by squaring
              // would become infinite if it were not limited. The square of 3.4e38 still fits. The
              // sign flips on every sample, which puts the energy at half the sample rate.
              for (size_t t = at; t < at + 480; ++t)
                  x[t] = t % 2 ? -1e160 : 1e160;
          } },
    };
    for (int response = 0; response < 3; ++response)
        for (const auto& input : inputs)
        {
            SCOPED_TRACE (std::string (input.name) + ", response " + std::to_string (response));
            // In seconds: 30 release times of the profile that this response selects. A release of
            // 10 ms, for example, would give 0.3 s.
            const double recovery = 30.0 * 0.001 * getDeEsserConfig().profiles[(size_t) response].referenceReleaseMs;
            auto voice = sibilantVoice (rate, hugeAt + recovery + 1.0);
            input.apply (voice, (size_t) (hugeAt * rate));
            auto s = settingsFor (Mode { false, false, false }, 10.0);
            s.response = response;
            auto e = makeEngine (rate, 1, s);

            std::vector<double> gainDb, out ((size_t) blockSize);
            for (size_t start = 0; start + blockSize <= voice.size(); start += blockSize)
            {
                const double* in = voice.data() + start;
                double* o = out.data();
                e->process (&in, &o, blockSize);
                gainDb.push_back (e->takeMinGainDb());
                for (const double v : out)
                    ASSERT_TRUE (std::isfinite (v));
            }
            int checked = 0;
            for (double burst = 0.0; burst + 0.05 < voice.size() / rate; burst += period)
            {
                if (burst > hugeAt - period && burst < hugeAt + recovery)
                    continue;
                // One gain value was stored per millisecond, so the burst's start in milliseconds
                // is the index into gainDb, and 50 entries cover 50 ms.
                const auto first = (size_t) std::lround (burst * 1000.0);
                const auto lowest = *std::min_element (gainDb.begin() + (long) first, gainDb.begin() + (long) first + 50);
                EXPECT_LT (lowest, -3.0) << "burst at " << burst << " s";
                ++checked;
            }
            EXPECT_GE (checked, 3);
        }
}

TEST (EngineProcessing, NoSignalUpTo60DbfsReachesTheSideChainLimits)
{
    // The largest output of a filter for inputs within +-1000 is 1000 times the sum of its taps'
    // magnitudes: for the band filter at every frequency, and for the reference path (its
    // sections' impulse response, then its filter).
    const auto sumOfMagnitudes = [] (const std::vector<double>& h)
    {
        double sum = 0.0;
        for (const double v : h)
            sum += std::abs (v);
        return sum;
    };
    for (const double rate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 768000.0 })
    {
        ReferenceModel model;
        model.prepare (rate, 1);
        auto highPass = model.highPassSection(), peak1 = model.peak1Section(), peak2 = model.peak2Section();
        std::vector<double> sections ((size_t) rate);  // a second: the sections have long decayed
        // Feeds a unit impulse through the three sections in series; the result is their combined
        // impulse response.
        for (size_t t = 0; t < sections.size(); ++t)
            sections[t] = peak2.process (peak1.process (highPass.process (t == 0 ? 1.0 : 0.0)));
        // The product of the two sums is an upper bound for the two filters in series, since the
        // magnitudes of a convolution cannot add up to more than that. The true peak may be lower,
        // so the check errs on the strict side.
        EXPECT_LT (1000.0 * sumOfMagnitudes (sections) * sumOfMagnitudes (model.referenceTaps()),
                   ReferenceModel::sideChainLimit) << rate;
        for (int i = 0; i <= 50; ++i)
        {
            EngineSettings s;
            s.frequency = i / 50.0;
            model.setSettings (s);
            EXPECT_LT (1000.0 * sumOfMagnitudes (model.bandTaps()), ReferenceModel::sideChainLimit) << rate;
        }
    }
}

TEST (EngineProcessing, SibilantVoiceLosesItsHissButKeepsItsBody)
{
    const double rate = 48000.0;
    const auto voice = sibilantVoice (rate, 2.1);
    // Skips the first 350 ms period, in which the filters and the detector settle, and measures
    // the five full periods up to 2.1 s.
    const auto from = (size_t) (0.35 * rate), to = voice.size();
    for (const bool split : { true, false })
    {
        SCOPED_TRACE (split ? "split" : "wideband");
        auto e = makeEngine (rate, 1, settingsFor (Mode { split, false, false }, 12.0));
        const auto out = run (*e, { voice })[0];
        const int delay = e->getFirLength() / 2;
        std::vector<double> dry (voice.size());
        // Delays the dry signal like the output, so both are measured over the same stretch of the
        // voice.
        for (int t = 0; t < (int) voice.size(); ++t)
            dry[(size_t) t] = delayed (voice, t, delay);

        const double highDrop = rmsDb (highBand (dry, rate), from, to) - rmsDb (highBand (out, rate), from, to);
        const double lowChange = rmsDb (lowBand (out, rate), from, to) - rmsDb (lowBand (dry, rate), from, to);
        EXPECT_GT (highDrop, 4.0) << "low band " << lowChange;
        if (split)
        {
            // Checked for split mode only: a wideband gain also lowers the voiced tone during a
            // burst, whereas split processing should leave what lies below 2 kHz nearly as it was.
            EXPECT_LT (std::abs (lowChange), 0.3) << "high band " << highDrop;
        }
    }
}
