#pragma once

// Face-pixel areas covered by sprites, and the splitting of a readout into its digits. The face
// repaints and hover-tests exactly these areas, so only what changed is drawn again.

#include "FaceLayout.h"
#include "SpriteTables.h"

#include <juce_graphics/juce_graphics.h>

// Where a sprite lands on the face, moved down by yOffset face pixels (empty sprites included).
juce::Rectangle<float> spriteDestination (const Sprite& sprite, float yOffset = 0.0f);

// The smallest whole-pixel rectangle around a sprite's destination; (0, 0, 0, 0) when empty.
juce::Rectangle<int> spriteArea (const Sprite& sprite, float yOffset = 0.0f);

// The smallest whole-pixel rectangle in face pixels around the destinations of the non-empty
// sprites of a table; (0, 0, 0, 0) when every sprite is empty.
juce::Rectangle<int> spriteBounds (const Sprite* sprites, int count);

template <std::size_t N>
juce::Rectangle<int> spriteBounds (const std::array<Sprite, N>& table)
{
    return spriteBounds (table.data(), static_cast<int> (N));
}

// The union of spriteBounds over the first groupCount digit groups of a digit table.
juce::Rectangle<int> digitGroupBounds (const Sprite* sprites, int groupCount);

// The Reduction readout: its decimal point and its two digit groups.
juce::Rectangle<int> reductionReadoutBounds();

inline juce::Rectangle<float> toRectangle (const FaceRect& r)
{
    return { r.x, r.y, r.w, r.h };
}

// Joins two face-pixel areas: an empty running result is replaced, an empty addition adds nothing.
juce::Rectangle<int> uniteAreas (juce::Rectangle<int> area, juce::Rectangle<int> addition);

// Three positions of a readout; hundreds is -1 (blank) below 100 and for negative values.
struct ThreeDigits
{
    int hundreds, tens, units;
};

// Splits 0..999 into digits (larger values show 999, negative ones {-1, 0, 0}).
ThreeDigits splitDigits (int value);

// The digits a readout shows, one per digit group (-1 blank), for the readout rules below.
struct ReadoutDigits
{
    std::array<int, 4> digits { -1, -1, -1, -1 };
    bool decimalPoint = false; // the Reduction readout's lit point
};

// Reduction, 0..20 dB: d.d in groups 1 and 2 with the point below 10 (after rounding to tenths),
// else whole decibels (10 to 20) without it. Group 0 never shows.
ReadoutDigits reductionReadoutDigits (float reductionDb);

// Frequency in tens of hertz: hundreds, tens and units in groups 1 to 3 (the hundreds show 0
// below 1 kHz), a leading 1 in group 0 from 10 kHz on; 19.99 kHz at most, 0.00 below 0 Hz.
ReadoutDigits frequencyReadoutDigits (double hz);

// Number of LED dots an arc of count dots lights for a value of 0..1 (out-of-range values and
// NaN are clamped, NaN to 0): at least one, and all of them at 1.
int litDotCount (float value, int count);
