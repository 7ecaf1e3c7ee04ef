#pragma once

#include <juce_graphics/juce_graphics.h>

// The interface font of the given height in pixels: Poppins Medium when bold, else Poppins
// Regular; the framework's plain default font when the embedded typeface cannot be made.
// Both typefaces are made once per process, on the first call; safe on any thread.
juce::Font getUiFont (float height, bool bold);
