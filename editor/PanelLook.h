#pragma once

// The light colours of the info panel, its look and its version tag; the panel draws with these
// instead of the white-on-dark marks of the control surface.

#include <juce_graphics/juce_graphics.h>

struct PanelPalette
{
    juce::Colour backdrop;      // translucent wash over the whole face behind the card
    juce::Colour card;          // card fill
    juce::Colour cardBorder;    // card outline and the separator line
    juce::Colour primaryText;   // panel title, switch label
    juce::Colour secondaryText; // switch description, version tag text, its status dot (alpha 0x73)
    juce::Colour accent;        // switch track when on, tag fill with an update, tag outline when hovered
    juce::Colour accentText;    // text and arrow on the accent fill
    juce::Colour tagFill;       // tag fill in the other states
    juce::Colour outline;       // tag outline, switch track outline when off
    juce::Colour positive;      // status dot of an up-to-date check
    juce::Colour buttonFill;    // Close button fill, switch track when off (darkened)
    juce::Colour buttonText;    // Close button text
};

// The panel's colours; constants, safe on any thread.
PanelPalette getPanelPalette();

// The area of a full pill (corner size half its height) filling a w x h component, half a pixel
// inside its edges so a 1-pixel outline lands on whole pixels.
inline juce::Rectangle<float> panelPillArea (int w, int h)
{
    return { 0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1) };
}

// The one line under the helper-mode switch's label, also the switch's accessible description.
inline constexpr const char* helperModeDescription = "Explains each control when you rest the mouse on it";
