#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// A one-answer HTTP server on 127.0.0.1 and an ephemeral port, run on its own thread for the
// life of the object. Every request gets the same answer, or none at all when told to hang: the
// connection then stays open and silent until the server is destroyed. A connection that does not
// begin with an HTTP request (a TLS handshake, say) is closed at once.
class TestHttpServer : private juce::Thread
{
public:
    struct Answer
    {
        int status = 200;
        std::string body;
        bool hang = false;
        std::string location {};  // sent as the Location header when not empty
    };

    explicit TestHttpServer (Answer answerToServe);
    ~TestHttpServer() override;

    juce::String baseUrl() const;  // "http://127.0.0.1:<port>"
    int requestCount() const { return requests.load(); }
    int connectionCount() const { return connections.load(); }
    juce::String lastRequestHead() const;  // request line and headers of the latest request

    // Waits (without the message loop) until at least one request has arrived; false after timeoutMs.
    bool waitForRequest (int timeoutMs) const;

private:
    void run() override;
    void serve (juce::StreamingSocket& client);

    const Answer answer;
    juce::StreamingSocket listener;
    std::atomic<int> requests { 0 };
    std::atomic<int> connections { 0 };
    juce::CriticalSection headLock;
    juce::String lastHead;
};
