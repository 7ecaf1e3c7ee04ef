/*
 * Runs the update checker against loopback servers with canned answers and checks what it
 * publishes, when it agrees to ask again, which redirects it follows and how it shuts down. A test
 * builds a server, a checker pointed at it and a listener, requests a check, then pumps the
 * message loop in settle until a finished result has reached the listener. Release records are
 * signed with the test key, and the checker's clock is a number in the fixture, so an hour passes
 * by adding to it. The objects are declared in the order server, checker, listener, so that they
 * go in reverse and neither the checker nor the listener outlives what it uses.
 */
#include "BuildConstants.h"
#include "TestHttpServer.h"
#include "TestSigning.h"
#include "UpdateChecker.h"
#include "UpdateCheckerTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using Access = UpdateCheckerTestAccess;

const std::string releaseLink = "https://example.invalid/orvel/releases/1.3.0";

// Builds an answer that passes verification, because this program carries the public half of the
// test key. Tests that need a bad signature start from it and alter the text.
std::string signedAnswer (const std::string& latest, const std::string& url = releaseLink)
{
    return makeReleaseAnswer (latest, url, testSigningSeed());
}

// Records the state it reads in every change callback, on the message thread.
struct StateListener : juce::ChangeListener
{
    // Registers for as long as the object lives. The checker is held by reference, so it must
    // outlive the listener.
    explicit StateListener (UpdateChecker& c) : checker (c) { checker.addChangeListener (this); }
    ~StateListener() override { checker.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++callbacks;
        seen = checker.getUpdateInfo();
    }

    UpdateChecker& checker;
    int callbacks = 0;
    UpdateInfo seen;
};

// Supplies the checkers with a clock that moves only when a test changes it, while timeouts in the
// helpers run on real time.
class CheckerTest : public testing::Test
{
protected:
    // The clock callback captures the fixture, so a checker must be gone before the fixture is.
    std::shared_ptr<UpdateChecker> makeChecker (const juce::String& base)
    {
        return Access::make (base, [this] { return now.load(); });
    }

    // Runs the message loop until a change message has told the listener of a finished check.
    static UpdateInfo settle (StateListener& listener)
    {
        const auto end = juce::Time::getMillisecondCounter() + 10000;

        // The listener's own state is not enough for a second check: callbacks is already above
        // zero and seen still holds the earlier finished result, so the wait would end at once.
        // Asking the checker as well keeps the loop running while that check is under way.
        while (listener.callbacks == 0 || listener.seen.status == UpdateStatus::checking
               || listener.checker.getUpdateInfo().status == UpdateStatus::checking)
        {
            if (juce::Time::getMillisecondCounter() > end)
            {
                // Records the failure without leaving the function, which has to return a value;
                // the caller then gets the last state seen.
                ADD_FAILURE() << "no finished check within 10 s";
                break;
            }

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return listener.seen;
    }

    UpdateInfo checkOnce (const TestHttpServer::Answer& answer)
    {
        const TestHttpServer server (answer);
        const auto checker = makeChecker (server.baseUrl());
        StateListener listener (*checker);
        checker->requestCheck (false);
        // requestCheck must have switched to checking by the time it returns, before the message
        // loop has run.
        EXPECT_EQ (checker->getUpdateInfo().status, UpdateStatus::checking);
        return settle (listener);
    }

    // Milliseconds of wall clock. Atomic, so the checker may read it on another thread while a
    // test moves it.
    std::atomic<juce::int64> now { 1700000000000 };
};

// ---------------------------------------------------------------------------------------------
enum class Body { signedRecord, unsignedRecord, tamperedRecord, raw };

struct AnswerCase
{
    const char* name;
    int httpStatus;
    Body body;
    // latest and url go into the record kinds; raw is the whole body and counts only for
    // Body::raw.
    std::string latest, url, raw;
    UpdateStatus expected;
    bool keepsTexts;  // the result carries latest and url, else both are empty
};

std::string answerBody (const AnswerCase& c)
{
    switch (c.body)
    {
        case Body::signedRecord:   return signedAnswer (c.latest, c.url);
        case Body::unsignedRecord: return "{\"latest\": \"" + c.latest + "\", \"url\": \"" + c.url + "\"}";
        // Swaps the version after signing: with latest 1.3.0, the quoted "1.3.0" becomes "9.9.9"
        // while the signature still belongs to the old text.
        case Body::tamperedRecord: return juce::String (signedAnswer (c.latest, c.url))
                                              .replace ("\"" + c.latest + "\"", "\"9.9.9\"").toStdString();
        case Body::raw:            return c.raw;
    }

    return {};
}

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo (const AnswerCase& c, std::ostream* os) { *os << c.name; }

class CheckerAnswer : public CheckerTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P (CheckerAnswer, PublishesOnlyAVerifiedResult)
{
    const auto& c = GetParam();
    const auto info = checkOnce ({ c.httpStatus, answerBody (c) });

    EXPECT_EQ (info.status, c.expected);
    // Decoded as UTF-8 because one case has a non-ASCII suffix, which a String made from a plain
    // char pointer would not read correctly.
    EXPECT_EQ (info.latest, c.keepsTexts ? juce::String::fromUTF8 (c.latest.c_str()) : juce::String());
    EXPECT_EQ (info.url, c.keepsTexts ? juce::String (c.url) : juce::String());
}

const std::string httpLink = "http://example.invalid/orvel";
const std::string capitalLink = "HTTPS://EXAMPLE.INVALID/orvel";
// Long enough to get an otherwise valid signed answer refused for its size.
const std::string padding (5000, 'x');

INSTANTIATE_TEST_SUITE_P (Answers, CheckerAnswer, testing::Values (
    AnswerCase { "NewerWithHttpsLink", 200, Body::signedRecord, "1.3.0", releaseLink, {}, UpdateStatus::updateAvailable, true },
    AnswerCase { "NewerWithCapitalScheme", 200, Body::signedRecord, "1.3", capitalLink, {}, UpdateStatus::updateAvailable, true },
    AnswerCase { "NewerFourthComponent", 200, Body::signedRecord, "1.2.0.1", releaseLink, {}, UpdateStatus::updateAvailable, true },
    AnswerCase { "NewerWithUnicodeSuffix", 200, Body::signedRecord, "1.3.0-\xce\xb2 \"q\"", releaseLink, {}, UpdateStatus::updateAvailable, true },
    AnswerCase { "NewerWithHttpLink", 200, Body::signedRecord, "1.3.0", httpLink, {}, UpdateStatus::checkFailed, false },
    AnswerCase { "SameShorter", 200, Body::signedRecord, "1.2", releaseLink, {}, UpdateStatus::upToDate, true },
    AnswerCase { "SameDecorated", 200, Body::signedRecord, "V1.2.0", releaseLink, {}, UpdateStatus::upToDate, true },
    AnswerCase { "SameReleaseCandidate", 200, Body::signedRecord, "1.2.0-rc1", releaseLink, {}, UpdateStatus::upToDate, true },
    AnswerCase { "OlderWithHttpLink", 200, Body::signedRecord, "1.1.9", httpLink, {}, UpdateStatus::upToDate, true },
    AnswerCase { "EmptyLatest", 200, Body::signedRecord, "", releaseLink, {}, UpdateStatus::upToDate, true },
    AnswerCase { "Unsigned", 200, Body::unsignedRecord, "1.3.0", releaseLink, {}, UpdateStatus::checkFailed, false },
    AnswerCase { "Tampered", 200, Body::tamperedRecord, "1.3.0", releaseLink, {}, UpdateStatus::checkFailed, false },
    AnswerCase { "NotFoundWithSignedBody", 404, Body::signedRecord, "1.3.0", releaseLink, {}, UpdateStatus::checkFailed, false },
    AnswerCase { "NotJson", 200, Body::raw, {}, {}, "<html>1.3.0</html>", UpdateStatus::checkFailed, false },
    AnswerCase { "JsonArray", 200, Body::raw, {}, {}, "[\"1.3.0\"]", UpdateStatus::checkFailed, false },
    AnswerCase { "InvalidUtf8", 200, Body::raw, {}, {}, "{\"latest\": \"\xff\"}", UpdateStatus::checkFailed, false },
    AnswerCase { "OversizedSigned", 200, Body::signedRecord, "1.3.0", releaseLink + "?" + padding, {}, UpdateStatus::checkFailed, false },
    AnswerCase { "DeeplyNested", 200, Body::raw, {}, {}, std::string (4096, '['), UpdateStatus::checkFailed, false }),
    [] (const testing::TestParamInfo<AnswerCase>& p) { return std::string (p.param.name); });

// ---------------------------------------------------------------------------------------------
TEST_F (CheckerTest, AsksForTheVersionAsJsonWithItsOwnUserAgent)
{
    const TestHttpServer server ({ 200, signedAnswer ("1.2.0") });
    const auto checker = makeChecker (server.baseUrl());
    StateListener listener (*checker);
    checker->requestCheck (false);
    settle (listener);

    // The server stores the head before it answers, so after settle it belongs to the finished
    // check.
    const auto lines = juce::StringArray::fromLines (server.lastRequestHead());
    EXPECT_EQ (lines[0], "GET /api/version HTTP/1.1");
    EXPECT_TRUE (lines.contains ("Accept: application/json"));
    EXPECT_TRUE (lines.contains ("User-Agent: orvel/" + juce::String (orvelVersion) + " (linux)"));
    EXPECT_EQ (std::count_if (lines.begin(), lines.end(), [] (const auto& l) { return l.startsWithIgnoreCase ("User-Agent:"); }), 1)
        << "curl's own agent is replaced";
}

TEST_F (CheckerTest, RefusedConnectionFails)
{
    juce::String closedBase;
    {
        // The server lives only inside this block: its port was real a moment ago, but nothing
        // listens there afterwards.
        const TestHttpServer gone ({});
        closedBase = gone.baseUrl();
    }

    const auto checker = makeChecker (closedBase);
    // Status 0 with a void value stands for no HTTP answer, which tells a refused connection from
    // an error page.
    EXPECT_EQ (Access::fetchJson (*checker, closedBase + "/api/version"), std::make_pair (0, juce::var()));

    StateListener listener (*checker);
    checker->requestCheck (false);
    const auto info = settle (listener);
    EXPECT_EQ (info.status, UpdateStatus::checkFailed);
    EXPECT_TRUE (info.latest.isEmpty() && info.url.isEmpty());
}

// Fetching and judging are separate steps: the fetch hands over the 404 with its parsed body, and
// the check turns such a status into checkFailed, as the NotFoundWithSignedBody case shows.
TEST_F (CheckerTest, FetchReturnsTheStatusAndBodyOfAnErrorAnswer)
{
    const TestHttpServer server ({ 404, "{\"error\": \"no such page\"}" });
    const auto checker = makeChecker (server.baseUrl());
    const auto [status, json] = Access::fetchJson (*checker, server.baseUrl() + "/api/version");
    EXPECT_EQ (status, 404);
    EXPECT_EQ (json.getProperty ("error", {}).toString(), "no such page");
}

TEST (RedirectPolicy, FollowsOnlyToHttpsAddresses)
{
    // The scheme is compared without regard to case and must be written out: relative locations
    // are refused, even the // form that would take over the scheme of the current page. An https
    // address also needs a host and may not contain a space.
    const std::pair<const char*, bool> locations[] = {
        { "https://updates.example.invalid/api/version", true },
        { "HTTPS://UPDATES.EXAMPLE.INVALID/api/version", true },
        { "http://updates.example.invalid/api/version", false },
        { "//updates.example.invalid/api/version", false },
        { "/api/version", false },
        { "api/version", false },
        { "ftp://updates.example.invalid/version", false },
        { "file:///etc/passwd", false },
        { "https://", false },
        { "https://a b", false },
        { "", false },
    };

    for (const auto& [location, followed] : locations)
        EXPECT_EQ (mayFollowRedirectTo (location), followed) << location;
}

// The loopback servers speak plain http, so a redirect to an https address of the second server
// shows up as a connection that begins with a TLS handshake (which then fails); a redirect to
// an http address must not reach the second server at all.
TEST_F (CheckerTest, FollowsARedirectOnlyToAnHttpsAddress)
{
    struct Case
    {
        const char* name;
        const char* scheme;
        bool followed;
    };
    const Case cases[] = { { "to http", "http", false }, { "to https", "https", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The target offers a valid newer release, so wrongly following the http redirect would
        // show up as an available update.
        const TestHttpServer target ({ 200, signedAnswer ("1.3.0") });
        // Only the scheme changes, so the https case points at the same plain-http port.
        const auto targetUrl = target.baseUrl().replace ("http://", juce::String (c.scheme) + "://") + "/api/version";
        const TestHttpServer redirecting ({ 302, "{}", false, targetUrl.toStdString() });
        const auto checker = makeChecker (redirecting.baseUrl());

        const auto [status, json] = Access::fetchJson (*checker, redirecting.baseUrl() + "/api/version");
        // Read before the full check below, which meets the redirect again and would add a second
        // connection in the https case.
        EXPECT_EQ (target.connectionCount(), c.followed ? 1 : 0);
        EXPECT_EQ (target.requestCount(), 0);
        // A redirect that is not followed is itself the answer, 302; one that is followed ends in
        // a failed handshake and so in no status at all.
        EXPECT_EQ (status, c.followed ? 0 : 302);

        StateListener listener (*checker);
        checker->requestCheck (false);
        EXPECT_EQ (settle (listener).status, UpdateStatus::checkFailed);
    }
}

TEST_F (CheckerTest, RunsOneCheckAtATimeAndKeepsTheTextsWhileChecking)
{
    const TestHttpServer server ({ 200, signedAnswer ("1.3.0") });
    const auto checker = makeChecker (server.baseUrl());
    StateListener listener (*checker);

    // The second and third calls arrive while the first check is running, and even the forced one
    // must not start another, hence the single request counted below.
    checker->requestCheck (false);
    checker->requestCheck (false);
    checker->requestCheck (true);
    EXPECT_EQ (settle (listener).status, UpdateStatus::updateAvailable);
    EXPECT_EQ (server.requestCount(), 1);

    // The clock has not moved since the last result, so only a forced request can start here.
    checker->requestCheck (true);
    // Taken before the message loop runs again, to see the state in the middle of the check: the
    // status has changed, but the earlier version and link stay on show.
    const auto during = checker->getUpdateInfo();
    EXPECT_EQ (during.status, UpdateStatus::checking);
    EXPECT_EQ (during.latest, "1.3.0");
    EXPECT_EQ (during.url, juce::String (releaseLink));

    EXPECT_EQ (settle (listener).status, UpdateStatus::updateAvailable);
    EXPECT_EQ (server.requestCount(), 2);
}

// ---------------------------------------------------------------------------------------------
struct RuleCase
{
    const char* name;
    UpdateStatus reached;  // the finished check before the request
    juce::int64 elapsedMs;  // wall clock since that check finished; negative: clock set back
    bool force;
    // Whether the second request is expected to start a check.
    bool starts;
};

void PrintTo (const RuleCase& c, std::ostream* os) { *os << c.name; }

class RequestRule : public CheckerTest, public testing::WithParamInterface<RuleCase> {};

TEST_P (RequestRule, StartsACheckOnlyWhenTheLastResultIsOldEnough)
{
    const auto& c = GetParam();
    // Each answer leads the first check to the wanted state: a 500 fails, 1.2.0 is up to date, and
    // 1.3.0 is an available update.
    const TestHttpServer server (c.reached == UpdateStatus::checkFailed ? TestHttpServer::Answer { 500, "{}" }
                                 : c.reached == UpdateStatus::upToDate  ? TestHttpServer::Answer { 200, signedAnswer ("1.2.0") }
                                                                        : TestHttpServer::Answer { 200, signedAnswer ("1.3.0") });
    const auto checker = makeChecker (server.baseUrl());
    StateListener listener (*checker);

    checker->requestCheck (false);
    // The rule under test depends on the earlier result, so the rest is pointless if that was not
    // reached.
    ASSERT_EQ (settle (listener).status, c.reached);

    // The clock stood still during the first check, so the elapsed time is exactly the case's
    // value.
    now += c.elapsedMs;
    checker->requestCheck (c.force);
    EXPECT_EQ (checker->getUpdateInfo().status, c.starts ? UpdateStatus::checking : c.reached);

    // Lets the second check finish, so that its request is certain to be in the count.
    if (c.starts)
        settle (listener);

    EXPECT_EQ (server.requestCount(), c.starts ? 2 : 1);
}

constexpr juce::int64 hourMs = 3600000;

// After a success, an unforced request waits a full hour, with the limit itself included: 3599999
// ms is too early and 3600000 ms is enough. A forced one starts at once. After a failure both have
// to wait: unforced, 5 s is too short and 10 s enough; forced, 500 ms is too short and 1500 ms
// enough. A clock set back counts as no time passed, so it blocks every request that has a wait
// and leaves forcing after a success unaffected.
INSTANTIATE_TEST_SUITE_P (Rules, RequestRule, testing::Values (
    RuleCase { "UpToDateWithinTheHour", UpdateStatus::upToDate, hourMs - 1, false, false },
    RuleCase { "UpToDateAfterTheHour", UpdateStatus::upToDate, hourMs, false, true },
    RuleCase { "UpToDateForced", UpdateStatus::upToDate, 0, true, true },
    RuleCase { "UpToDateClockSetBack", UpdateStatus::upToDate, -60000, false, false },
    RuleCase { "UpToDateClockSetBackForced", UpdateStatus::upToDate, -60000, true, true },
    RuleCase { "AvailableWithinTheHour", UpdateStatus::updateAvailable, 60000, false, false },
    RuleCase { "AvailableForced", UpdateStatus::updateAvailable, 1, true, true },
    RuleCase { "FailedAfter5s", UpdateStatus::checkFailed, 5000, false, false },
    RuleCase { "FailedAfter10s", UpdateStatus::checkFailed, 10000, false, true },
    RuleCase { "FailedForcedAfter1500ms", UpdateStatus::checkFailed, 1500, true, true },
    RuleCase { "FailedForcedAfter500ms", UpdateStatus::checkFailed, 500, true, false },
    RuleCase { "FailedClockSetBackForced", UpdateStatus::checkFailed, -60000, true, false }),
    [] (const testing::TestParamInfo<RuleCase>& p) { return std::string (p.param.name); });

// ---------------------------------------------------------------------------------------------
TEST_F (CheckerTest, DestroyingTheLastHolderCancelsAWaitingRequestAndDropsQueuedTasks)
{
    const TestHttpServer server ({ 200, {}, true });
    auto checker = makeChecker (server.baseUrl());

    UpdateInfo afterCancel;
    std::atomic<bool> queuedTaskRan { false };
    // A raw pointer, because a task holding a shared_ptr would be a holder itself and reset below
    // would not destroy the checker.
    UpdateChecker* raw = checker.get();
    // This task occupies the worker with a request that is never answered, so the next one is
    // still queued when the checker goes.
    Access::postTask (*checker, [raw, &afterCancel] { Access::runCheck (*raw); afterCancel = raw->getUpdateInfo(); });
    Access::postTask (*checker, [&queuedTaskRan] { queuedTaskRan = true; });

    ASSERT_TRUE (server.waitForRequest (5000));
    juce::Thread::sleep (50);  // the worker is now blocked on the silent answer

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Drops the only holder, so the destructor runs here and its time is what gets measured. The
    // results are read only after it has returned.
    checker.reset();
    const auto destroyMs = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_LT (destroyMs, 2500.0) << "the 4000 ms stop must not be reached";
    EXPECT_FALSE (queuedTaskRan.load());
    // Shows that the cancelled check came back to its task and ended as an ordinary failure, with
    // no texts.
    EXPECT_EQ (afterCancel.status, UpdateStatus::checkFailed);
    EXPECT_TRUE (afterCancel.latest.isEmpty() && afterCancel.url.isEmpty());
}

TEST (SharedChecker, IsOnePerProcessAndGoesWithItsLastHolder)
{
    auto first = UpdateChecker::getSharedInstance();
    auto second = UpdateChecker::getSharedInstance();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first, second);

    // Watches the instance without holding it, so expiry marks the moment the last real holder
    // lets go.
    const std::weak_ptr<UpdateChecker> watched = first;
    first.reset();
    EXPECT_FALSE (watched.expired());
    second.reset();
    EXPECT_TRUE (watched.expired());

    // A later caller gets a new instance that starts from notChecked, with nothing carried over
    // from the one before.
    const auto fresh = UpdateChecker::getSharedInstance();
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (fresh->getUpdateInfo().status, UpdateStatus::notChecked);
}

TEST (SharedChecker, ShippedEmptyAddressStartsNoThreadAndNeverChecks)
{
    // The test applies only to a build without a server address; with one, a request could start a
    // real check.
    if (juce::String (updateServerBaseUrl).isNotEmpty())
        GTEST_SKIP() << "configured with an update server";

    const auto checker = UpdateChecker::getSharedInstance();
    EXPECT_FALSE (Access::workerRunning (*checker));

    StateListener listener (*checker);
    checker->requestCheck (false);
    checker->requestCheck (true);
    // Gives a stray change message time to arrive, without which the zero callbacks below would
    // prove little.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (checker->getUpdateInfo().status, UpdateStatus::notChecked);
    EXPECT_EQ (listener.callbacks, 0);
    // Asked again because the worker might have been started by a request rather than on creation.
    EXPECT_FALSE (Access::workerRunning (*checker));
}
} // namespace
