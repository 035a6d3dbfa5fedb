#include "ClientTestSupport.h"
#include "StandInServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

// List replies varied from a valid one, served by the stand-in server on
// loopback and fetched by the real client. Every case must end without a crash
// or sanitizer report, with the list either replaced by the entries the reply
// holds or left as it was.
//
// The cases are drawn from a fixed seed, so a failure repeats; the case's
// name and number are in its trace. VELLOTAP_FUZZ_SEED draws another set.
namespace
{
const std::string base =
    R"({"announcements": [{"id": "welcome-1", "type": "news", "title": "Thanks for trying", )"
    R"("message": "A \u00e9 and a \"quote\"", "link_text": "Read more", )"
    R"("link_url": "https://www.dorvanaudio.example/news"}, {"id": "second", "title": "Two"}], "version": 3})";

const std::vector<Announcement> baseList {
    { "welcome-1", "news", "Thanks for trying", juce::String::fromUTF8 ("A \xc3\xa9 and a \"quote\""), "Read more",
      "https://www.dorvanaudio.example/news" },
    { "second", "", "Two", "", "", "" },
};

constexpr size_t replyCap = 4 * 1024 * 1024;

std::string repeated (const std::string& part, size_t times)
{
    std::string text;
    text.reserve (part.size() * times);

    for (size_t i = 0; i < times; ++i)
        text += part;

    return text;
}

// What the client must do with a case's reply.
struct Expectation
{
    enum class Kind
    {
        unchanged, // refused: the list stays as it was
        replaced, // the list becomes `list`
        unchangedOrOneFieldChanged // a flipped byte: refused, or the base list with one field changed
    };

    Kind kind = Kind::unchanged;
    std::vector<Announcement> list;
};

struct Case
{
    std::string name;
    std::string reply;
    Expectation expected;
};

Expectation unchanged()
{
    return {};
}

Expectation replacedBy (std::vector<Announcement> list)
{
    return { Expectation::Kind::replaced, std::move (list) };
}

int countDifferentFields (const std::vector<Announcement>& a, const std::vector<Announcement>& b)
{
    int differences = 0;

    for (size_t i = 0; i < a.size(); ++i)
    {
        const juce::String* left[] = {
            &a[i].id, &a[i].type, &a[i].title, &a[i].message, &a[i].linkText, &a[i].linkUrl
        };
        const juce::String* right[] = {
            &b[i].id, &b[i].type, &b[i].title, &b[i].message, &b[i].linkText, &b[i].linkUrl
        };

        for (size_t f = 0; f < 6; ++f)
            differences += *left[f] != *right[f] ? 1 : 0;
    }

    return differences;
}

bool sameList (const std::vector<Announcement>& a, const std::vector<Announcement>& b)
{
    return a.size() == b.size() && countDifferentFields (a, b) == 0;
}

// The first few entries, for a failure's message.
juce::String head (const std::vector<Announcement>& list)
{
    const auto shown = std::min<size_t> (list.size(), 3);
    return juce::String ((int) list.size())
           + " entries: " + describe ({ list.begin(), list.begin() + (std::ptrdiff_t) shown });
}

//==============================================================================
void addTruncations (std::vector<Case>& cases)
{
    for (size_t length = 0; length < base.size(); ++length)
        cases.push_back ({ "truncated to " + std::to_string (length), base.substr (0, length), unchanged() });
}

void addFlippedBytes (std::vector<Case>& cases, juce::Random& random, int count)
{
    for (int i = 0; i < count; ++i)
    {
        auto reply = base;
        const auto at = (size_t) random.nextInt ((int) reply.size());
        const auto old = (unsigned char) reply[at];
        auto flipped = old;

        while (flipped == old)
            flipped = (unsigned char) random.nextInt (256);

        reply[at] = (char) flipped;

        // The base is ASCII: a zero byte, or any byte from 0x80 up standing
        // alone, makes it no UTF-8 JSON text.
        const auto expected = flipped == 0 || flipped >= 0x80
                                  ? unchanged()
                                  : Expectation { Expectation::Kind::unchangedOrOneFieldChanged, {} };

        cases.push_back ({ "byte " + std::to_string (at) + " set to " + std::to_string (flipped), reply, expected });
    }
}

// Nesting opened and closed around `inner`, of one kind or alternating.
std::string nest (const std::string& kind, size_t levels, const std::string& inner = {})
{
    std::string open, close;

    for (size_t level = 0; level < levels; ++level)
    {
        const auto array = kind == "arrays" || (kind == "mixed" && level % 2 == 0);
        open += array ? "[" : R"({"k": )";
        close += array ? ']' : '}';
    }

    std::reverse (close.begin(), close.end());

    std::string inside = inner.empty() ? (kind == "objects" ? "{}" : "[]") : inner;
    return open + inside + close;
}

void addDeepNesting (std::vector<Case>& cases)
{
    const std::vector<Announcement> kept { { "kept", "", "", "", "", "" } };

    for (const std::string kind : { "arrays", "objects", "mixed" })
    {
        // Levels added by the nesting itself, the innermost empty one included.
        // The reply object, its array and an entry are three levels; 32 are read.
        for (size_t levels : { 27, 28, 29, 30, 31, 100, 200000 })
        {
            const auto name = kind + " " + std::to_string (levels + 1) + " deep";
            const auto fits = [&] (size_t outside) { return outside + levels + 1 <= 32; };

            // In an entry's field: the entry is kept, its field is the
            // framework's text for the value, or empty for an object.
            const auto inField = R"({"announcements": [{"id": "kept", "type": )" + nest (kind, levels) + "}]}";
            const std::vector<Announcement> withField { { "kept", kind == "arrays" || kind == "mixed" ? "[Array]" : "",
                                                          "", "", "", "" } };
            cases.push_back ({ name + " in a field", inField, fits (3) ? replacedBy (withField) : unchanged() });

            // In the list beside an entry: only the entry is an object.
            const auto inList = R"({"announcements": [{"id": "kept"}, )" + nest (kind, levels) + "]}";
            const auto listExpected = kind == "objects" ? std::vector<Announcement> { kept[0], Announcement() } : kept;
            cases.push_back ({ name + " in the list", inList, fits (2) ? replacedBy (listExpected) : unchanged() });

            // Beside the list in the reply object.
            const auto beside = R"({"announcements": [{"id": "kept"}], "other": )" + nest (kind, levels) + "}";
            cases.push_back ({ name + " beside the list", beside, fits (1) ? replacedBy (kept) : unchanged() });

            // Around the whole reply: never a reply object.
            cases.push_back ({ name + " around the reply", nest (kind, levels, base), unchanged() });
        }

        // As much as the size cap lets through.
        const auto perLevel = kind == "arrays" ? 2 : kind == "objects" ? 8 : 5;
        const auto levels = (replyCap - 64) / (size_t) perLevel;
        const auto capped = R"({"announcements": )" + nest (kind, levels) + "}";
        cases.push_back ({ kind + " nested in 4 MB", capped, unchanged() });
        const auto nested = nest (kind, levels);
        cases.push_back ({ kind + " opened in 4 MB and never closed",
                           R"({"announcements": )" + nested.substr (0, nested.find_first_of ("]}")), unchanged() });
    }
}

void addHugeStringsAndManyEntries (std::vector<Case>& cases)
{
    for (const size_t length : { (size_t) 100000, replyCap - 100 })
    {
        const auto title = repeated ("x", length);
        cases.push_back ({ "a title of " + std::to_string (length) + " bytes",
                           R"({"announcements": [{"id": "big", "title": ")" + title + R"("}]})",
                           replacedBy ({ { "big", "", title, "", "", "" } }) });
    }

    const auto escapes = (replyCap - 100) / 6;
    cases.push_back (
        { "a title of " + std::to_string (escapes) + " escapes",
          R"({"announcements": [{"title": ")" + repeated ("\\u00e9", escapes) + R"("}]})",
          replacedBy ({ { "", "", juce::String::fromUTF8 (repeated ("\xc3\xa9", escapes).c_str()), "", "", "" } }) });

    cases.push_back ({ "a string over the size cap",
                       R"({"announcements": [{"title": ")" + repeated ("x", replyCap) + R"("}]})", unchanged() });

    for (const size_t count : { (size_t) 10000, (size_t) 200000 })
    {
        std::string reply = R"({"announcements": [)";
        std::vector<Announcement> list;

        for (size_t i = 0; i < count; ++i)
        {
            const auto id = "e" + std::to_string (i);
            reply += (i > 0 ? R"(, {"id": ")" : R"({"id": ")") + id + R"("})";
            list.push_back ({ id, "", "", "", "", "" });
        }

        cases.push_back ({ std::to_string (count) + " entries", reply + "]}", replacedBy (list) });
    }

    const size_t empties = 1024 * 1024 / 3;
    cases.push_back ({ "a megabyte of empty entries", R"({"announcements": [)" + repeated ("{},", empties) + "{}]}",
                       replacedBy (std::vector<Announcement> (empties + 1)) });
}

void addInvalidUtf8AndZeroBytes (std::vector<Case>& cases, juce::Random& random, int count)
{
    const std::string invalid[] = {
        "\x80", // a stray continuation byte
        "\xc3", // a lead byte without its continuation
        "\xe2\x82", // a sequence cut short
        "\xc0\xa2", // an overlong quote
        "\xe0\x80\xaf", // an overlong slash
        "\xed\xa0\x80", // an encoded surrogate
        "\xf4\x90\x80\x80", // beyond U+10FFFF
        "\xf8\x88\x80\x80\x80", // a five-byte form
        "\xfe",
        "\xff",
        "\xef\xbb\xbf\xff", // a byte-order mark, then rubbish
        std::string (1, '\0'),
        std::string ("\0\0", 2),
    };

    for (int i = 0; i < count; ++i)
    {
        const auto& bytes = invalid[(size_t) random.nextInt ((int) std::size (invalid))];
        auto reply = base;
        reply.insert ((size_t) random.nextInt ((int) reply.size() + 1), bytes);
        cases.push_back (
            { "invalid bytes " + std::to_string (bytes.size()) + " at " + std::to_string (i), reply, unchanged() });
    }

    cases.push_back ({ "a zero byte after the reply", base + std::string (1, '\0'), unchanged() });
    cases.push_back ({ "a UTF-16 reply", std::string ("\xff\xfe{\0}\0", 6), unchanged() });

    // The control: text that is UTF-8 is read as it stands.
    cases.push_back (
        { "UTF-8 in a title", "{\"announcements\": [{\"title\": \"d\xc3\xa9j\xc3\xa0 \xf0\x9f\x8e\xb5\"}]}",
          replacedBy ({ { "", "", juce::String::fromUTF8 ("d\xc3\xa9j\xc3\xa0 \xf0\x9f\x8e\xb5"), "", "", "" } }) });
}

void addWrongTypes (std::vector<Case>& cases)
{
    struct Value
    {
        const char* json;
        const char* text; // what the field becomes
    };

    const Value values[] = {
        { "7", "7" },
        { "-3", "-3" },
        { "2.5", "2.5" },
        { "1e3", "1000.0" }, // the framework's text for a number read as floating point
        { "123456789012345678", "123456789012345678" },
        { "true", "1" },
        { "false", "0" },
        { "null", "" },
        { "\"\"", "" },
        { "[]", "[Array]" },
        { "[1, [2]]", "[Array]" },
        { "{}", "" },
        { R"({"id": "inner"})", "" },
    };

    const char* const keys[] = { "id", "type", "title", "message", "link_text", "link_url" };

    for (size_t k = 0; k < std::size (keys); ++k)
    {
        for (const auto& value : values)
        {
            Announcement entry { "e", "t", "T", "m", "l", "u" };
            juce::String* fields[] = { &entry.id,      &entry.type,     &entry.title,
                                       &entry.message, &entry.linkText, &entry.linkUrl };
            *fields[k] = value.text;

            std::string object = "{";

            for (size_t f = 0; f < std::size (keys); ++f)
            {
                const std::string plain[] = { "\"e\"", "\"t\"", "\"T\"", "\"m\"", "\"l\"", "\"u\"" };
                object += (f > 0 ? ", \"" : "\"") + std::string (keys[f]) + "\": " + (f == k ? value.json : plain[f]);
            }

            cases.push_back ({ std::string (keys[k]) + " as " + value.json, R"({"announcements": [)" + object + "}]}",
                               replacedBy ({ entry }) });
        }
    }

    for (const auto& value : values)
    {
        cases.push_back ({ std::string ("the list as ") + value.json,
                           std::string (R"({"announcements": )") + value.json + "}",
                           std::string (value.json).front() == '[' ? replacedBy ({}) : unchanged() });
        cases.push_back ({ std::string ("an entry as ") + value.json,
                           std::string (R"({"announcements": [)") + value.json + R"(, {"id": "kept"}]})",
                           std::string (value.json).front() == '{' ? replacedBy (
                               { Announcement { std::string (value.json) == "{}" ? "" : "inner", "", "", "", "", "" },
                                 { "kept", "", "", "", "", "" } })
                                                                   : replacedBy ({ { "kept", "", "", "", "", "" } }) });
        cases.push_back ({ std::string ("the reply as ") + value.json, value.json, unchanged() });
    }
}

void addDuplicateKeys (std::vector<Case>& cases)
{
    // The framework's reader keeps the last value of a key given twice.
    cases.push_back ({ "the list key twice",
                       R"({"announcements": [{"id": "first"}], "announcements": [{"id": "last"}]})",
                       replacedBy ({ { "last", "", "", "", "", "" } }) });
    cases.push_back ({ "the list key twice, the last no array",
                       R"({"announcements": [{"id": "first"}], "announcements": null})", unchanged() });
    cases.push_back ({ "a field twice", R"({"announcements": [{"id": "first", "title": "T", "id": "last"}]})",
                       replacedBy ({ { "last", "", "T", "", "", "" } }) });
    cases.push_back ({ "a field given 1000 times",
                       R"({"announcements": [{)" + repeated (R"("id": "again", )", 1000) + R"("id": "last"}]})",
                       replacedBy ({ { "last", "", "", "", "", "" } }) });
    cases.push_back ({ "an object of 2000 members",
                       R"({"announcements": [{"id": "x"}], "other": {)" +
                           []
                           {
                               std::string members;
                               for (int i = 0; i < 2000; ++i)
                                   members += (i > 0 ? ", \"m" : "\"m") + std::to_string (i) + "\": 0";
                               return members;
                           }()
                           + "}}",
                       unchanged() });
    cases.push_back ({ "the same entry twice", R"({"announcements": [{"id": "d"}, {"id": "d"}]})",
                       replacedBy ({ { "d", "", "", "", "", "" }, { "d", "", "", "", "", "" } }) });
}

std::vector<Case> makeCases (juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<Case> cases;
    addTruncations (cases);
    addFlippedBytes (cases, random, 2000);
    addDeepNesting (cases);
    addInvalidUtf8AndZeroBytes (cases, random, 400);
    addWrongTypes (cases);
    addDuplicateKeys (cases);

    // Last: every later case copies and compares the long lists these leave.
    addHugeStringsAndManyEntries (cases);
    return cases;
}

juce::int64 fuzzSeed()
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("VELLOTAP_FUZZ_SEED", {});
    return text.isNotEmpty() ? text.getLargeIntValue() : 13;
}
} // namespace

TEST (AnnouncementReplyFuzz, EveryReplyReplacesTheListWithItsEntriesOrLeavesIt)
{
    StandInServer server;
    ASSERT_TRUE (server.isRunning()) << server.getError();
    ScopedIdentifier identifier { "1505" };

    const auto replyFile = server.getFolder().getChildFile ("reply.json");
    const auto partFile = server.getFolder().getChildFile ("reply.part");
    server.setBehaviour (R"({ "list": { "body_file": "reply.json" }, "report": { "body": "{}" } })");

    auto settings = AnnouncementState::getDefaultSettings();
    settings.serverBaseUrl = server.getBaseUrl();
    AnnouncementState state (settings);

    const auto seed = fuzzSeed();
    const auto cases = makeCases (seed);
    auto current = copyList (state);
    int replaced = 0, refused = 0;

    for (size_t index = 0; index < cases.size(); ++index)
    {
        const auto& c = cases[index];
        SCOPED_TRACE ("seed " + std::to_string (seed) + ", case " + std::to_string (index) + ": " + c.name);

        // The server reads the file at each request: replace it in one step.
        partFile.deleteFile();

        {
            juce::FileOutputStream out (partFile);
            ASSERT_TRUE (out.openedOk() && out.write (c.reply.data(), c.reply.size()));
        }

        ASSERT_TRUE (partFile.moveFileTo (replyFile));

        state.fetchAnnouncements();
        const auto after = copyList (state);
        const auto same = sameList (after, current);

        switch (c.expected.kind)
        {
            case Expectation::Kind::unchanged:
                EXPECT_TRUE (same) << "replaced by " << head (after);
                break;

            case Expectation::Kind::replaced:
                EXPECT_TRUE (sameList (after, c.expected.list))
                    << "got " << head (after) << " instead of " << head (c.expected.list);
                break;

            case Expectation::Kind::unchangedOrOneFieldChanged:
                if (! same)
                {
                    ASSERT_EQ (after.size(), baseList.size()) << head (after);
                    EXPECT_LE (countDifferentFields (after, baseList), 1) << head (after);
                }
                break;
        }

        (same ? refused : replaced) += 1;
        current = after;
    }

    // Both outcomes were met many times: the cases reach the reader and its checks.
    std::cout << cases.size() << " replies: " << replaced << " replaced the list, " << refused << " left it\n";
    EXPECT_GT (replaced, 100);
    EXPECT_GT (refused, 1000);
    EXPECT_EQ (server.getRequests().size(), cases.size());
}
