#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <memory>

enum class UpdateStatus : int
{
    notChecked = 0,
    checking = 1,
    upToDate = 2,
    updateAvailable = 3,
    checkFailed = 4
};

// The published state of the update check. After checkFailed both texts are empty; after
// upToDate and updateAvailable they hold the values the server signed (for updateAvailable the
// link begins with "https://" in any letter case); while checking they keep the previous result.
struct UpdateInfo
{
    UpdateStatus status = UpdateStatus::notChecked;
    juce::String latest;  // newest version text exactly as signed
    juce::String url;     // release link exactly as signed
};

// Whether the update check follows a redirect to this Location: only to an absolute https address,
// so the query (the version travels in its User-Agent) never leaves TLS. Any thread.
bool mayFollowRedirectTo (const juce::String& location);

// Asks the update server whether a newer release exists and publishes the verified answer.
// One checker per process, shared by every processor through getSharedInstance; it goes with
// its last holder. The request, the signature test and the version comparison run on the
// checker's own worker thread (started only when updateServerBaseUrl is not empty); listeners
// hear of every change of the published state through asynchronous change messages on the
// message thread, possibly one callback for several changes.
class UpdateChecker : public juce::ChangeBroadcaster,
                      private juce::Thread
{
public:
    // Any thread (in practice the message thread, from the processor's constructor).
    static std::shared_ptr<UpdateChecker> getSharedInstance();

    // Tells the worker to exit, cancels a request in flight and waits up to 4000 ms for the
    // worker; queued tasks are dropped unrun.
    ~UpdateChecker() override;

    // Message thread. Starts a check unless one is running or the last result is recent:
    // after a failed check 10 s (1 s when forced), after a successful one an hour (forced:
    // at once). Does nothing when the update check is off.
    void requestCheck (bool force);

    // Any thread: a copy of the published state.
    UpdateInfo getUpdateInfo() const;

private:
    struct JsonResponse
    {
        int statusCode = 0;  // 0 when no answer arrived (failed, timed out or cancelled)
        juce::var json;      // void when the body is missing or not JSON
    };

    // serverBase empty: no worker thread, the check stays off. wallClockMillis gives
    // milliseconds since 1970.
    UpdateChecker (const juce::String& serverBase, std::function<juce::int64()> wallClockMillis);

    void postTask (std::function<void()> task);
    void run() override;
    void runCheck();
    JsonResponse fetchJson (const juce::String& url, int timeoutMs);

    const juce::String serverBaseUrl;
    const std::function<juce::int64()> currentTimeMillis;

    juce::CriticalSection queueLock;
    std::deque<std::function<void()>> taskQueue;

    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;  // the request in flight, owned by fetchJson

    mutable juce::CriticalSection updateLock;
    UpdateInfo currentInfo;
    juce::int64 lastCheckTime = 0;  // wall-clock ms at which the last check finished

    // Lets the tests build a checker over a local server address and a clock of their own.
    friend struct UpdateCheckerTestAccess;

    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};
