// The face's mouse handling: the hit test, the drags, clicks, wheel steps and resets with their
// change gestures as a host and the settings history see them, the strip's undo, redo and A/B,
// the logo and the update pill, and the hover state with its cursors and repaints.

#include "FaceTestSupport.h"

#include "FaceLayout.h"
#include "PanelTestSupport.h"
#include "ParameterIds.h"
#include "RecordingWindow.h"
#include "ReleaseLink.h"
#include "SettingsFile.h"
#include "UiFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace
{
namespace id = ParameterIds;
using Kind = ControlKind;
using P = juce::Point<float>;

const char* kindName (Kind kind)
{
    static const char* const names[] { "none", "reductionFader", "frequencyKnob", "dryWetKnob", "switchSegment",
                                       "bypassSwitch", "logo", "updatePill", "undoButton", "redoButton",
                                       "abButton", "oversamplingButton" };
    return names[(int) kind];
}

std::string describe (const ControlHit& hit)
{
    return std::string (kindName (hit.kind)) + " " + (hit.parameterId != nullptr ? hit.parameterId : "-") + " "
         + std::to_string (hit.index);
}

bool sameHit (const ControlHit& a, const ControlHit& b)
{
    const bool sameId = (a.parameterId == nullptr) == (b.parameterId == nullptr)
                        && (a.parameterId == nullptr || std::strcmp (a.parameterId, b.parameterId) == 0);
    return a.kind == b.kind && sameId && a.index == b.index;
}

// A point below and to the right of a knob's centre whose distance from it, as the hit test
// measures it (hypot in floats), is exactly the given one.
P pointAtDistance (FacePoint centre, float distance)
{
    for (float dx = 1.0f; dx < 30.0f; dx += 0.37f)
    {
        const float x = centre.x + dx;
        float y = centre.y + std::sqrt (distance * distance - (x - centre.x) * (x - centre.x));
        for (int i = 0; i < 8; ++i, y = std::nextafter (y, 1000.0f))
            if (std::hypot (x - centre.x, y - centre.y) == distance)
                return { x, y };
    }
    ADD_FAILURE() << "no point at exactly " << distance;
    return {};
}

// Every begin and end of a change gesture and every value set, of all the processor's parameters.
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    explicit GestureLog (OrvelProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureLog() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float value) override { values.push_back ({ idOf (index), value }); }
    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ((starting ? "begin " : "end ") + idOf (index));
    }

    std::string idOf (int index) const
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->paramID.toStdString();
    }

    void clear()
    {
        events.clear();
        values.clear();
    }

    OrvelProcessor& processor;
    std::vector<std::string> events;
    std::vector<std::pair<std::string, float>> values;
};

using Events = std::vector<std::string>;

// A processor and a face over it, with every gesture logged and the history's clock running far
// apart in time, so every recorded action is a snapshot of its own.
struct Rig
{
    Rig() { processor.settingsHistory->clock = [this] { return clockMs += 1000; }; }

    float plain (const char* paramId) const { return processor.valueTreeState.getRawParameterValue (paramId)->load(); }

    // As a host sets a value: a plain value, without a gesture.
    void setPlain (const char* paramId, float plainValue)
    {
        auto& p = *processor.valueTreeState.getParameter (paramId);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    std::size_t snapshotCount()
    {
        auto& history = *processor.settingsHistory;
        return history.slots[history.getCurrentSlot()].snapshots.size();
    }

    // What the history's 50 ms tick would record now.
    void recordHistory() { processor.settingsHistory->timerCallback(); }

    void press (P at, juce::ModifierKeys mods = {}) { face.mouseDown (faceMouseEvent (face, at, mods)); }
    void dragTo (P at, juce::ModifierKeys mods = {}) { face.mouseDrag (faceMouseEvent (face, at, mods)); }
    void release (P at) { face.mouseUp (faceMouseEvent (face, at)); }
    void click (P at, juce::ModifierKeys mods = {})
    {
        press (at, mods);
        release (at);
    }
    void wheel (P at, float deltaY, bool reversed = false, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        details.isReversed = reversed;
        face.mouseWheelMove (faceMouseEvent (face, at, mods), details);
    }
    void doubleClick (P at) { face.mouseDoubleClick (faceMouseEvent (face, at, {}, 2)); }
    void moveTo (P at) { face.mouseMove (faceMouseEvent (face, at)); }

    juce::uint32 clockMs = 1000;
    OrvelProcessor processor;
    OrvelFace face { processor };
    GestureLog log { processor };
};

struct FaceTestEnvironment
{
    FaceTestEnvironment() { storeHelperMode (true); }

    juce::ScopedJuceInitialiser_GUI gui;
    ScopedConfigFolder config;
};

struct FaceMouse : ::testing::Test, FaceTestEnvironment, Rig
{
};

const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys alt { juce::ModifierKeys::altModifier };

const P faderCap { 130.0f, 340.0f };
const P frequencyKnob { 424.0f, 300.0f };
const P dryWetKnob { 698.0f, 200.0f };
const P undoArrow { 32.0f, 524.0f };
const P redoArrow { 52.0f, 524.0f };
const P oversamplingLamp { 112.0f, 524.0f };
const P bypass { 748.0f, 63.0f };
const P logo { 130.0f, 58.0f };
const P splitLamp { 577.0f, 471.0f };
const P lookaheadLamp { 749.0f, 471.0f };
const P nowhere { 300.0f, 20.0f };

P speedPosition (int i) { return toRectangle (speedPositions[(std::size_t) i]).getCentre(); }
P listenModePosition (int i) { return toRectangle (listenModePositions[(std::size_t) i]).getCentre(); }
P slotLabel (int slot) { return OrvelFace::abButtonBounds (slot).getCentre(); }
} // namespace

TEST_F (FaceMouse, HitTestFindsEachControlAndKeepsEveryAreaHalfOpen)
{
    // Where a wide B label reaches past x 96 it wins over the oversampling area, which comes later;
    // with the interface font B ends just short of it.
    const auto b = OrvelFace::abButtonBounds (1);
    const bool overlap = b.getRight() > 96.0f;

    const ControlHit none {};
    const auto sw = [] (const char* paramId, int index) { return ControlHit { Kind::switchSegment, paramId, index }; };
    const ControlHit fader { Kind::reductionFader, id::reduction, 0 };
    const ControlHit frequency { Kind::frequencyKnob, id::freq, 0 };
    const ControlHit dryWet { Kind::dryWetKnob, id::wet, 0 };
    const ControlHit undo { Kind::undoButton, nullptr, 0 }, redo { Kind::redoButton, nullptr, 0 };
    const ControlHit slotA { Kind::abButton, nullptr, 0 }, slotB { Kind::abButton, nullptr, 1 };
    const ControlHit oversampling { Kind::oversamplingButton, id::os, 0 };
    const ControlHit logoHit { Kind::logo, nullptr, 0 };
    const ControlHit bypassHit { Kind::bypassSwitch, id::bypass, 0 };

    // Each rectangle: its top-left corner and a point just inside its bottom-right corner hit
    // it; its right and bottom edges (as x + width and y + height in floats) lie outside it, as
    // do points just left of and above it. Outside means the neighbour given, or nothing.
    struct Area
    {
        juce::Rectangle<float> r;
        ControlHit hit, pastRight = {}, pastLeft = {};
    };
    const auto area = [] (const FaceRect& r) { return toRectangle (r); };
    const auto oversamplingOutsideB = overlap ? area (oversamplingArea).withLeft (b.getRight()) : area (oversamplingArea);
    const Area areas[] {
        { area (undoButtonArea), undo, redo },
        { area (redoButtonArea), redo, none, undo },
        { OrvelFace::abButtonBounds (0), slotA },
        { b, slotB, overlap ? oversampling : none },
        { oversamplingOutsideB, oversampling, none, overlap ? slotB : none },
        { area (logoArea), logoHit },
        { area (bypassSwitchArea), bypassHit },
        { area (listenModePositions[0]), sw (id::listenMode, 0) },
        { area (listenModePositions[1]), sw (id::listenMode, 1) },
        { area (listenModePositions[2]), sw (id::listenMode, 2) },
        { area (listenTypePositions[0]), sw (id::listenType, 0) },
        { area (listenTypePositions[1]), sw (id::listenType, 1) },
        { area (responsePositions[0]), sw (id::response, 0) },
        { area (responsePositions[1]), sw (id::response, 1) },
        { area (responsePositions[2]), sw (id::response, 2) },
        { area (speedPositions[0]), sw (id::speed, 0) },
        { area (speedPositions[1]), sw (id::speed, 1) },
        { area (speedPositions[2]), sw (id::speed, 2) },
        { area (speedPositions[3]), sw (id::speed, 3) },
        { area (speedPositions[4]), sw (id::speed, 4) },
        { area (splitButton), sw (id::split, 0) },
        { area (lookaheadButton), sw (id::hq, 0) },
        { area (faderHitArea), fader },
    };

    std::vector<std::pair<P, ControlHit>> cases;
    for (const auto& [r, hit, pastRight, pastLeft] : areas)
    {
        const float midX = r.getCentreX(), midY = r.getCentreY();
        const float right = r.getX() + r.getWidth(), bottom = r.getY() + r.getHeight();
        cases.push_back ({ r.getPosition(), hit });
        cases.push_back ({ r.getCentre(), hit });
        cases.push_back ({ { std::nextafter (right, 0.0f), std::nextafter (bottom, 0.0f) }, hit });
        cases.push_back ({ { right, midY }, pastRight });
        cases.push_back ({ { midX, bottom }, none });
        cases.push_back ({ { std::nextafter (r.getX(), 0.0f), midY }, pastLeft });
        cases.push_back ({ { midX, std::nextafter (r.getY(), 0.0f) }, none });
    }

    // The areas as given in face pixels, and the knobs, which hold what lies closer than their
    // distance from the centre.
    const std::pair<P, ControlHit> points[] {
        { { 22.0f, 512.0f }, undo }, { { 62.0f, 520.0f }, none }, { { 96.0f, 520.0f }, overlap ? slotB : oversampling },
        { { 127.99f, 535.99f }, oversampling },
        { { 128.0f, 520.0f }, none }, { { 780.0f, 524.0f }, none }, { { 58.6f, 41.0f }, logoHit },
        { { 209.8f, 50.0f }, none }, { { 100.0f, 75.6f }, none }, { { 776.6f, 60.0f }, none },
        { { 100.8f, 132.2f }, fader }, { { 159.6f, 200.0f }, none }, { { 130.0f, 362.8f }, none },
        { frequencyKnob, frequency }, { { 424.48f, 247.24f }, frequency },
        { pointAtDistance (frequencyKnobCentre, 95.99f), frequency }, { pointAtDistance (frequencyKnobCentre, 96.0f), none },
        { { 424.48f - 95.9f, 247.24f }, frequency }, { { 424.48f, 247.24f - 96.1f }, none },
        { dryWetKnob, dryWet }, { { 697.82f, 195.6f }, dryWet },
        { pointAtDistance (dryWetKnobCentre, 60.79f), dryWet }, { pointAtDistance (dryWetKnobCentre, 60.8f), none },
        { { 697.82f + 60.7f, 195.6f }, dryWet }, { { 697.82f, 195.6f - 60.9f }, none },
        { nowhere, none }, { { 0.0f, 0.0f }, none }, { { 831.9f, 535.9f }, none },
    };
    cases.insert (cases.end(), std::begin (points), std::end (points));

    for (const auto& [point, expected] : cases)
    {
        const auto hit = face.findControlAt (point);
        EXPECT_TRUE (sameHit (hit, expected)) << point.toString() << ": " << describe (hit) << ", not " << describe (expected);
    }
}

// Along each switch row a click lands on a position everywhere but in the positionsSeen between two
// neighbouring keys, which are 1.6 face pixels wide: the layout's own gap, not taken from the
// position table, so a position drawn and hit a pixel narrower shows up as a dead strip.
TEST_F (FaceMouse, SwitchRowsLeaveNoDeadStripWiderThanTheSeamBetweenTwoKeys)
{
    constexpr float seam = 1.6f, step = 0.02f;
    const struct
    {
        const char* paramId;
        float left, right, y; // the row from its first key's left edge to its last key's right edge
        int positions;
    } rows[] {
        { id::listenMode, 618.2f, 777.8f, 346.0f, 3 },
        { id::listenType, 617.8f, 777.8f, 388.0f, 2 },
        { id::response, 53.4f, 169.8f, 472.0f, 3 },
        { id::speed, 252.0f, 441.2f, 472.0f, 5 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.paramId);
        int lastIndex = -1, positionsSeen = 0;
        float deadSince = row.left, widestDead = 0.0f;
        for (float x = row.left; x < row.right; x += step)
        {
            const auto hit = face.findControlAt ({ x, row.y });
            const bool onRow = hit.kind == Kind::switchSegment && std::strcmp (hit.parameterId, row.paramId) == 0;
            if (! onRow)
                continue;
            widestDead = std::max (widestDead, x - deadSince - step);
            deadSince = x;
            if (hit.index != lastIndex)
            {
                EXPECT_EQ (hit.index, lastIndex + 1) << "left to right, at x " << x;
                lastIndex = hit.index;
                ++positionsSeen;
            }
        }
        EXPECT_EQ (lastIndex, row.positions - 1);
        EXPECT_EQ (positionsSeen, row.positions);
        EXPECT_LE (widestDead, seam + step) << "a dead strip along the row";
        EXPECT_GE (deadSince, row.right - 2.0f * step) << "the last key reaches the row's right end";
    }
}

TEST_F (FaceMouse, UpdatePillIsHitOnlyWhileAVerifiedHttpsUpdateIsShown)
{
    const struct
    {
        UpdateInfo info;
        bool shown;
    } cases[] {
        { { UpdateStatus::updateAvailable, "1.3.0", "https://example.invalid/1.3.0" }, true },
        { { UpdateStatus::updateAvailable, "1.3.0", "HTTPS://EXAMPLE.INVALID/1.3.0" }, true },
        { { UpdateStatus::updateAvailable, "1.3.0", "http://example.invalid/1.3.0" }, false },
        { { UpdateStatus::upToDate, "1.2.0", "https://example.invalid/1.2.0" }, false },
        { { UpdateStatus::checkFailed, {}, {} }, false },
    };
    for (const auto& c : cases)
    {
        UpdateCheckerTestAccess::publish (*processor.updateChecker, c.info);
        const auto pill = face.updatePillBounds();
        const P onPill { 780.0f, 524.0f };
        EXPECT_EQ (face.findControlAt (onPill).kind, c.shown ? Kind::updatePill : Kind::none) << c.info.url;
        if (c.shown)
        {
            EXPECT_EQ (face.findControlAt ({ pill.getX(), 512.0f }).kind, Kind::updatePill);
            EXPECT_EQ (face.findControlAt ({ pill.getX() - 0.01f, 520.0f }).kind, Kind::none);
            EXPECT_EQ (face.findControlAt ({ 788.0f, 520.0f }).kind, Kind::none) << "right edge outside";
        }
    }
}

// Each action on a control, from a fresh face: one gesture on its parameter and nothing else,
// the value it leaves, and whether the history records a step for it.
TEST_F (FaceMouse, EachActionIsOneGestureAndAtMostOneRecordedStep)
{
    const struct
    {
        const char* name;
        std::function<void (Rig&)> act;
        const char* paramId;
        float expectedPlain;
        bool recorded; // a tracked parameter that changed
    } cases[] {
        { "fader drag", [] (Rig& f) { f.press (faderCap); f.dragTo (faderCap - P (0, 25)); f.dragTo (faderCap - P (0, 50)); f.release ({}); },
          id::reduction, 5.25f, true },
        { "knob drag", [] (Rig& f) { f.press (frequencyKnob); f.dragTo (frequencyKnob - P (0, 52)); f.release ({}); },
          id::freq, 0.6672f, true },
        { "click on a row", [] (Rig& f) { f.click (speedPosition (0)); }, id::speed, 0.0f, true },
        { "click on the selected position", [] (Rig& f) { f.click (listenModePosition (2)); }, id::listenMode, 2.0f, false },
        { "click on a lamp switch", [] (Rig& f) { f.click (splitLamp); }, id::split, 1.0f, true },
        { "click on lookahead", [] (Rig& f) { f.click (lookaheadLamp); }, id::hq, 1.0f, true },
        { "click on bypass", [] (Rig& f) { f.click (bypass); }, id::bypass, 1.0f, false },
        { "click on oversampling", [] (Rig& f) { f.click (oversamplingLamp); }, id::os, 1.0f, false },
        { "wheel step", [] (Rig& f) { f.wheel (frequencyKnob, 1.0f); }, id::freq, 0.5472f, true },
        { "reversed wheel step", [] (Rig& f) { f.wheel (frequencyKnob, 1.0f, true); }, id::freq, 0.3872f, true },
        { "fine wheel step", [] (Rig& f) { f.wheel (dryWetKnob, -1.0f, false, shift); }, id::wet, 9.8f, true },
        { "wheel on the fader", [] (Rig& f) { f.wheel (faderCap, 0.5f); }, id::reduction, 0.8f, true },
        { "double-click", [] (Rig& f) { f.setPlain (id::wet, 4.0f); f.log.clear(); f.doubleClick (dryWetKnob); },
          id::wet, 10.0f, false },
        { "Alt-click", [] (Rig& f) { f.setPlain (id::freq, 0.9f); f.log.clear(); f.press (frequencyKnob, alt); f.dragTo (frequencyKnob - P (0, 40), alt); f.release ({}); },
          id::freq, 0.4672f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig f;
        const auto before = f.snapshotCount();
        c.act (f);
        EXPECT_EQ (f.log.events, (Events { std::string ("begin ") + c.paramId, std::string ("end ") + c.paramId }));
        for (const auto& [paramId, value] : f.log.values)
            EXPECT_EQ (paramId, c.paramId) << "no other parameter changes";
        EXPECT_NEAR (f.plain (c.paramId), c.expectedPlain, 1e-5f);
        f.recordHistory();
        EXPECT_EQ (f.snapshotCount(), before + (c.recorded ? 1u : 0u));
        EXPECT_EQ (OrvelFaceTestAccess::draggedParameter (f.face), nullptr);
        EXPECT_FALSE (f.processor.frequencyKnobHeld.load());
    }
}

TEST_F (FaceMouse, ResetsWithDoubleClickAndAltAreOneRecordedStepEach)
{
    // A recorded change, then its reset: the reset is a step of its own.
    wheel (dryWetKnob, -2.0f);
    recordHistory();
    const auto afterWheel = snapshotCount();
    log.clear();
    doubleClick (dryWetKnob);
    EXPECT_EQ (log.events, (Events { "begin wet", "end wet" }));
    EXPECT_FLOAT_EQ (plain (id::wet), 10.0f);
    recordHistory();
    EXPECT_EQ (snapshotCount(), afterWheel + 1);

    wheel (faderCap, 1.0f);
    recordHistory();
    log.clear();
    press (faderCap, alt);
    EXPECT_FLOAT_EQ (plain (id::reduction), 0.0f) << "at once, on the press";
    dragTo (faderCap - P (0, 100), alt);
    release ({});
    EXPECT_EQ (log.events, (Events { "begin reduction", "end reduction" }));
    EXPECT_FLOAT_EQ (plain (id::reduction), 0.0f) << "the drag after an Alt-press changes nothing";
    recordHistory();
    EXPECT_EQ (snapshotCount(), afterWheel + 3);

    // Double-clicks elsewhere reset nothing.
    log.clear();
    for (const auto point : { speedPosition (1), bypass, logo, nowhere, undoArrow })
        doubleClick (point);
    EXPECT_TRUE (log.events.empty());
}

TEST_F (FaceMouse, FaderDragMovesTwentyDbOverItsTravelInSteps)
{
    // 190.4 pixels up from 0 dB is 20 dB; with Shift the same move is 4 dB.
    press (faderCap);
    dragTo (faderCap - P (0, 190.4f));
    release ({});
    EXPECT_FLOAT_EQ (plain (id::reduction), 20.0f);

    setPlain (id::reduction, 0.0f);
    log.clear();
    press (faderCap, shift);
    for (int i = 1; i <= 17; ++i)
        dragTo (faderCap - P (0, 190.4f * (float) i / 17.0f), shift);
    release ({});
    EXPECT_NEAR (plain (id::reduction), 4.0f, 1e-5f);

    // Every value sent lies on the 0.01 dB step, though the drag runs unsnapped underneath.
    ASSERT_GE (log.values.size(), 17u);
    for (const auto& [paramId, value] : log.values)
    {
        const float hundredths = value * 2000.0f;
        EXPECT_NEAR (hundredths, std::round (hundredths), 1e-3f) << value;
    }
}

TEST_F (FaceMouse, KnobDragCoversItsRangeOverTwoHundredSixtyPixelsAndAnswersAtOnceBackFromAnEnd)
{
    setPlain (id::freq, 0.0f);
    press (frequencyKnob);
    dragTo (frequencyKnob - P (0, 260.0f));
    EXPECT_FLOAT_EQ (plain (id::freq), 1.0f);
    // Past the top and one pixel back: the value moves at that pixel.
    dragTo (frequencyKnob - P (0, 400.0f));
    dragTo (frequencyKnob - P (0, 399.0f));
    EXPECT_NEAR (plain (id::freq), 1.0f - 1.0f / 260.0f, 1e-4f);
    release ({});

    setPlain (id::wet, 0.0f);
    press (dryWetKnob, shift);
    dragTo (dryWetKnob - P (0, 650.0f), shift);
    EXPECT_NEAR (plain (id::wet), 5.0f, 1e-4f) << "half the range over 650 pixels with Shift";
    dragTo (dryWetKnob - P (0, 1300.0f), shift);
    EXPECT_NEAR (plain (id::wet), 10.0f, 1e-4f);
    release ({});
}

TEST_F (FaceMouse, FrequencyKnobIsHeldFromPressToRelease)
{
    press (frequencyKnob);
    EXPECT_TRUE (processor.frequencyKnobHeld.load());
    dragTo (frequencyKnob - P (0, 10));
    EXPECT_TRUE (processor.frequencyKnobHeld.load());
    release ({});
    EXPECT_FALSE (processor.frequencyKnobHeld.load());

    press (frequencyKnob, alt);
    EXPECT_FALSE (processor.frequencyKnobHeld.load()) << "an Alt-press resets, it does not hold";
    press (dryWetKnob);
    EXPECT_FALSE (processor.frequencyKnobHeld.load());
    release ({});
}

TEST_F (FaceMouse, ASecondPressEndsTheGestureLeftOpenFirst)
{
    press (faderCap);
    dragTo (faderCap - P (0, 20));
    // The release never came; the next press ends the drag before its own action.
    press (dryWetKnob);
    click (splitLamp);
    EXPECT_EQ (log.events, (Events { "begin reduction", "end reduction", "begin wet", "end wet", "begin split", "end split" }));

    // Closing the face during a drag ends that gesture once.
    press (frequencyKnob);
    log.clear();
    {
        OrvelFace other (processor);
        other.mouseDown (faceMouseEvent (other, faderCap));
    }
    EXPECT_EQ (log.events, (Events { "begin reduction", "end reduction" }));
    release ({});
    EXPECT_EQ (log.events.back(), "end freq");
}

TEST_F (FaceMouse, UndoRedoAndSlotsChangeValuesWithoutAGestureAndRepaintTheStrip)
{
    RecordingWindow window { face };
    click (speedPosition (0));
    recordHistory();
    click (splitLamp);
    recordHistory();

    const juce::Rectangle<int> strip { 22, 512, 105, 24 };
    const struct
    {
        const char* name;
        P at;
        std::map<std::string, float> expected;
    } steps[] {
        { "undo", undoArrow, { { id::split, 0.0f }, { id::speed, 0.0f } } },
        { "undo again", undoArrow, { { id::split, 0.0f }, { id::speed, 2.0f } } },
        { "undo at the first step", undoArrow, { { id::split, 0.0f }, { id::speed, 2.0f } } },
        { "redo", redoArrow, { { id::split, 0.0f }, { id::speed, 0.0f } } },
        { "redo again", redoArrow, { { id::split, 1.0f }, { id::speed, 0.0f } } },
        { "redo at the last step", redoArrow, { { id::split, 1.0f }, { id::speed, 0.0f } } },
        { "B, a copy of A", slotLabel (1), { { id::split, 1.0f }, { id::speed, 0.0f } } },
        { "B again", slotLabel (1), { { id::split, 1.0f }, { id::speed, 0.0f } } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        log.clear();
        window.repaints.clear();
        click (step.at);
        EXPECT_TRUE (log.events.empty()) << "no gesture";
        for (const auto& [paramId, value] : step.expected)
            EXPECT_FLOAT_EQ (plain (paramId.c_str()), value) << paramId;
        EXPECT_EQ (window.repaints, (std::vector<juce::Rectangle<int>> { strip }));
    }
    EXPECT_EQ (processor.settingsHistory->getCurrentSlot(), 1);

    // An edit in B, then back to A: A's values return, without a gesture.
    click (speedPosition (4));
    recordHistory();
    log.clear();
    click (slotLabel (0));
    EXPECT_EQ (processor.settingsHistory->getCurrentSlot(), 0);
    EXPECT_FLOAT_EQ (plain (id::speed), 0.0f);
    EXPECT_TRUE (log.events.empty());
    EXPECT_FALSE (log.values.empty()) << "the host still hears of each value";
    click (slotLabel (1));
    EXPECT_FLOAT_EQ (plain (id::speed), 4.0f);
}

TEST_F (FaceMouse, OversamplingAnswersOnlyWhileAvailable)
{
    processor.oversamplingAvailable.store (false);
    click (oversamplingLamp);
    EXPECT_TRUE (log.events.empty());
    EXPECT_FLOAT_EQ (plain (id::os), 0.0f);

    // The lamp still reads as a control under the mouse.
    moveTo (oversamplingLamp);
    EXPECT_TRUE (face.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_EQ (OrvelFaceTestAccess::hoveredStripItem (face), 5);

    processor.oversamplingAvailable.store (true);
    click (oversamplingLamp);
    EXPECT_FLOAT_EQ (plain (id::os), 1.0f);
    click (oversamplingLamp);
    EXPECT_FLOAT_EQ (plain (id::os), 0.0f);
    EXPECT_EQ (log.events, (Events { "begin os", "end os", "begin os", "end os" }));
}

TEST_F (FaceMouse, LogoOpensTheInfoPanelWithTheHelperModeOfTheSettingsFile)
{
    storeHelperMode (true);
    moveTo (faderCap);
    ASSERT_TRUE (OrvelFaceTestAccess::helperText (face).isNotEmpty());
    storeHelperMode (false);

    auto& panel = OrvelFaceTestAccess::aboutPanel (face);
    panel.setHelperModeSwitch (true);
    ASSERT_FALSE (panel.isVisible());
    click (logo);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_FALSE (AboutPanelTestAccess::helperModeSwitch (panel).getToggleState()) << "as the settings file says";
    EXPECT_TRUE (OrvelFaceTestAccess::helperText (face).isEmpty()) << "cleared before the panel opens";
    EXPECT_TRUE (log.events.empty());
}

// While the panel is shown the mouse reaches the face only through it. The framework hands an
// event to the component under the mouse, and a wheel turn that a component does not take goes
// on to its parent: over the card the Frequency knob lies below, over the wash Dry/Wet and the
// fader.
TEST_F (FaceMouse, TheOpenInfoPanelKeepsTheMouseFromTheFace)
{
    auto& panel = OrvelFaceTestAccess::aboutPanel (face);
    face.setVisible (true); // as in the editor, where the framework finds what lies under the mouse
    const auto atPoint = [this] (P at, int clicks = 1) {
        auto* target = face.getComponentAt (at.toInt());
        return std::pair { target, faceMouseEvent (face, at, {}, clicks).getEventRelativeTo (target) };
    };

    // A double-click on the logo: its first press opens the panel, its second lands on the wash.
    click (logo);
    ASSERT_TRUE (panel.isVisible());
    const auto [washBelowLogo, secondPress] = atPoint (logo, 2);
    ASSERT_EQ (washBelowLogo, &panel);
    panel.mouseDown (secondPress);
    panel.mouseUp (secondPress);
    panel.mouseDoubleClick (secondPress);
    EXPECT_TRUE (panel.isVisible()) << "the double-click that opened the panel leaves it open";

    log.clear();
    const auto helperSwitch = AboutPanelTestAccess::helperModeSwitch (panel).getBounds().getCentre().toFloat();
    for (const P at : { frequencyKnob, dryWetKnob, faderCap, helperSwitch, logo })
    {
        const auto [target, event] = atPoint (at);
        ASSERT_NE (target, &face) << at.toString();
        juce::MouseWheelDetails notch {};
        notch.deltaY = 0.5f;
        target->mouseWheelMove (event, notch);
    }
    EXPECT_TRUE (log.events.empty());
    EXPECT_TRUE (log.values.empty()) << log.values.front().first;
    recordHistory();
    EXPECT_FALSE (processor.settingsHistory->canUndo());

    // A later single press outside the card still closes the panel.
    const auto [wash, press] = atPoint (nowhere);
    ASSERT_EQ (wash, &panel);
    panel.mouseDown (press);
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (FaceMouse, UpdatePillOpensOnlyAVerifiedHttpsLink)
{
    std::vector<juce::String> opened;
    setBrowserLauncher ([&] (const juce::URL& url) { opened.push_back (url.toString (false)); });
    const P onPill { 780.0f, 524.0f };

    for (const auto& info : { UpdateInfo { UpdateStatus::updateAvailable, "1.3.0", "http://example.invalid/1.3.0" },
                              UpdateInfo { UpdateStatus::upToDate, "1.2.0", "https://example.invalid/1.2.0" },
                              UpdateInfo { UpdateStatus::updateAvailable, "1.3.0", "https://example.invalid/1.3.0" } })
    {
        UpdateCheckerTestAccess::publish (*processor.updateChecker, info);
        click (onPill);
    }
    setBrowserLauncher ({});

    EXPECT_EQ (opened, (std::vector<juce::String> { "https://example.invalid/1.3.0" }));
    EXPECT_TRUE (log.events.empty());
}

TEST_F (FaceMouse, HoverSetsTheCursorAndRepaintsTheStripOrPillOnlyWhenTheirItemChanges)
{
    storeHelperMode (false); // keeps the helper strip out of the repaints
    UpdateCheckerTestAccess::publish (*processor.updateChecker,
                                      { UpdateStatus::updateAvailable, "1.3.0", "https://example.invalid/1.3.0" });
    RecordingWindow window { face };
    const auto pill = face.updatePillBounds();
    // Grown by 4 pixels, as far as the face reaches.
    const auto grownPill = pill.expanded (4.0f).getSmallestIntegerContainer().getIntersection (face.getLocalBounds());
    const juce::Rectangle<int> strip { 22, 512, 105, 24 };
    using Rects = std::vector<juce::Rectangle<int>>;
    using Cursor = juce::MouseCursor;

    const struct
    {
        P at;
        Cursor::StandardCursorType cursor;
        int stripItem;
        bool pillHovered;
        Rects repaints;
    } moves[] {
        { nowhere, Cursor::NormalCursor, 0, false, {} },
        { faderCap, Cursor::UpDownResizeCursor, 0, false, {} },
        { frequencyKnob, Cursor::UpDownResizeCursor, 0, false, {} },
        { dryWetKnob, Cursor::UpDownResizeCursor, 0, false, {} },
        { speedPosition (3), Cursor::PointingHandCursor, 0, false, {} },
        { bypass, Cursor::PointingHandCursor, 0, false, {} },
        { logo, Cursor::PointingHandCursor, 0, false, {} },
        { undoArrow, Cursor::PointingHandCursor, 1, false, { strip } },
        { undoArrow + P (3, 2), Cursor::PointingHandCursor, 1, false, {} },
        { redoArrow, Cursor::PointingHandCursor, 2, false, { strip } },
        { slotLabel (0), Cursor::PointingHandCursor, 3, false, { strip } },
        { slotLabel (1), Cursor::PointingHandCursor, 4, false, { strip } },
        { oversamplingLamp, Cursor::PointingHandCursor, 5, false, { strip } },
        { pill.getCentre(), Cursor::PointingHandCursor, 0, true, { strip, grownPill } },
        { pill.getCentre() + P (4, 0), Cursor::PointingHandCursor, 0, true, {} },
        { { 400.0f, 524.0f }, Cursor::NormalCursor, 0, false, { grownPill } },
    };
    for (const auto& move : moves)
    {
        SCOPED_TRACE (move.at.toString());
        window.repaints.clear();
        moveTo (move.at);
        EXPECT_TRUE (face.getMouseCursor() == move.cursor);
        EXPECT_EQ (OrvelFaceTestAccess::hoveredStripItem (face), move.stripItem);
        EXPECT_EQ (OrvelFaceTestAccess::updatePillHovered (face), move.pillHovered);
        EXPECT_EQ (window.repaints, move.repaints);
    }

    // Leaving the face clears the hover and repaints what it lit.
    const std::pair<P, Rects> exits[] { { redoArrow, { strip } }, { pill.getCentre(), { grownPill } } };
    for (const auto& [at, expected] : exits)
    {
        moveTo (at);
        window.repaints.clear();
        face.mouseExit (faceMouseEvent (face, at));
        EXPECT_EQ (OrvelFaceTestAccess::hoveredStripItem (face), 0);
        EXPECT_FALSE (OrvelFaceTestAccess::updatePillHovered (face));
        EXPECT_EQ (window.repaints, expected);
    }
    EXPECT_TRUE (log.events.empty()) << "hovering changes no parameter";
}
