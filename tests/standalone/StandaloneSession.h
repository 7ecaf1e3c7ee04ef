#pragma once

// One run (or several, one after another) of the standalone application on a private virtual
// display, in a home folder of its own, driven as a user would drive it.
//
//     standalone::StandaloneSession app (ORVEL_STANDALONE, { settingsXml, savedStateXml });
//     ASSERT_TRUE (app.start()) << app.failure();
//     const auto before = app.screenshot();
//     app.drag ({ 130, 300 }, { 130, 200 });           // content coordinates: the editor's
//     app.click ({ 700, 60 }, standalone::altKey);      // top-left is (0, 0)
//     EXPECT_TRUE (app.screenshot().changed (before, app.contentBounds()));
//     EXPECT_EQ (app.close(), 0);
//     const auto state = app.savedState();              // parameters as saved on close

#include "StandaloneState.h"
#include "XDriver.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace standalone
{
struct SessionOptions
{
    // Text of the per-user settings file ($XDG_CONFIG_HOME/orvel/Settings.xml), if any.
    std::optional<std::string> settingsXml;
    // A processor state (its XML, e.g. <orvelState uiScale="1.5"><PARAM id=.../></orvelState>)
    // that the application restores on start, stored as "filterState" in its properties file.
    std::optional<std::string> savedStateXml;
};

class StandaloneSession
{
public:
    // Makes the home folder (HOME, with XDG_CONFIG_HOME its .config) and the files of the
    // options, and starts the private display; the application starts with start().
    StandaloneSession (std::string executable, const SessionOptions& options = {});

    // Kills the application if it still runs, ends the display and removes the home folder.
    ~StandaloneSession();

    // Starts the application (again, in the same home) and waits until its window is mapped
    // and painted: not one flat colour, and unchanged for a moment. False, with failure() saying
    // why, when that does not happen within the timeout.
    bool start (std::chrono::milliseconds timeout = std::chrono::seconds (20));
    // Whether the application still runs (one that has ended is reaped, keeping its status).
    bool isRunning();
    const std::string& failure() const { return failureText; }

    // Asks the application to close as a window manager would (repeated until it exits, as a
    // request to a window on its way out is lost) and returns its exit status: the code of a
    // normal exit, 128 + the signal that ended it, or -1 when it did not exit in time (it is
    // then killed). An application that has already ended gives its status at once.
    int close (std::chrono::milliseconds timeout = std::chrono::seconds (15));

    // The application's top-level window and where it lies on the screen.
    XWindow window();
    Rect windowBounds();
    // Where the editor lies in the window: below the framework's title bar and, when the input
    // is muted, its notification bar, inside the window's border.
    Rect contentBounds();

    // Input at points in content coordinates.
    Point toScreen (Point inContent);
    void moveTo (Point p);
    void click (Point p, Modifiers modifiers = noModifiers);
    void doubleClick (Point p, Modifiers modifiers = noModifiers);
    void drag (Point from, Point to, int steps = 20, Modifiers modifiers = noModifiers);
    void wheel (Point p, int notches, Modifiers modifiers = noModifiers);

    // The whole window, and the editor alone.
    Screenshot screenshot();
    Screenshot contentScreenshot();
    // Captures until two in a row match (the application has finished repainting), at most for
    // the timeout; the last capture.
    Screenshot settledScreenshot (std::chrono::milliseconds timeout = std::chrono::seconds (3));

    XDriver& driver() { return *x; }
    pid_t processId() const { return pid; }
    const std::filesystem::path& home() const { return homeFolder; }
    std::filesystem::path propertiesFile() const { return homeFolder / ".config" / "orvel.settings"; }
    std::filesystem::path settingsFile() const { return homeFolder / ".config" / "orvel" / "Settings.xml"; }

    // The state the application saved in its properties file (on close), decoded.
    std::optional<SavedState> savedState() const { return readSavedState (propertiesFile()); }

private:
    void kill();

    const std::string executable;
    std::filesystem::path homeFolder;
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<XDriver> x;
    pid_t pid = -1;
    int lastExitStatus = -1; // of the run that ended last
    XWindow mainWindow = 0;
    std::string failureText;
};
} // namespace standalone
