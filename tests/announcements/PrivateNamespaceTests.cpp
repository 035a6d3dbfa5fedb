#include "PrivateMountNamespace.h"
#include "StandInServer.h"

#include "announcements/AnnouncementState.h"
#include "announcements/AnnouncementThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

// Tests that need the machine to look different to the client: the test process
// runs itself again inside a private mount namespace in which one system file is
// replaced by a file of the test's own. Nothing outside the namespace sees the
// change. Each "Inside..." test runs only as such a child.
//
// - TLS: the system's trust bundle holds only a throwaway certificate, which the
//   stand-in server presents, so one fetch goes over real TLS through the same
//   client and certificate checks a release build uses.
// - Name lookups: the resolver asks a loopback "name server" that never answers,
//   so a request is caught in the middle of a lookup.

namespace
{
const char* const childVariable = "VELLOTAP_NAMESPACE_CHILD_URL";

juce::String firstId (AnnouncementState& state)
{
    Announcement first;
    return state.getFirstAnnouncement (first) ? first.id : juce::String ("(none)");
}

// Runs the test `filter` of this executable with `replacement` mounted over
// `systemFile` and `url` in the child's environment; passes when the child ran
// that one test and it passed.
void runInsidePrivateNamespace (const juce::File& replacement, const char* systemFile, const juce::String& url,
                                const char* filter)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    setenv (childVariable, url.toRawUTF8(), 1);

    juce::String output;
    const bool passed = runInPrivateMountNamespace ({ { replacement, systemFile } },
                                                    { self, juce::String ("--gtest_filter=") + filter }, output);
    unsetenv (childVariable);

    EXPECT_TRUE (passed) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}

struct ScratchFolder
{
    juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("vellotap-namespace-" + juce::Uuid().toString());

    ScratchFolder() { file.createDirectory(); }
    ~ScratchFolder() { file.deleteRecursively(); }
};

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

TEST (PrivateNamespace, InsideFetchOverTls)
{
    const auto* url = std::getenv (childVariable);

    if (url == nullptr)
        GTEST_SKIP() << "run by PrivateNamespace.FetchOverTlsTrustsOnlyTheThrowawayCertificate";

    AnnouncementState state;
    auto settings = state.getSettings();
    settings.serverBaseUrl = url;
    state.setSettings (settings);

    state.fetchAnnouncements();
    EXPECT_EQ (firstId (state), "over-tls");
}

TEST (PrivateNamespace, FetchOverTlsTrustsOnlyTheThrowawayCertificate)
{
    juce::String output;

    if (! privateMountNamespacesPermitted (output))
        GTEST_SKIP() << "unshare --mount is not permitted here (needs root): " << output;

    ScratchFolder folder;
    const auto certificate = folder.file.getChildFile ("cert.pem");
    const auto key = folder.file.getChildFile ("key.pem");

    ASSERT_TRUE (runProgram ({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                               "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout",
                               key.getFullPathName(), "-out", certificate.getFullPathName() },
                             output))
        << output;

    StandInServer server ({ certificate, key });
    ASSERT_TRUE (server.isRunning()) << server.getError();
    server.setBehaviour (R"({ "list": { "body": "{\"announcements\": [{\"id\": \"over-tls\"}]}" } })");

    // Outside the namespace the certificate is not trusted: no reply, list unchanged.
    AnnouncementState untrusting;
    auto settings = untrusting.getSettings();
    settings.serverBaseUrl = server.getBaseUrl();
    untrusting.setSettings (settings);
    untrusting.fetchAnnouncements();
    EXPECT_EQ (firstId (untrusting), "(none)");

    runInsidePrivateNamespace (certificate, "/etc/ssl/certs/ca-certificates.crt", server.getBaseUrl(),
                               "PrivateNamespace.InsideFetchOverTls");

    // The untrusting fetch ended at the handshake, before any request was read;
    // the one that got through is the child's GET.
    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].path, "/api/announcements");
}

TEST (PrivateNamespace, InsideAnUnansweredLookup)
{
    const auto* url = std::getenv (childVariable);

    if (url == nullptr)
        GTEST_SKIP() << "run by PrivateNamespace.RequestsCaughtInAnUnansweredLookupEndAtOnce";

    // The name server is asked for 5 s before the lookup gives up; the request
    // and the cancel must not wait for that. Not speed figures.
    auto state = std::make_shared<AnnouncementState>();
    auto settings = state->getSettings();
    settings.serverBaseUrl = url;
    settings.reportTimeoutMs = 1000;
    state->setSettings (settings);

    auto start = std::chrono::steady_clock::now();
    state->reportAnnouncementEvent ("id", "shown");
    EXPECT_LT (secondsSince (start), 4.0);

    std::atomic<bool> returned { false };
    ASSERT_TRUE (AnnouncementThreads::launch (
        [state, &returned]
        {
            state->fetchAnnouncements();
            returned = true;
        }));
    juce::Thread::sleep (300); // into the lookup

    start = std::chrono::steady_clock::now();
    AnnouncementThreads::cancelAndWaitForAll();
    EXPECT_LT (secondsSince (start), 4.0);
    EXPECT_TRUE (returned.load());
}

TEST (PrivateNamespace, RequestsCaughtInAnUnansweredLookupEndAtOnce)
{
    juce::String output;

    if (! privateMountNamespacesPermitted (output))
        GTEST_SKIP() << "unshare --mount is not permitted here (needs root): " << output;

    // Holds the loopback name-server port and never reads from it.
    juce::DatagramSocket nameServer;

    if (! nameServer.bindToPort (53, "127.0.0.1"))
        GTEST_SKIP() << "127.0.0.1:53 is taken on this machine";

    ScratchFolder folder;
    const auto resolverSettings = folder.file.getChildFile ("resolv.conf");
    ASSERT_TRUE (resolverSettings.replaceWithText ("nameserver 127.0.0.1\noptions timeout:5 attempts:1\n"));

    runInsidePrivateNamespace (resolverSettings, "/etc/resolv.conf", "http://unanswered.dorvanaudio.example",
                               "PrivateNamespace.InsideAnUnansweredLookup");
}
