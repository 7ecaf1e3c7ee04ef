#pragma once

#include "OrvelFace.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class OrvelProcessor;

// The plug-in's editor: the fixed 832 x 536 face scaled to any size between 0.7 and 2 times,
// keeping its aspect ratio, with a corner grip. It opens at the processor's interface scale
// (limited by the screen), records every later scale in the processor and saves it to the
// settings file 800 ms after the last resize. Message thread only.
class OrvelEditor : public juce::AudioProcessorEditor,
                    public juce::Timer
{
public:
    // The look of the corner grip; everything else keeps the framework's default look.
    class CornerLook : public juce::LookAndFeel_V4
    {
    public:
        void drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    };

    explicit OrvelEditor (OrvelProcessor& owner);

    // Writes a pending scale save at once.
    ~OrvelEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The scale save, 800 ms after the last resize.
    void timerCallback() override;

private:
    friend struct OrvelEditorTestAccess;

    OrvelProcessor& orvelProcessor;
    std::unique_ptr<CornerLook> cornerLook;
    OrvelFace face;
    bool constructed = false; // resized records the scale only once the first size is set

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelEditor)
};
