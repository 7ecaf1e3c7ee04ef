// The face's life and tick: construction, the snapshot and its clamps, the meter with its peak
// hold and readout, the helper-text fade and the areas each change repaints. Repaints are
// recorded where the framework hands them to the window.

#include "FaceTestSupport.h"

#include "PanelTestSupport.h"
#include "ParameterIds.h"
#include "RecordingWindow.h"
#include "SettingsFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace id = ParameterIds;
using Rects = std::vector<juce::Rectangle<int>>;

// The face in a recording window, with the bottom strip painted once so that only new changes
// call for repaints.
struct FaceTick : FaceFixture
{
    FaceTick()
    {
        paintFace (face);
        window.repaints.clear();
    }

    // One tick; the areas it asked to repaint, in order.
    Rects tick()
    {
        window.repaints.clear();
        OrvelFaceTestAccess::tick (face, 1);
        return window.repaints;
    }

    // Ticks with the meter reading lowestGainDb before each one.
    void tickWithMeter (float lowestGainDb)
    {
        processor.meterMinGainDb.store (lowestGainDb);
        OrvelFaceTestAccess::tick (face, 1);
    }

    FaceSnapshot& snapshot() { return OrvelFaceTestAccess::snapshot (face); }

    RecordingWindow window { face };
};

// The areas of the face, each grown by 2 pixels; what lies below y 536 is cut off at the
// face's edge by the framework.
const juce::Rectangle<int> faderArea { 90, 106, 89, 263 };
const juce::Rectangle<int> reductionReadoutArea { 117, 366, 57, 43 };
const juce::Rectangle<int> frequencyArcArea { 319, 142, 211, 211 };
const juce::Rectangle<int> frequencyReadoutArea { 367, 367, 86, 41 };
const juce::Rectangle<int> dryWetArcArea { 628, 125, 140, 141 };
const juce::Rectangle<int> dryWetReadoutArea { 677, 265, 52, 36 };
const juce::Rectangle<int> listenModeArea { 612, 326, 172, 41 };
const juce::Rectangle<int> listenTypeArea { 612, 368, 172, 41 };
const juce::Rectangle<int> responseArea { 48, 452, 128, 42 };
const juce::Rectangle<int> speedArea { 246, 451, 201, 43 };
const juce::Rectangle<int> splitLampArea { 531, 462, 15, 16 };
const juce::Rectangle<int> lookaheadLampArea { 724, 462, 16, 16 };
const juce::Rectangle<int> wholeFace { 0, 0, 832, 536 };
const juce::Rectangle<int> meterLedArea { 42, 151, 21, 197 };
const juce::Rectangle<int> meterReadoutArea { 30, 373, 48, 32 };
const juce::Rectangle<int> bottomStrip { 20, 510, 109, 26 };
const juce::Rectangle<int> helperTextStrip { 133, 510, 657, 26 };
} // namespace

TEST_F (FaceTick, ConstructionLeavesAnOpaqueFaceTickingEvery33Ms)
{
    ScopedConfigFolder otherConfig;
    OrvelProcessor other;
    other.meterMinGainDb.store (-6.0f);
    OrvelFace fresh (other);

    EXPECT_TRUE (fresh.isOpaque());
    EXPECT_EQ (fresh.getBounds(), wholeFace);
    EXPECT_TRUE (fresh.isTimerRunning());
    EXPECT_EQ (fresh.getTimerInterval(), 33);

    // The first snapshot holds the parameters and no meter; construction does not take the meter.
    const auto& s = OrvelFaceTestAccess::snapshot (fresh);
    EXPECT_FLOAT_EQ (s.frequency, 0.4672f);
    EXPECT_FLOAT_EQ (s.dryWet, 10.0f);
    EXPECT_EQ (s.listenMode, 2);
    EXPECT_EQ (s.response, 1);
    EXPECT_EQ (s.speed, 2);
    EXPECT_EQ (s.litLeds, 0);
    EXPECT_EQ (s.readout, 0);
    EXPECT_FLOAT_EQ (other.meterMinGainDb.load(), -6.0f);
}

TEST_F (FaceTick, InfoPanelIsAHiddenChildAsLargeAsTheFace)
{
    ASSERT_EQ (face.getNumChildComponents(), 1);
    auto* panel = dynamic_cast<AboutPanel*> (face.getChildComponent (0));
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (panel->getBounds(), wholeFace);
    EXPECT_EQ (AboutPanelTestAccess::helperModeSwitch (*panel).getToggleState(), isHelperModeEnabled());

    // Closing hides it and repaints the whole face.
    panel->setVisible (true);
    window.repaints.clear();
    ASSERT_TRUE (panel->onClose);
    panel->onClose();
    EXPECT_FALSE (panel->isVisible());
    EXPECT_NE (std::find (window.repaints.begin(), window.repaints.end(), wholeFace), window.repaints.end());

    // Its switch stores the helper mode in the settings file.
    ASSERT_TRUE (panel->onHelperModeChanged);
    const bool before = isHelperModeEnabled();
    panel->onHelperModeChanged (! before);
    EXPECT_EQ (isHelperModeEnabled(), ! before);
    EXPECT_TRUE (config.settingsFile().loadFileAsString().contains (before ? "helperMode=\"0\"" : "helperMode=\"1\""));
    storeHelperMode (before);
}

TEST_F (FaceTick, SnapshotClampsAndRoundsHalvesAwayFromZero)
{
    struct Case
    {
        const char* paramId;
        float raw;
        float FaceSnapshot::*floatField;
        int FaceSnapshot::*intField;
        bool FaceSnapshot::*boolField;
        float expected;
    };
    const Case cases[] {
        { id::reduction, 25.0f, &FaceSnapshot::reduction, nullptr, nullptr, 20.0f },
        { id::reduction, -3.0f, &FaceSnapshot::reduction, nullptr, nullptr, 0.0f },
        { id::freq, 1.5f, &FaceSnapshot::frequency, nullptr, nullptr, 1.0f },
        { id::wet, 12.0f, &FaceSnapshot::dryWet, nullptr, nullptr, 10.0f },
        { id::listenMode, 2.5f, nullptr, &FaceSnapshot::listenMode, nullptr, 2 },
        { id::listenMode, 1.5f, nullptr, &FaceSnapshot::listenMode, nullptr, 2 },
        { id::listenMode, 0.49f, nullptr, &FaceSnapshot::listenMode, nullptr, 0 },
        { id::listenType, 0.5f, nullptr, &FaceSnapshot::listenType, nullptr, 1 },
        { id::response, -0.6f, nullptr, &FaceSnapshot::response, nullptr, 0 },
        { id::speed, 3.5f, nullptr, &FaceSnapshot::speed, nullptr, 4 },
        { id::speed, 7.0f, nullptr, &FaceSnapshot::speed, nullptr, 4 },
        { id::split, 0.5f, nullptr, nullptr, &FaceSnapshot::split, 0 },
        { id::split, 0.51f, nullptr, nullptr, &FaceSnapshot::split, 1 },
        { id::hq, 0.7f, nullptr, nullptr, &FaceSnapshot::lookahead, 1 },
        { id::bypass, 0.2f, nullptr, nullptr, &FaceSnapshot::bypass, 0 },
    };

    snapshot().litLeds = 7;
    snapshot().readout = 123;
    for (const auto& c : cases)
    {
        auto& raw = *processor.valueTreeState.getRawParameterValue (c.paramId);
        const float before = raw.load();
        raw.store (c.raw);
        const auto s = face.readSnapshot();
        raw.store (before);

        SCOPED_TRACE (juce::String (c.paramId) + " = " + juce::String (c.raw));
        if (c.floatField != nullptr)
        {
            EXPECT_FLOAT_EQ (s.*c.floatField, c.expected);
        }
        if (c.intField != nullptr)
        {
            EXPECT_EQ (s.*c.intField, (int) c.expected);
        }
        if (c.boolField != nullptr)
        {
            EXPECT_EQ (s.*c.boolField, c.expected > 0.5f);
        }
        // Reading the parameters never touches the meter fields.
        EXPECT_EQ (s.litLeds, 7);
        EXPECT_EQ (s.readout, 123);
    }
}

TEST_F (FaceTick, MeterFollowsDeeperReductionAtOnceAndReturnsByAFifthOfTheGap)
{
    struct Step
    {
        float meterDb, smoothedDb;
    };
    const std::vector<std::vector<Step>> runs {
        { { -10.0f, -10.0f }, { 0.0f, -7.8f }, { 0.0f, -6.084f }, { 0.0f, -4.74552f } },
        { { -10.0f, -10.0f }, { 0.0f, -7.8f }, { -12.0f, -12.0f }, { 0.0f, -9.36f } },
        { { -10.0f, -10.0f }, { -5.0f, -8.9f }, { -8.9f, -8.9f } },
    };

    for (const auto& run : runs)
    {
        OrvelFaceTestAccess::smoothedGainDb (face) = 0.0f;
        for (const auto& step : run)
        {
            tickWithMeter (step.meterDb);
            EXPECT_NEAR (OrvelFaceTestAccess::smoothedGainDb (face), step.smoothedDb, 1e-4f);
            // Each tick takes the meter and leaves 0 for the audio path to lower again.
            EXPECT_EQ (processor.meterMinGainDb.load(), 0.0f);
        }
    }
}

TEST_F (FaceTick, LedsLightFromHalfADecibelPerLed)
{
    const std::pair<float, int> cases[] { { 0.0f, 0 },   { 0.49f, 0 },   { 0.5f, 1 },   { 1.49f, 1 },
                                          { 1.5f, 2 },   { 10.0f, 10 },  { 19.49f, 19 }, { 19.5f, 20 },
                                          { 25.0f, 20 } };
    for (const auto& [reductionDb, leds] : cases)
    {
        // A steady reading that the smoothing leaves where it is.
        OrvelFaceTestAccess::smoothedGainDb (face) = -reductionDb;
        tickWithMeter (-reductionDb);
        EXPECT_EQ (snapshot().litLeds, leds) << reductionDb << " dB";
    }

    // With nothing played the lights go out once less than 0.5 dB is left.
    OrvelFaceTestAccess::smoothedGainDb (face) = -10.0f;
    int ticks = 0;
    while (snapshot().litLeds > 0 && ticks < 100)
    {
        tickWithMeter (0.0f);
        ++ticks;
    }
    EXPECT_GT (-OrvelFaceTestAccess::smoothedGainDb (face), 0.0f);
    EXPECT_LT (-OrvelFaceTestAccess::smoothedGainDb (face), 0.5f);
    EXPECT_EQ (ticks, 13); // 10 x 0.78^13 = 0.40 dB, 10 x 0.78^12 = 0.51 dB
}

TEST_F (FaceTick, PeakIsHeldFor18TicksThenFallsHalfADecibelPerTickShownEveryThirdTick)
{
    // One block with 12 dB of reduction, none afterwards.
    std::vector<float> held;
    std::vector<int> readouts;
    for (int t = 1; t <= 30; ++t)
    {
        tickWithMeter (t == 1 ? -12.0f : 0.0f);
        held.push_back (OrvelFaceTestAccess::heldReductionDb (face));
        readouts.push_back (snapshot().readout);
    }

    for (int t = 1; t <= 19; ++t)
        EXPECT_FLOAT_EQ (held[(size_t) t - 1], 12.0f) << "tick " << t;
    for (int t = 20; t <= 30; ++t)
        EXPECT_FLOAT_EQ (held[(size_t) t - 1], 12.0f - 0.5f * (float) (t - 19)) << "tick " << t;

    // The readout changes on every third tick only: 120 from the third tick, then down by 15.
    const std::vector<int> expected { 0,   0,   120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120,
                                      120, 120, 120, 120, 120, 110, 110, 110, 95,  95,  95,  80,  80,  80,  65 };
    EXPECT_EQ (readouts, expected);
}

TEST_F (FaceTick, HeldPeakNeverFallsBelowThePresentReductionAndRisesWithIt)
{
    tickWithMeter (-12.0f);
    for (int t = 0; t < 60; ++t)
    {
        tickWithMeter (-6.0f);
        const float present = -OrvelFaceTestAccess::smoothedGainDb (face);
        EXPECT_GE (OrvelFaceTestAccess::heldReductionDb (face), present);
    }
    EXPECT_NEAR (OrvelFaceTestAccess::heldReductionDb (face), 6.0f, 1e-3f);

    // A new peak at or above the held value holds again for 18 ticks.
    tickWithMeter (-9.0f);
    EXPECT_FLOAT_EQ (OrvelFaceTestAccess::heldReductionDb (face), 9.0f);
    EXPECT_EQ (OrvelFaceTestAccess::holdTicks (face), 18);
}

TEST_F (FaceTick, ReadoutIsTenthsOfTheHeldPeakWithinItsThreeDigits)
{
    const std::pair<float, int> cases[] { { 0.04f, 0 }, { 0.05f, 1 }, { 4.26f, 43 }, { 99.89f, 999 }, { 150.0f, 999 } };
    for (const auto& [peakDb, readout] : cases)
    {
        OrvelFaceTestAccess::heldReductionDb (face) = 0.0f;
        OrvelFaceTestAccess::smoothedGainDb (face) = 0.0f;
        for (int t = 0; t < 3; ++t)
            tickWithMeter (t == 0 ? -peakDb : 0.0f);
        EXPECT_EQ (snapshot().readout, readout) << peakDb << " dB";
    }
}

TEST_F (FaceTick, EachChangedFieldRepaintsItsOwnGrownAreas)
{
    struct Case
    {
        const char* paramId;
        float plainValue;
        Rects areas;
    };
    // A change made without a gesture can be undone, so the history's parameters also call for
    // the bottom strip (its undo arrow lights up); bypass is not one of them.
    const Case cases[] {
        { id::reduction, 5.0f, { faderArea, reductionReadoutArea, bottomStrip } },
        { id::freq, 0.6f, { frequencyArcArea, frequencyReadoutArea, bottomStrip } },
        { id::wet, 5.0f, { dryWetArcArea, dryWetReadoutArea, bottomStrip } },
        { id::listenMode, 0.0f, { listenModeArea, bottomStrip } },
        { id::listenType, 1.0f, { listenTypeArea, bottomStrip } },
        { id::response, 0.0f, { responseArea, bottomStrip } },
        { id::speed, 4.0f, { speedArea, bottomStrip } },
        { id::split, 1.0f, { splitLampArea, bottomStrip } },
        { id::hq, 1.0f, { lookaheadLampArea, bottomStrip } },
        { id::bypass, 1.0f, { wholeFace } },
    };

    EXPECT_TRUE (tick().empty()) << "a tick with nothing changed repaints nothing";
    for (const auto& c : cases)
    {
        auto& parameter = *processor.valueTreeState.getParameter (c.paramId);
        const float before = parameter.getValue();
        setPlain (c.paramId, c.plainValue);
        EXPECT_EQ (tick(), c.areas) << c.paramId;
        parameter.setValueNotifyingHost (before);
        tick();
        paintFace (face);
        EXPECT_TRUE (tick().empty()) << c.paramId;
    }

    // Several changes in one tick repaint in the order of the snapshot's fields.
    setPlain (id::hq, 1.0f);
    setPlain (id::reduction, 3.0f);
    EXPECT_EQ (tick(), (Rects { faderArea, reductionReadoutArea, lookaheadLampArea, bottomStrip }));
}

TEST_F (FaceTick, ChangesWithinAMillionthRepaintNothingButAreTaken)
{
    snapshot().reduction = 0.0000009f;
    snapshot().frequency += 0.0000005f;
    snapshot().dryWet -= 0.000001f;
    EXPECT_TRUE (tick().empty());
    EXPECT_EQ (snapshot().reduction, 0.0f);
    EXPECT_FLOAT_EQ (snapshot().dryWet, 10.0f);

    snapshot().reduction = 0.0000011f;
    EXPECT_EQ (tick(), (Rects { faderArea, reductionReadoutArea }));
    EXPECT_TRUE (tick().empty());
}

TEST_F (FaceTick, MeterRepaintsItsLedsOnEveryChangeAndItsReadoutEveryThirdTick)
{
    // One reading of 1.2 dB, then nothing: 1.2, 0.94, 0.73, 0.57 and 0.44 dB on the lights.
    processor.meterMinGainDb.store (-1.2f);
    EXPECT_EQ (tick(), Rects { meterLedArea });     // 0 -> 1 LED
    EXPECT_TRUE (tick().empty());                   // still 1 LED
    EXPECT_EQ (tick(), Rects { meterReadoutArea }); // the third tick: readout 0 -> 12
    EXPECT_TRUE (tick().empty());
    EXPECT_EQ (tick(), Rects { meterLedArea }); // 1 -> 0 LEDs
    EXPECT_TRUE (tick().empty());               // the held 12 shows again
}

TEST_F (FaceTick, BottomStripIsAskedForUntilAPaintHasDrawnIt)
{
    setPlain (id::os, 1.0f);
    EXPECT_EQ (tick(), Rects { bottomStrip });
    EXPECT_EQ (tick(), Rects { bottomStrip });
    paintFace (face);
    EXPECT_TRUE (tick().empty());

    processor.oversamplingAvailable.store (false);
    EXPECT_EQ (tick(), Rects { bottomStrip });
    paintFace (face);
    EXPECT_TRUE (tick().empty());

    // A finished edit makes undo available.
    auto& reduction = *processor.valueTreeState.getParameter (id::reduction);
    for (const float value : { 0.25f, 0.5f })
    {
        reduction.beginChangeGesture();
        reduction.setValueNotifyingHost (value);
        reduction.endChangeGesture();
        processor.settingsHistory->timerCallback();
        OrvelFaceTestAccess::tick (face, 1);
        paintFace (face);
    }
    ASSERT_TRUE (processor.settingsHistory->canUndo());
    processor.settingsHistory->selectSlot (1);
    const auto areas = tick();
    EXPECT_NE (std::find (areas.begin(), areas.end(), bottomStrip), areas.end());
}

// While audio plays the meter repaints on every tick, and the history changes undo on its own
// 50 ms timer. A meter paint between that change and the next tick draws none of the strip, so
// it must not count as having shown the change.
TEST_F (FaceTick, APaintClippedElsewhereLeavesTheStripToTheNextTick)
{
    const juce::Rectangle<int> undoArrow { 27, 518, 13, 12 };
    const auto undoArrowPixels = [&] { return paintFace (face).getClippedImage (undoArrow).convertedToFormat (juce::Image::RGB); };
    const auto dim = undoArrowPixels();

    auto& reduction = *processor.valueTreeState.getParameter (id::reduction);
    reduction.beginChangeGesture();
    reduction.setValueNotifyingHost (0.25f);
    reduction.endChangeGesture();
    tick();
    processor.settingsHistory->timerCallback();
    ASSERT_TRUE (processor.settingsHistory->canUndo());

    paintFaceNow (face, 1.0f, meterLedArea);
    EXPECT_EQ (tick(), Rects { bottomStrip }) << "the tick after the meter's paint asks for the strip";
    EXPECT_GT (meanDifference (undoArrowPixels(), dim), 10.0) << "and its repaint lights the undo arrow";
    EXPECT_TRUE (tick().empty());
}

// While the size changes the face draws its artwork through the transform and resamples
// nothing; about 200 ms (six ticks) after the last change it repaints once, and that paint
// resamples for the new size: the same picture as a face opened at that size.
TEST_F (FaceTick, AResizeIsDrawnThroughTheTransformUntilItSettlesThenRepaintedOnce)
{
    const auto heldAtOne = OrvelFaceTestAccess::scaledArtworkSize (face);
    ASSERT_GT (heldAtOne, 0u);

    const auto live = paintFaceNow (face, 1.37f);
    paintFaceNow (face, 1.5f);
    EXPECT_EQ (OrvelFaceTestAccess::scaledArtworkSize (face), heldAtOne) << "nothing resampled while the size changes";
    for (int tick = 1; tick < ScaledArtwork::settleTicks; ++tick)
        EXPECT_TRUE (this->tick().empty()) << tick;
    EXPECT_EQ (this->tick(), Rects { wholeFace });
    EXPECT_TRUE (this->tick().empty());

    // Faces that open at those sizes take them at once.
    OrvelFace openedAtThatSize (processor), openedAtTheLiveSize (processor);
    EXPECT_EQ (meanDifference (paintFaceNow (face, 1.5f), paintFaceNow (openedAtThatSize, 1.5f)), 0.0);
    EXPECT_LT (meanDifference (live, paintFaceNow (openedAtTheLiveSize, 1.37f)), 3.0) << "the live picture shows the same face";
}

TEST_F (FaceTick, HelperTextFadesInInThreeTicksAndOutInSix)
{
    OrvelFaceTestAccess::helperText (face) = "Bypass";
    OrvelFaceTestAccess::shownHelperText (face) = "Bypass";
    OrvelFaceTestAccess::helperAlpha (face) = 0.35f;

    for (const float level : { 0.57f, 0.79f, 1.0f })
    {
        EXPECT_EQ (tick(), Rects { helperTextStrip });
        EXPECT_NEAR (OrvelFaceTestAccess::helperAlpha (face), level, 1e-6f);
    }
    EXPECT_TRUE (tick().empty());

    OrvelFaceTestAccess::helperText (face).clear();
    for (const float level : { 0.83f, 0.66f, 0.49f, 0.32f, 0.15f, 0.0f })
    {
        EXPECT_EQ (tick(), Rects { helperTextStrip });
        EXPECT_NEAR (OrvelFaceTestAccess::helperAlpha (face), level, 1e-5f);
        EXPECT_EQ (OrvelFaceTestAccess::shownHelperText (face).isEmpty(), level == 0.0f);
    }
    EXPECT_TRUE (tick().empty());
}

TEST_F (FaceTick, UpdateBroadcastRepaintsTheWholeFaceAndMovesTheHelperArea)
{
    EXPECT_FLOAT_EQ (face.helperTextArea().getRight(), 788.0f);

    window.repaints.clear();
    processor.updateChecker->sendSynchronousChangeMessage();
    EXPECT_EQ (window.repaints, Rects { wholeFace }) << "also when nothing changed";

    UpdateCheckerTestAccess::publish (*processor.updateChecker,
                                      { UpdateStatus::updateAvailable, "1.3.0", "https://example.invalid/orvel/1.3.0" });
    window.repaints.clear();
    processor.updateChecker->sendSynchronousChangeMessage();
    EXPECT_EQ (window.repaints, Rects { wholeFace });
    const auto pill = face.updatePillBounds();
    EXPECT_FLOAT_EQ (pill.getRight(), 788.0f);
    EXPECT_FLOAT_EQ (face.helperTextArea().getRight(), pill.getX() - 24.0f);
    EXPECT_FLOAT_EQ (face.helperTextArea().getX(), 135.0f);
}

TEST_F (FaceTick, ClosingDuringADragEndsItsGestureOnceAndReleasesTheKnob)
{
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }
        int begun = 0, ended = 0;
    } counter;

    ScopedConfigFolder otherConfig;
    OrvelProcessor other;
    auto& fader = *other.valueTreeState.getParameter (id::reduction);
    fader.addListener (&counter);
    {
        OrvelFace closing (other);
        fader.beginChangeGesture();
        OrvelFaceTestAccess::draggedParameter (closing) = &fader;
        other.frequencyKnobHeld.store (true);
    }
    EXPECT_EQ (counter.begun, 1);
    EXPECT_EQ (counter.ended, 1);
    EXPECT_FALSE (other.frequencyKnobHeld.load());

    // Without a drag nothing is ended.
    {
        OrvelFace closing (other);
    }
    EXPECT_EQ (counter.ended, 1);
    fader.removeListener (&counter);
}
