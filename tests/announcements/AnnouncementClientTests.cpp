/*
 * Drives an AnnouncementState against a StandInServer on loopback and checks both ends: the
 * requests that arrive and the list or delay the caller gets. A test first hands the server a
 * behaviour, a JSON text saying how to answer, then calls fetchAnnouncements or
 * reportAnnouncementEvent, then reads the server's request log or the state's list. The order
 * matters, since a behaviour has to be in place before the call it is meant for, and the log has
 * to be cleared before requests are counted again. The last test reads only the default settings
 * and contacts no server.
 */
#include "ClientTestSupport.h"
#include "StandInServer.h"

#include "announcements/AnnouncementState.h"
#include "announcements/DeviceIdentity.h"

#include "BuildSettings.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
// A JSON text as the value of a "body" key.
juce::String quoted (const juce::String& text)
{
    // The result carries its own quotes and escapes, so {"a": 1} becomes "{\"a\": 1}" and callers
    // paste it in without adding quotes.
    return juce::JSON::toString (juce::var (text));
}

// The list reply {"announcements": [ ...value... ]} with `levels` arrays nested
// inside its array, as a "body" behaviour.
juce::String nestedListReply (int levels, const juce::String& prefix = {})
{
    // The prefix goes in front of the nested arrays and must bring its own trailing comma. With 2
    // levels and the prefix {"id": "kept"}, the text inside the body is {"announcements": [{"id":
    // "kept"}, [[]]]}.
    return R"({ "body": )"
           + quoted ("{\"announcements\": [" + prefix + juce::String::repeatedString ("[", levels)
                     + juce::String::repeatedString ("]", levels) + "]}")
           + " }";
}

// GoogleTest builds a new fixture for each test, so the server, its request log and the state's
// list are not shared between tests.
class AnnouncementClientTest : public ::testing::Test
{
protected:
    // Declared before the state, so the fixture lets go of its state before the server is
    // destroyed.
    StandInServer server;
    // Comes back as device_fingerprint=1505 in the queries the tests expect.
    ScopedIdentifier identifier { "1505" };
    std::shared_ptr<AnnouncementState> state;

    void SetUp() override
    {
        // A fatal failure here keeps GoogleTest from running the test body, which would otherwise
        // dereference a null state.
        ASSERT_TRUE (server.isRunning()) << server.getError();
        auto settings = AnnouncementState::getDefaultSettings();
        settings.serverBaseUrl = server.getBaseUrl();
        state = std::make_shared<AnnouncementState> (settings);
    }

    // Takes a JSON object as it stands, not a quoted string, and gives reports a plain {} reply.
    void setListReply (const juce::String& replyJson)
    {
        server.setBehaviour (R"({ "list": )" + replyJson + R"(, "report": { "body": "{}" } })");
    }

    void setReportReply (const juce::String& replyJson)
    {
        server.setBehaviour (R"({ "list": { "body": "{}" }, "report": )" + replyJson + "}");
    }
};
} // namespace

TEST_F (AnnouncementClientTest, ListRequestIsOneGetWithTheQueryInFixedOrder)
{
    // Nothing waits after this call: the test relies on the request having been logged by the time
    // it returns.
    state->fetchAnnouncements();

    const auto requests = server.getRequests();
    // Fatal on purpose, because the lines below index the first request.
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].path, "/api/announcements");
    EXPECT_EQ (requests[0].query, "plugin=vellotap&license_type=paid&device_fingerprint=1505");
    EXPECT_EQ (requests[0].bodyLength, 0);
}

TEST_F (AnnouncementClientTest, ReportIsOnePostWithAnEmptyBodyAndEncodedQuery)
{
    struct Case
    {
        const char* id;
        const char* action;
        const char* expectedQuery;
    };

    // The queries pin the encoding: a space becomes %20 and not a plus sign, each UTF-8 byte is
    // escaped by itself, parentheses stay as they are, and an empty id leaves the bare key without
    // an equals sign. The id with the two-byte letters is split into two literals because the e
    // after \x9f would otherwise be read as another hex digit.
    const Case cases[] = {
        { "a b&c", "clicked", "announcement_id=a%20b%26c&action=clicked&device_fingerprint=1505&license_type=paid" },
        { "", "shown", "announcement_id&action=shown&device_fingerprint=1505&license_type=paid" },
        { "Gr\xc3\xbc\xc3\x9f"
          "e",
          "dismissed", "announcement_id=Gr%C3%BC%C3%9Fe&action=dismissed&device_fingerprint=1505&license_type=paid" },
        { "keep_-.~()AZaz09", "shown",
          "announcement_id=keep_-.~()AZaz09&action=shown&device_fingerprint=1505&license_type=paid" },
        { "x/y?z=1#+%", "shown",
          "announcement_id=x%2Fy%3Fz%3D1%23%2B%25&action=shown&device_fingerprint=1505&license_type=paid" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        server.clearRequests();

        // The ids hold UTF-8 bytes beyond ASCII, so they are decoded explicitly; the actions are
        // plain ASCII.
        state->reportAnnouncementEvent (juce::String::fromUTF8 (c.id), c.action);

        const auto requests = server.getRequests();
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].method, "POST");
        EXPECT_EQ (requests[0].path, "/api/analytics/announcement");
        EXPECT_EQ (requests[0].query, c.expectedQuery);
        EXPECT_EQ (requests[0].bodyLength, 0);
    }
}

TEST_F (AnnouncementClientTest, EveryReplyEitherReplacesTheListOrLeavesItAsItWas)
{
    // The form is [id|type|title|message|linkText|linkUrl], with entries separated by commas. A
    // row that expects this value says the reply must be refused.
    const juce::String previous = "[before|||||]";

    struct Case
    {
        const char* name;
        juce::String reply; // the server's list behaviour
        juce::String expected;
        // Set for the row whose fetch goes to a closed port instead of the server.
        bool refused = false;
    };

    const juce::String large = R"({ "large_bytes": 6000000 })";

    // A list padded to `bytes`, sent with or without its length.
    const auto paddedTo = [] (size_t bytes, bool withLength)
    { return R"({ "large_bytes": )" + juce::String (bytes) + (withLength ? " }" : R"(, "no_length": true })"); };
    // Taken from the defaults so that the rows one byte below, at and above the cap follow it if
    // it changes.
    const auto cap = AnnouncementState::getDefaultSettings().maxListReplyBytes;

    // A valid list in a file and in bytes that are not UTF-8.
    const auto listFile = server.getFolder().getChildFile ("list.json");
    // A valid list, so following the redirect to this file would show as [file|||||] and could not
    // pass for a refusal.
    listFile.replaceWithText (R"({"announcements": [{"id": "file"}]})");
    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte.
    const char malformed[] = "{\"announcements\": [{\"id\": \"\xc3\x28\"}]}";
    // One byte less than the array, to keep the literal's terminating zero out of the file.
    server.getFolder().getChildFile ("malformed.json").replaceWithData (malformed, sizeof (malformed) - 1);
    const juce::String html = "<html><body><h1>500 Internal Server Error</h1></body></html>";

    // The status code does not decide the outcome: a 500 holding a list replaces the old one,
    // while an HTML page fails because it is no JSON. Only objects in the array become entries,
    // and their numbers and booleans turn into text, so id 7 with title true gives [7||1|||]. The
    // four-megabyte row has 2097132 bracket pairs and 21 bytes around them, 4194285 in all, which
    // is 19 short of 4 MiB, so its depth is what it tests.
    const Case cases[] = {
        { "empty array", R"({ "body": "{\"announcements\": []}" })", "" },
        { "null", R"({ "body": "{\"announcements\": null}" })", previous },
        { "object", R"({ "body": "{\"announcements\": {}}" })", previous },
        { "number", R"({ "body": "{\"announcements\": 42}" })", previous },
        { "missing key", R"({ "body": "{}" })", previous },
        { "top-level array", R"({ "body": "[{\"id\": \"top\"}]" })", previous },
        { "empty body", R"({ "body": "" })", previous },
        { "html 500 page", R"({ "status": 500, "content_type": "text/html", "body": )" + quoted (html) + " }",
          previous },
        { "500 with a list", R"({ "status": 500, "body": "{\"announcements\": [{\"id\": \"x\"}]}" })", "[x|||||]" },
        { "mixed elements",
          R"({ "body": "{\"announcements\": [1, \"text\", null, [], {\"id\": 7, \"title\": true}]}" })", "[7||1|||]" },
        { "empty object", R"({ "body": "{\"announcements\": [{}]}" })", "[|||||]" },
        { "duplicate ids",
          R"({ "body": "{\"announcements\": [{\"id\": \"d\", \"title\": \"one\"}, {\"id\": \"d\", \"title\": \"two\"}]}" })",
          "[d||one|||],[d||two|||]" },
        { "all six fields",
          R"({ "body": "{\"announcements\": [{\"id\": \"i\", \"type\": \"t\", \"title\": \"T\", \"message\": \"m\", \"link_text\": \"lt\", \"link_url\": \"https://x.example/\", \"extra\": 1}], \"other\": 2}" })",
          "[i|t|T|m|lt|https://x.example/]" },
        { "dropped connection", R"({ "drop": true })", previous },
        { "five redirects", R"({ "redirects": 5, "body": "{\"announcements\": [{\"id\": \"r\"}]}" })", "[r|||||]" },
        { "six redirects", R"({ "redirects": 6, "body": "{\"announcements\": [{\"id\": \"r\"}]}" })", previous },
        { "large body with length", large, previous },
        { "large body without length", R"({ "large_bytes": 6000000, "no_length": true })", previous },
        { "body under the cap", R"({ "large_bytes": 1000000 })", "[large||large|||]" },
        { "a byte under the cap", paddedTo (cap - 1, true), "[large||large|||]" },
        { "exactly the cap", paddedTo (cap, true), "[large||large|||]" },
        { "a byte over the cap", paddedTo (cap + 1, true), previous },
        { "a byte under the cap without length", paddedTo (cap - 1, false), "[large||large|||]" },
        { "exactly the cap without length", paddedTo (cap, false), "[large||large|||]" },
        { "a byte over the cap without length", paddedTo (cap + 1, false), previous },
        { "well inside the time-out", R"({ "delay": 0.5, "body": "{\"announcements\": [{\"id\": \"prompt\"}]}" })",
          "[prompt|||||]" },
        { "slower than the time-out", R"({ "delay": 6, "body": "{\"announcements\": [{\"id\": \"late\"}]}" })",
          previous },
        { "trickle past the time-out",
          R"({ "trickle": { "interval": 0.25, "chunk": 1 }, "body": "{\"announcements\": [{\"id\": \"slow\"}]}" })",
          previous },
        { "refused connection", R"({ "body": "{\"announcements\": [{\"id\": \"never\"}]}" })", previous, true },
        // The reply object and its array are two levels; 32 in all are read.
        { "arrays 30 deep in the list", nestedListReply (30, R"({"id": "kept"}, )"), "[kept|||||]" },
        { "arrays 31 deep in the list", nestedListReply (31, R"({"id": "kept"}, )"), previous },
        { "arrays 200,000 deep", nestedListReply (200000), previous },
        { "arrays nested in four megabytes", nestedListReply ((4 * 1024 * 1024 - 40) / 2), previous },
        { "an object and an array as fields",
          R"({ "body": "{\"announcements\": [{\"id\": {\"a\": 1}, \"title\": [1], \"message\": \"m\"}]}" })",
          "[||[Array]|m||]" },
        { "malformed UTF-8", R"({ "body_file": "malformed.json" })", previous },
        { "a redirect to the list over http",
          R"({ "redirect_to": ")" + server.getBaseUrl()
              + R"(/hop/1/api/announcements", "body": "{\"announcements\": [{\"id\": \"r\"}]}" })",
          "[r|||||]" },
        { "a redirect to a file", R"({ "redirect_to": "file://)" + listFile.getFullPathName() + R"(" })", previous },
        { "a redirect to ftp",
          R"({ "redirect_to": "ftp://127.0.0.1:)" + juce::String (server.getPort()) + R"(/list.json" })", previous },
        { "a redirect to another scheme",
          R"({ "redirect_to": "gopher://127.0.0.1:)" + juce::String (server.getPort()) + R"(/1list" })", previous },
    };

    auto settings = state->getSettings();
    // The trickled body is 35 bytes, so at one byte every 0.25 s it needs about 8.75 s, though
    // data keeps arriving throughout. The limit therefore has to cover the whole transfer and not
    // just a silent connection.
    settings.listTimeoutMs = 2000; // the delay and the trickle both outlast it several times over
    state->setSettings (settings);
    const auto serverUrl = settings.serverBaseUrl;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Every row starts from the same known list, so a row that replaced it cannot affect the
        // next.
        setListReply (R"({ "body": "{\"announcements\": [{\"id\": \"before\"}]}" })");
        // Undoes the closed port that a refused row leaves in the settings.
        settings.serverBaseUrl = serverUrl;
        state->setSettings (settings);
        state->fetchAnnouncements();
        // Fatal, since a wrong starting list would make an expected "previous" meaningless.
        ASSERT_EQ (describe (copyList (*state)), previous);

        setListReply (c.reply);

        if (c.refused)
        {
            // The server still holds a valid list with the id "never", so a fetch that reached it
            // after all would be noticed.
            settings.serverBaseUrl = "http://127.0.0.1:" + juce::String (findClosedLoopbackPort());
            state->setSettings (settings);
        }

        state->fetchAnnouncements();
        EXPECT_EQ (describe (copyList (*state)), c.expected);
    }
}

// A build pointed at an address of another scheme fetches nothing, even where
// libcurl could read it.
TEST_F (AnnouncementClientTest, OnlyWebAddressesAreFetched)
{
    const auto folder = server.getFolder().getChildFile ("file-server");
    folder.getChildFile ("api").createDirectory();
    // The folders mirror the request path, so the base address plus /api/announcements names a
    // real file with a valid list. A client that read it would end up with an entry.
    folder.getChildFile ("api/announcements").replaceWithText (R"({"announcements": [{"id": "file"}]})");

    auto settings = state->getSettings();
    settings.serverBaseUrl = "file://" + folder.getFullPathName();
    state->setSettings (settings);

    state->fetchAnnouncements();

    Announcement first;
    EXPECT_FALSE (state->getFirstAnnouncement (first));
}

TEST_F (AnnouncementClientTest, ReportsEndWithinTheirTimeOutWhateverTheServerDoes)
{
    auto settings = state->getSettings();
    settings.reportTimeoutMs = 1000;
    state->setSettings (settings);

    struct Case
    {
        const char* name;
        const char* reply;
    };

    // Each of these would hold the caller far longer than the time-out, or for ever.
    const Case cases[] = {
        { "trickle",
          R"({ "trickle": { "interval": 0.5, "chunk": 1 }, "body": "{\"padding\": \"0123456789012345678901234567890123456789\"}" })" },
        { "delay", R"({ "delay": 30, "body": "{}" })" },
        { "large body", R"({ "large_bytes": 50000000, "no_length": true })" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setReportReply (c.reply);
        server.clearRequests();

        // A steady clock, so a change of the system time cannot distort the measurement.
        const auto start = std::chrono::steady_clock::now();
        state->reportAnnouncementEvent ("id", "shown");
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        // Shows that the report did reach the server, so a short time does not come from a call
        // that never connected, and that a time-out is not followed by a second try.
        EXPECT_EQ (server.getRequests().size(), 1u);

        // Not a speed figure: the reply itself would take 20 s or more to arrive.
        EXPECT_LT (seconds, 10.0);
    }
}

TEST_F (AnnouncementClientTest, FirstAnnouncementIsCopiedOnlyFromANonEmptyList)
{
    Announcement result;
    // A marker to show that a false return leaves the caller's object alone.
    result.id = "untouched";
    EXPECT_FALSE (state->getFirstAnnouncement (result));
    EXPECT_EQ (result.id, "untouched");

    setListReply (
        R"({ "body": "{\"announcements\": [{\"id\": \"first\", \"link_url\": \"u\"}, {\"id\": \"second\"}]}" })");
    state->fetchAnnouncements();

    // Fatal, because the fields below mean nothing unless the call filled them in.
    ASSERT_TRUE (state->getFirstAnnouncement (result));
    EXPECT_EQ (result.id, "first");
    EXPECT_EQ (result.linkUrl, "u");
}

TEST (AnnouncementDefaults, TheBuildTalksOnlyToTheReservedExampleDomainUnlessConfigured)
{
    const auto settings = AnnouncementState::getDefaultSettings();
    EXPECT_EQ (settings.serverBaseUrl, BuildSettings::announcementServerBaseUrl);
    EXPECT_EQ (settings.listTimeoutMs, 30000);
    EXPECT_EQ (settings.reportTimeoutMs, 5000);

    const juce::URL url (settings.serverBaseUrl);

    // A build configured with another domain stops here as skipped, but the checks above have
    // already run and still count.
    if (! url.getDomain().endsWith (".example"))
        GTEST_SKIP() << "built against " << settings.serverBaseUrl;

    EXPECT_EQ (url.getScheme(), "https");

    // A name under .example never resolves: the one lookup fails and nothing is
    // sent. Not fetched here: the lookup would leave this machine.
    EXPECT_TRUE (url.getDomain().endsWith (".dorvanaudio.example"));
}
