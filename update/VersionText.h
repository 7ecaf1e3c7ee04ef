#pragma once

// Version texts of the update check and the version displays. Pure functions; safe on any
// thread (the message thread formats while painting).

#include <juce_core/juce_core.h>

#include <vector>

// The numeric components of a version text, most significant first: white space trimmed, a
// leading "v" or "V" and everything from the first "-" dropped, then the "."-separated tokens
// up to the first one that is empty, longer than 6 characters or not all digits.
// "v1.2.3-beta" gives 1, 2, 3; "1..2" gives 1; a text whose first token is bad gives none.
std::vector<int> parseVersion (const juce::String& text);

// True when latest is a higher version than running, compared component by component with a
// missing component counting as 0 (so 1.2 and 1.2.0.0 equal 1.2.0).
bool isNewerVersion (const juce::String& latest, const juce::String& running);

// The version as shown: "v" major "." minor, then "." patch when there is a non-zero third
// component ("1.2.0" shows as "v1.2", "7" as "v7.0"). A text without a readable first
// component comes back trimmed of white space.
juce::String formatVersionForDisplay (const juce::String& text);
