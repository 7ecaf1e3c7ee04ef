#pragma once

// Shared by the info panel's tests: access to the panel's children, checkers in any update state
// over a clock of the test's own, mouse events delivered straight to a component, and pixels of
// rendered images.

#include "AboutPanel.h"
#include "TestHttpServer.h"
#include "UpdateCheckerTestAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>

struct AboutPanelTestAccess
{
    static AboutPanel::VersionTag& tag (AboutPanel& p) { return *p.versionTag; }
    static juce::TextButton& closeButton (AboutPanel& p) { return p.closeButton; }
    static juce::ToggleButton& helperModeSwitch (AboutPanel& p) { return p.helperModeSwitch; }
    static AboutPanel::Look& look (AboutPanel& p) { return *p.look; }

    static const UpdateInfo& shownInfo (const AboutPanel::VersionTag& t) { return t.shownInfo; }
    static void setShownInfo (AboutPanel::VersionTag& t, const UpdateInfo& info) { t.shownInfo = info; }
    static void drawTag (const AboutPanel::VersionTag& t, juce::Graphics& g, bool hovered) { t.drawTag (g, hovered); }
};

// A checker whose wall clock the test sets; serverBase empty keeps the check off (no worker), so
// states come only from publish.
struct TestChecker
{
    explicit TestChecker (const juce::String& serverBase = {});

    // Publishes info as a check finished now would, and delivers the change message at once.
    void publish (const UpdateInfo& info);

    std::atomic<juce::int64> now { 1700000000000 };
    std::shared_ptr<UpdateChecker> checker;
};

// An update server that takes requests and never answers, so a check it gets stays checking
// until its checker goes. A base of fixtures whose checker asks it, so it outlives the checker.
struct SilentServer
{
    TestHttpServer server { { 200, {}, true } };
};

// A panel the size of the face over a checker of the test's own.
struct PanelOnFace : ::testing::Test
{
    explicit PanelOnFace (const juce::String& serverBase = {}) : checker (serverBase) { panel.setSize (832, 536); }

    AboutPanel::VersionTag& tag() { return AboutPanelTestAccess::tag (panel); }

    juce::ScopedJuceInitialiser_GUI gui;
    TestChecker checker;
    AboutPanel panel { checker.checker.get() };
    const PanelPalette palette = getPanelPalette();
};

// Every published state the tag can show, by name, for tables.
struct NamedState
{
    const char* name;
    UpdateInfo info;
};
inline const juce::String releaseLink = "https://example.invalid/orvel/releases/1.3.0";

// Inline, so they are made before the test tables of every file that includes this one.
inline const NamedState notCheckedState { "notChecked", { UpdateStatus::notChecked, {}, {} } };
inline const NamedState checkingState { "checking", { UpdateStatus::checking, {}, {} } };
inline const NamedState upToDateState { "upToDate", { UpdateStatus::upToDate, "1.2.0", releaseLink } };
inline const NamedState checkFailedState { "checkFailed", { UpdateStatus::checkFailed, {}, {} } };
inline const NamedState updateAvailableState { "updateAvailable", { UpdateStatus::updateAvailable, "1.3.0", releaseLink } };

// A press or a release at a point of the component, in its own coordinates, delivered by calling
// the handler directly; dragged marks a release after the mouse moved since the press.
void pressAt (juce::Component& c, juce::Point<float> at);
void releaseAt (juce::Component& c, juce::Point<float> at, bool dragged = false);

// Runs the message loop for a while (button clicks and change messages arrive through it).
void runMessages (int milliseconds = 20);

// The panel, the size of the face, drawn at scale over a copy of under (or black).
juce::Image renderPanel (AboutPanel& panel, float scale, const juce::Image& under = {});

// A component drawn alone at scale, on an opaque background.
juce::Image renderComponent (juce::Component& c, float scale, juce::Colour background);

// The pixel that covers the point (x, y), given in unscaled coordinates, of an image drawn at scale.
juce::Colour pixelAt (const juce::Image& image, float scale, float x, float y);

// Whether any pixel of the area (unscaled coordinates of an image drawn at scale) differs from
// the background by more than threshold in some channel: text or marks, beyond the faint
// antialiasing of shapes nearby.
bool hasInk (const juce::Image& image, float scale, juce::Rectangle<float> area, juce::Colour background,
             int threshold = 24);

// Largest difference of red, green and blue.
int colourDistance (juce::Colour a, juce::Colour b);

// The colour c blended over an opaque background.
juce::Colour over (juce::Colour background, juce::Colour c);

void writePreview (const juce::Image& image, const juce::String& name);
