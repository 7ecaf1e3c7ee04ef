#pragma once

// Images derived from the artwork once, when a face is built: the darkened display marks and the
// grey fader cap of the bypassed look, and the unlit oversampling lamp. Each result shares no
// pixels with its input. Message thread.

#include <juce_graphics/juce_graphics.h>

// One darkened background mark, drawn at one third at (x / 3, y / 3) while bypassed.
struct DisplayOffPatch
{
    int x = 0, y = 0; // top-left corner of the area, threefold pixels
    juce::Image image;
};

// A copy of the background's area in which every pixel brighter than a channel mean of 44
// (of 255) turns, over 20 levels, into the dark blue-grey (31, 39, 61) of an unlit mark, a little
// lighter where the pixel was brighter. Darker pixels stay as they are.
juce::Image makeDisplayOffPatch (const juce::Image& background, juce::Rectangle<int> area);

// An ARGB copy of the fader cap whose blue pixels (blue more than 8 of 255 above the mean of red
// and green) fade to a dim, slightly blue grey, completely from an excess of 38; neutral pixels
// keep their colour. A null cap gives a null image.
juce::Image makeBypassedCap (const juce::Image& cap);

// A 33 x 34 ARGB disc of radius 10.8 threefold pixels, opaque to radius 9.3, cut from the
// background where the Lookahead lamp sits (2179, 1392): the lamp as it looks unlit.
juce::Image makeUnlitLamp (const juce::Image& background);
