// The face's own hit test and mouse handling. Every change the user makes with the mouse (a drag,
// a click on a switch, a wheel step, a double-click or an Alt-click reset) is exactly one change
// gesture, so the host and the settings history see one step per action; undo, redo and A/B set
// their values without one. The handlers never paint: they ask for repaints of the areas that
// show what they changed. Message thread only; positions are face pixels at any window size.

#include "OrvelFace.h"

#include "FaceLayout.h"
#include "OrvelProcessor.h"
#include "ParameterIds.h"
#include "ReleaseLink.h"
#include "SettingsFile.h"
#include "SpriteGeometry.h"

#include <cmath>
#include <utility>

namespace
{
constexpr float faderDbPerPixel = 0.10504202f; // 20 dB over the cap's 190.4-pixel travel
constexpr float knobRangePerPixel = 1.0f / 260.0f;
constexpr float fineDragFactor = 0.2f;  // while Shift is held
constexpr float wheelStep = 0.08f;      // normalised range per unit of the wheel's vertical delta
constexpr float fineWheelStep = 0.02f;  // the same while Shift is held
constexpr float toggleThreshold = 0.5f; // a bool parameter above this is on
constexpr float pillHoverMargin = 4.0f;

struct SwitchRow
{
    const char* parameterId;
    const FaceRect* positions; // position 0 first
    int count;
};

template <std::size_t N>
constexpr SwitchRow row (const char* parameterId, const std::array<FaceRect, N>& positions)
{
    return { parameterId, positions.data(), (int) N };
}

// In the order they are hit-tested.
const SwitchRow switchRows[] {
    row (ParameterIds::listenMode, listenModePositions),
    row (ParameterIds::listenType, listenTypePositions),
    row (ParameterIds::response, responsePositions),
    row (ParameterIds::speed, speedPositions),
    { ParameterIds::split, &splitButton, 1 },
    { ParameterIds::hq, &lookaheadButton, 1 },
};

bool isContinuous (ControlKind kind)
{
    return kind == ControlKind::reductionFader || kind == ControlKind::frequencyKnob || kind == ControlKind::dryWetKnob;
}

bool withinRadius (juce::Point<float> p, FacePoint centre, float radius)
{
    return std::hypot (p.x - centre.x, p.y - centre.y) < radius;
}

int stripItemFor (const ControlHit& hit)
{
    switch (hit.kind)
    {
        case ControlKind::undoButton:         return StripItem::undo;
        case ControlKind::redoButton:         return StripItem::redo;
        case ControlKind::abButton:           return StripItem::slotA + hit.index;
        case ControlKind::oversamplingButton: return StripItem::oversampling;
        default:                              return StripItem::none;
    }
}

juce::MouseCursor cursorFor (ControlKind kind)
{
    if (kind == ControlKind::none)
        return juce::MouseCursor::NormalCursor;
    return isContinuous (kind) ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::PointingHandCursor;
}
} // namespace

ControlHit OrvelFace::findControlAt (juce::Point<float> p) const
{
    using Kind = ControlKind;
    const auto inside = [p] (const FaceRect& r) { return toRectangle (r).contains (p); };

    // The pill is empty, and so never hit, unless a verified update is offered.
    if (updatePillBounds().contains (p))
        return { Kind::updatePill, nullptr, 0 };
    if (inside (undoButtonArea))
        return { Kind::undoButton, nullptr, 0 };
    if (inside (redoButtonArea))
        return { Kind::redoButton, nullptr, 0 };
    // Before the oversampling area, which a wide B label reaches into.
    for (int slot = 0; slot < 2; ++slot)
        if (abButtonBounds (slot).contains (p))
            return { Kind::abButton, nullptr, slot };
    if (inside (oversamplingArea))
        return { Kind::oversamplingButton, ParameterIds::os, 0 };
    if (inside (logoArea))
        return { Kind::logo, nullptr, 0 };
    if (inside (bypassSwitchArea))
        return { Kind::bypassSwitch, ParameterIds::bypass, 0 };
    for (const auto& switchRow : switchRows)
        for (int position = 0; position < switchRow.count; ++position)
            if (inside (switchRow.positions[position]))
                return { Kind::switchSegment, switchRow.parameterId, position };
    if (inside (faderHitArea))
        return { Kind::reductionFader, ParameterIds::reduction, 0 };
    if (withinRadius (p, frequencyKnobCentre, frequencyKnobHitRadius))
        return { Kind::frequencyKnob, ParameterIds::freq, 0 };
    if (withinRadius (p, dryWetKnobCentre, dryWetKnobHitRadius))
        return { Kind::dryWetKnob, ParameterIds::wet, 0 };
    return {};
}

juce::RangedAudioParameter* OrvelFace::parameterOf (const ControlHit& hit) const
{
    return hit.parameterId != nullptr ? processor.valueTreeState.getParameter (hit.parameterId) : nullptr;
}

void OrvelFace::endOpenGesture()
{
    if (draggedParameter != nullptr)
        std::exchange (draggedParameter, nullptr)->endChangeGesture();
}

void OrvelFace::mouseDown (const juce::MouseEvent& event)
{
    // A release can go missing (a host that grabs the mouse); the new action starts clean.
    endOpenGesture();
    activeHit = findControlAt (event.position);

    switch (activeHit.kind)
    {
        case ControlKind::reductionFader:
        case ControlKind::frequencyKnob:
        case ControlKind::dryWetKnob:
            pressContinuous (event);
            break;
        case ControlKind::oversamplingButton:
            if (processor.oversamplingAvailable.load())
                pressSwitch();
            break;
        case ControlKind::switchSegment:
        case ControlKind::bypassSwitch:
            pressSwitch();
            break;
        case ControlKind::logo:
            openInfoPanel();
            break;
        case ControlKind::updatePill:
            openUpdatePage();
            break;
        case ControlKind::undoButton:
            processor.settingsHistory->undo();
            repaint (bottomStripBounds());
            break;
        case ControlKind::redoButton:
            processor.settingsHistory->redo();
            repaint (bottomStripBounds());
            break;
        case ControlKind::abButton:
            processor.settingsHistory->selectSlot (juce::jlimit (0, 1, activeHit.index));
            repaint (bottomStripBounds());
            break;
        case ControlKind::none:
            break;
    }
}

void OrvelFace::pressContinuous (const juce::MouseEvent& event)
{
    auto* parameter = parameterOf (activeHit);
    if (parameter == nullptr)
        return;

    if (event.mods.isAltDown())
    {
        // A reset, not a drag: the drag events that follow change nothing.
        resetParameterToDefault (parameter);
        return;
    }

    draggedParameter = parameter;
    parameter->beginChangeGesture();
    lastDragY = event.position.y;
    dragValue = activeHit.kind == ControlKind::reductionFader ? parameter->convertFrom0to1 (parameter->getValue())
                                                               : parameter->getValue();
    // The processor's Auto listen mode plays the band while the knob is held.
    if (activeHit.kind == ControlKind::frequencyKnob)
        processor.frequencyKnobHeld.store (true);
}

void OrvelFace::pressSwitch()
{
    auto* parameter = parameterOf (activeHit);
    if (parameter == nullptr)
        return;

    float value = 0.0f;
    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        value = parameter->getValue() > toggleThreshold ? 0.0f : 1.0f;
    else
        value = parameter->convertTo0to1 ((float) activeHit.index);

    // Also when the value stays: the press is one action either way.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();
}

void OrvelFace::openInfoPanel()
{
    aboutPanel->setHelperModeSwitch (isHelperModeEnabled());
    setHelperText ({});
    aboutPanel->show();
}

void OrvelFace::openUpdatePage()
{
    if (updateChecker == nullptr)
        return;

    // Only a verified release link, and only over https.
    const auto info = updateChecker->getUpdateInfo();
    if (offersVerifiedUpdate (info))
        openReleaseLink (info.url);
}

void OrvelFace::mouseDrag (const juce::MouseEvent& event)
{
    if (draggedParameter == nullptr)
        return;

    const float dy = event.position.y - lastDragY;
    lastDragY = event.position.y;
    const float factor = event.mods.isShiftDown() ? fineDragFactor : 1.0f;

    // Up raises the value. The value is clamped at every step, so dragging past an end and
    // back answers at the first pixel back.
    if (activeHit.kind == ControlKind::reductionFader)
    {
        const auto& range = draggedParameter->getNormalisableRange();
        dragValue = juce::jlimit (range.start, range.end, dragValue - dy * faderDbPerPixel * factor);
        draggedParameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (dragValue)));
    }
    else
    {
        dragValue = juce::jlimit (0.0f, 1.0f, dragValue - dy * knobRangePerPixel * factor);
        draggedParameter->setValueNotifyingHost (dragValue);
    }
}

void OrvelFace::mouseUp (const juce::MouseEvent&)
{
    endOpenGesture();
    processor.frequencyKnobHeld.store (false);
}

void OrvelFace::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto hit = findControlAt (event.position);
    if (isContinuous (hit.kind))
        resetParameterToDefault (parameterOf (hit));
}

void OrvelFace::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto hit = findControlAt (event.position);
    auto* parameter = isContinuous (hit.kind) ? parameterOf (hit) : nullptr;
    if (parameter == nullptr)
        return;

    const float delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    const float step = event.mods.isShiftDown() ? fineWheelStep : wheelStep;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter->getValue() + step * delta));
    parameter->endChangeGesture();
}

void OrvelFace::resetParameterToDefault (juce::RangedAudioParameter* parameter)
{
    if (parameter == nullptr)
        return;

    if (parameter != draggedParameter)
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
        parameter->endChangeGesture();
        return;
    }

    // Inside the open drag's gesture; a continuing drag starts from the default.
    parameter->setValueNotifyingHost (parameter->getDefaultValue());
    dragValue = activeHit.kind == ControlKind::reductionFader ? parameter->convertFrom0to1 (parameter->getValue())
                                                               : parameter->getValue();
}

void OrvelFace::mouseMove (const juce::MouseEvent& event)
{
    const auto hit = findControlAt (event.position);
    setHelperText (helperTextFor (hit, event.position, processor.oversamplingAvailable.load()));

    setMouseCursor (cursorFor (hit.kind));
    setHoveredStripItem (stripItemFor (hit));
    setUpdatePillHovered (hit.kind == ControlKind::updatePill);
}

void OrvelFace::mouseExit (const juce::MouseEvent&)
{
    setHelperText ({});
    setHoveredStripItem (StripItem::none);
    setUpdatePillHovered (false);
}

void OrvelFace::setHoveredStripItem (int item)
{
    if (item == hoveredStripItem)
        return;
    hoveredStripItem = item;
    repaint (bottomStripBounds());
}

void OrvelFace::setUpdatePillHovered (bool hovered)
{
    if (hovered == updatePillHovered)
        return;
    updatePillHovered = hovered;
    repaint (updatePillBounds().expanded (pillHoverMargin).getSmallestIntegerContainer());
}
