#include "StandInServer.h"

#include "announcements/AnnouncementState.h"

#include <gtest/gtest.h>

#include <cstdlib>

// One fetch over real TLS, through the same client and certificate checks a
// release build uses. The stand-in server presents a throwaway certificate; the
// test process is run again inside a private mount namespace in which the
// system's trust bundle is replaced by that certificate alone, so nothing on
// the machine itself learns to trust it.

namespace
{
const char* const childUrlVariable = "VELLOTAP_TLS_FETCH_URL";
const char* const systemTrustBundle = "/etc/ssl/certs/ca-certificates.crt";

bool run (const juce::StringArray& command, juce::String& output, int timeoutMs = 60000)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;

    output = process.readAllProcessOutput();
    process.waitForProcessToFinish (timeoutMs);
    return process.getExitCode() == 0;
}

juce::String firstId (AnnouncementState& state)
{
    Announcement first;
    return state.getFirstAnnouncement (first) ? first.id : juce::String ("(none)");
}
} // namespace

// Runs only as the child started below, inside the namespace.
TEST (TlsFetch, InsideThePrivateNamespace)
{
    const auto* url = std::getenv (childUrlVariable);

    if (url == nullptr)
        GTEST_SKIP() << "started by TlsFetch.TrustsTheThrowawayCertificateOnlyInsideItsNamespace";

    AnnouncementState state;
    auto settings = state.getSettings();
    settings.serverBaseUrl = url;
    state.setSettings (settings);

    state.fetchAnnouncements();
    EXPECT_EQ (firstId (state), "over-tls");
}

TEST (TlsFetch, TrustsTheThrowawayCertificateOnlyInsideItsNamespace)
{
    juce::String output;

    if (! run ({ "unshare", "--mount", "true" }, output))
        GTEST_SKIP() << "unshare --mount is not permitted here (needs root): " << output;

    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vellotap-tls", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    const auto certificate = folder.getChildFile ("cert.pem");
    const auto key = folder.getChildFile ("key.pem");

    ASSERT_TRUE (run ({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                        "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout",
                        key.getFullPathName(), "-out", certificate.getFullPathName() },
                      output))
        << output;

    {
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

        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        setenv (childUrlVariable, server.getBaseUrl().toRawUTF8(), 1);

        // The script is fixed; the paths reach it as arguments, never as shell text.
        const bool childPassed =
            run ({ "unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                   "mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\"", "sh", certificate.getFullPathName(),
                   systemTrustBundle, self, "--gtest_filter=TlsFetch.InsideThePrivateNamespace" },
                 output);
        unsetenv (childUrlVariable);

        EXPECT_TRUE (childPassed) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;

        // The first request came from the untrusting fetch (refused at the handshake,
        // so never recorded); the one that got through is the child's GET.
        const auto requests = server.getRequests();
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].method, "GET");
        EXPECT_EQ (requests[0].path, "/api/announcements");
    }

    folder.deleteRecursively();
}
