/*
 * Hands https links to a replaceable launcher or, while none is set, to the default browser; other
 * links are dropped first.
 */
#include "ReleaseLink.h"

namespace
{
std::function<void (const juce::URL&)>& browserLauncher()
{
    // Created on first use and shared by both functions below.
    static std::function<void (const juce::URL&)> launcher;
    return launcher;
}
} // namespace

void openReleaseLink (const juce::String& link)
{
    if (! link.startsWithIgnoreCase ("https://"))
        return;

    const juce::URL url (link);

    if (auto& launcher = browserLauncher())
        launcher (url);
    else
        url.launchInDefaultBrowser();
}

void setBrowserLauncher (std::function<void (const juce::URL&)> launcher)
{
    browserLauncher() = std::move (launcher);
}
