/*
 * Accepts loopback connections one at a time on the server's own thread, reads each request up to
 * the blank line after its headers, and sends back the one fixed answer. Connections are counted
 * on arrival, requests only once their head is complete, so a failed handshake raises just the
 * first count. The head is stored before the request is counted: once waitForRequest returns true,
 * lastRequestHead has a request to show.
 */
#include "TestHttpServer.h"

#include <sys/socket.h>

TestHttpServer::TestHttpServer (Answer answerToServe)
    : juce::Thread ("test http server"), answer (std::move (answerToServe))
{
    // Port 0 lets the system pick a free port. Listening before the thread starts makes baseUrl
    // valid as soon as the constructor returns.
    if (! listener.createListener (0, "127.0.0.1"))
        throw std::runtime_error ("cannot listen on 127.0.0.1");

    startThread();
}

TestHttpServer::~TestHttpServer()
{
    // The exit flag comes first: the polling loops in run and serve test it every 10 or 20 ms, and
    // a hanging answer ends in no other way.
    signalThreadShouldExit();
    listener.close();
    stopThread (5000);
}

juce::String TestHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + juce::String (listener.getBoundPort());
}

juce::String TestHttpServer::lastRequestHead() const
{
    const juce::ScopedLock lock (headLock);
    return lastHead;
}

bool TestHttpServer::waitForRequest (int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (requests.load() == 0)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}

void TestHttpServer::run()
{
    while (! threadShouldExit())
    {
        if (listener.waitUntilReady (true, 20) != 1)
            continue;

        if (std::unique_ptr<juce::StreamingSocket> client { listener.waitForNextConnection() })
        {
            ++connections;
            serve (*client);
        }
    }
}

void TestHttpServer::serve (juce::StreamingSocket& client)
{
    juce::MemoryOutputStream head;

    while (! threadShouldExit() && ! head.toString().contains ("\r\n\r\n"))
    {
        if (client.waitUntilReady (true, 20) != 1)
            continue;

        char buffer[1024];
        const int n = client.read (buffer, sizeof (buffer), false);

        if (n <= 0)
            return;

        head.write (buffer, (size_t) n);

        // A TLS handshake starts with byte 22, which is no letter, while an HTTP method such as
        // GET does start with one.
        if (! juce::CharacterFunctions::isLetter (static_cast<const char*> (head.getData())[0]))
            return;
    }

    {
        const juce::ScopedLock lock (headLock);
        lastHead = head.toString().upToFirstOccurrenceOf ("\r\n\r\n", false, false);
    }

    ++requests;

    if (answer.hang)
    {
        while (! threadShouldExit())
            juce::Thread::sleep (10);

        return;
    }

    const std::string reply = "HTTP/1.1 " + std::to_string (answer.status) + " Test\r\n"
                              "Content-Type: application/json\r\n"
                              "Content-Length: " + std::to_string (answer.body.size()) + "\r\n"
                              + (answer.location.empty() ? "" : "Location: " + answer.location + "\r\n") +
                              "Connection: close\r\n\r\n" + answer.body;
    // MSG_NOSIGNAL: a client that hangs up early must not raise SIGPIPE in the test process.
    for (size_t sent = 0; sent < reply.size();)
    {
        // send may take only part of the reply, so the loop goes on from the first unsent byte.
        const auto n = ::send (client.getRawSocketHandle(), reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);

        if (n <= 0)
            return;

        sent += (size_t) n;
    }
}
