/*
 * Turns version text into lists of numbers, on which both the ordering test and the display text
 * are built.
 */
#include "VersionText.h"

#include <algorithm>

std::vector<int> parseVersion (const juce::String& text)
{
    auto version = text.trim();

    if (version.startsWithChar ('v') || version.startsWithChar ('V'))
        version = version.substring (1);

    if (version.containsChar ('-'))
        version = version.upToFirstOccurrenceOf ("-", false, false);

    juce::StringArray tokens;
    tokens.addTokens (version, ".", "");

    std::vector<int> components;

    for (const auto& token : tokens)
    {
        // Six digits at most keep the value within int range. Stopping rather than skipping keeps
        // later numbers in their places: "1.x.3" gives 1, not 1, 3.
        if (token.isEmpty() || token.length() > 6 || ! token.containsOnly ("0123456789"))
            break;

        components.push_back (token.getIntValue());
    }

    return components;
}

bool isNewerVersion (const juce::String& latest, const juce::String& running)
{
    // Unreadable text gives an empty list and compares as 0, so as latest it is never newer.
    const auto remote = parseVersion (latest);
    const auto local = parseVersion (running);
    const auto count = std::max (remote.size(), local.size());

    for (size_t i = 0; i < count; ++i)
    {
        const int r = i < remote.size() ? remote[i] : 0;
        const int l = i < local.size() ? local[i] : 0;

        // The first difference decides, by number: 1.10 beats 1.9.
        if (r != l)
            return r > l;
    }

    return false;
}

juce::String formatVersionForDisplay (const juce::String& text)
{
    const auto c = parseVersion (text);

    if (c.empty())
        return text.trim();

    auto shown = "v" + juce::String (c[0]) + "." + juce::String (c.size() > 1 ? c[1] : 0);

    if (c.size() >= 3 && c[2] != 0)
        shown << "." << c[2];

    return shown;
}
