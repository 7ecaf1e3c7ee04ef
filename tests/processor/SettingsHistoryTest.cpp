/*
 * Drives the undo history of two slots, A and B, through parameter gestures on a bare host,
 * without waiting for real time. A drag marks an edit as pending, and the next timer callback
 * turns it into a snapshot of the tracked values, so a test normally calls drag, then tick, then
 * looks at the slot. Undo, redo and slot switches set parameters without gestures, which keeps
 * them from being recorded as edits. Drags of one control close together merge, so tests that want
 * separate snapshots move the clock on by 1000 ms or use another control.
 */
#include "ParameterHost.h"
#include "ParameterIds.h"
#include "SettingsHistory.h"

#include <gtest/gtest.h>

namespace
{
namespace id = ParameterIds;

// Counts what the host hears: gestures and plain value changes.
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++valueChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    int valueChanges = 0;
    int gestures = 0;
};

// A history over the nine tracked parameters of a bare host, with a clock the test moves by
// hand (starting just before the 32-bit wrap) and the timer driven by hand.
class SettingsHistoryTest : public ::testing::Test
{
protected:
    SettingsHistoryTest()
    {
        // The history asks this function for the time, so changing now is enough to let time pass.
        history.clock = [this] { return now; };
        host.addListener (&hostListener);
    }

    // hostListener is destroyed before host, as it is declared later, so it must be taken off the
    // host here.
    ~SettingsHistoryTest() override { host.removeListener (&hostListener); }

    static std::vector<juce::RangedAudioParameter*> tracked (ParameterHost& h)
    {
        std::vector<juce::RangedAudioParameter*> parameters;
        for (const char* paramId : { id::reduction, id::freq, id::wet, id::split, id::listenMode, id::listenType,
                                     id::response, id::speed, id::hq })
            parameters.push_back (&h.parameter (paramId));
        return parameters;
    }

    // One user action: begin, a few steps, end.
    void drag (const char* paramId, float target)
    {
        auto& p = host.parameter (paramId);
        // The steps go from the present value in quarters, so 0 to 0.5 sends 0.125, 0.25, 0.375
        // and 0.5. Values are normalised, from 0 to 1.
        const float from = p.getValue();
        p.beginChangeGesture();
        for (int step = 1; step <= 4; ++step)
            p.setValueNotifyingHost (from + (target - from) * (float) step / 4.0f);
        p.endChangeGesture();
    }

    void tick (juce::uint32 afterMs = 50)
    {
        // Time moves before the callback, so a recording is stamped after the wait, not at the end
        // of the drag.
        now += afterMs;
        history.timerCallback();
    }

    // Moves towards the middle, so with distances up to 0.5 the result stays within 0 to 1: 0.8
    // and 0.2 give 0.6, 0.3 and 0.2 give 0.5.
    static float away (float v, float distance) { return v > 0.5f ? v - distance : v + distance; }
    float value (const char* paramId) { return host.parameter (paramId).getValue(); }
    size_t snapshots (int slot = 0) { return history.slots[slot].snapshots.size(); }

    // The order of these members matters: JUCE must be up before the host is built and until it is
    // gone, and the history works on the host's parameters, so it is built after the host and
    // destroyed before it.
    juce::ScopedJuceInitialiser_GUI juce;
    ParameterHost host;
    // 256 ms before the counter wraps, so a test with six ticks of 50 ms crosses zero, and time
    // differences must still come out right.
    juce::uint32 now = 0xffffff00u;
    SettingsHistory history { tracked (host) };
    HostListener hostListener;
};

TEST_F (SettingsHistoryTest, StartsWithNothingToUndo)
{
    EXPECT_FALSE (history.canUndo());
    EXPECT_FALSE (history.canRedo());
    EXPECT_EQ (history.getCurrentSlot(), 0);
    EXPECT_EQ (snapshots (0), 1u);
    // B stays empty until it is first selected, when it takes over the current values.
    EXPECT_FALSE (history.slots[1].initialised);
}

TEST_F (SettingsHistoryTest, OneDragIsOneSnapshot)
{
    drag (id::reduction, 0.5f);
    EXPECT_EQ (snapshots(), 1u);
    EXPECT_TRUE (history.canUndo()); // not recorded yet, but undoable

    tick();
    EXPECT_EQ (snapshots(), 2u);
    EXPECT_TRUE (history.canUndo());
    EXPECT_FALSE (history.canRedo());

    // Plain value changes (automation) are never recorded on their own.
    host.parameter (id::wet).setValueNotifyingHost (0.3f);
    tick();
    EXPECT_EQ (snapshots(), 2u);
}

struct SecondDrag
{
    const char* paramId;
    juce::uint32 afterMs;
    size_t expectedSnapshots;
};

TEST_F (SettingsHistoryTest, SecondDragMergesOnlyForTheSameControlWithin700Ms)
{
    // The 50 ms tick after the drag counts as well: 649 + 50 = 699 still merges, 650 + 50 = 700
    // does not. The other control does not merge, even after 150 ms. The counts include the
    // starting snapshot.
    const SecondDrag cases[] = {
        { id::reduction, 600, 2 },
        { id::reduction, 649, 2 },
        { id::reduction, 650, 3 }, // 700 ms after the first recording (plus the 50 ms tick)
        { id::freq, 100, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.paramId) + " after " + juce::String (c.afterMs));
        history.slots[0] = {};
        // Without this, the first drag of a case could merge with the last one of the case before.
        history.lastRecordedParam = -1;
        history.pushSnapshot (history.slots[0], history.captureValues());

        drag (id::reduction, away (value (id::reduction), 0.2f));
        tick();
        ASSERT_EQ (snapshots(), 2u);

        // Never back to where the first drag started, which would remove the snapshot instead.
        now += c.afterMs;
        drag (c.paramId, away (value (c.paramId), 0.1f));
        tick();
        EXPECT_EQ (snapshots(), c.expectedSnapshots);
        // A merge overwrites the newest snapshot, so it holds the end of the second drag.
        EXPECT_TRUE (valuesEqual (history.slots[0].snapshots.back(), history.captureValues()));
    }
}

TEST_F (SettingsHistoryTest, DraggingBackWithin700MsRemovesTheSnapshot)
{
    const float start = value (id::freq);
    drag (id::freq, 0.9f);
    tick();
    // Merging would make the newest snapshot equal to the one before it, an undo step without
    // effect, so it is dropped and only the start remains.
    drag (id::freq, start);
    tick();
    EXPECT_EQ (snapshots(), 1u);
    EXPECT_FALSE (history.canUndo());
}

TEST_F (SettingsHistoryTest, KeepsAtMost101Snapshots)
{
    // Using two controls in turn keeps edits only 50 ms apart from merging.
    const char* const controls[] = { id::reduction, id::wet };
    std::vector<std::vector<float>> recorded;

    for (int edit = 0; edit < 150; ++edit)
    {
        drag (controls[edit % 2], (float) (edit + 1) / 200.0f);
        tick();
        recorded.push_back (history.captureValues());
    }

    EXPECT_EQ (snapshots(), 101u);
    EXPECT_EQ (history.slots[0].index, 100);
    // The start and 150 edits make 151 snapshots; the 50 oldest go, that is the start and edits 0
    // to 48, so edit 49 is now the first.
    EXPECT_TRUE (valuesEqual (history.slots[0].snapshots.front(), recorded[49]));
    EXPECT_TRUE (valuesEqual (history.slots[0].snapshots.back(), recorded.back()));
}

TEST_F (SettingsHistoryTest, UndoAndRedoWalkTheSnapshotsWithoutGestures)
{
    drag (id::reduction, 0.25f);
    tick();
    now += 1000;
    drag (id::reduction, 0.5f);
    tick();
    ASSERT_EQ (snapshots(), 3u);

    // Only the counts are cleared; the object stays registered with the host.
    hostListener = {};
    history.undo();
    EXPECT_FLOAT_EQ (value (id::reduction), 0.25f);
    history.undo();
    EXPECT_FLOAT_EQ (value (id::reduction), 0.0f);
    EXPECT_FALSE (history.canUndo());
    history.undo(); // at the first snapshot: nothing
    EXPECT_FLOAT_EQ (value (id::reduction), 0.0f);

    history.redo();
    history.redo();
    EXPECT_FLOAT_EQ (value (id::reduction), 0.5f);
    EXPECT_FALSE (history.canRedo());
    history.redo(); // at the newest: nothing
    EXPECT_FLOAT_EQ (value (id::reduction), 0.5f);

    EXPECT_EQ (hostListener.gestures, 0);
    // Two undos and two redos move one parameter each; the calls at either end and the parameters
    // that already match send nothing.
    EXPECT_EQ (hostListener.valueChanges, 4);
    tick();
    EXPECT_EQ (snapshots(), 3u);
    EXPECT_FALSE (history.recordPending.load());
}

TEST_F (SettingsHistoryTest, UndoRecordsAPendingEditFirst)
{
    drag (id::wet, 0.4f);
    // No tick: the edit is still pending.
    history.undo();
    // The pending edit became the second snapshot, and undo stepped back from it to the first,
    // taken with wet at 1.
    EXPECT_FLOAT_EQ (value (id::wet), 1.0f);
    EXPECT_TRUE (history.canRedo());

    tick(); // the pending recording finds the values equal to the current snapshot
    EXPECT_EQ (snapshots(), 2u);

    history.redo();
    EXPECT_FLOAT_EQ (value (id::wet), 0.4f);
}

TEST_F (SettingsHistoryTest, NewEditAfterUndoDropsTheRedoEntries)
{
    drag (id::reduction, 0.25f);
    tick();
    now += 1000;
    drag (id::reduction, 0.5f);
    tick();
    history.undo();
    ASSERT_TRUE (history.canRedo());

    // After the undo the current entry is the middle one of three; the new edit cuts off the third
    // and takes its place, so the count stays 3.
    drag (id::speed, 1.0f);
    tick();
    EXPECT_FALSE (history.canRedo());
    EXPECT_EQ (snapshots(), 3u);
}

TEST_F (SettingsHistoryTest, GestureLeftOpenIsForgottenAfter5000Ms)
{
    host.parameter (id::split).beginChangeGesture(); // never ends
    tick (1000);
    EXPECT_EQ (snapshots(), 1u);

    drag (id::reduction, 0.5f);
    // The 5000 ms count from the latest gesture event, not from the start of the open one: 1000 +
    // 4000 ms after that start nothing is recorded yet, and only 4000 + 999 + 1 ms after the drag
    // is the limit reached.
    tick (4000);
    tick (999);
    EXPECT_EQ (snapshots(), 1u);
    EXPECT_TRUE (history.recordPending.load());

    tick (1);
    EXPECT_EQ (snapshots(), 2u);
    EXPECT_EQ (history.gestureDepth.load(), 0);

    drag (id::wet, 0.5f);
    tick();
    EXPECT_EQ (snapshots(), 3u);
}

TEST_F (SettingsHistoryTest, EndWithoutStartKeepsTheDepthAtZero)
{
    host.parameter (id::reduction).endChangeGesture();
    // From a depth of -1 the next begin would only reach 0, and that gesture would look closed
    // while still under way.
    EXPECT_EQ (history.gestureDepth.load(), 0);
    EXPECT_TRUE (history.recordPending.load());
}

TEST_F (SettingsHistoryTest, ChangesWithin1e6AreEqual)
{
    auto& p = host.parameter (id::freq);
    p.beginChangeGesture();
    // Half the tolerance: the gesture asks for a recording, but the values count as equal to the
    // current snapshot and none is added.
    p.setValueNotifyingHost (p.getValue() + 5e-7f);
    p.endChangeGesture();
    tick();
    EXPECT_EQ (snapshots(), 1u);
    EXPECT_FALSE (history.canUndo());
}

TEST_F (SettingsHistoryTest, SlotsKeepTheirOwnValuesAndHistories)
{
    drag (id::reduction, 0.5f);
    tick();

    hostListener = {};
    history.selectSlot (1); // B starts as a copy of A: nothing changes
    EXPECT_EQ (history.getCurrentSlot(), 1);
    EXPECT_EQ (hostListener.valueChanges, 0);
    EXPECT_EQ (snapshots (1), 1u);
    EXPECT_FALSE (history.canUndo());

    drag (id::speed, 0.0f);
    tick();
    EXPECT_EQ (snapshots (1), 2u);

    hostListener = {};
    history.selectSlot (0);
    EXPECT_FLOAT_EQ (value (id::speed), 0.5f);
    EXPECT_FLOAT_EQ (value (id::reduction), 0.5f);
    EXPECT_EQ (hostListener.gestures, 0);
    EXPECT_EQ (snapshots (0), 2u);
    history.undo(); // A's history continues
    EXPECT_FLOAT_EQ (value (id::reduction), 0.0f);

    hostListener = {};
    // B copied A before A's undo, so it keeps reduction at 0.5 while A is at 0.
    history.selectSlot (1);
    EXPECT_FLOAT_EQ (value (id::speed), 0.0f);
    EXPECT_FLOAT_EQ (value (id::reduction), 0.5f);
    EXPECT_EQ (hostListener.gestures, 0);
    tick();
    EXPECT_EQ (snapshots (1), 2u);
}

TEST_F (SettingsHistoryTest, SelectingTheActiveSlotRecordsNothing)
{
    drag (id::wet, 0.2f);
    // Choosing the slot already shown leaves the drag pending for the next tick.
    history.selectSlot (0);
    EXPECT_EQ (snapshots(), 1u);
    EXPECT_TRUE (history.recordPending.load());
}

TEST_F (SettingsHistoryTest, RedoEntriesSurviveASwitchWithoutEdits)
{
    drag (id::reduction, 0.5f);
    tick();
    history.undo();

    history.selectSlot (1);
    history.selectSlot (0);
    EXPECT_TRUE (history.canRedo());
    history.redo();
    EXPECT_FLOAT_EQ (value (id::reduction), 0.5f);

    // An edit made before the switch is recorded into A at the switch and drops A's redo entries.
    history.undo();
    drag (id::wet, 0.3f);
    history.selectSlot (1);
    history.selectSlot (0);
    EXPECT_FALSE (history.canRedo());
    // B was filled while wet was 1, so selecting it took wet back there; 0.3 can only come from
    // the snapshot A received at the switch.
    EXPECT_FLOAT_EQ (value (id::wet), 0.3f);
}
} // namespace
