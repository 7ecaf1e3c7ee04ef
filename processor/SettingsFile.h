#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// The per-user settings file: <config folder>/orvel/Settings.xml with the root "orvelSettings" and
// the attributes "uiScale" (four decimals) and "helperMode" ("1" or "0"). Nothing here reports an
// error: a missing or foreign file reads as defaults, a failed write leaves the old file.

// The interface scale's range: the editor's size in multiples of the face.
inline constexpr float minUiScale = 0.7f;
inline constexpr float maxUiScale = 2.0f;

// 1.0 for a scale that is not finite, otherwise the scale limited to minUiScale .. maxUiScale.
float clampUiScale (float scale);

// $XDG_CONFIG_HOME, else $HOME/.config, else .config in the home folder that the password database
// gives the user; an empty path when none of them names an absolute folder.
juce::File getLocalAppDataFolder();

// <config folder>/orvel/Settings.xml; an empty path when there is no config folder, which
// reads as defaults and is never written.
juce::File getSettingsFile();

// The stored scale, 0.7 .. 2.0 (1.0 when the file or the attribute is missing).
float loadUiScale();

// Message thread. Reads the file once per process; later calls return the cached flag.
bool isHelperModeEnabled();

// Message thread. Writes only when the stored scale differs by 1e-4 or more. The writers write
// through a settings file that is a symbolic link to its target.
void storeUiScale (float scale);

// Message thread. Caches the flag first, then rewrites the file.
void storeHelperMode (bool enabled);

// Process-wide helper-mode flag: -1 not read yet, 0 off, 1 on.
extern std::atomic<int> helperModeCache;
