/*
 * Pushes known signals through the processor and compares the output, sample by sample or by
 * level, with the expected delay, bypass mix and gain reduction. Parameters set before prepare()
 * take effect at once, while those changed between run() calls act on a stream already in
 * progress, because filters, delay line and bypass mix carry over from one call to the next. Some
 * tests therefore call prepare() again to start afresh, and others omit it to observe a
 * transition. Several also read the processor's members directly, and the meter test plants values
 * inside the engine through EngineInternals.
 */
#include "EngineInternals.h"
#include "ProcessorFixture.h"

namespace
{
namespace id = ParameterIds;

using AudioPath = ProcessorFixture;

TEST_F (AudioPath, LatencyIsTheDelayOfAnImpulse)
{
    struct Case
    {
        double sampleRate;
        bool hq, os;
    };
    const Case cases[] = {
        { 48000.0, false, false }, { 48000.0, true, false }, { 48000.0, false, true },
        { 48000.0, true, true },   { 96000.0, false, true }, { 44100.0, true, false },
    };

    for (const auto& c : cases)
        for (const bool bypassed : { false, true })
        {
            SCOPED_TRACE (juce::String (c.sampleRate) + (c.hq ? " hq" : "") + (c.os ? " os" : "")
                          + (bypassed ? " bypassed" : ""));
            set (id::hq, c.hq ? 1.0f : 0.0f);
            set (id::os, c.os ? 1.0f : 0.0f);
            set (id::bypass, bypassed ? 1.0f : 0.0f);
            // Preparing after the switches are set starts the bypass mix at its end value. A ramp
            // begun here at 96 kHz would last 1920 samples and still be moving when the impulse at
            // 1000 arrives.
            prepare (c.sampleRate);

            const auto output = run (impulseAt (1000, 4096), 256);
            // With lookahead and oversampling both on at 48 kHz the latency is 244, so the peak
            // must be at 1244, bypassed or not.
            EXPECT_EQ (peakIndex (output), 1000u + (size_t) processor->getLatencySamples());
            EXPECT_NEAR (output[peakIndex (output)], 1.0f, 0.05f);
        }
}

// With the band listened to, a constant input gives no processed output, so the output shows the
// bypass mix itself: out = mix x (delayed dry input).
class BypassRamp : public AudioPath
{
protected:
    void SetUp() override
    {
        // Mode 1 is "on" and type 1 is "filter", which the settings snapshot turns into listen 1.
        set (id::listenMode, 1.0f);
        set (id::listenType, 1.0f);
        prepare();
        // One second of input lets the filters' response to the initial step die away before a
        // test measures anything.
        run (constant (48000), 480);
    }

    static std::vector<float> constant (size_t length) { return std::vector<float> (length, 1.0f); }
};

TEST_F (BypassRamp, MovesOver960SamplesAcrossBlocksAndTurnsBackHalfway)
{
    // The mix can be read from the output only if the processed part is silent, so the test stops
    // here if it is not.
    ASSERT_NEAR (run (constant (480), 480).back(), 0.0f, 1e-4f);

    set (id::bypass, 1.0f);
    // Each sample adds 1/960, the first one included: sample 0 is at 1/960 and sample 479 at
    // 480/960, hence the mix of 0.5 afterwards. The stride of 53 lands at different places in the
    // three blocks, so a ramp restarting at a block edge would show.
    const auto rising = run (constant (480), 160); // three blocks
    EXPECT_NEAR (processor->bypassMix, 0.5, 1e-9);
    for (size_t k = 0; k < rising.size(); k += 53)
        EXPECT_NEAR (rising[k], (float) (k + 1) / 960.0f, 1e-4f) << k;

    set (id::bypass, 0.0f);
    // The way back starts from 0.5, not from 1, so it takes 480 samples and the last 120 of the
    // 600 are at zero.
    const auto falling = run (constant (600), 100);
    for (size_t k = 0; k < 480; k += 41)
        EXPECT_NEAR (falling[k], 0.5f - (float) (k + 1) / 960.0f, 1e-4f) << k;
    EXPECT_NEAR (falling.back(), 0.0f, 1e-4f);
    // Compared exactly: the ramp has to land on its end value with no rounding left from the many
    // small steps.
    EXPECT_EQ (processor->bypassMix, 0.0);

    set (id::bypass, 1.0f);
    const auto full = run (constant (2000), 512);
    EXPECT_NEAR (full[959], 1.0f, 1e-4f);
    EXPECT_EQ (full[1500], 1.0f);
    EXPECT_EQ (processor->bypassMix, 1.0);
}

TEST_F (AudioPath, BypassOnAtPrepareIsDryAtOnce)
{
    set (id::bypass, 1.0f);
    prepare();
    EXPECT_EQ (processor->bypassMix, 1.0);

    const auto output = run (std::vector<float> (512, 0.5f), 512);
    // The delay line starts empty after prepare(), so the default latency of 35 samples comes out
    // as 35 zeros, and input sample 0 appears at index 35 at full level.
    for (size_t k = 0; k < 35; ++k)
        ASSERT_EQ (output[k], 0.0f) << k;
    for (size_t k = 35; k < output.size(); ++k)
        ASSERT_EQ (output[k], 0.5f) << k;

    // Below 50 Hz a ramp would be shorter than one sample: the switch is immediate.
    prepare (40.0);
    // The ramp lasts 20 ms (960 samples at 48 kHz), which at 40 Hz is 0.8 of a sample. A step of 1
    // / 0.8 = 1.25 would pass the end of the mix, so it is held at 1.
    EXPECT_EQ (processor->bypassMixStep, 1.0);
}

TEST_F (AudioPath, LookaheadWhileBypassedRestartsTheDryDelay)
{
    set (id::bypass, 1.0f);
    prepare();
    // Fills the delay line with a non-zero value, so that old samples read after the switch could
    // not pass for silence.
    run (std::vector<float> (1024, 0.5f), 512);

    set (id::hq, 1.0f);
    // There is no prepare() in between: the block itself picks up the new delay. The 179 zeros
    // show that the line was emptied and not merely read from further back.
    const auto output = run (std::vector<float> (512, 0.5f), 512);
    EXPECT_EQ (processor->dryDelaySamples, 179);
    for (size_t k = 0; k < 179; ++k)
        ASSERT_EQ (output[k], 0.0f) << k;
    EXPECT_EQ (output[179], 0.5f);
    EXPECT_EQ (output.back(), 0.5f);
}

TEST_F (AudioPath, BlocksLargerThanAnnouncedAreSplit)
{
    set (id::reduction, 12.0f);
    const auto input = noise (1000, 0.5f);

    prepare (48000.0, 512);
    EXPECT_EQ (processor->maxBlockSize, 512);
    const auto whole = run (input, 1000);

    prepare (48000.0, 512);
    // The second prepare() puts the engine back in its starting state. Both runs then process 512
    // + 488 samples, one split by the processor and the other by run(), and must match bit for
    // bit.
    const auto inTwo = run (input, 512);
    EXPECT_EQ (whole, inTwo);

    prepare (48000.0, 8);
    // An announced size of 8 is raised to 16, and the scratch buffer follows the raised figure: 2
    // x 2 x 16 = 64 values.
    EXPECT_EQ (processor->maxBlockSize, 16);
    EXPECT_EQ (processor->scratchBuffer.size(), 2u * 2u * 16u);
}

TEST_F (AudioPath, ListenRule)
{
    struct Case
    {
        int mode, type;
        bool knobHeld;
        int listen;
    };
    // Mode is 0 auto, 1 on, 2 off, and type is 0 invert, 1 filter. When listening is active,
    // filter gives 1 and invert gives 2. Auto listens only while the knob is held, on ignores the
    // knob, and off wins even over a held knob.
    const Case cases[] = {
        { 0, 0, false, 0 }, { 0, 1, false, 0 }, { 0, 1, true, 1 }, { 0, 0, true, 2 },
        { 1, 1, false, 1 }, { 1, 0, false, 2 }, { 1, 1, true, 1 }, { 2, 1, true, 0 }, { 2, 0, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String (c.type) + (c.knobHeld ? " held" : ""));
        set (id::listenMode, (float) c.mode);
        set (id::listenType, (float) c.type);
        processor->frequencyKnobHeld = c.knobHeld;
        EXPECT_EQ (processor->snapshotSettings().listen, c.listen);
    }
}

TEST_F (AudioPath, SnapshotReadsEveryParameter)
{
    // The values set here differ from the defaults, so a field that was not read would be noticed.
    // Listen mode is left at its default "off", hence listen 0 below.
    set (id::reduction, 7.5f);
    set (id::freq, 0.25f);
    set (id::wet, 3.0f);
    set (id::split, 1.0f);
    set (id::response, 2.0f);
    set (id::speed, 4.0f);
    set (id::hq, 1.0f);
    set (id::os, 1.0f);

    const auto s = processor->snapshotSettings();
    EXPECT_DOUBLE_EQ (s.reduction, 7.5);
    EXPECT_DOUBLE_EQ (s.frequency, 0.25);
    EXPECT_DOUBLE_EQ (s.wet, 3.0);
    EXPECT_TRUE (s.split);
    EXPECT_EQ (s.listen, 0);
    EXPECT_EQ (s.response, 2);
    EXPECT_EQ (s.speed, 4);
    EXPECT_TRUE (s.lookahead);
    EXPECT_TRUE (s.oversampling);
}

TEST_F (AudioPath, MeterIsLoweredByCompareAndSwapAndTakenByTheEditor)
{
    prepare();
    const std::vector<float> silence (256, 0.0f);
    // The signal is one block long, so the planted minimum passes through exactly one processBlock
    // call. Silence keeps the engine from lowering it further, and afterwards the engine must be
    // back at 0, ready for the next block.
    auto blockWithEngineMinimum = [&] (double minimumDb)
    {
        EngineInternals engine (*processor->deEsserEngine);
        engine.setMinGainDb (minimumDb);
        run (silence, 256);
        EXPECT_EQ (engine.minGainDb(), 0.0);
    };

    processor->meterMinGainDb = -3.0f;
    blockWithEngineMinimum (-6.0);
    EXPECT_EQ (processor->meterMinGainDb.load(), -6.0f);

    // The meter already holds a lower value than the engine's -6, so it stays at -8: blocks that
    // pass between two readings keep the deepest reduction.
    processor->meterMinGainDb = -8.0f;
    blockWithEngineMinimum (-6.0);
    EXPECT_EQ (processor->meterMinGainDb.load(), -8.0f);

    // Taking the value and resetting it to 0 is one atomic step, so a minimum published by the
    // audio thread cannot be lost between them. The next block's -2.5 then counts as a new
    // minimum.
    EXPECT_EQ (processor->meterMinGainDb.exchange (0.0f), -8.0f);
    blockWithEngineMinimum (-2.5);
    EXPECT_EQ (processor->meterMinGainDb.load(), -2.5f);

    // A block of no samples still publishes the engine's minimum.
    processor->meterMinGainDb = 0.0f;
    EngineInternals (*processor->deEsserEngine).setMinGainDb (-4.0);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor->processBlock (empty, midi);
    EXPECT_EQ (processor->meterMinGainDb.load(), -4.0f);

    // Fully dry: the engine's minimum is taken but the meter stays.
    processor->meterMinGainDb = 0.0f;
    set (id::bypass, 1.0f);
    prepare();
    blockWithEngineMinimum (-9.0);
    EXPECT_EQ (processor->meterMinGainDb.load(), 0.0f);
}

TEST_F (AudioPath, SingleAndDoublePrecisionAgree)
{
    set (id::reduction, 15.0f);
    set (id::split, 1.0f);
    set (id::os, 1.0f);
    const auto input = noise (9000, 0.7f, 7);
    // Widening float to double is exact, so both runs get the same input.
    std::vector<double> inputDouble (input.begin(), input.end());

    // 333 does not divide 9000, so the run ends with a short block of 9 samples after 27 full
    // ones.
    prepare (48000.0, 333);
    const auto single = run (input, 333);
    prepare (48000.0, 333);
    const auto twice = run (inputDouble, 333);

    ASSERT_EQ (single.size(), twice.size());
    for (size_t k = 0; k < single.size(); ++k)
        ASSERT_EQ (single[k], (float) twice[k]) << k;
}

TEST_F (AudioPath, ReducesSibilantsAndPassesTheVoice)
{
    set (id::reduction, 10.0f);
    prepare();

    const auto voice = run (sine (200.0, 0.3f, 48000), 512);
    // A sine of amplitude 0.3 has an RMS level of about -13.5 dB. Only the second half is
    // measured, after the filters and the detector have settled.
    EXPECT_NEAR (levelDb (voice, 24000, 48000), 20.0 * std::log10 (0.3 / std::sqrt (2.0)), 0.5);

    // Continues the stream without prepare(); skipping the first 24000 samples also leaves out the
    // change from voice to hiss.
    const auto hiss = run (sine (7000.0, 0.3f, 48000), 512);
    EXPECT_LT (levelDb (hiss, 24000, 48000), 20.0 * std::log10 (0.3 / std::sqrt (2.0)) - 3.0);
    EXPECT_LT (processor->meterMinGainDb.load(), -3.0f);
}
} // namespace
