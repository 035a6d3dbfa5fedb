/*
 * Runs the announcement server as a child process and talks to it through files in one scratch
 * folder. Both constructors go through start(), which writes a first behaviour, launches the
 * process and polls the port file; a port above 0 is the sign of success. After that, replies are
 * steered by replacing the behaviour file, and what arrived is read back from the record file,
 * which is parsed anew on each call.
 */
#include "StandInServer.h"

#include <thread>

StandInServer::StandInServer()
{
    start (nullptr);
}

StandInServer::StandInServer (const Tls& certificate)
{
    start (&certificate);
}

void StandInServer::start (const Tls* certificate)
{
    const auto dir = folder;
    dir.createDirectory();
    behaviourFile = dir.getChildFile ("behaviour.json");
    recordFile = dir.getChildFile ("requests.jsonl");
    portFile = dir.getChildFile ("port");
    // Needs behaviourFile set above, and comes before the launch so that replies are defined from
    // the first request.
    setBehaviour (R"({ "list": { "body": "{\"announcements\": []}" }, "report": { "body": "{}" } })");

    juce::StringArray command { VELLOTAP_PYTHON3, VELLOTAP_ANNOUNCEMENT_SERVER,
                                "--port",         "0",
                                "--port-file",    portFile.getFullPathName(),
                                "--behaviour",    behaviourFile.getFullPathName(),
                                "--record",       recordFile.getFullPathName() };

    if (certificate != nullptr)
    {
        tls = true;
        command.addArray ({ "--tls-cert", certificate->certificate.getFullPathName(), "--tls-key",
                            certificate->privateKey.getFullPathName() });
    }

    // No output streams are asked for, as nothing here would read them.
    if (! process.start (command, 0))
    {
        error = "could not start " + command.joinIntoString (" ");
        return;
    }

    // Bounded: the server writes its port within a fraction of a second.
    for (int attempt = 0; attempt < 200 && port == 0; ++attempt)
    {
        // 200 tries at 25 ms give about 5 s. A process that has ended without leaving a port file
        // stops the wait early.
        if (portFile.existsAsFile())
            port = portFile.loadFileAsString().trim().getIntValue();
        else if (! process.isRunning())
            break;
        else
            juce::Thread::sleep (25);
    }

    if (port == 0)
        error = "the stand-in server did not report its port";
}

StandInServer::~StandInServer()
{
    if (process.isRunning())
    {
        // The process goes before its folder, which holds the files it works with.
        process.kill();
        process.waitForProcessToFinish (5000); // reaps it
    }

    folder.deleteRecursively();
}

juce::String StandInServer::getBaseUrl() const
{
    return (tls ? "https://localhost:" : "http://127.0.0.1:") + juce::String (port);
}

void StandInServer::setBehaviour (const juce::String& json)
{
    // The server may read the file at any moment: replace it in one step.
    const auto part = behaviourFile.getSiblingFile ("behaviour.part");
    part.replaceWithText (json);
    part.moveFileTo (behaviourFile);
}

std::vector<StandInServer::Request> StandInServer::getRequests() const
{
    std::vector<Request> requests;
    juce::StringArray lines;
    lines.addLines (recordFile.loadFileAsString());

    for (const auto& line : lines)
    {
        const auto entry = juce::JSON::parse (line);

        // Blank or incomplete lines do not parse to an object and are passed over. A missing
        // record file reads as empty text and gives no requests.
        if (entry.isObject())
            requests.push_back ({ entry["method"].toString(), entry["path"].toString(), entry["query"].toString(),
                                  (int) entry["body_length"] });
    }

    return requests;
}

bool StandInServer::waitForRequests (size_t count, int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (getRequests().size() < count)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (10);
    }

    return true;
}

void StandInServer::clearRequests()
{
    recordFile.replaceWithText ({});
}

int findClosedLoopbackPort()
{
    juce::StreamingSocket socket;

    // Port 0 lets the system pick a free port.
    if (! socket.createListener (0, "127.0.0.1"))
        return 1; // privileged and unused on a test machine

    return socket.getBoundPort(); // closed again when the socket goes
}
