// The info panel: its card and children on the face, what a press outside the card does, the
// Close button, the helper-mode switch, showing, and the change messages of the update checker.

#include "PanelTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Counts the closes and records the switch's notifications.
struct PanelFixture : PanelOnFace
{
    // The callbacks capture this fixture, so its counters show what the panel reported during the
    // test.
    explicit PanelFixture (const juce::String& serverBase = {}) : PanelOnFace (serverBase)
    {
        panel.onClose = [this] { ++closes; };
        panel.onHelperModeChanged = [this] (bool on) { switches.push_back (on); };
    }

    juce::ToggleButton& helperSwitch() { return AboutPanelTestAccess::helperModeSwitch (panel); }

    int closes = 0;
    std::vector<bool> switches;
};
} // namespace

TEST_F (PanelFixture, CardIsCentredOnTheFaceWithItsChildrenInPlace)
{
    // The card is 470 by 320, so its corner is at (832 - 470) / 2 = 181 and (536 - 320) / 2 = 108.
    // One more pixel each way gives 363 / 2 and 217 / 2, which truncate to the same corner.
    EXPECT_EQ (AboutPanel::cardBounds (832, 536), juce::Rectangle<int> (181, 108, 470, 320));
    EXPECT_EQ (AboutPanel::cardBounds (833, 537), juce::Rectangle<int> (181, 108, 470, 320)) << "halves truncate";
    EXPECT_EQ (AboutPanel::cardBounds (400, 300), juce::Rectangle<int> (-35, -10, 470, 320)) << "toward zero";

    // The button, the switch and the tag share the right edge 621, which is 30 pixels inside the
    // card's edge at 651. The switch ends at 379 + 48 = 427, one pixel above the card's lower edge
    // at 428.
    EXPECT_EQ (AboutPanelTestAccess::closeButton (panel).getBounds(), juce::Rectangle<int> (517, 308, 104, 38));
    EXPECT_EQ (helperSwitch().getBounds(), juce::Rectangle<int> (211, 379, 410, 48));
    EXPECT_EQ (tag().getBounds().getRight(), 621);
    EXPECT_EQ (tag().getName(), "version");

    EXPECT_FALSE (panel.isVisible()) << "the owner adds it hidden";
    EXPECT_FALSE (panel.isOpaque()) << "the wash is translucent";
    EXPECT_EQ (AboutPanelTestAccess::closeButton (panel).getButtonText(), "Close");
    EXPECT_EQ (helperSwitch().getButtonText(), "Helper mode");
    EXPECT_EQ (helperSwitch().getDescription(), "Explains each control when you rest the mouse on it");
    EXPECT_EQ (&helperSwitch().getLookAndFeel(), &AboutPanelTestAccess::look (panel));
}

TEST_F (PanelFixture, APressOutsideTheCardCloses)
{
    // The card covers x from 181 to 650 and y from 108 to 427. The rows press on both sides of
    // each edge, because 651 and 428 are the first coordinates outside it.
    const struct
    {
        const char* where;
        juce::Point<float> at;
        bool closes;
    } presses[] {
        { "wash at the face's corner", { 5, 5 }, true },
        { "left of the card", { 180, 200 }, true },
        { "above the card", { 300, 107 }, true },
        { "exactly x0 + 470", { 651, 200 }, true },
        { "exactly y0 + 320", { 300, 428 }, true },
        { "the card's top-left pixel", { 181, 108 }, false },
        { "the card's bottom-right pixel", { 650, 427 }, false },
        { "the title", { 230, 140 }, false },
        { "the separator", { 400, 378 }, false },
        { "the card's background", { 300, 250 }, false },
    };

    for (const auto& p : presses)
    {
        // Reset for each row, so a row expects exactly 0 or 1 closes whatever the earlier presses
        // did.
        closes = 0;
        pressAt (panel, p.at);
        EXPECT_EQ (closes, p.closes ? 1 : 0) << p.where;
    }

    panel.onClose = nullptr;
    pressAt (panel, { 5, 5 }); // unset: nothing happens
}

TEST_F (PanelFixture, CloseButtonCallsOnClose)
{
    AboutPanelTestAccess::closeButton (panel).triggerClick();
    // triggerClick only posts the click, so the count stays at 0 until the messages have run.
    runMessages();
    EXPECT_EQ (closes, 1);

    panel.onClose = nullptr;
    AboutPanelTestAccess::closeButton (panel).triggerClick();
    runMessages();
}

TEST_F (PanelFixture, SwitchNotifiesOnlyWhenTheUserFlipsIt)
{
    EXPECT_TRUE (helperSwitch().getToggleState()) << "built on";

    // The switch starts on, so each of the three calls really changes its state; a call that
    // notified would leave an entry in switches.
    panel.setHelperModeSwitch (false);
    panel.setHelperModeSwitch (true);
    panel.setHelperModeSwitch (false);
    EXPECT_FALSE (helperSwitch().getToggleState());
    EXPECT_TRUE (switches.empty()) << "setting the switch is silent";

    // The switch is off here, so the first click reports true and the second false. The list is
    // not cleared in between, which is why the second check expects both entries.
    helperSwitch().triggerClick();
    runMessages();
    EXPECT_EQ (switches, std::vector<bool> { true });
    helperSwitch().triggerClick();
    runMessages();
    EXPECT_EQ (switches, (std::vector<bool> { true, false }));

    panel.onHelperModeChanged = nullptr;
    // The third click starts from off again, so the state must end as on even though the callback
    // is empty.
    helperSwitch().triggerClick();
    runMessages();
    EXPECT_TRUE (helperSwitch().getToggleState()) << "still toggles with nobody listening";
}

TEST_F (PanelFixture, AChangeMessageWhileHiddenUpdatesTheTag)
{
    ASSERT_FALSE (panel.isVisible());
    checker.publish ({ UpdateStatus::updateAvailable, "1.3.0", releaseLink });

    EXPECT_EQ (AboutPanelTestAccess::shownInfo (tag()).url, releaseLink);
    EXPECT_EQ (tag().getStatusText(), juce::String::fromUTF8 ("Update available · v1.3"));
    // The right edge stays at 621 while the width follows the text, so a longer text moves the
    // left edge. Checking both shows that the new text was measured and the tag placed again.
    EXPECT_EQ (tag().getBounds().getRight(), 621) << "laid out again for the new text";
    EXPECT_EQ (tag().getWidth(), tag().getPreferredWidth());
}

TEST (AboutPanel, ADestroyedPanelHearsNothing)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TestChecker checker;
    {
        // The inner block ends the panel's life while the checker lives on, an order the fixture
        // cannot give because it keeps its panel for the whole test. The test passes by getting
        // through the publish that follows.
        AboutPanel panel (checker.checker.get());
    }
    checker.publish ({ UpdateStatus::upToDate, "1.2.0", releaseLink }); // would reach a dead listener
    SUCCEED();
}

TEST (AboutPanel, WithoutACheckerShowsTheRunningVersion)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // With a null checker the panel has no result to show or request, so show must cope without
    // one and the tag falls back to the version text.
    AboutPanel panel (nullptr);
    panel.setSize (832, 536);
    panel.show();
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (AboutPanelTestAccess::tag (panel).getStatusText(), "v1.2");
}

// ---------------------------------------------------------------------------------------------
// Showing the panel asks for an unforced check against a server that never answers.
struct ShowFixture : SilentServer, PanelFixture
{
    // SilentServer is the first base, so its server exists before PanelFixture is given the
    // address. Swapping the bases would use the server before it is built.
    ShowFixture() : PanelFixture (server.baseUrl()) {}
};

TEST_F (ShowFixture, WithNoResultYetTheTagReadsCheckingAtOnce)
{
    panel.show();

    EXPECT_TRUE (panel.isVisible());
    // The text is checked before waiting for the request, so it must come from show itself and not
    // from an answer.
    EXPECT_EQ (tag().getStatusText(), juce::String::fromUTF8 ("Checking for updates…"));
    EXPECT_TRUE (server.waitForRequest (5000));
}

TEST_F (ShowFixture, ARecentResultIsShownWithoutANewCheck)
{
    // The ages are one second short of an hour, one minute and nine seconds; a failed check also
    // counts as a recent result.
    const struct
    {
        UpdateInfo result;
        int millisecondsLater;
    } recent[] {
        { { UpdateStatus::upToDate, "1.2.0", releaseLink }, 3599000 },
        { { UpdateStatus::updateAvailable, "1.3.0", releaseLink }, 60000 },
        { { UpdateStatus::checkFailed, {}, {} }, 9000 },
    };

    for (const auto& r : recent)
    {
        checker.publish (r.result);
        // Each row publishes first and then moves the clock on, so the time added in earlier rows
        // does not age its result.
        checker.now += r.millisecondsLater;
        panel.show();
        EXPECT_EQ (checker.checker->getUpdateInfo().status, r.result.status);
        EXPECT_EQ (AboutPanelTestAccess::shownInfo (tag()).status, r.result.status);
    }
    // Counted once after the loop, so a request made by any of the three rounds fails the test.
    EXPECT_EQ (server.requestCount(), 0);
}
