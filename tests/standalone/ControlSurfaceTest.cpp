// The control surface under a real mouse: the standalone application on a private display,
// driven with X pointer and key events as a user would drive it. After every action the test
// waits for the window to show the change, checks that the areas of the controls it touched
// changed and that nothing else did, and keeps a picture with the cursor drawn in. At the end the
// window is closed as a window manager would close it, and the saved state must hold every value
// the actions set.

#include "StandaloneSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace standalone
{
void PrintTo (const CursorImage& c, std::ostream* os)
{
    *os << c.width << " x " << c.height << " cursor, hot spot " << c.hotX << " " << c.hotY;
}
} // namespace standalone

namespace
{
using namespace standalone;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Areas of the 832 x 536 face that show one control each, in face pixels, which are content
// pixels at scale 1: the areas the face repaints for it.
const Rect faderArea { 90, 106, 89, 263 };
const Rect reductionReadoutArea { 117, 366, 57, 43 };
const Rect frequencyArcArea { 319, 142, 211, 211 };
const Rect frequencyReadoutArea { 367, 367, 86, 41 };
const Rect dryWetArcArea { 628, 125, 140, 141 };
const Rect dryWetReadoutArea { 677, 265, 52, 36 };
const Rect listenModeArea { 612, 326, 172, 41 };
const Rect listenTypeArea { 612, 368, 172, 41 };
const Rect responseArea { 48, 452, 128, 42 };
const Rect speedArea { 246, 451, 201, 43 };
const Rect splitLampArea { 531, 462, 15, 16 };
const Rect lookaheadLampArea { 724, 462, 16, 16 };
const Rect bottomStrip { 20, 510, 109, 26 };
const Rect helperStrip { 133, 510, 657, 26 };
const Rect wholeFace { 0, 0, 832, 536 };
const Rect aboveStrip { 0, 0, 832, 509 }; // the face without its bottom strip
const Rect infoCard { 181, 108, 470, 320 };
const Rect helperSwitchArea { 211, 379, 410, 48 };

// Where the user presses.
const Point faderCap { 130, 342 };
const Point frequencyKnob { 424, 300 };
const Point dryWetKnob { 698, 200 };
const Point undoArrow { 32, 524 };
const Point redoArrow { 52, 524 };
const Point slotA { 70, 524 };
const Point slotB { 88, 524 };
const Point oversamplingLamp { 110, 524 };
const Point bypassSwitch { 748, 63 };
const Point logo { 130, 58 };
const Point nowhere { 300, 60 }; // no control; above the info panel's card
const Point listenOn { 697, 346 }, listenFilter { 738, 388 }, responseO { 72, 472 }, speedPlus6 { 270, 472 },
    speedMinus6 { 421, 472 }, splitLamp { 577, 471 }, lookaheadLamp { 749, 471 }, helperSwitch { 590, 403 };

std::string screenshotPath (const std::string& name)
{
    std::filesystem::create_directories (ORVEL_SCREENSHOT_DIR);
    return std::string (ORVEL_SCREENSHOT_DIR) + "/" + name + ".png";
}

// The pixels of the capture that differ from the other one outside every allowed area: how many,
// and the rectangle around them ("" when none did).
std::string changedOutside (const Screenshot& a, const Screenshot& b, const std::vector<Rect>& allowed)
{
    long changed = 0;
    int left = a.width(), top = a.height(), right = -1, bottom = -1;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            bool inAllowed = false;
            for (const auto& r : allowed)
                inAllowed = inAllowed || r.contains ({ x, y });
            if (! inAllowed && colourDistance (a.at (x, y), b.at (x, y)) > 8)
            {
                ++changed;
                left = std::min (left, x);
                top = std::min (top, y);
                right = std::max (right, x);
                bottom = std::max (bottom, y);
            }
        }
    if (changed == 0)
        return {};
    return std::to_string (changed) + " pixels within " + std::to_string (left) + " " + std::to_string (top) + " "
         + std::to_string (right - left + 1) + " " + std::to_string (bottom - top + 1);
}

std::string fileText (const std::filesystem::path& file)
{
    std::ifstream in (file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The face as the user sees it, one action at a time.
class Surface
{
public:
    explicit Surface (StandaloneSession& session) : app (session) { shown = settle (app.contentScreenshot()); }

    // Does the action, waits until each area of mustChange looks different and the picture has
    // settled, then checks that nothing outside mustChange and mayChange changed. The picture,
    // with the cursor, is kept under the name.
    const Screenshot& act (const std::string& name, const std::function<void()>& action,
                           std::initializer_list<Rect> mustChange, std::initializer_list<Rect> mayChange = {})
    {
        SCOPED_TRACE (name);
        const auto before = shown;
        action();

        const auto until = Clock::now() + std::chrono::seconds (5);
        auto shot = app.contentScreenshot();
        const auto allChanged = [&] {
            for (const auto& area : mustChange)
                if (! shot.changed (before, area))
                    return false;
            return true;
        };
        while (! allChanged() && Clock::now() < until)
        {
            std::this_thread::sleep_for (milliseconds (30));
            shot = app.contentScreenshot();
        }
        shown = settle (std::move (shot));

        for (const auto& area : mustChange)
            EXPECT_TRUE (shown.changed (before, area)) << "area " << area.x << " " << area.y << " did not change";
        std::vector<Rect> allowed (mustChange);
        allowed.insert (allowed.end(), mayChange);
        EXPECT_EQ (changedOutside (shown, before, allowed), "") << "nothing else changes";

        keep (name);
        return shown;
    }

    // A press, keeping the user's pause since the last one so that two presses on one spot are
    // never taken as a double-click unless asked for.
    void press (const std::function<void()>& action)
    {
        const auto due = lastPress + milliseconds (600);
        if (Clock::now() < due)
            std::this_thread::sleep_for (due - Clock::now());
        action();
        lastPress = Clock::now();
    }

    void click (Point p, Modifiers m = noModifiers) { press ([=] { app.click (p, m); }); }
    void drag (Point from, Point to, Modifiers m = noModifiers) { press ([=] { app.drag (from, to, 20, m); }); }
    void doubleClick (Point p) { press ([=] { app.doubleClick (p); }); }

    // The cursor once it has been the same for a moment after the pointer came to rest at p;
    // when `unlike` is given, once it differs from that one.
    CursorImage cursorAt (Point p, const CursorImage* unlike = nullptr)
    {
        app.moveTo (p);
        const auto until = Clock::now() + std::chrono::seconds (3);
        auto seen = app.driver().cursor();
        int steady = 0;
        while (Clock::now() < until && steady < 6)
        {
            std::this_thread::sleep_for (milliseconds (30));
            const auto next = app.driver().cursor();
            steady = next == seen && (unlike == nullptr || next != *unlike) ? steady + 1 : 0;
            seen = next;
        }
        return seen;
    }

    // The picture as shown now, with the cursor drawn in where the pointer is.
    void keep (const std::string& name)
    {
        const auto window = app.windowBounds(), content = app.contentBounds();
        const auto pointer = app.driver().pointer();
        const Point inContent { pointer.x - window.x - content.x, pointer.y - window.y - content.y };
        EXPECT_TRUE (shown.withCursor (app.driver().cursor(), inContent).writePng (screenshotPath ("surface-" + name)));
    }

    // Captures what is shown now, once it has settled, and keeps it under the name.
    void look (const std::string& name)
    {
        shown = settle (app.contentScreenshot());
        keep (name);
    }

    const Screenshot& current() const { return shown; }

private:
    // Captures until three in a row match: the application has finished repainting, fades
    // included, even when it is slow to get the processor.
    Screenshot settle (Screenshot shot)
    {
        const auto until = Clock::now() + std::chrono::seconds (4);
        int same = 0;
        while (Clock::now() < until && same < 2)
        {
            std::this_thread::sleep_for (milliseconds (70));
            auto next = app.contentScreenshot();
            same = next.changed (shot, next.bounds(), 0) ? 0 : same + 1;
            shot = std::move (next);
        }
        return shot;
    }

    StandaloneSession& app;
    Screenshot shown;
    Clock::time_point lastPress {};
};

void expectSame (const Screenshot& a, const Screenshot& b, Rect area, const char* what)
{
    EXPECT_FALSE (a.changed (b, area)) << what;
}

// Every parameter in the saved state has its value (plain values: dB, choice index, 0 or 1).
void expectParameters (const SavedState& state, const std::map<std::string, double>& values)
{
    EXPECT_EQ (state.parameters.size(), values.size());
    for (const auto& [id, value] : values)
    {
        ASSERT_TRUE (state.parameters.count (id)) << id;
        EXPECT_NEAR (state.parameters.at (id), value, 1e-6) << id;
    }
}

// Helper mode off from the settings file; scale 1, so face pixels are content pixels.
const SessionOptions helperModeOff { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<orvelSettings helperMode=\"0\"/>\n",
                                     std::nullopt };
} // namespace

TEST (ControlSurface, EveryControlAnswersARealMouseAndTheStateIsSavedOnClose)
{
    StandaloneSession app (ORVEL_STANDALONE, helperModeOff);
    ASSERT_TRUE (app.start()) << app.failure();
    ASSERT_EQ (app.contentBounds().width, 832);
    ASSERT_EQ (app.contentBounds().height, 536);

    Surface face (app);
    const auto start = face.current();
    face.keep ("01-start");

    // Each change the history records may make undo available or not: the bottom strip may
    // change with it.

    // Reduction: two wheel notches up, a double-click back to 0 dB, then a drag of 100 pixels up.
    face.act ("02-reduction-wheel", [&] { app.wheel (faderCap, 2); }, { faderArea, reductionReadoutArea },
              { bottomStrip });
    face.act ("03-reduction-double-click", [&] { face.doubleClick (faderCap); }, { faderArea, reductionReadoutArea },
              { bottomStrip });
    expectSame (face.current(), start, aboveStrip, "the double-click restores 0 dB");
    face.act ("04-reduction-drag", [&] { face.drag (faderCap, { faderCap.x, faderCap.y - 100 }); },
              { faderArea, reductionReadoutArea }, { bottomStrip });

    // Frequency: 52 pixels up, an Alt-click back to its default, and the same drag again.
    face.act ("05-frequency-drag", [&] { face.drag (frequencyKnob, { frequencyKnob.x, frequencyKnob.y - 52 }); },
              { frequencyArcArea, frequencyReadoutArea }, { bottomStrip });
    const auto frequencyTurned = face.current();
    face.act ("06-frequency-alt-click", [&] { face.click (frequencyKnob, altKey); },
              { frequencyArcArea, frequencyReadoutArea }, { bottomStrip });
    expectSame (face.current(), start, frequencyArcArea, "the Alt-click restores the default frequency");
    expectSame (face.current(), start, frequencyReadoutArea, "the Alt-click restores the default frequency");
    face.act ("07-frequency-drag-again", [&] { face.drag (frequencyKnob, { frequencyKnob.x, frequencyKnob.y - 52 }); },
              { frequencyArcArea, frequencyReadoutArea }, { bottomStrip });
    expectSame (face.current(), frequencyTurned, aboveStrip, "the same drag gives the same frequency");

    // Dry/Wet: 65 pixels down with Shift (a fifth of the speed), then one wheel notch down.
    face.act ("08-drywet-shift-drag", [&] { face.drag (dryWetKnob, { dryWetKnob.x, dryWetKnob.y + 65 }, shiftKey); },
              { dryWetArcArea, dryWetReadoutArea }, { bottomStrip });
    face.act ("09-drywet-wheel", [&] { app.wheel (dryWetKnob, -1); }, { dryWetReadoutArea }, { dryWetArcArea, bottomStrip });

    // Every switch row, the two lamp switches and oversampling.
    face.act ("10-listen-on", [&] { face.click (listenOn); }, { listenModeArea }, { bottomStrip });
    face.act ("11-listen-filter", [&] { face.click (listenFilter); }, { listenTypeArea }, { bottomStrip });
    face.act ("12-response-o", [&] { face.click (responseO); }, { responseArea }, { bottomStrip });
    face.act ("13-speed-minus-6", [&] { face.click (speedMinus6); }, { speedArea }, { bottomStrip });
    face.act ("14-band-split", [&] { face.click (splitLamp); }, { splitLampArea }, { bottomStrip });
    const auto beforeLookahead = face.current();
    face.act ("15-lookahead", [&] { face.click (lookaheadLamp); }, { lookaheadLampArea }, { bottomStrip });
    const auto withLookahead = face.current();
    face.act ("16-oversampling", [&] { face.click (oversamplingLamp); }, { bottomStrip });

    // Bypass darkens the displays; a second click brings back exactly what was there.
    const auto beforeBypass = face.current();
    face.act ("17-bypass-on", [&] { face.click (bypassSwitch); }, { frequencyArcArea, dryWetReadoutArea, listenModeArea },
              { wholeFace });
    face.act ("18-bypass-off", [&] { face.click (bypassSwitch); }, { frequencyArcArea, dryWetReadoutArea, listenModeArea },
              { wholeFace });
    expectSame (face.current(), beforeBypass, aboveStrip, "every control as before bypass");

    // Undo takes back the last step (Lookahead) and only that; redo brings it again.
    face.act ("19-undo", [&] { face.click (undoArrow); }, { lookaheadLampArea, bottomStrip });
    expectSame (face.current(), beforeLookahead, aboveStrip, "as before Lookahead was switched on");
    face.act ("20-redo", [&] { face.click (redoArrow); }, { lookaheadLampArea }, { bottomStrip });
    expectSame (face.current(), withLookahead, aboveStrip, "Lookahead on again");

    // B starts as a copy of A; a change in B goes when A comes back.
    face.act ("21-slot-b", [&] { face.click (slotB); }, { bottomStrip });
    const auto slotBShown = face.current();
    face.act ("22-speed-plus-6-in-b", [&] { face.click (speedPlus6); }, { speedArea }, { bottomStrip });
    face.act ("23-slot-a", [&] { face.click (slotA); }, { speedArea, bottomStrip });
    expectSame (face.current(), slotBShown, aboveStrip, "A's settings back");

    // The logo opens the info panel over the face; its switch turns helper mode on at once, and
    // a press outside the card closes the panel and leaves the face as it was.
    face.act ("24-move-away", [&] { app.moveTo (nowhere); }, {}, { bottomStrip });
    const auto beforePanel = face.current();
    face.act ("25-info-panel", [&] { face.click (logo); }, { infoCard, { 0, 0, 832, 100 } }, { wholeFace });
    // The switch takes the click once the framework has the pointer over it, which the switch's
    // pointing hand shows; the wash below the pointer has the arrow.
    const auto overWash = app.driver().cursor();
    EXPECT_NE (face.cursorAt (helperSwitch, &overWash), overWash);
    face.act ("26-helper-mode-on", [&] { face.click (helperSwitch); }, { helperSwitchArea });
    EXPECT_NE (fileText (app.settingsFile()).find ("helperMode=\"1\""), std::string::npos);
    face.act ("27-info-panel-closed", [&] { face.click (nowhere); }, { infoCard }, { wholeFace });
    expectSame (face.current(), beforePanel, wholeFace, "the face as before the panel");

    // Helper mode: resting on a control explains it in the strip.
    face.act ("28-helper-frequency", [&] { app.moveTo (frequencyKnob); }, { helperStrip });
    const auto frequencyHelp = face.current();
    face.act ("29-helper-bypass", [&] { app.moveTo (bypassSwitch); }, { helperStrip });
    face.act ("30-helper-oversampling", [&] { app.moveTo (oversamplingLamp); }, { helperStrip }, { bottomStrip });
    face.act ("31-helper-frequency-again", [&] { app.moveTo ({ frequencyKnob.x + 10, frequencyKnob.y - 20 }); },
              { helperStrip }, { bottomStrip });
    expectSame (face.current(), frequencyHelp, helperStrip, "the same text for the same control");

    // Cursors: the arrow off the controls, up-down over the fader and knobs, a hand elsewhere.
    const auto arrow = face.cursorAt (nowhere);
    const auto upDown = face.cursorAt (faderCap, &arrow);
    face.look ("32-cursor-fader");
    const auto hand = face.cursorAt (bypassSwitch, &upDown);
    face.look ("33-cursor-bypass");
    EXPECT_NE (arrow, upDown);
    EXPECT_NE (arrow, hand);
    EXPECT_NE (upDown, hand);
    EXPECT_EQ (face.cursorAt (frequencyKnob), upDown);
    EXPECT_EQ (face.cursorAt (dryWetKnob), upDown);
    EXPECT_EQ (face.cursorAt (speedPlus6), hand);
    EXPECT_EQ (face.cursorAt (logo), hand);
    EXPECT_EQ (face.cursorAt (undoArrow), hand);
    EXPECT_EQ (face.cursorAt ({ 400, 30 }), arrow);

    EXPECT_EQ (app.close(), 0);
    const auto state = app.savedState();
    ASSERT_TRUE (state.has_value()) << "no readable filterState in " << app.propertiesFile();

    // 100 pixels x 0.10504202 dB, on the 0.01 dB step; 0.4672 + 52 / 260; 10 x (1 - 65 / 260 x 0.2),
    // then a notch of 50/256 x 0.08 of the range.
    const std::map<std::string, double> expected {
        { "reduction", 10.5 }, { "freq", 0.6672 }, { "wet", 9.34 }, { "listenMode", 1.0 }, { "listenType", 1.0 },
        { "response", 0.0 }, { "speed", 4.0 }, { "split", 1.0 }, { "hq", 1.0 }, { "os", 1.0 }, { "bypass", 0.0 },
    };
    expectParameters (*state, expected);

    // Slot B as it was left: a copy of A with Speed at +6.
    EXPECT_EQ (state->abSlot.at ("on"), "A");
    for (const auto& [id, value] : expected)
    {
        if (id == "os" || id == "bypass")
            continue;
        ASSERT_TRUE (state->abSlot.count (id)) << id;
        EXPECT_NEAR (std::stod (state->abSlot.at (id)), id == "speed" ? 0.0 : value, 1e-6) << "B's " << id;
    }
}

// While the info panel is shown the face below it takes no mouse input. A double-click on the
// logo opens the panel and leaves it open; wheel turns over the card (the Frequency knob lies
// below it) and over the wash (above Dry/Wet and the fader) change nothing, seen or unseen, and
// leave undo unavailable.
TEST (ControlSurface, TheOpenInfoPanelKeepsTheMouseFromTheFace)
{
    StandaloneSession app (ORVEL_STANDALONE, helperModeOff);
    ASSERT_TRUE (app.start()) << app.failure();
    ASSERT_EQ (app.contentBounds().width, 832);

    Surface face (app);
    const auto start = face.current();
    face.act ("panel-01-double-click-on-logo", [&] { face.doubleClick (logo); }, { infoCard, { 0, 0, 832, 100 } },
              { wholeFace });
    const auto panelShown = face.current();
    std::this_thread::sleep_for (milliseconds (600)); // well past the double-click time
    face.look ("panel-02-still-open");
    expectSame (face.current(), panelShown, wholeFace, "the double-click leaves the panel open");

    face.act ("panel-03-wheel-over-card-and-wash", [&] {
        for (const auto at : { frequencyKnob, dryWetKnob, faderCap })
        {
            app.wheel (at, 3);
            app.wheel (at, -1);
        }
    }, {});

    face.act ("panel-04-closed", [&] { face.click (nowhere); }, { infoCard }, { wholeFace });
    expectSame (face.current(), start, wholeFace, "every control as at the start, and the undo arrow dim");

    EXPECT_EQ (app.close(), 0);
    const auto state = app.savedState();
    ASSERT_TRUE (state.has_value()) << "no readable filterState in " << app.propertiesFile();
    expectParameters (*state, { { "reduction", 0.0 }, { "freq", 0.4672 }, { "wet", 10.0 }, { "listenMode", 2.0 },
                                { "listenType", 0.0 }, { "response", 1.0 }, { "speed", 2.0 }, { "split", 0.0 },
                                { "hq", 0.0 }, { "os", 0.0 }, { "bypass", 0.0 } });
}
