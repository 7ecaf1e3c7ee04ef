#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

// One A/B slot: its undo history of normalised snapshots (one value per tracked parameter).
struct HistorySlot
{
    std::vector<std::vector<float>> snapshots; // oldest first, at most 101
    int index = 0;                             // current snapshot; 0 while empty
    std::vector<float> savedState;             // the values when the slot was last left
    bool initialised = false;                  // the slot holds values
};

// True when both lists have the same length and every pair differs by at most 1e-6.
bool valuesEqual (const std::vector<float>& a, const std::vector<float>& b);

// Undo, redo and A/B comparison over the tracked parameters. Records one snapshot after each
// finished change gesture; plain value changes (host automation, undo, redo, A/B, a loaded state)
// are never recorded on their own.
//
// Lock order: `lock` is taken before a parameter's own listener lock, never after it, and never
// together with the parameter tree's lock. The saved state rebuilds the slots directly under `lock`.
class SettingsHistory : public juce::AudioProcessorParameter::Listener, public juce::Timer
{
public:
    static constexpr int maxSnapshots = 101;
    static constexpr juce::uint32 mergeWindowMs = 700;
    static constexpr juce::uint32 openGestureTimeoutMs = 5000;

    // Message thread. Starts the 50 ms timer.
    explicit SettingsHistory (std::vector<juce::RangedAudioParameter*> trackedParameters);
    ~SettingsHistory() override;

    // Message thread; each holds `lock` briefly.
    bool canUndo();
    bool canRedo();
    void undo();
    void redo();
    void selectSlot (int slot); // 0 = A, 1 = B
    int getCurrentSlot();

    // The thread that sets the value or begins or ends the gesture; atomics only.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    // Message thread, every 50 ms: records a finished gesture, then runs onTick.
    void timerCallback() override;

    // Runs at the end of every tick, on the message thread, while the history exists; set by the
    // owner for work that can wait up to 50 ms.
    std::function<void()> onTick;

    // The caller holds `lock`.
    std::vector<float> captureValues() const;
    void applyValues (const std::vector<float>& values);
    void pushSnapshot (HistorySlot& slot, const std::vector<float>& values);

    std::vector<juce::RangedAudioParameter*> parameters;
    HistorySlot slots[2];
    int currentSlot = 0;
    juce::CriticalSection lock; // guards slots, currentSlot, lastRecordedParam and lastRecordTime
    std::atomic<int> gestureDepth { 0 };
    std::atomic<int> lastGestureParam { -1 };
    std::atomic<juce::uint32> lastGestureTime { 0 };
    std::atomic<bool> recordPending { false };
    int lastRecordedParam = -1;
    juce::uint32 lastRecordTime = 0;

    // Millisecond counter of every time in the history (32 bits, compared by unsigned difference).
    // Tests replace it to run the 700 ms and 5000 ms rules without waiting.
    std::function<juce::uint32()> clock { &juce::Time::getMillisecondCounter };

private:
    // One snapshot once the last gesture has ended (or was left open for 5000 ms).
    void recordFinishedGesture();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsHistory)
};
