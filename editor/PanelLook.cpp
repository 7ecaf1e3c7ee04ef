/*
 * Supplies the colours of a light panel and paints its buttons and its switch. The look copies the
 * palette once, when it is constructed, and the switch is painted from that copy, while button
 * backgrounds start from the colour passed in. Hover, press, disabled and off-track shades are
 * derived from those base colours during the paint, so none of them is stored and nothing carries
 * over from one paint to the next.
 */
#include "AboutPanel.h"
#include "UiFont.h"

namespace
{
// Fractions of the framework's brighter and darker (each channel scaled by 1 / (1 + amount)).
constexpr float hoverBrightening = 0.06f;
constexpr float pressDarkening = 0.12f;
constexpr float offTrackDarkening = 0.04f;
constexpr float disabledAlpha = 0.45f;

// Switch geometry, in pixels from the switch's right edge and vertical centre.
constexpr float trackWidth = 38.0f;
constexpr float trackHeight = 22.0f;
constexpr float knobSize = 18.0f;
// The knob keeps 2 pixels from the track at either end: on, it spans w - 20 to w - 2; off, it
// starts at w - 36, where the track starts at w - 38. Changing one size means adjusting the
// others.
constexpr float knobOnInset = 20.0f;  // knob's left edge from the right edge when on
constexpr float knobOffInset = 36.0f; // ... and when off
constexpr float textColumnGap = 52.0f; // switch width not available to the label and description
} // namespace

PanelPalette getPanelPalette()
{
    // Filled by position, so the order must follow the members of PanelPalette.
    return {
        juce::Colour (0xcce9ecf0), // backdrop
        juce::Colour (0xfff8f9fb), // card
        juce::Colour (0xffd5dae0), // cardBorder
        juce::Colour (0xff1e232a), // primaryText
        juce::Colour (0xff5d6672), // secondaryText
        juce::Colour (0xff1aa7d8), // accent
        juce::Colour (0xffffffff), // accentText
        juce::Colour (0xffffffff), // tagFill
        juce::Colour (0xffc8ced6), // outline
        juce::Colour (0xff1e9e6a), // positive
        juce::Colour (0xffe8ebef), // buttonFill
        juce::Colour (0xff2b3138), // buttonText
    };
}

AboutPanel::Look::Look() : palette (getPanelPalette()) {}

void AboutPanel::Look::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    // One state wins: disabled over pressed, pressed over hovered.
    auto colour = backgroundColour;

    // isEnabled is false also when a parent is disabled.
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (disabledAlpha);
    else if (down)
        colour = colour.darker (pressDarkening);
    else if (highlighted)
        colour = colour.brighter (hoverBrightening);

    const auto pill = panelPillArea (button.getWidth(), button.getHeight());
    g.setColour (colour);
    g.fillRoundedRectangle (pill, pill.getHeight() / 2.0f);
}

juce::Font AboutPanel::Look::getTextButtonFont (juce::TextButton&, int)
{
    return getUiFont (13.0f, true);
}

void AboutPanel::Look::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const bool on = button.getToggleState();

    auto trackColour = on ? palette.accent : palette.buttonFill.darker (offTrackDarkening);
    if (highlighted)
        trackColour = trackColour.brighter (hoverBrightening);

    g.setColour (trackColour);
    g.fillRoundedRectangle (w - trackWidth, h / 2.0f - trackHeight / 2.0f, trackWidth, trackHeight, trackHeight / 2.0f);

    if (! on)
    {
        g.setColour (palette.outline);
        // Moved in by half a pixel, so the 1-pixel line stays inside the track instead of
        // straddling its edge.
        g.drawRoundedRectangle (w - trackWidth + 0.5f, h / 2.0f - trackHeight / 2.0f + 0.5f,
                                trackWidth - 1.0f, trackHeight - 1.0f, trackHeight / 2.0f, 1.0f);
    }

    const float knobX = w - (on ? knobOnInset : knobOffInset);
    const float knobY = h / 2.0f - knobSize / 2.0f;
    // The shadow goes first and 1 pixel lower, so the knob covers all but a thin rim below it.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x29));
    g.fillEllipse (knobX, knobY + 1.0f, knobSize, knobSize);
    g.setColour (juce::Colours::white);
    g.fillEllipse (knobX, knobY, knobSize, knobSize);

    const float textWidth = juce::jmax (0.0f, w - textColumnGap);

    g.setColour (palette.primaryText);
    g.setFont (getUiFont (13.0f, true));
    // At a height of 40 the label sits on the bottom of 0 to 21 and the description hangs from 22,
    // which keeps the pair centred as the height changes.
    g.drawText (button.getButtonText(), juce::Rectangle<float> (0.0f, 0.0f, textWidth, h / 2.0f + 1.0f),
                juce::Justification::bottomLeft, true);

    g.setColour (palette.secondaryText);
    g.setFont (getUiFont (11.0f, false));
    // A constant, not a property of the button: another toggle drawn with this look would show the
    // same line.
    g.drawText (helperModeDescription,
                juce::Rectangle<float> (0.0f, h / 2.0f + 2.0f, textWidth, juce::jmax (0.0f, h - h / 2.0f - 2.0f)),
                juce::Justification::topLeft, true);
}
