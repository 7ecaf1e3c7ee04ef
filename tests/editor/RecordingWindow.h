#pragma once

// A top-level window for tests and benchmarks whose peer draws nothing and keeps every area the
// framework asks it to repaint, in window coordinates: what a tick or a mouse move would have
// redrawn on screen.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A window peer that draws nothing and keeps every area the framework asks it to repaint.
class RecordingPeer : public juce::ComponentPeer
{
public:
    RecordingPeer (juce::Component& c, std::vector<juce::Rectangle<int>>& log) : ComponentPeer (c, 0), repaints (log) {}

    void repaint (const juce::Rectangle<int>& area) override { repaints.push_back (area); }

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>&, bool) override {}
    juce::Rectangle<int> getBounds() const override { return component.getBounds(); }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p; }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p; }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return component.getLocalBounds().contains (p); }
    juce::ComponentPeer::OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }

private:
    std::vector<juce::Rectangle<int>>& repaints;
};

// A window as large as its content, which it shows at (0, 0).
class RecordingWindow : public juce::Component
{
public:
    explicit RecordingWindow (juce::Component& content)
    {
        setBounds (content.getLocalBounds());
        addAndMakeVisible (content);
        addToDesktop (0);
        setVisible (true);
    }

    ~RecordingWindow() override
    {
        removeAllChildren();
        removeFromDesktop();
    }

    juce::ComponentPeer* createNewPeer (int, void*) override { return new RecordingPeer (*this, repaints); }

    std::vector<juce::Rectangle<int>> repaints;
};

