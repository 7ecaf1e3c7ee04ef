/*
 * Keeps two slots of parameter snapshots and moves the live parameters between them. Gesture
 * callbacks only leave notes in atomics; the timer tick picks them up, captures the tracked
 * parameters and adds, merges or drops a snapshot in the current slot. Undo and slot changes first
 * store live values that differ from the current snapshot, then, like redo, write stored values
 * back to the parameters. A slot's index marks the snapshot that the live values are compared
 * with.
 */
#include "SettingsHistory.h"

#include <cmath>

bool valuesEqual (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1e-6f)
            return false;

    return true;
}

SettingsHistory::SettingsHistory (std::vector<juce::RangedAudioParameter*> trackedParameters)
    : parameters (std::move (trackedParameters))
{
    // The parameters are held by raw pointer and must outlive this object, since the destructor
    // unregisters from each of them.
    for (auto* parameter : parameters)
        parameter->addListener (this);

    // Slot B stays uninitialised until selectSlot first enters it or a loaded state fills it.
    auto& a = slots[0];
    a.savedState = captureValues();
    a.snapshots = { a.savedState };
    a.index = 0;
    a.initialised = true;

    startTimer (50);
}

SettingsHistory::~SettingsHistory()
{
    stopTimer();

    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

std::vector<float> SettingsHistory::captureValues() const
{
    std::vector<float> values;
    values.reserve (parameters.size());

    for (auto* parameter : parameters)
        values.push_back (parameter->getValue());

    return values;
}

void SettingsHistory::applyValues (const std::vector<float>& values)
{
    // Values are matched to parameters by position alone, so a list of another length is ignored
    // as a whole.
    if (parameters.empty() || values.size() != parameters.size())
        return;

    // No gesture around the change: the host sees plain value changes and nothing is recorded.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (std::abs (parameters[i]->getValue() - values[i]) > 1e-6f)
            parameters[i]->setValueNotifyingHost (values[i]);
}

void SettingsHistory::pushSnapshot (HistorySlot& slot, const std::vector<float>& values)
{
    if (slot.snapshots.empty())
    {
        slot.snapshots = { values };
        slot.index = 0;
        return;
    }

    // Cutting the list after index discards the redo branch: with 5 snapshots and index 2, three
    // stay, the new one becomes the fourth and index ends at 3.
    slot.snapshots.resize ((size_t) slot.index + 1);
    slot.snapshots.push_back (values);

    // The push that makes 102 snapshots drops the oldest, so index stays at 100 and undo can no
    // longer reach that state.
    if ((int) slot.snapshots.size() > maxSnapshots)
        slot.snapshots.erase (slot.snapshots.begin());

    slot.index = (int) slot.snapshots.size() - 1;
}

void SettingsHistory::parameterValueChanged (int, float) {}

void SettingsHistory::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (gestureIsStarting)
    {
        ++gestureDepth;
        return;
    }

    // An end without a start leaves the depth at 0.
    int depth = gestureDepth.load();
    // A failed exchange reloads depth, so the test against 0 is repeated with the current count
    // and two ends arriving together cannot take it below 0.
    while (depth > 0 && ! gestureDepth.compare_exchange_weak (depth, depth - 1))
    {
    }

    lastGestureParam.exchange (parameterIndex);
    lastGestureTime.exchange (clock());
    // Set last, so a tick that sees the flag also finds this gesture's parameter and time.
    recordPending.exchange (true);
}

void SettingsHistory::timerCallback()
{
    recordFinishedGesture();
    if (onTick)
        onTick();
}

void SettingsHistory::recordFinishedGesture()
{
    if (! recordPending.load())
        return;

    // Wait for an open gesture to end, but not longer than 5000 ms after the last one ended: a
    // gesture left open that long is forgotten.
    if (gestureDepth.load() > 0 && clock() - lastGestureTime.load() < openGestureTimeoutMs)
        return;

    gestureDepth.exchange (0);
    // Cleared before the capture: a gesture that ends from here on sets the flag again and is left
    // for the next tick instead of being lost.
    recordPending.exchange (false);
    const int gestureParam = lastGestureParam.load();

    const juce::ScopedLock sl (lock);
    const auto values = captureValues();
    auto& slot = slots[currentSlot];

    if (slot.snapshots.empty())
    {
        pushSnapshot (slot, values);
        return;
    }

    if (valuesEqual (values, slot.snapshots[(size_t) slot.index]))
        return;

    const juce::uint32 now = clock();
    const bool newestIsCurrent = slot.index == (int) slot.snapshots.size() - 1;
    // Quick repeats on one parameter become one undo step. Records at 1000, 1600 and 2200 ms
    // merge, as each comes 600 ms after the one before; a gap of 700 ms starts a new step. Index 0
    // is not merged into, because undo must be able to return to it.
    const bool merge = gestureParam >= 0 && gestureParam == lastRecordedParam && now - lastRecordTime < mergeWindowMs
                       && slot.index > 0 && newestIsCurrent;

    if (! merge)
    {
        pushSnapshot (slot, values);
    }
    else if (valuesEqual (values, slot.snapshots[(size_t) slot.index - 1]))
    {
        // The edit went back to where it started.
        slot.snapshots.pop_back();
        --slot.index;
    }
    else
    {
        slot.snapshots.back() = values;
    }

    lastRecordedParam = gestureParam;
    lastRecordTime = now;
}

bool SettingsHistory::canUndo()
{
    const juce::ScopedLock sl (lock);
    const auto& slot = slots[currentSlot];

    if (slot.snapshots.empty())
        return false;

    if (slot.index > 0)
        return true;

    // At the first snapshot an edit that has not been recorded yet can still be undone.
    return ! valuesEqual (captureValues(), slot.snapshots.front());
}

bool SettingsHistory::canRedo()
{
    const juce::ScopedLock sl (lock);
    const auto& slot = slots[currentSlot];
    return slot.index + 1 < (int) slot.snapshots.size();
}

void SettingsHistory::undo()
{
    const juce::ScopedLock sl (lock);
    auto& slot = slots[currentSlot];

    if (slot.snapshots.empty())
        return;

    // Keep an unrecorded edit (or a change made without a gesture) so that redo can bring it back.
    if (const auto values = captureValues(); ! valuesEqual (values, slot.snapshots[(size_t) slot.index]))
        pushSnapshot (slot, values);

    // With index 2 and an unrecorded edit, the push above makes it 3 and this step returns to 2,
    // so only that edit is undone.
    if (slot.index > 0)
    {
        --slot.index;
        applyValues (slot.snapshots[(size_t) slot.index]);
        // No gesture merges with -1, so after an undo and a redo the next edit adds a snapshot
        // instead of overwriting the restored one.
        lastRecordedParam = -1;
    }
}

void SettingsHistory::redo()
{
    const juce::ScopedLock sl (lock);
    auto& slot = slots[currentSlot];

    if (slot.index + 1 < (int) slot.snapshots.size())
    {
        ++slot.index;
        applyValues (slot.snapshots[(size_t) slot.index]);
        lastRecordedParam = -1;
    }
}

void SettingsHistory::selectSlot (int slot)
{
    if (slot < 0 || slot > 1)
        return;

    const juce::ScopedLock sl (lock);

    if (slot == currentSlot)
        return;

    const auto values = captureValues();

    auto& leaving = slots[currentSlot];
    if (leaving.snapshots.empty() || ! valuesEqual (values, leaving.snapshots[(size_t) leaving.index]))
        pushSnapshot (leaving, values);
    leaving.savedState = values;

    // A first visit starts as a copy of the slot being left.
    auto& entering = slots[slot];
    if (! entering.initialised)
    {
        entering.initialised = true;
        entering.savedState = values;
    }

    // Otherwise the entered slot continues its own undo history.
    if (entering.snapshots.empty() || ! valuesEqual (entering.snapshots[(size_t) entering.index], entering.savedState))
    {
        // The saved values win over the list, so the current snapshot matches what is applied
        // below and a pending tick finds nothing to record.
        entering.snapshots = { entering.savedState };
        entering.index = 0;
    }

    currentSlot = slot;
    applyValues (entering.savedState);
    lastRecordedParam = -1;
}

int SettingsHistory::getCurrentSlot()
{
    const juce::ScopedLock sl (lock);
    return currentSlot;
}
