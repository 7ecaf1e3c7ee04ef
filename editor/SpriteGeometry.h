#pragma once

// Face-pixel areas covered by sprites, and the splitting of a readout into its digits. The face
// repaints and hover-tests exactly these areas, so only what changed is drawn again.

#include "SpriteTables.h"

#include <juce_graphics/juce_graphics.h>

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

// Joins two face-pixel areas: an empty running result is replaced, an empty addition adds nothing.
juce::Rectangle<int> uniteAreas (juce::Rectangle<int> area, juce::Rectangle<int> addition);

// Three positions of a readout; hundreds is -1 (blank) below 100 and for negative values.
struct ThreeDigits
{
    int hundreds, tens, units;
};

// Splits 0..999 into digits (larger values show 999, negative ones {-1, 0, 0}).
ThreeDigits splitDigits (int value);

// Number of LED dots an arc of count dots lights for a value of 0..1 (out-of-range values and
// NaN are clamped, NaN to 0): at least one, and all of them at 1.
int litDotCount (float value, int count);
