// The harness itself: the saved-state codecs against hand-made encodings, and the X driver's
// input and screenshots against a window of the test's own on a private display, which records
// exactly what the server delivers.

#include "StandaloneState.h"
#include "XDriver.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace
{
using namespace standalone;
using Bytes = std::vector<std::uint8_t>;

// Only builds a path and creates nothing, so each test writes and removes its own file. The
// process id keeps test processes that run at the same time off each other's files.
std::filesystem::path temporaryFile (const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("orvel-harness-" + std::to_string (getpid()) + "-" + name);
}
} // namespace

// The last case, worked through: 01 02 03 read as one little-endian number is 0x030201, and its
// 6-bit groups from the lowest up are 1, 8, 48 and 0. The alphabet starts with "." for 0, then "A"
// for 1, so "H" is 8 and "v" is 48, which gives "AHv.". A single byte needs two groups, hence the
// two dots after the separator for 0x00.
TEST (MemoryBlockText, MatchesTheFrameworksEncoding)
{
    // The count, a dot, then 6-bit groups least significant bit first: 0xff is 63 ("+") and
    // the remaining two set bits (3, "C").
    const std::pair<Bytes, std::string> cases[] {
        { {}, "0." },
        { { 0x00 }, "1..." },
        { { 0xff }, "1.+C" },
        { { 0x01, 0x02, 0x03 }, "3.AHv." },
    };
    for (const auto& [bytes, text] : cases)
    {
        EXPECT_EQ (encodeMemoryBlock (bytes), text);
        EXPECT_EQ (decodeMemoryBlock (text), bytes) << text;
    }

    EXPECT_EQ (decodeMemoryBlock ("1.+\nC"), Bytes { 0xff }) << "characters outside the alphabet are skipped";
    // Two characters carry 12 bits while a count of 2 asks for 16; the bits not supplied read as
    // zero.
    EXPECT_EQ (decodeMemoryBlock ("2.+C"), (Bytes { 0xff, 0x00 })) << "the count decides the size";
    // Without a leading decimal count there is no size to decode to, so the result is empty rather
    // than a guess from the text's length.
    EXPECT_FALSE (decodeMemoryBlock ("+C").has_value());
    EXPECT_FALSE (decodeMemoryBlock (".+C").has_value());
    EXPECT_FALSE (decodeMemoryBlock ("x1.+C").has_value());

    Bytes every;
    // 37 is odd, so i * 37 + 11 modulo 256 takes each byte value exactly once.
    for (int i = 0; i < 256; ++i)
        every.push_back ((std::uint8_t) (i * 37 + 11));
    // Steps of 7 run through lengths 0, 7, 14 up to 252. As 7 leaves 1 when divided by 3, all
    // three remainders occur, and with them a last group holding 6, 2 or 4 bits of data.
    for (std::size_t n = 0; n <= every.size(); n += 7)
    {
        const Bytes part (every.begin(), every.begin() + (std::ptrdiff_t) n);
        EXPECT_EQ (decodeMemoryBlock (encodeMemoryBlock (part)), part) << n << " bytes";
    }
}

TEST (XmlBlock, HeaderTextAndZero)
{
    // Four fixed bytes, the text length as a 32-bit little-endian number, the text, and a closing
    // zero. The length is 4 for "<a/>": it does not count the zero.
    const auto block = makeXmlBlock ("<a/>");
    EXPECT_EQ (block, (Bytes { 0x56, 0x43, 0x32, 0x21, 4, 0, 0, 0, '<', 'a', '/', '>', 0 }));
    EXPECT_EQ (readXmlBlock (block), "<a/>");

    auto wrongMagic = block;
    wrongMagic[0] = 0x57;
    EXPECT_FALSE (readXmlBlock (wrongMagic).has_value());
    // Ten bytes are the whole 8-byte header and two of the four text bytes it promises, so the
    // length has to be checked against what is really there.
    EXPECT_FALSE (readXmlBlock (Bytes (block.begin(), block.begin() + 10)).has_value()) << "cut short";
    // Shorter than the header itself, which must be refused before the length field is read.
    EXPECT_FALSE (readXmlBlock ({ 0x56, 0x43 }).has_value());
}

TEST (SavedStateText, ReadsRootParametersAndSlot)
{
    // The "broken" entry has no value and the "nested" one sits inside AB, so neither may reach
    // the parameters. The AB attributes are kept as text, unlike the parameter values, which
    // become numbers.
    const auto state = parseSavedState (
        "<orvelState uiScale=\"1.5000\"><PARAM id=\"reduction\" value=\"7.25\"/><PARAM id=\"hq\" value=\"1.0\"/>"
        "<PARAM id=\"broken\"/><AB on=\"B\" reduction=\"3.0\"><PARAM id=\"nested\" value=\"9\"/></AB></orvelState>");
    ASSERT_TRUE (state.has_value());
    EXPECT_EQ (state->rootTag, "orvelState");
    EXPECT_EQ (state->attributes.at ("uiScale"), "1.5000");
    EXPECT_EQ (state->parameters, (std::map<std::string, double> { { "reduction", 7.25 }, { "hq", 1.0 } }))
        << "only entries of the root with an id and a value";
    EXPECT_EQ (state->abSlot, (std::map<std::string, std::string> { { "on", "B" }, { "reduction", "3.0" } }));

    // A tag left open must fail the whole parse; a partly filled state would look like a valid
    // one.
    EXPECT_FALSE (parseSavedState ("<orvelState><PARAM></orvelState>").has_value());
    EXPECT_FALSE (parseSavedState ("").has_value());
}

TEST (PropertiesFile, WritesAndReadsNamedValues)
{
    const auto file = temporaryFile ("properties.settings");
    // The second value holds characters that XML reserves, so it survives only if writing escapes
    // them and reading undoes that.
    const std::map<std::string, std::string> values { { "filterState", "12.ab+C" }, { "odd", "a<b & \"c\"" } };
    ASSERT_TRUE (writeProperties (file, values));
    EXPECT_EQ (readProperties (file), values);

    // The framework keeps some values as XML inside their entry.
    std::ofstream (file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                            "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\"/>\n  </VALUE>\n"
                            "  <VALUE name=\"filterState\" val=\"" + encodeSavedState ("<orvelState uiScale=\"2.0\"/>") + "\"/>\n"
                            "</PROPERTIES>\n";
    // The temporary stream above closes at the end of its statement, so the text is in the file
    // before this reads it. An entry with a child element in place of a val attribute is still
    // listed, with empty text.
    EXPECT_EQ (readProperties (file), (std::map<std::string, std::string> { { "audioSetup", "" },
                                                                             { "filterState", encodeSavedState ("<orvelState uiScale=\"2.0\"/>") } }));
    // Goes through both layers: the entry is looked up in the file, then its text is decoded back
    // to the XML of the state.
    const auto state = readSavedState (file);
    ASSERT_TRUE (state.has_value());
    EXPECT_EQ (state->attributes.at ("uiScale"), "2.0");

    std::filesystem::remove (file);
    // A file that does not exist gives no values and no state instead of an error.
    EXPECT_TRUE (readProperties (file).empty());
    EXPECT_FALSE (readSavedState (file).has_value());
}

// ---------------------------------------------------------------------------------------------
// A window of the test's own on a private display: two coloured halves, and every pointer, key
// and client event the server delivers to it, recorded.
class ProbeWindow : public ::testing::Test
{
protected:
    static constexpr int left = 300, top = 200, width = 400, height = 300;

    // A failed ASSERT here leaves SetUp at once and gtest skips the test body but still calls
    // TearDown, which is why probe may be null there.
    void SetUp() override
    {
        ASSERT_TRUE (screen.ok()) << "Xvfb did not start";
        ASSERT_TRUE (driver.ok());
        probe = XOpenDisplay (screen.displayName().c_str());
        ASSERT_NE (probe, nullptr);

        window = XCreateSimpleWindow (probe, DefaultRootWindow (probe), left, top, width, height, 0, 0, 0);
        XSetWindowAttributes attributes {};
        // Keeps any window manager from moving or framing the window, so left and top hold as its
        // real position. It is set before mapping, since that is when it takes effect.
        attributes.override_redirect = True;
        XChangeWindowAttributes (probe, window, CWOverrideRedirect, &attributes);
        XSelectInput (probe, window, ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ExposureMask);
        XMapRaised (probe, window);
        XSync (probe, False);
        // Painting comes after the map request has been synced: what is drawn into an unmapped
        // window is lost.
        paintHalves();
        // Throws away whatever mapping the window caused, so that a test sees only the events of
        // its own actions.
        events();
    }

    void TearDown() override
    {
        // Closing the connection also destroys the window. It happens before the fixture's members
        // go, so the server is still there to talk to.
        if (probe != nullptr)
            XCloseDisplay (probe);
    }

    // The left half red, the right half blue.
    void paintHalves()
    {
        fill ({ 0, 0, width / 2, height }, 0xff0000);
        fill ({ width / 2, 0, width / 2, height }, 0x0000ff);
    }

    void fill (Rect area, unsigned long rgb)
    {
        // Waiting for the server at the end matters because the driver captures over its own
        // connection, and X keeps no order between requests of two clients.
        const auto gc = XCreateGC (probe, window, 0, nullptr);
        XSetForeground (probe, gc, rgb);
        XFillRectangle (probe, window, gc, area.x, area.y, (unsigned int) area.width, (unsigned int) area.height);
        XFreeGC (probe, gc);
        XSync (probe, False);
    }

    // The events that arrived within a moment of the last action.
    std::vector<XEvent> events()
    {
        // Waits the full 150 ms even after something has arrived, so a surplus press or a late
        // release is caught too. Each call empties the queue, and the next one starts fresh.
        std::vector<XEvent> received;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (150);
        while (std::chrono::steady_clock::now() < until)
        {
            // XNextEvent blocks on an empty queue; asking XPending first keeps the loop within its
            // time.
            while (XPending (probe) > 0)
            {
                XEvent event;
                XNextEvent (probe, &event);
                if (event.type != Expose)
                    received.push_back (event);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return received;
    }

    static std::vector<XEvent> ofType (const std::vector<XEvent>& all, int type)
    {
        std::vector<XEvent> some;
        for (const auto& e : all)
            if (e.type == type)
                some.push_back (e);
        return some;
    }

    // From window to screen coordinates. The window is a direct child of the root and has no
    // border, so adding its origin is enough: (40, 50) becomes (340, 250).
    Point onScreen (int x, int y) const { return { left + x, top + y }; }

    // Must stay declared before the driver, whose initialiser asks it for the display name.
    // Members are destroyed in reverse, so the driver also goes first.
    VirtualDisplay screen;
    XDriver driver { screen.displayName() };
    Display* probe = nullptr;
    Window window = 0;
};

TEST_F (ProbeWindow, ClicksArriveWhereAndWithTheKeysAsked)
{
    const struct
    {
        Modifiers modifiers;
        unsigned int state;
    } cases[] { { noModifiers, 0 }, { shiftKey, ShiftMask }, { altKey, Mod1Mask }, { shiftKey | altKey, ShiftMask | Mod1Mask } };

    for (const auto& c : cases)
    {
        driver.click (onScreen (40, 50), c.modifiers);
        const auto received = events();
        const auto presses = ofType (received, ButtonPress), releases = ofType (received, ButtonRelease);
        ASSERT_EQ (presses.size(), 1u) << c.state;
        ASSERT_EQ (releases.size(), 1u);
        EXPECT_EQ (presses[0].xbutton.button, 1u);
        EXPECT_EQ (presses[0].xbutton.x, 40);
        EXPECT_EQ (presses[0].xbutton.y, 50);
        // The state may carry other bits, such as locks, so only the two keys under test are
        // compared.
        EXPECT_EQ (presses[0].xbutton.state & (ShiftMask | Mod1Mask), c.state);
        EXPECT_EQ (releases[0].xbutton.state & (ShiftMask | Mod1Mask), c.state) << "keys held until after the release";
        // X reports the state as it was just before the event, so button 1 still counts as down in
        // its own release.
        EXPECT_EQ (releases[0].xbutton.state & Button1Mask, (unsigned int) Button1Mask);
    }
}

TEST_F (ProbeWindow, DoubleClickIsTwoQuickPressesOnOneSpot)
{
    driver.doubleClick (onScreen (120, 80));
    const auto presses = ofType (events(), ButtonPress);
    ASSERT_EQ (presses.size(), 2u);
    EXPECT_EQ (presses[0].xbutton.x, presses[1].xbutton.x);
    EXPECT_EQ (presses[0].xbutton.y, presses[1].xbutton.y);
    // Event times are the server's milliseconds, so delays in this process do not affect the
    // difference.
    EXPECT_LT (presses[1].xbutton.time - presses[0].xbutton.time, 200u) << "well within a double-click time";
}

TEST_F (ProbeWindow, DragMovesInStepsWithTheButtonHeld)
{
    // 100 pixels upward in 10 steps, so about 10 pixels each; y falls as the pointer rises.
    driver.drag (onScreen (100, 200), onScreen (100, 100), 10, shiftKey);
    const auto received = events();
    const auto motion = ofType (received, MotionNotify);
    ASSERT_EQ (ofType (received, ButtonPress).size(), 1u);
    ASSERT_EQ (ofType (received, ButtonRelease).size(), 1u);
    ASSERT_GE (motion.size(), 10u);

    // One below the starting row, so the first move with the button held passes the same checks as
    // the rest: 201 to 190 is 11, later steps are 10. The limit of 9 leaves a pixel for rounding.
    int lastY = 201;
    for (const auto& m : motion)
    {
        if ((m.xmotion.state & Button1Mask) == 0)
            continue; // the move to the start, before the press
        EXPECT_EQ (m.xmotion.state & ShiftMask, (unsigned int) ShiftMask);
        EXPECT_LT (m.xmotion.y, lastY) << "always upward";
        EXPECT_GE (lastY - m.xmotion.y, 9) << "in even steps";
        lastY = m.xmotion.y;
    }
    // The pointer has to reach the target while the button is still down, not merely be released
    // there.
    EXPECT_EQ (lastY, 100);
    EXPECT_EQ (ofType (received, ButtonRelease)[0].xbutton.y, 100);
}

TEST_F (ProbeWindow, WheelNotchesAreButtonsFourAndFive)
{
    // X has no wheel event: each notch is a press and release of a button, 4 for positive counts
    // and 5 for negative ones. So 3 gives three presses of button 4.
    for (const auto& [notches, button] : { std::pair { 3, 4u }, std::pair { -2, 5u } })
    {
        driver.wheel (onScreen (200, 150), notches, altKey);
        const auto presses = ofType (events(), ButtonPress);
        ASSERT_EQ (presses.size(), (std::size_t) std::abs (notches));
        for (const auto& p : presses)
        {
            EXPECT_EQ (p.xbutton.button, button);
            EXPECT_EQ (p.xbutton.state & Mod1Mask, (unsigned int) Mod1Mask);
        }
    }
}

TEST_F (ProbeWindow, CloseRequestIsTheWindowManagersMessage)
{
    driver.sendCloseRequest (window);
    const auto messages = ofType (events(), ClientMessage);
    ASSERT_EQ (messages.size(), 1u);
    // True means look up only: the atoms must already exist on the server, and the test does not
    // create them itself.
    EXPECT_EQ (messages[0].xclient.message_type, XInternAtom (probe, "WM_PROTOCOLS", True));
    EXPECT_EQ ((Atom) messages[0].xclient.data.l[0], XInternAtom (probe, "WM_DELETE_WINDOW", True));
}

TEST_F (ProbeWindow, ScreenshotsShowColoursAndWhatChanged)
{
    EXPECT_EQ (driver.windowBounds (window).x, left);
    EXPECT_EQ (driver.windowBounds (window).width, width);

    const auto before = driver.capture (window);
    ASSERT_EQ (before.width(), width);
    ASSERT_EQ (before.height(), height);
    EXPECT_EQ (before.at (10, 10), (Rgb { 255, 0, 0 }));
    EXPECT_EQ (before.meanColour ({ 200, 0, 200, 300 }), (Rgb { 0, 0, 255 }));
    // Half the pixels have 255 in a channel and half have 0; the mean of 127.5 rounds up to 128.
    EXPECT_EQ (before.meanColour(), (Rgb { 128, 0, 128 }));
    EXPECT_TRUE (before.isUniform ({ 0, 0, 200, 300 }));
    EXPECT_FALSE (before.isUniform());

    // The strip starts at x = 190 and the colours meet at 200, so its column 9 is the last red one
    // and column 10 the first blue one.
    const auto part = driver.capture (window, { 190, 10, 20, 5 });
    EXPECT_EQ (part.width(), 20);
    EXPECT_EQ (part.at (9, 0), (Rgb { 255, 0, 0 }));
    EXPECT_EQ (part.at (10, 0), (Rgb { 0, 0, 255 }));
    // Only columns 390 to 399 exist, hence 10 of the 50 asked for.
    EXPECT_EQ (driver.capture (window, { 390, 290, 50, 50 }).width(), 10) << "clipped to the window";

    fill ({ 20, 30, 40, 50 }, 0x00ff00);
    const auto after = driver.capture (window);
    // 2000 changed pixels out of 120000, one in sixty. The green patch ends at x = 60, so the
    // right half stays as it was.
    EXPECT_DOUBLE_EQ (after.changedFraction (before, after.bounds()), 40.0 * 50.0 / (400.0 * 300.0));
    EXPECT_TRUE (after.changed (before, { 0, 0, 200, 300 }));
    EXPECT_FALSE (after.changed (before, { 200, 0, 200, 300 }));
    EXPECT_DOUBLE_EQ (after.changedFraction (before, { 20, 30, 40, 50 }), 1.0);
    EXPECT_EQ (after.meanColour ({ 20, 30, 40, 50 }), (Rgb { 0, 255, 0 }));

    const auto file = temporaryFile ("shot.png");
    ASSERT_TRUE (after.writePng (file.string()));
    std::ifstream png (file, std::ios::binary);
    char signature[8] {};
    png.read (signature, 8);
    EXPECT_EQ (std::string (signature, 8), "\x89PNG\r\n\x1a\n");
    std::filesystem::remove (file);
}

TEST_F (ProbeWindow, CursorIsTheOneTheWindowUnderThePointerShows)
{
    const auto hand = XCreateFontCursor (probe, XC_hand2);
    XDefineCursor (probe, window, hand);
    // The cursor must have reached the server before the driver, on another connection, asks which
    // one is shown.
    XSync (probe, False);

    driver.moveTo (onScreen (50, 60));
    EXPECT_EQ (driver.pointer().x, left + 50);
    EXPECT_EQ (driver.pointer().y, top + 60);
    const auto overWindow = driver.cursor();
    // Outside the window, which starts at (300, 200), so the root's cursor shows here.
    driver.moveTo ({ 10, 10 });
    const auto overRoot = driver.cursor();
    ASSERT_FALSE (overWindow.isEmpty());
    ASSERT_FALSE (overRoot.isEmpty());
    EXPECT_NE (overWindow, overRoot);
    EXPECT_GT (overWindow.hotX, 0) << "a hand points with its finger, not its corner";

    // A window without a cursor of its own shows its parent's.
    XUndefineCursor (probe, window);
    XFreeCursor (probe, hand);
    XSync (probe, False);
    driver.moveTo (onScreen (50, 60));
    EXPECT_EQ (driver.cursor(), overRoot);

    // Drawn into a capture with its hot spot on the point, and nowhere else.
    const auto plain = driver.capture (window);
    const auto shown = plain.withCursor (overWindow, { 50, 60 });
    // The image's corner lies up and left of the point by the hot spot, which puts the hot spot
    // itself on (50, 60).
    const Rect covered { 50 - overWindow.hotX, 60 - overWindow.hotY, overWindow.width, overWindow.height };
    EXPECT_TRUE (shown.changed (plain, covered));
    // The strips to the right of and below the cursor image, over the full height and width of the
    // window, must be untouched.
    EXPECT_FALSE (shown.changed (plain, { covered.x + covered.width, 0, width - covered.x - covered.width, height }));
    EXPECT_FALSE (shown.changed (plain, { 0, covered.y + covered.height, width, height - covered.y - covered.height }));
}
