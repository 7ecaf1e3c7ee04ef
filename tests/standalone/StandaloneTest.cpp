#include "HostileXml.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines macros such as None and Bool.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

long windowPid (Display* display, Window window)
{
    const Atom pidAtom = XInternAtom (display, "_NET_WM_PID", True);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    long pid = -1;

    if (pidAtom != None
        && XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &remaining,
                               &data)
               == Success
        && data != nullptr)
    {
        if (items == 1 && format == 32)
            pid = *reinterpret_cast<long*> (data);
        XFree (data);
    }
    return pid;
}

std::string windowName (Display* display, Window window)
{
    XTextProperty property {};
    std::string result;
    if (XGetWMName (display, window, &property) != 0 && property.value != nullptr)
    {
        result.assign (reinterpret_cast<const char*> (property.value), property.nitems);
        XFree (property.value);
    }
    return result;
}

// The viewable top-level window of the process with the given title, or None.
Window findWindow (Display* display, pid_t pid, const std::string& title)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = None;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return None;

    for (unsigned int i = 0; i < count && found == None; ++i)
    {
        XWindowAttributes attributes;
        if (windowPid (display, children[i]) == pid && XGetWindowAttributes (display, children[i], &attributes) != 0
            && attributes.map_state == IsViewable && windowName (display, children[i]) == title)
            found = children[i];
    }

    if (children != nullptr)
        XFree (children);
    return found;
}

// Waits for the process to end; -1 on timeout.
int waitForExit (pid_t pid, Clock::duration timeout)
{
    const auto until = Clock::now() + timeout;
    while (Clock::now() < until)
    {
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return -1;
}

// Windows of other clients can vanish between listing and asking for their properties; Xlib's
// default handler would end the test process then and leave the application running.
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

// Starts the application with its home and config folder at `folder`, waits for its window, asks
// it to close as a window manager would and expects a clean exit.
void showAndClose (const char* folder)
{
    XSetErrorHandler (ignoreXErrors);
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "needs a display: run under xvfb-run";

    // The application looks these up only if they exist when it starts; without a window
    // manager nothing has made them yet.
    const Atom protocols = XInternAtom (display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    XSync (display, False);

    const pid_t pid = fork();
    ASSERT_GE (pid, 0);
    if (pid == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGKILL); // never outlive the test, which would hold ctest's pipes
        setenv ("HOME", folder, 1);
        setenv ("XDG_CONFIG_HOME", folder, 1);
        execl (ORVEL_STANDALONE, ORVEL_STANDALONE, static_cast<char*> (nullptr));
        _exit (127);
    }

    Window window = None;
    const auto until = Clock::now() + std::chrono::seconds (20);
    while (window == None && Clock::now() < until && waitpid (pid, nullptr, WNOHANG) == 0)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        window = findWindow (display, pid, "orvel");
    }

    if (window == None)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        XCloseDisplay (display);
        FAIL() << "no window titled orvel within 20 s";
    }

    // What a window manager sends when the user closes the window. The application may still
    // be replacing its first window while it starts, and a close request to a window on its way
    // out is lost, so the request is repeated to whichever window shows until the process ends.
    int status = -1;
    const auto quitUntil = Clock::now() + std::chrono::seconds (15);
    while (status == -1 && Clock::now() < quitUntil)
    {
        if (window != None)
        {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long) deleteWindow;
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent (display, window, False, NoEventMask, &event);
            XFlush (display);
        }
        status = waitForExit (pid, std::chrono::milliseconds (500));
        window = findWindow (display, pid, "orvel");
    }
    if (status == -1)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
    EXPECT_EQ (status, 0);

    XCloseDisplay (display);
}

// A home and config folder of the test's own: the application keeps its properties there.
struct TemporaryFolder
{
    TemporaryFolder() { EXPECT_NE (mkdtemp (path), nullptr); }
    ~TemporaryFolder() { std::filesystem::remove_all (path); }
    char path[32] = "/tmp/orvel-standalone-XXXXXX";
};

TEST (Standalone, ShowsItsWindowAndQuitsWhenAsked)
{
    const TemporaryFolder folder;
    showAndClose (folder.path);
}

// A settings file that would overflow the framework parser's stack is read as no settings.
class StandaloneWithHostileSettings : public testing::TestWithParam<size_t> {};

TEST_P (StandaloneWithHostileSettings, StartsAndQuits)
{
    const auto [name, text] = hostileXml::all ("orvelSettings", 200000)[GetParam()];
    SCOPED_TRACE (name);
    const TemporaryFolder folder;
    const auto settings = std::filesystem::path (folder.path) / "orvel" / "Settings.xml";
    std::filesystem::create_directories (settings.parent_path());
    std::ofstream (settings, std::ios::binary) << text;

    showAndClose (folder.path);
}

INSTANTIATE_TEST_SUITE_P (Documents, StandaloneWithHostileSettings,
                          testing::Range<size_t> (0, hostileXml::all ("orvelSettings", 1).size()),
                          [] (const testing::TestParamInfo<size_t>& p)
                          {
                              const auto documents = hostileXml::all ("orvelSettings", 1);
                              std::string name;
                              bool wordStart = true;
                              for (const char c : documents[p.param].first)
                              {
                                  if (std::isalnum ((unsigned char) c))
                                      name += wordStart ? (char) std::toupper ((unsigned char) c) : c;
                                  wordStart = ! std::isalnum ((unsigned char) c);
                              }
                              return name;
                          });
} // namespace
