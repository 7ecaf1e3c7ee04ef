/*
 * Runs the standalone application as a child process on a private X display with a throwaway home
 * folder, and operates it as a user would. The constructor prepares the folder, the files to
 * restore, the display and the driver; start() then launches the program and waits for a painted
 * window. Input and content captures take positions inside the editor, which are worked out afresh
 * from the current window each time. The child's process id is the shared state: it is positive
 * only while there is a child to wait for, and close() or the destructor ends that child.
 */
#include "StandaloneSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace standalone
{
namespace
{
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const char* const windowTitle = "orvel";

// The framework's standalone window draws its own title bar and border (there is no window
// manager to draw one) and, while the input is muted to avoid a feedback loop, a notification
// bar above the editor with a light goldenrod background.
constexpr int titleBarHeight = 26;
constexpr int fixedBorder = 1;     // a window of fixed size
constexpr int resizableBorder = 4; // a resizable window's border, which takes the drags
constexpr int notificationHeight = 30;
constexpr Rgb notificationColour { 0xfa, 0xfa, 0xd2 };

// mkdtemp fills in the X's in place, so the pattern has to be a writable array. An empty path
// reports failure to the constructor.
std::filesystem::path makeHomeFolder()
{
    char pattern[] = "/tmp/orvel-session-XXXXXX";
    const char* made = mkdtemp (pattern);
    return made != nullptr ? std::filesystem::path (made) : std::filesystem::path();
}

void writeFile (const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories (file.parent_path());
    std::ofstream (file, std::ios::binary | std::ios::trunc) << text;
}

// Whether the window manager may resize the window: the framework fixes the minimum and maximum
// size of a window that is not resizable.
bool isResizable (Display* display, XWindow window)
{
    XSizeHints hints {};
    long supplied = 0;
    // With no size hints nothing fixes the window's size, so it counts as resizable.
    if (XGetWMNormalHints (display, window, &hints, &supplied) == 0)
        return true;
    // Both limits must be supplied and equal in both directions; a field whose flag is missing
    // holds nothing meaningful.
    const bool fixed = (hints.flags & PMinSize) != 0 && (hints.flags & PMaxSize) != 0
                       && hints.min_width == hints.max_width && hints.min_height == hints.max_height;
    return ! fixed;
}
} // namespace

// Stops at the first failure and leaves its reason in failureText. The driver is then missing or
// not ok, which start() checks before it launches anything.
StandaloneSession::StandaloneSession (std::string app, const SessionOptions& options)
    : executable (std::move (app)), homeFolder (makeHomeFolder())
{
    if (homeFolder.empty())
    {
        failureText = "could not make a home folder";
        return;
    }

    // Both files have to be in place before the program starts. An option left out writes no file,
    // so the program finds none.
    if (options.settingsXml)
        writeFile (settingsFile(), *options.settingsXml);
    if (options.savedStateXml)
        writeProperties (propertiesFile(), { { "filterState", encodeSavedState (*options.savedStateXml) } });

    display = std::make_unique<VirtualDisplay>();
    if (! display->ok())
    {
        failureText = "could not start Xvfb";
        return;
    }

    x = std::make_unique<XDriver> (display->displayName());
    if (! x->ok())
        failureText = "could not open " + display->displayName() + " with the XTest extension";
}

StandaloneSession::~StandaloneSession()
{
    // The order matters: the program ends before its display goes, the driver disconnects before
    // the server stops, and the folder is removed once nothing can write to it.
    kill();
    x.reset();
    display.reset();
    if (! homeFolder.empty())
    {
        // The overload with an error code does not throw on a file system error, which a
        // destructor must not let out.
        std::error_code ignored;
        std::filesystem::remove_all (homeFolder, ignored);
    }
}

void StandaloneSession::kill()
{
    // The guard is essential: kill() with 0 signals the whole process group, and with -1 every
    // process it may reach.
    if (pid > 0)
    {
        ::kill (pid, SIGKILL);
        // Collects the ended child so that no zombie stays behind. The exit status is dropped and
        // lastExitStatus keeps its value.
        waitpid (pid, nullptr, 0);
        pid = -1;
    }
}

bool StandaloneSession::isRunning()
{
    if (pid <= 0)
        return false;

    int status = 0;
    // WNOHANG makes this a question, not a wait: it returns 0 while the child runs and its id once
    // it has ended.
    if (waitpid (pid, &status, WNOHANG) != pid)
        return true;

    // The child has now been collected and the system may reuse its id, so it must not be
    // signalled or waited for again.
    pid = -1;
    // A signal is reported the way shells do it: 128 plus its number, so SIGKILL (9) gives 137.
    lastExitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    return false;
}

bool StandaloneSession::start (milliseconds timeout)
{
    if (x == nullptr || ! x->ok())
        return false;
    if (isRunning())
    {
        failureText = "already running";
        return false;
    }
    lastExitStatus = -1;

    // Built before the fork, leaving the child little to do but set its environment and execute.
    const auto configHome = (homeFolder / ".config").string();
    const auto displayName = display->displayName();
    pid = fork();
    if (pid < 0)
    {
        failureText = "fork failed";
        return false;
    }
    if (pid == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGKILL); // never outlive the test, which would hold ctest's pipes
        setenv ("HOME", homeFolder.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", configHome.c_str(), 1);
        setenv ("DISPLAY", displayName.c_str(), 1);
        execl (executable.c_str(), executable.c_str(), static_cast<char*> (nullptr));
        // Reached only if execl failed. _exit skips the exit handlers and buffered output copied
        // from the test process; the parent sees status 127.
        _exit (127);
    }

    // The application may replace its first window while it starts, so the window is looked up
    // again on every pass; painted means not one flat colour and the same in two captures.
    const auto until = Clock::now() + timeout;
    Screenshot last;
    mainWindow = 0;
    while (Clock::now() < until)
    {
        // Checked on each pass, so a crash or a failed launch is reported at once and not after
        // the whole timeout.
        if (! isRunning())
        {
            failureText = "the application ended while starting";
            return false;
        }

        std::this_thread::sleep_for (milliseconds (100));
        mainWindow = x->findWindow (pid, windowTitle);
        if (mainWindow == 0)
            continue;

        auto shot = x->capture (mainWindow);
        if (! shot.isEmpty() && ! shot.isUniform() && ! shot.changed (last, shot.bounds(), 0))
            return true;
        last = std::move (shot);
    }

    // The child is left running after a timeout; close(), kill() or the destructor ends it.
    failureText = mainWindow == 0 ? "no window titled orvel appeared" : "the window was never painted";
    return false;
}

int StandaloneSession::close (milliseconds timeout)
{
    const auto until = Clock::now() + timeout;
    while (isRunning() && Clock::now() < until)
    {
        // Each round finds the window again and repeats the request, then polls for up to 25 * 20
        // = 500 ms. A request that came too early or went to a replaced window is thus made good
        // by the next.
        const auto shown = x->findWindow (pid, windowTitle);
        if (shown != 0)
            x->sendCloseRequest (shown);

        for (int i = 0; i < 25 && isRunning(); ++i)
            std::this_thread::sleep_for (milliseconds (20));
    }

    if (isRunning())
    {
        // -1 tells a program that had to be killed from one that closed and returned a status.
        kill();
        return -1;
    }
    return lastExitStatus;
}

XWindow StandaloneSession::window()
{
    // The remembered window is used while it is viewable; otherwise the search runs again, as the
    // program may have replaced it.
    if (mainWindow == 0 || ! x->isViewable (mainWindow))
        mainWindow = x->findWindow (pid, windowTitle);
    return mainWindow;
}

Rect StandaloneSession::windowBounds()
{
    return x->windowBounds (window());
}

// Relative to the window's corner, not the screen. A fixed window of 834 x 564 without the
// notification bar gives { 1, 27, 832, 536 }; with the bar, top is 57 and the height 506.
Rect StandaloneSession::contentBounds()
{
    const auto w = window();
    const auto bounds = x->windowBounds (w);
    if (bounds.isEmpty())
        return {};

    const int border = isResizable (x->xDisplay(), w) ? resizableBorder : fixedBorder;
    int top = border + titleBarHeight;
    // One pixel just under the title bar tells whether the notification bar is showing, with a
    // small tolerance in its colour.
    if (colourDistance (x->capture (w, { border + 2, top + 2, 1, 1 }).at (0, 0), notificationColour) <= 2)
        top += notificationHeight;

    return { border, top, bounds.width - 2 * border, bounds.height - top - border };
}

Point StandaloneSession::toScreen (Point inContent)
{
    const auto window = windowBounds();
    const auto content = contentBounds();
    // With the window at (100, 50) and content at (1, 27), the point (10, 20) lands on (111, 97).
    return { window.x + content.x + inContent.x, window.y + content.y + inContent.y };
}

void StandaloneSession::moveTo (Point p) { x->moveTo (toScreen (p)); }
void StandaloneSession::click (Point p, Modifiers modifiers) { x->click (toScreen (p), modifiers); }
void StandaloneSession::doubleClick (Point p, Modifiers modifiers) { x->doubleClick (toScreen (p), modifiers); }
void StandaloneSession::wheel (Point p, int notches, Modifiers modifiers) { x->wheel (toScreen (p), notches, modifiers); }

void StandaloneSession::drag (Point from, Point to, int steps, Modifiers modifiers)
{
    // Both ends are translated before the drag begins, so they refer to where the window stood
    // then.
    x->drag (toScreen (from), toScreen (to), steps, modifiers);
}

Screenshot StandaloneSession::screenshot()
{
    return x->capture (window());
}

Screenshot StandaloneSession::contentScreenshot()
{
    return x->capture (window(), contentBounds());
}

Screenshot StandaloneSession::settledScreenshot (milliseconds timeout)
{
    // Returns the first capture equal to the one 60 ms before it. If the picture keeps changing
    // until the timeout, the latest capture is returned with no sign that it never settled.
    const auto until = Clock::now() + timeout;
    auto last = screenshot();
    while (Clock::now() < until)
    {
        std::this_thread::sleep_for (milliseconds (60));
        auto next = screenshot();
        if (! next.changed (last, next.bounds(), 0))
            return next;
        last = std::move (next);
    }
    return last;
}
} // namespace standalone
