#pragma once

// The seam the checker grants its tests (the update tests and the editor's panel tests): a
// checker over a local server and a settable clock, its private worker operations, and a state
// published as a finished check would publish it.

#include "UpdateChecker.h"

#include <utility>

struct UpdateCheckerTestAccess
{
    static std::shared_ptr<UpdateChecker> make (const juce::String& base, std::function<juce::int64()> clock)
    {
        return std::shared_ptr<UpdateChecker> (new UpdateChecker (base, std::move (clock)));
    }

    static bool workerRunning (const UpdateChecker& checker) { return checker.isThreadRunning(); }
    static void postTask (UpdateChecker& checker, std::function<void()> task) { checker.postTask (std::move (task)); }
    static void runCheck (UpdateChecker& checker) { checker.runCheck(); }

    static std::pair<int, juce::var> fetchJson (UpdateChecker& checker, const juce::String& url)
    {
        const auto response = checker.fetchJson (url, 8000);
        return { response.statusCode, response.json };
    }

    // Stores info as the result of a check that finished at the checker's current time, and
    // announces it with a change message.
    static void publish (UpdateChecker& checker, const UpdateInfo& info)
    {
        {
            const juce::ScopedLock lock (checker.updateLock);
            checker.currentInfo = info;
            checker.lastCheckTime = checker.currentTimeMillis();
        }
        checker.sendChangeMessage();
    }
};
