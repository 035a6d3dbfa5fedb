#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The stand-in announcement server (tools/announcement-server) as a real
// process on a free loopback port, with its own scratch folder for the
// behaviour file and the request record. Stopped and cleaned up on destruction.
class StandInServer
{
public:
    struct Request
    {
        juce::String method;
        juce::String path;
        juce::String query;
        int bodyLength = -1;
    };

    struct Tls
    {
        juce::File certificate;
        juce::File privateKey;
    };

    StandInServer();
    explicit StandInServer (const Tls& tls);
    ~StandInServer();

    // False, with a message in getError(), when the process did not come up.
    bool isRunning() const { return port > 0; }
    juce::String getError() const { return error; }

    int getPort() const { return port; }
    juce::String getBaseUrl() const; // http://127.0.0.1:port, or https://localhost:port

    // The reply for the list request ("list") and the report ("report"); see the
    // server's own description of the keys. Takes effect from the next request.
    void setBehaviour (const juce::String& json);

    std::vector<Request> getRequests() const;
    bool waitForRequests (size_t count, int timeoutMs) const;
    void clearRequests();

    juce::File getFolder() const { return folder; }

private:
    // Test processes run side by side: each takes a name of its own, not the first
    // free one, which two of them could pick at once and then share.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("vellotap-server-" + juce::Uuid().toString());
    juce::File behaviourFile, recordFile, portFile;
    juce::ChildProcess process;
    bool tls = false;
    int port = 0;
    juce::String error;

    void start (const Tls* certificate);

    JUCE_DECLARE_NON_COPYABLE (StandInServer)
};

// A loopback port that nothing listens on, for refused connections.
int findClosedLoopbackPort();
