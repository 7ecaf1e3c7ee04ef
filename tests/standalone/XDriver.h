#pragma once

// Driving X applications as a user would, for the end-to-end tests: a private virtual display,
// real pointer and key input through the XTest extension (the server delivers it exactly like a
// physical mouse), screenshots of window areas, and the close request a window manager sends.

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// Xlib's types without its macros (None, Bool, Status ...), which clash with test frameworks.
typedef struct _XDisplay Display;
typedef unsigned long XWindow;

namespace standalone
{
struct Point
{
    int x = 0, y = 0;
};

struct Rect
{
    int x = 0, y = 0, width = 0, height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains (Point p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    Point centre() const { return { x + width / 2, y + height / 2 }; }
    Rect intersection (const Rect& other) const;
};

struct Rgb
{
    int r = 0, g = 0, b = 0;
    bool operator== (const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!= (const Rgb& o) const { return ! operator== (o); }
};

// Largest difference of the three channels.
int colourDistance (Rgb a, Rgb b);

// The image of the pointer's cursor as the server shows it, with its hot spot; empty when the
// server could not say.
struct CursorImage
{
    int width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<std::uint32_t> argb; // premultiplied, row by row

    bool isEmpty() const { return argb.empty(); }
    bool operator== (const CursorImage& o) const
    {
        return width == o.width && height == o.height && hotX == o.hotX && hotY == o.hotY && argb == o.argb;
    }
    bool operator!= (const CursorImage& o) const { return ! operator== (o); }
};

// The pixels of a window area at the time of the capture, 8 bits per channel.
class Screenshot
{
public:
    Screenshot() = default;
    Screenshot (int width, int height, std::vector<Rgb> pixels);

    int width() const { return w; }
    int height() const { return h; }
    bool isEmpty() const { return pixels.empty(); }
    Rect bounds() const { return { 0, 0, w, h }; }

    Rgb at (int x, int y) const;
    Rgb meanColour (Rect area) const;
    Rgb meanColour() const { return meanColour (bounds()); }

    // True when every pixel of the area has the same colour (an unpainted window).
    bool isUniform (Rect area) const;
    bool isUniform() const { return isUniform (bounds()); }

    // The share (0 to 1) of the area's pixels whose colour differs from the other capture's by
    // more than tolerance in some channel; 1 when the captures differ in size.
    double changedFraction (const Screenshot& other, Rect area, int tolerance = 8) const;
    bool changed (const Screenshot& other, Rect area, int tolerance = 8) const { return changedFraction (other, area, tolerance) > 0.0; }

    // A part of the capture, clipped to it.
    Screenshot cropped (Rect area) const;

    // Writes an 8-bit RGB PNG, to look at.
    bool writePng (const std::string& path) const;

    // The capture with a cursor drawn over it, its hot spot at the given point: what the user
    // sees, as the server leaves the cursor out of every capture.
    Screenshot withCursor (const CursorImage& cursor, Point hotSpot) const;

private:
    int w = 0, h = 0;
    std::vector<Rgb> pixels;
};

// An Xvfb server of the caller's own (1920 x 1200, 24 bits, never resetting), so tests can send
// pointer input side by side without moving each other's pointer. Ended by its process id.
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();

    bool ok() const { return ! name.empty(); }
    const std::string& displayName() const { return name; } // ":<number>"

private:
    pid_t pid = -1;
    std::string name;
};

// Keys held around pointer actions.
enum Modifiers : unsigned
{
    noModifiers = 0,
    shiftKey = 1,
    altKey = 2,
};
inline Modifiers operator| (Modifiers a, Modifiers b) { return Modifiers ((unsigned) a | (unsigned) b); }

// A connection to an X display. Pointer positions are in root (screen) coordinates. Every action
// is flushed to the server at once and followed by a short pause (stepDelay), as a hand would
// take; applications react asynchronously, so tests wait for what they expect to see.
class XDriver
{
public:
    explicit XDriver (const std::string& displayName);
    ~XDriver();

    bool ok() const { return display != nullptr; }
    Display* xDisplay() const { return display; }

    // The viewable top-level windows of the process (its main window, open menus ...).
    std::vector<XWindow> windowsOf (pid_t pid) const;
    // The viewable top-level window of the process with the given title, or 0.
    XWindow findWindow (pid_t pid, const std::string& title) const;
    // Where a window lies on the screen; empty when it is gone.
    Rect windowBounds (XWindow window) const;
    bool isViewable (XWindow window) const;

    void moveTo (Point p);
    void press (int button = 1, Modifiers modifiers = noModifiers);
    void release (int button = 1, Modifiers modifiers = noModifiers);
    void click (Point p, Modifiers modifiers = noModifiers, int button = 1);
    // Two clicks within the framework's double-click time.
    void doubleClick (Point p, Modifiers modifiers = noModifiers);
    // Press at from, move to `to` in `steps` even steps, release there.
    void drag (Point from, Point to, int steps = 20, Modifiers modifiers = noModifiers, int button = 1);
    // Wheel notches at p: positive turns away from the user (up), negative toward.
    void wheel (Point p, int notches, Modifiers modifiers = noModifiers);
    void keyDown (Modifiers keys);
    void keyUp (Modifiers keys);

    // An area of the window in its own coordinates (the whole window when empty); an empty
    // capture when the window is gone or the area lies outside it.
    Screenshot capture (XWindow window, Rect area = {}) const;

    // Where the pointer is, in root coordinates.
    Point pointer() const;
    // The cursor the server shows at the pointer now (the XFixes extension), whichever window
    // chose it.
    CursorImage cursor() const;

    // What a window manager sends when the user closes a window (WM_PROTOCOLS, WM_DELETE_WINDOW).
    void sendCloseRequest (XWindow window);
    // What a window manager does while the user drags a window's corner: the window's new size.
    void resize (XWindow window, int width, int height);

    std::chrono::milliseconds stepDelay { 8 };

private:
    void flushAndPause() const;
    void setKeys (Modifiers keys, bool down);

    Display* display = nullptr;
    unsigned long protocolsAtom = 0, deleteWindowAtom = 0;
};
} // namespace standalone
