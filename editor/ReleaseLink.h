#pragma once

// Opening the release page of a verified update in the default browser, from the info panel's
// version tag and the face's update pill. Message thread only.

#include <juce_core/juce_core.h>

#include <functional>

// Opens the link in the default browser only when it begins with "https://" (letter case
// ignored); any other link is never opened. The result of the launch is not used.
void openReleaseLink (const juce::String& link);

// What opens a link in place of the default browser; an empty function restores the browser.
// Lets the tests see which links would open.
void setBrowserLauncher (std::function<void (const juce::URL&)> launcher);
