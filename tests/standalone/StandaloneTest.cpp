// The standalone application as a user meets it: it starts in a home of its own, shows a painted
// window, quits when its window is closed and saves its state on the way out.

#include "HostileXml.h"
#include "StandaloneSession.h"

#include <gtest/gtest.h>

#include <cctype>
#include <thread>

namespace
{
using standalone::StandaloneSession;

// The defaults of the eleven parameters, as saved: plain values, a choice as its index, a switch
// as 0 or 1.
const std::map<std::string, double> defaultParameters {
    { "reduction", 0.0 }, { "freq", 0.4672 }, { "wet", 10.0 }, { "split", 0.0 }, { "listenMode", 2.0 },
    { "listenType", 0.0 }, { "response", 1.0 }, { "speed", 2.0 }, { "hq", 0.0 }, { "os", 0.0 }, { "bypass", 0.0 },
};

// The size check catches extra parameters, which the loop over the expected ones would miss. A
// failed ASSERT leaves only this function, so the calling test goes on with its later checks.
void expectParameters (const standalone::SavedState& state, const std::map<std::string, double>& expected)
{
    EXPECT_EQ (state.parameters.size(), expected.size());
    for (const auto& [id, value] : expected)
    {
        const auto found = state.parameters.find (id);
        ASSERT_NE (found, state.parameters.end()) << id << " is not saved";
        EXPECT_NEAR (found->second, value, 1e-6) << id;
    }
}

// Where a test leaves a screenshot to look at.
std::string screenshotPath (const std::string& name)
{
    std::filesystem::create_directories (ORVEL_SCREENSHOT_DIR);
    return std::string (ORVEL_SCREENSHOT_DIR) + "/" + name + ".png";
}
} // namespace

TEST (Standalone, ShowsAPaintedWindowAndSavesTheDefaultsWhenClosed)
{
    StandaloneSession app (ORVEL_STANDALONE);
    ASSERT_TRUE (app.start()) << app.failure();

    const auto window = app.windowBounds();
    const auto content = app.contentBounds();
    EXPECT_GT (window.width, 200);
    EXPECT_GT (window.height, 100);
    EXPECT_FALSE (content.isEmpty());
    EXPECT_GT (content.y, 20) << "below the title bar";
    EXPECT_LE (content.x + content.width, window.width);
    EXPECT_LE (content.y + content.height, window.height);

    // Waiting for a settled picture matters because a second capture is compared with this one
    // below; a repaint between the two would look like a difference.
    const auto shot = app.settledScreenshot();
    EXPECT_FALSE (shot.isUniform()) << "painted";
    EXPECT_FALSE (shot.isUniform (content)) << "the editor shows something";
    const auto editor = app.contentScreenshot();
    EXPECT_EQ (editor.width(), content.width);
    // Cropping puts the editor's corner at (0, 0) in both pictures, so the same pixels are
    // compared.
    EXPECT_FALSE (editor.changed (shot.cropped (content), editor.bounds())) << "the editor's part of the window";
    EXPECT_TRUE (shot.writePng (screenshotPath ("standalone-start")));

    // The state is written as the application quits, so it can be read only after close().
    EXPECT_EQ (app.close(), 0);
    const auto state = app.savedState();
    ASSERT_TRUE (state.has_value()) << "no readable filterState in " << app.propertiesFile();
    EXPECT_EQ (state->rootTag, "orvelState");
    expectParameters (*state, defaultParameters);
    EXPECT_EQ (state->abSlot.at ("on"), "A");
}

TEST (Standalone, TakesTheScaleOfTheSettingsFileOnAFirstStart)
{
    // No saved state is supplied, so the scale found after closing has to come from the settings
    // text.
    StandaloneSession app (ORVEL_STANDALONE, { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
                                               "<orvelSettings uiScale=\"1.5\" helperMode=\"0\"/>\n",
                                               std::nullopt });
    ASSERT_TRUE (app.start()) << app.failure();
    EXPECT_EQ (app.close(), 0);

    const auto state = app.savedState();
    ASSERT_TRUE (state.has_value());
    // Comparing numbers rather than text leaves the way the application formats the scale open.
    EXPECT_DOUBLE_EQ (std::stod (state->attributes.at ("uiScale")), 1.5);
    expectParameters (*state, defaultParameters);
}

TEST (Standalone, RestoresItsStateOnEveryStart)
{
    // Each value differs from its default, as do the scale and the A/B slot below, so an entry
    // that is not restored cannot pass by chance.
    const std::map<std::string, double> changed {
        { "reduction", 7.5 }, { "freq", 0.3 }, { "wet", 4.25 }, { "split", 1.0 }, { "listenMode", 0.0 },
        { "listenType", 1.0 }, { "response", 2.0 }, { "speed", 4.0 }, { "hq", 1.0 }, { "os", 1.0 }, { "bypass", 1.0 },
    };
    std::string xml = "<orvelState uiScale=\"0.8\">";
    // std::to_string writes six decimals (7.5 becomes 7.500000), which is enough for the 1e-6
    // tolerance of expectParameters.
    for (const auto& [id, value] : changed)
        xml += "<PARAM id=\"" + id + "\" value=\"" + std::to_string (value) + "\"/>";
    xml += "<AB on=\"B\"/></orvelState>";

    StandaloneSession app (ORVEL_STANDALONE, { std::nullopt, xml });
    // The first run restores the state encoded by the test, the second the one the application
    // itself saved, since both runs share the session's home folder.
    for (int run = 1; run <= 2; ++run)
    {
        SCOPED_TRACE ("run " + std::to_string (run));
        ASSERT_TRUE (app.start()) << app.failure();
        EXPECT_EQ (app.close(), 0);

        const auto state = app.savedState();
        ASSERT_TRUE (state.has_value());
        expectParameters (*state, changed);
        EXPECT_DOUBLE_EQ (std::stod (state->attributes.at ("uiScale")), 0.8);
        EXPECT_EQ (state->abSlot.at ("on"), "B");
    }
}

// The window's own Options button, in its title bar whatever the editor, opens a menu: real
// pointer input reaches the application.
TEST (Standalone, OptionsButtonOpensItsMenuUnderARealClick)
{
    StandaloneSession app (ORVEL_STANDALONE);
    ASSERT_TRUE (app.start()) << app.failure();
    // With exactly one window now, a second one after the click must be the menu.
    ASSERT_EQ (app.driver().windowsOf (app.processId()).size(), 1u);

    const auto window = app.windowBounds();
    // The title bar lies outside the editor, so this click goes through the driver in screen
    // coordinates, offset from the window's corner.
    app.driver().click ({ window.x + 38, window.y + 15 });

    std::vector<XWindow> shown;
    // Polls for at most 50 times 40 ms, about two seconds, and stops as soon as a second window
    // shows.
    for (int i = 0; i < 50 && shown.size() < 2; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (40));
        shown = app.driver().windowsOf (app.processId());
    }
    ASSERT_EQ (shown.size(), 2u) << "the menu opens as a window of its own";
    // The list follows the stacking order, so the menu is told apart by its window id and not by
    // its place.
    const auto menu = shown[0] == app.window() ? shown[1] : shown[0];
    const auto menuShot = app.driver().capture (menu);
    EXPECT_FALSE (menuShot.isUniform()) << "the menu shows its items";
    EXPECT_TRUE (menuShot.writePng (screenshotPath ("standalone-options-menu")));

    // A click beside the menu dismisses it.
    app.click ({ app.contentBounds().width - 10, app.contentBounds().height - 10 });
    // The menu goes away some time after the click, so this waits up to about two seconds before
    // the count is checked.
    for (int i = 0; i < 50 && app.driver().windowsOf (app.processId()).size() > 1; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (40));
    EXPECT_EQ (app.driver().windowsOf (app.processId()).size(), 1u);

    EXPECT_EQ (app.close(), 0);
}

TEST (Standalone, ReportsAProgramThatEndsWhileStarting)
{
    // /bin/false exits at once with status 1 and opens no window, so start() has to notice the
    // exit instead of waiting for a window.
    StandaloneSession app ("/bin/false");
    EXPECT_FALSE (app.start (std::chrono::seconds (5)));
    EXPECT_EQ (app.failure(), "the application ended while starting");
    EXPECT_FALSE (app.isRunning());
    EXPECT_EQ (app.close(), 1) << "its exit status";
}

// A settings file that would overflow the framework parser's stack is read as no settings: the
// application starts at the default scale and quits cleanly.
class StandaloneWithHostileSettings : public testing::TestWithParam<size_t> {};

TEST_P (StandaloneWithHostileSettings, StartsAndQuits)
{
    // The binding copies the pair, so the name and text outlive the temporary list they are taken
    // from.
    const auto [name, text] = hostileXml::all ("orvelSettings", 200000)[GetParam()];
    SCOPED_TRACE (name);
    StandaloneSession app (ORVEL_STANDALONE, { text, std::nullopt });
    ASSERT_TRUE (app.start()) << app.failure();
    EXPECT_EQ (app.close(), 0);

    const auto state = app.savedState();
    ASSERT_TRUE (state.has_value());
    // The scale must be the default, which shows that nothing was taken from the document.
    EXPECT_DOUBLE_EQ (std::stod (state->attributes.at ("uiScale")), 1.0);
    expectParameters (*state, defaultParameters);
}

// Only the number of documents matters here, so they are built with size 1. The parameter indexes
// the list built with the larger size in the test, so both lists need the same length and order.
INSTANTIATE_TEST_SUITE_P (Documents, StandaloneWithHostileSettings,
                          testing::Range<size_t> (0, hostileXml::all ("orvelSettings", 1).size()),
                          [] (const testing::TestParamInfo<size_t>& p)
                          {
                              const auto documents = hostileXml::all ("orvelSettings", 1);
                              std::string name;
                              // GoogleTest allows no spaces or punctuation in test names, so these
                              // are dropped and the letter after them is capitalised: "deep
                              // nesting" would become "DeepNesting". The results must stay
                              // distinct, as duplicate names are refused.
                              bool wordStart = true;
                              for (const char c : documents[p.param].first)
                              {
                                  if (std::isalnum ((unsigned char) c))
                                      name += wordStart ? (char) std::toupper ((unsigned char) c) : c;
                                  wordStart = ! std::isalnum ((unsigned char) c);
                              }
                              return name;
                          });
