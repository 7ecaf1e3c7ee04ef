// Helper mode: the title and one-sentence description of the control under the mouse, shown in
// the bottom strip while helper mode is on. The readouts explain the control they belong to.
// Message thread only.

#include "OrvelFace.h"

#include "ParameterIds.h"
#include "SettingsFile.h"
#include "SpriteGeometry.h"

#include <array>
#include <cstring>

namespace
{
constexpr float readoutMargin = 3.0f;
constexpr float newTextMinimumAlpha = 0.35f; // a new text shows at once, at least this strong

struct HelpEntry
{
    const char* title;
    const char* description; // null for a title alone
};

const HelpEntry reductionHelp { "Reduction", "How hard Orvel works on S sounds. Double-click to reset." };
const HelpEntry frequencyHelp { "Frequency", "Where Orvel listens for S sounds. Double-click to reset." };
const HelpEntry dryWetHelp { "Dry / Wet", "Blends the untreated sound back in. 10 is fully processed. Double-click to reset." };
const HelpEntry bypassHelp { "Bypass", nullptr };
const HelpEntry logoHelp { "Orvel", "Click to open the info panel with the version, the update state and the helper-mode switch." };
const HelpEntry undoHelp { "Undo", "Steps back through your changes." };
const HelpEntry redoHelp { "Redo", "Steps forward again." };
const HelpEntry abHelp { "A / B", "Two settings to compare. Click to switch." };
const HelpEntry oversamplingHelp { "Oversampling",
                                   "Works out the gain at twice the sample rate, so nothing folds back. Adds 1.4 ms of latency." };
const HelpEntry oversamplingUnavailableHelp { "Oversampling",
                                              "Only for 44.1 and 48 kHz sessions. Higher rates already have the room." };
const HelpEntry gainReductionHelp { "Gain reduction", nullptr };

const char* const responseDescription = "Three characters for how Orvel reacts to S sounds. V is the default.";
const char* const speedDescription =
    "How fast Orvel grabs and lets go of each S. +6 is the fastest, \u22126 the slowest, 0 the default.";

// One position of a switch row, or a lamp switch (position 0). The titles follow the artwork,
// not the parameters' choice names.
struct PositionHelp
{
    const char* parameterId;
    int position;
    HelpEntry help;
};

const PositionHelp positionHelp[] {
    { ParameterIds::listenMode, 0, { "Listen: Auto", "Hear what Orvel is working on, only while you turn Frequency." } },
    { ParameterIds::listenMode, 1, { "Listen: On", "Hear what Orvel is working on." } },
    { ParameterIds::listenMode, 2, { "Listen: Off", "Normal playback." } },
    { ParameterIds::listenType, 0, { "Listen: what\u2019s removed", "Listen plays the part Orvel takes out." } },
    { ParameterIds::listenType, 1,
      { "Listen: Filter", "Listen plays the band Orvel listens to. Tune Frequency until you mostly hear S sounds." } },
    { ParameterIds::response, 0, { "Response: O", responseDescription } },
    { ParameterIds::response, 1, { "Response: V", responseDescription } },
    { ParameterIds::response, 2, { "Response: X", responseDescription } },
    { ParameterIds::speed, 0, { "Speed: +6", speedDescription } },
    { ParameterIds::speed, 1, { "Speed: +3", speedDescription } },
    { ParameterIds::speed, 2, { "Speed: 0", speedDescription } },
    { ParameterIds::speed, 3, { "Speed: \u22123", speedDescription } },
    { ParameterIds::speed, 4, { "Speed: \u22126", speedDescription } },
    { ParameterIds::split, 0, { "Band-split", "Turns down only the high frequencies during each S." } },
    { ParameterIds::hq, 0,
      { "Lookahead",
        "Looks 3 ms ahead, so each S is caught the moment it starts. Adds 3 ms of latency, which your DAW compensates for." } },
};

// The readouts and the meter, which have no control of their own under the hit test: each
// explains what it shows. In the order they are tested.
struct ReadoutHelp
{
    juce::Rectangle<int> area;
    const HelpEntry* help;
};

std::array<ReadoutHelp, 5> makeReadoutHelp()
{
    return { { { spriteBounds (meterLedSprites), &gainReductionHelp },
               { digitGroupBounds (meterDigitSprites.data(), 3), &gainReductionHelp },
               { reductionReadoutBounds(), &reductionHelp },
               { digitGroupBounds (freqDigitSprites.data(), 4), &frequencyHelp },
               { digitGroupBounds (wetDigitSprites.data(), 3), &dryWetHelp } } };
}

const std::array<ReadoutHelp, 5>& readoutHelp()
{
    static const auto areas = makeReadoutHelp();
    return areas;
}

const HelpEntry* switchHelp (const ControlHit& hit)
{
    for (const auto& entry : positionHelp)
        if (hit.parameterId != nullptr && std::strcmp (entry.parameterId, hit.parameterId) == 0
            && entry.position == hit.index)
            return &entry.help;
    return nullptr;
}

const HelpEntry* readoutHelpAt (juce::Point<float> point)
{
    for (const auto& readout : readoutHelp())
        if (containsWithMargin (point, readout.area))
            return readout.help;
    return nullptr;
}

const HelpEntry* helpFor (const ControlHit& hit, juce::Point<float> point, bool oversamplingAvailable)
{
    switch (hit.kind)
    {
        case ControlKind::reductionFader:     return &reductionHelp;
        case ControlKind::frequencyKnob:      return &frequencyHelp;
        case ControlKind::dryWetKnob:         return &dryWetHelp;
        case ControlKind::switchSegment:      return switchHelp (hit);
        case ControlKind::bypassSwitch:       return &bypassHelp;
        case ControlKind::logo:               return &logoHelp;
        case ControlKind::updatePill:         return nullptr;
        case ControlKind::undoButton:         return &undoHelp;
        case ControlKind::redoButton:         return &redoHelp;
        case ControlKind::abButton:           return &abHelp;
        case ControlKind::oversamplingButton: return oversamplingAvailable ? &oversamplingHelp : &oversamplingUnavailableHelp;
        case ControlKind::none:               return readoutHelpAt (point);
    }
    return nullptr;
}
} // namespace

juce::String makeHelperText (const char* title, const char* description)
{
    const auto titleText = juce::String::fromUTF8 (title != nullptr ? title : "");
    if (description == nullptr)
        return titleText;
    return titleText + "\n" + juce::String::fromUTF8 (description);
}

bool containsWithMargin (juce::Point<float> point, juce::Rectangle<int> area)
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return false;
    return area.toFloat().expanded (readoutMargin).contains (point);
}

juce::String helperTextFor (const ControlHit& hit, juce::Point<float> point, bool oversamplingAvailable)
{
    const auto* help = helpFor (hit, point, oversamplingAvailable);
    return help != nullptr ? makeHelperText (help->title, help->description) : juce::String();
}

void OrvelFace::setHelperText (const juce::String& text)
{
    // Helper mode is read on every call, so a change in the info panel holds from the next move.
    const auto shown = isHelperModeEnabled() ? text : juce::String();
    if (shown == helperText)
        return;

    helperText = shown;
    // An empty text leaves the old one on display; the tick fades it out.
    if (shown.isNotEmpty())
    {
        shownHelperText = shown;
        helperAlpha = std::max (helperAlpha, newTextMinimumAlpha);
    }
    repaint (helperTextArea().getSmallestIntegerContainer());
}
