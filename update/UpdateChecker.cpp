#include "UpdateChecker.h"

#include "BuildConstants.h"
#include "UpdateSignature.h"
#include "VersionText.h"

namespace
{
constexpr int requestTimeoutMs = 8000;
constexpr int stopTimeoutMs = 4000;
constexpr int idleWaitMs = 900000;

// A version answer is a few hundred bytes. Anything longer is not one: reading it whole would
// let a hostile server exhaust memory, and the JSON parser recurses once per nesting level
// (a few hundred bytes of stack each), so the cap also bounds its depth. Invalid UTF-8 is not
// JSON either and is rejected before it becomes a String.
constexpr int maxAnswerBytes = 4096;

constexpr int maxRedirects = 2;

bool isRedirect (int statusCode)
{
    return statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 307 || statusCode == 308;
}

bool checkIsDue (UpdateStatus status, juce::int64 elapsedMs, bool force)
{
    switch (status)
    {
        case UpdateStatus::checking:        return false;
        case UpdateStatus::checkFailed:     return elapsedMs >= (force ? 1000 : 10000);
        case UpdateStatus::upToDate:
        case UpdateStatus::updateAvailable: return force || elapsedMs >= 3600000;
        case UpdateStatus::notChecked:      break;
    }

    return true;
}

juce::var parseAnswerBody (juce::InputStream& stream)
{
    juce::MemoryOutputStream body;
    body.writeFromInputStream (stream, maxAnswerBytes + 1);

    if (body.getDataSize() > (size_t) maxAnswerBytes
        || ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (body.getData()),
                                                    (int) body.getDataSize()))
        return {};

    return juce::JSON::parse (body.toUTF8());
}
} // namespace

std::shared_ptr<UpdateChecker> UpdateChecker::getSharedInstance()
{
    static juce::SpinLock instanceLock;
    static std::weak_ptr<UpdateChecker> instance;

    const juce::SpinLock::ScopedLockType lock (instanceLock);

    if (auto existing = instance.lock())
        return existing;

    std::shared_ptr<UpdateChecker> created (new UpdateChecker (updateServerBaseUrl,
                                                               &juce::Time::currentTimeMillis));
    instance = created;
    return created;
}

UpdateChecker::UpdateChecker (const juce::String& serverBase, std::function<juce::int64()> wallClockMillis)
    : juce::Thread ("orvel update check"),
      serverBaseUrl (serverBase),
      currentTimeMillis (std::move (wallClockMillis))
{
    if (serverBaseUrl.isNotEmpty())
        startThread (juce::Thread::Priority::low);
}

UpdateChecker::~UpdateChecker()
{
    // The exit flag goes up before the stream is looked at: fetchJson tests it again after
    // registering its stream, so either the stream is cancelled here or it never connects.
    signalThreadShouldExit();

    {
        const juce::ScopedLock lock (streamLock);

        if (activeStream != nullptr)
            activeStream->cancel();
    }

    notify();
    stopThread (stopTimeoutMs);
}

void UpdateChecker::requestCheck (bool force)
{
    if (serverBaseUrl.isEmpty())
        return;

    {
        const juce::ScopedLock lock (updateLock);

        // A clock set back gives a negative elapsed time, which counts as recent.
        const auto elapsedMs = currentTimeMillis() - lastCheckTime;

        if (! checkIsDue (currentInfo.status, elapsedMs, force))
            return;

        currentInfo.status = UpdateStatus::checking;
    }

    sendChangeMessage();
    postTask ([this] { runCheck(); });
}

UpdateInfo UpdateChecker::getUpdateInfo() const
{
    const juce::ScopedLock lock (updateLock);
    return currentInfo;
}

void UpdateChecker::postTask (std::function<void()> task)
{
    {
        const juce::ScopedLock lock (queueLock);
        taskQueue.push_back (std::move (task));
    }

    notify();
}

void UpdateChecker::run()
{
    while (! threadShouldExit())
    {
        std::function<void()> task;

        {
            const juce::ScopedLock lock (queueLock);

            if (! taskQueue.empty())
            {
                task = std::move (taskQueue.front());
                taskQueue.pop_front();
            }
        }

        if (task)
            task();
        else
            wait (idleWaitMs);
    }
}

void UpdateChecker::runCheck()
{
    const auto response = fetchJson (serverBaseUrl + "/api/version", requestTimeoutMs);
    UpdateInfo result { UpdateStatus::checkFailed, {}, {} };

    if (response.statusCode == 200 && response.json.isObject())
    {
        const auto latest = response.json.getProperty ("latest", {}).toString();
        const auto link = response.json.getProperty ("url", {}).toString();
        const auto sig = response.json.getProperty ("sig", {}).toString();

        if (verifySignature (makeSignedMessage (latest.toStdString(), link.toStdString()), sig.toStdString()))
        {
            if (latest.isEmpty() || ! isNewerVersion (latest, orvelVersion))
                result = { UpdateStatus::upToDate, latest, link };
            else if (link.startsWithIgnoreCase ("https://"))
                result = { UpdateStatus::updateAvailable, latest, link };
        }
    }

    {
        const juce::ScopedLock lock (updateLock);
        currentInfo = result;
        lastCheckTime = currentTimeMillis();
    }

    sendChangeMessage();
}

bool mayFollowRedirectTo (const juce::String& location)
{
    return location.startsWithIgnoreCase ("https://") && location.length() > 8
           && ! location.containsAnyOf (" \t\r\n");
}

// Redirects are followed here rather than by the framework's reader, which would follow one to
// any scheme: at most maxRedirects, each only to an https address. Any other redirect is the
// answer (the caller rejects it). The framework's reader drops the first header line of an
// answer, so a Location given first is not seen and the redirect is not followed either.
UpdateChecker::JsonResponse UpdateChecker::fetchJson (const juce::String& url, int timeoutMs)
{
    auto address = url;

    for (int redirects = 0;; ++redirects)
    {
        JsonResponse response;
        juce::String redirectTarget;

        if (threadShouldExit())
            return response;

        juce::WebInputStream stream (juce::URL (address), false);
        stream.withExtraHeaders ("Accept: application/json\r\nUser-Agent: orvel/" + juce::String (orvelVersion) + " (linux)")
              .withConnectionTimeout (timeoutMs)
              .withNumRedirectsToFollow (0);

        {
            const juce::ScopedLock lock (streamLock);
            activeStream = &stream;
        }

        // connect() succeeds even when the connection or the TLS handshake failed; the status code
        // is 0 then, and anything but 200 is rejected by the caller.
        if (! threadShouldExit() && stream.connect (nullptr))
        {
            response.statusCode = stream.getStatusCode();
            const auto location = isRedirect (response.statusCode) && redirects < maxRedirects
                                      ? stream.getResponseHeaders()["Location"].trim()
                                      : juce::String();

            if (mayFollowRedirectTo (location))
                redirectTarget = location;
            else
                response.json = parseAnswerBody (stream);
        }

        {
            const juce::ScopedLock lock (streamLock);
            activeStream = nullptr;
        }

        if (redirectTarget.isEmpty())
            return response;

        address = redirectTarget;
    }
}
