/*
 * Runs a private X server and acts on it from outside the application. VirtualDisplay starts Xvfb
 * and learns its display name; XDriver connects to a display by name, finds windows by process id,
 * sends input through XTest and captures windows into Screenshot objects, which can be compared,
 * cropped or written as PNG. Gestures are built from moveTo, press and release, each of which
 * waits for the server and pauses so that the application can react. Window queries give empty
 * results without a connection, while the input methods need an open one.
 */
#include "XDriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace standalone
{
namespace
{
// Windows of other clients can vanish between listing them and asking for their properties, and
// a capture can race a window going away; Xlib's default handler would end the test process.
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

// Gives -1 when the window carries no usable process id. The atom is looked up without being
// created: if it does not exist yet, no window can have the property.
long windowPid (Display* display, Window window)
{
    const Atom pidAtom = XInternAtom (display, "_NET_WM_PID", True);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    long pid = -1;

    if (pidAtom != None
        && XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &remaining, &data)
               == Success
        && data != nullptr)
    {
        // Xlib returns 32-bit items as an array of long, even where long has 64 bits, so the value
        // must be read as one.
        if (items == 1 && format == 32)
            pid = *reinterpret_cast<long*> (data);
        XFree (data);
    }
    return pid;
}

// The raw bytes of the window's name, whatever its encoding (the framework sets UTF8_STRING).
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

// Number of zero bits below the mask: 0x00ff00 gives 8. An empty mask gives 0; without the test
// for it the loop would not end.
int maskShift (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// PNG stores its integers highest byte first: 1920 becomes 00 00 07 80.
void appendBigEndian (std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int i = 3; i >= 0; --i)
        out.push_back ((unsigned char) (value >> (8 * i)));
}

// The length counts only the data, whereas the checksum covers the type and the data; that is why
// typeStart is taken after the length is written. The type must have four characters.
void appendChunk (std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data)
{
    appendBigEndian (png, (std::uint32_t) data.size());
    const std::size_t typeStart = png.size();
    png.insert (png.end(), type, type + 4);
    png.insert (png.end(), data.begin(), data.end());
    const auto crc = crc32 (0, png.data() + typeStart, (uInt) (png.size() - typeStart));
    appendBigEndian (png, (std::uint32_t) crc);
}
} // namespace

// ---------------------------------------------------------------------------------------------
Rect Rect::intersection (const Rect& other) const
{
    // { 0, 0, 10, 10 } and { 6, 4, 10, 10 } give { 6, 4, 4, 6 }. Rectangles that do not meet get a
    // width or height of 0, never a negative one.
    const int left = std::max (x, other.x), top = std::max (y, other.y);
    const int right = std::min (x + width, other.x + other.width), bottom = std::min (y + height, other.y + other.height);
    return { left, top, std::max (0, right - left), std::max (0, bottom - top) };
}

// The largest difference in one channel, not the sum: (10, 10, 10) and (13, 8, 10) are 3 apart.
int colourDistance (Rgb a, Rgb b)
{
    return std::max ({ std::abs (a.r - b.r), std::abs (a.g - b.g), std::abs (a.b - b.b) });
}

// The pixels must be width times height in number, row by row from the top, as at() computes its
// index from that.
Screenshot::Screenshot (int width, int height, std::vector<Rgb> p) : w (width), h (height), pixels (std::move (p)) {}

Rgb Screenshot::at (int x, int y) const
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return {};
    return pixels[(std::size_t) (y * w + x)];
}

Rgb Screenshot::meanColour (Rect area) const
{
    // Clipping first keeps at() from mixing its default colour for outside points into the mean,
    // and the empty case would divide by zero.
    area = area.intersection (bounds());
    if (area.isEmpty())
        return {};

    long r = 0, g = 0, b = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
        {
            const auto p = at (x, y);
            r += p.r;
            g += p.g;
            b += p.b;
        }
    // Adding half the count rounds to the nearest value: a sum of 7 over 4 pixels gives 2, not 1.
    const long n = (long) area.width * area.height;
    return { (int) ((r + n / 2) / n), (int) ((g + n / 2) / n), (int) ((b + n / 2) / n) };
}

// Compares every pixel with the area's first. An area without pixels counts as uniform, so an
// empty capture does not pass for a painted window.
bool Screenshot::isUniform (Rect area) const
{
    area = area.intersection (bounds());
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            if (at (x, y) != at (area.x, area.y))
                return false;
    return true;
}

double Screenshot::changedFraction (const Screenshot& other, Rect area, int tolerance) const
{
    // Pictures of different sizes count as wholly changed, as their pixels cannot be paired.
    if (other.w != w || other.h != h)
        return 1.0;

    area = area.intersection (bounds());
    if (area.isEmpty())
        return 0.0;

    // A difference equal to the tolerance still counts as unchanged.
    long changedPixels = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            if (colourDistance (at (x, y), other.at (x, y)) > tolerance)
                ++changedPixels;
    return (double) changedPixels / ((double) area.width * area.height);
}

// The area is clipped to the picture, so the result can be smaller than asked for; its (0, 0) is
// the corner of the clipped area.
Screenshot Screenshot::cropped (Rect area) const
{
    area = area.intersection (bounds());
    std::vector<Rgb> part;
    part.reserve ((std::size_t) (area.width * area.height));
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            part.push_back (at (x, y));
    return { area.width, area.height, std::move (part) };
}

bool Screenshot::writePng (const std::string& path) const
{
    if (isEmpty())
        return false;

    // Each row takes one filter byte and three bytes per pixel, so a 2 by 2 picture has 14 bytes
    // before compression.
    std::vector<unsigned char> rows;
    rows.reserve ((std::size_t) (h * (w * 3 + 1)));
    for (int y = 0; y < h; ++y)
    {
        rows.push_back (0); // no filter
        for (int x = 0; x < w; ++x)
        {
            const auto p = at (x, y);
            rows.insert (rows.end(), { (unsigned char) p.r, (unsigned char) p.g, (unsigned char) p.b });
        }
    }

    // Starts as the worst-case size of the buffer; compress2 replaces it with the length really
    // used, and the resize below cuts off the unused rest.
    uLongf packedSize = compressBound ((uLong) rows.size());
    std::vector<unsigned char> packed (packedSize);
    if (compress2 (packed.data(), &packedSize, rows.data(), (uLong) rows.size(), 6) != Z_OK)
        return false;
    packed.resize (packedSize);

    std::vector<unsigned char> header;
    appendBigEndian (header, (std::uint32_t) w);
    appendBigEndian (header, (std::uint32_t) h);
    header.insert (header.end(), { 8, 2, 0, 0, 0 }); // 8 bits, RGB, deflate, no filter set, no interlace

    std::vector<unsigned char> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    appendChunk (png, "IHDR", header);
    appendChunk (png, "IDAT", packed);
    appendChunk (png, "IEND", {});

    FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite (png.data(), 1, png.size(), file) == png.size();
    // fclose comes first in the condition so that the file is closed even after a failed write;
    // its result counts too, as buffered bytes may fail only then.
    return std::fclose (file) == 0 && written;
}

Screenshot Screenshot::withCursor (const CursorImage& cursor, Point hotSpot) const
{
    auto shown = *this;
    // The hot spot is the pixel of the cursor that points, so the image starts up and left of it:
    // a hot spot at (100, 50) with offset (4, 2) puts the corner at (96, 48).
    const int left = hotSpot.x - cursor.hotX, top = hotSpot.y - cursor.hotY;
    for (int y = 0; y < cursor.height; ++y)
        for (int x = 0; x < cursor.width; ++x)
        {
            const int px = left + x, py = top + y;
            // Parts of the cursor beyond the edge of the picture are left out.
            if (px < 0 || py < 0 || px >= w || py >= h)
                continue;

            // Premultiplied: the cursor's colour plus what it leaves of the picture below.
            const auto argb = cursor.argb[(std::size_t) (y * cursor.width + x)];
            // With alpha 128 and red 128 over white, red becomes 128 + 255 * 127 / 255 = 255. The
            // limit of 255 catches cursor colours that are larger than their alpha allows.
            const int alpha = (int) (argb >> 24);
            auto& p = shown.pixels[(std::size_t) (py * w + px)];
            p.r = std::min (255, (int) ((argb >> 16) & 0xff) + p.r * (255 - alpha) / 255);
            p.g = std::min (255, (int) ((argb >> 8) & 0xff) + p.g * (255 - alpha) / 255);
            p.b = std::min (255, (int) (argb & 0xff) + p.b * (255 - alpha) / 255);
        }
    return shown;
}

// ---------------------------------------------------------------------------------------------
VirtualDisplay::VirtualDisplay()
{
    int numberPipe[2];
    if (pipe (numberPipe) != 0)
        return;
    // Only the read end closes on exec. Xvfb must inherit the write end, whose number it gets on
    // its command line.
    fcntl (numberPipe[0], F_SETFD, FD_CLOEXEC);

    pid = fork();
    if (pid == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGTERM); // never outlive the test
        const int quiet = open ("/dev/null", O_WRONLY);
        dup2 (quiet, STDOUT_FILENO);
        dup2 (quiet, STDERR_FILENO);
        const auto fd = std::to_string (numberPipe[1]);
        execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-noreset",
                "-nolisten", "tcp", static_cast<char*> (nullptr));
        // Reached only when Xvfb could not be started. _exit skips the exit handlers and stream
        // buffers copied from the test process.
        _exit (127);
    }
    // The parent's copy must go: while it is open, the pipe would not report its end if Xvfb died,
    // and the loop below would sit out its timeout.
    close (numberPipe[1]);

    // Xvfb writes the display number once it accepts connections.
    std::string number;
    pollfd wait { numberPipe[0], POLLIN, 0 };
    char c = 0;
    // Reads byte by byte up to the newline, so "42" makes the name ":42". The ten seconds apply to
    // each byte; a timeout, a closed pipe or a failed fork also ends the loop.
    while (pid > 0 && poll (&wait, 1, 10000) > 0 && read (numberPipe[0], &c, 1) == 1 && c != '\n')
        number += c;
    close (numberPipe[0]);

    if (! number.empty())
        name = ":" + number;
}

VirtualDisplay::~VirtualDisplay()
{
    // The check matters because kill() with 0 or -1 would signal a whole group of processes.
    // Waiting afterwards reaps the server, so no zombie stays behind.
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
    }
}

// ---------------------------------------------------------------------------------------------
XDriver::XDriver (const std::string& displayName)
{
    // The handler holds for the whole process, not just this connection. Failed requests then show
    // only in their return values, which the methods below check.
    XSetErrorHandler (ignoreXErrors);
    display = XOpenDisplay (displayName.c_str());
    if (display == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Without XTest no input can be sent, so the driver ends in the same state as after a failed
    // connection: no display.
    if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (display);
        display = nullptr;
        return;
    }

    // The framework looks these up only if they exist when it starts; without a window manager
    // nothing else makes them.
    protocolsAtom = XInternAtom (display, "WM_PROTOCOLS", False);
    deleteWindowAtom = XInternAtom (display, "WM_DELETE_WINDOW", False);
    XSync (display, False);
}

XDriver::~XDriver()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

// Looks only at direct children of the root, where top-level windows stay when no window manager
// reparents them. The order is Xlib's stacking order, bottom first.
std::vector<XWindow> XDriver::windowsOf (pid_t pid) const
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<XWindow> found;

    if (display == nullptr || XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return found;

    for (unsigned int i = 0; i < count; ++i)
        if (windowPid (display, children[i]) == pid && isViewable (children[i]))
            found.push_back (children[i]);

    if (children != nullptr)
        XFree (children);
    return found;
}

// Titles are compared byte for byte; of several matches the lowest in the stacking order wins.
XWindow XDriver::findWindow (pid_t pid, const std::string& title) const
{
    for (const auto window : windowsOf (pid))
        if (windowName (display, window) == title)
            return window;
    return None;
}

bool XDriver::isViewable (XWindow window) const
{
    XWindowAttributes attributes;
    return display != nullptr && window != None && XGetWindowAttributes (display, window, &attributes) != 0
           && attributes.map_state == IsViewable;
}

Rect XDriver::windowBounds (XWindow window) const
{
    XWindowAttributes attributes;
    if (display == nullptr || window == None || XGetWindowAttributes (display, window, &attributes) == 0)
        return {};

    // The position among the attributes is relative to the parent window, so the window's origin
    // is translated to the root to get its place on the screen.
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

void XDriver::flushAndPause() const
{
    // XSync returns once the server has handled the requests; the pause then gives the application
    // time to react to the events.
    XSync (display, False);
    std::this_thread::sleep_for (stepDelay);
}

void XDriver::moveTo (Point p)
{
    // Screen -1 stands for the one the pointer is on; the point is in screen coordinates.
    XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
    flushAndPause();
}

void XDriver::setKeys (Modifiers keys, bool down)
{
    // XTest takes key codes, not symbols, so each symbol is looked up in the server's keyboard
    // mapping. The flags are tested separately and can be combined.
    for (const auto& [key, symbol] : { std::pair { shiftKey, XK_Shift_L }, std::pair { altKey, XK_Alt_L } })
        if ((keys & key) != 0)
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, (KeySym) symbol), down ? True : False, CurrentTime);
    // Without modifiers there is no key event to wait for, so plain clicks skip this delay.
    if (keys != noModifiers)
        flushAndPause();
}

void XDriver::keyDown (Modifiers keys) { setKeys (keys, true); }
void XDriver::keyUp (Modifiers keys) { setKeys (keys, false); }

// Modifiers go down before the button here and come up after it in release(), so the application
// sees them held for the whole press. Both calls need the same modifiers, or a key stays down.
void XDriver::press (int button, Modifiers modifiers)
{
    keyDown (modifiers);
    XTestFakeButtonEvent (display, (unsigned int) button, True, CurrentTime);
    flushAndPause();
}

void XDriver::release (int button, Modifiers modifiers)
{
    XTestFakeButtonEvent (display, (unsigned int) button, False, CurrentTime);
    flushAndPause();
    keyUp (modifiers);
}

void XDriver::click (Point p, Modifiers modifiers, int button)
{
    moveTo (p);
    press (button, modifiers);
    release (button, modifiers);
}

void XDriver::doubleClick (Point p, Modifiers modifiers)
{
    moveTo (p);
    // The modifiers are held from before the first press until after the second release, instead
    // of being pressed anew for each click.
    keyDown (modifiers);
    for (int i = 0; i < 2; ++i)
    {
        press (1);
        release (1);
    }
    keyUp (modifiers);
}

void XDriver::drag (Point from, Point to, int steps, Modifiers modifiers, int button)
{
    moveTo (from);
    press (button, modifiers);
    // At least one step avoids a division by zero and makes sure the pointer reaches the end
    // point.
    steps = std::max (1, steps);
    // Multiplying before dividing lands the last step exactly on the target: from y 300 to 200 in
    // 20 steps the pointer goes to 295, 290 and so on down to 200.
    for (int i = 1; i <= steps; ++i)
        moveTo ({ from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps });
    release (button, modifiers);
}

void XDriver::wheel (Point p, int notches, Modifiers modifiers)
{
    moveTo (p);
    keyDown (modifiers);
    // X reports a wheel as buttons, 4 for up and 5 for down, with one press and release per notch:
    // -3 sends button 5 three times. With 0 only the pointer moves.
    const unsigned int button = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs (notches); ++i)
    {
        XTestFakeButtonEvent (display, button, True, CurrentTime);
        XTestFakeButtonEvent (display, button, False, CurrentTime);
        flushAndPause();
    }
    keyUp (modifiers);
}

Screenshot XDriver::capture (XWindow window, Rect area) const
{
    const auto bounds = windowBounds (window);
    if (bounds.isEmpty())
        return {};

    // An empty area means the whole window. Anything else is clipped to it, because XGetImage
    // fails for a rectangle that reaches outside the window.
    area = area.isEmpty() ? Rect { 0, 0, bounds.width, bounds.height } : area.intersection ({ 0, 0, bounds.width, bounds.height });
    if (area.isEmpty())
        return {};

    XImage* image = XGetImage (display, window, area.x, area.y, (unsigned int) area.width, (unsigned int) area.height,
                               AllPlanes, ZPixmap);
    // The window can still vanish after its bounds were read; the request then fails and the
    // capture is empty.
    if (image == nullptr)
        return {};

    const int rs = maskShift (image->red_mask), gs = maskShift (image->green_mask), bs = maskShift (image->blue_mask);
    const auto channel = [] (unsigned long pixel, unsigned long mask, int shift) {
        // Scales a channel of any depth to 0..255: with mask 0xf800 the top value is 31, so 31
        // becomes 255 and 16 becomes 131. A zero mask gives 0 without dividing by zero.
        const auto top = mask >> shift;
        return (int) (((pixel & mask) >> shift) * 255 / (top == 0 ? 1 : top));
    };

    std::vector<Rgb> pixels;
    pixels.reserve ((std::size_t) (area.width * area.height));
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            pixels.push_back ({ channel (pixel, image->red_mask, rs), channel (pixel, image->green_mask, gs),
                                channel (pixel, image->blue_mask, bs) });
        }

    // Frees the pixel data along with the image, so it must follow the last XGetPixel.
    XDestroyImage (image);
    return { area.width, area.height, std::move (pixels) };
}

Point XDriver::pointer() const
{
    Window root = None, child = None;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
    return { rootX, rootY };
}

CursorImage XDriver::cursor() const
{
    int eventBase = 0, errorBase = 0;
    if (! XFixesQueryExtension (display, &eventBase, &errorBase))
        return {};

    XFixesCursorImage* image = XFixesGetCursorImage (display);
    if (image == nullptr)
        return {};

    CursorImage shown { image->width, image->height, image->xhot, image->yhot, {} };
    shown.argb.reserve ((std::size_t) (image->width * image->height));
    // Xlib hands each 32-bit pixel over in a long.
    for (int i = 0; i < image->width * image->height; ++i)
        shown.argb.push_back ((std::uint32_t) image->pixels[i]);
    // The pixels must be copied out before this, as they are released with the image.
    XFree (image);
    return shown;
}

// Sends the message a window manager would send for its close button. The application decides how
// to respond, and nothing here waits for it, so the caller has to watch for the exit.
void XDriver::sendCloseRequest (XWindow window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocolsAtom;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) deleteWindowAtom;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
}

void XDriver::resize (XWindow window, int width, int height)
{
    XResizeWindow (display, window, (unsigned) width, (unsigned) height);
    // Sends the request without waiting for it, so the window may still have its old size on
    // return.
    XFlush (display);
}
} // namespace standalone
