/*
 * Feeds ordinary and extreme texts to the JSON and XML checks and compares each yes-or-no answer
 * with a table of expected results. Small builders produce texts of an exact depth or member
 * count, so a limit can be tested on both sides of its edge. The JSON tests go from nesting to
 * string boundaries to members, numbers and bytes; one XML test follows, and the last test drives
 * the nesting counter directly. A true answer does not mean well-formed text: an unclosed string
 * and an empty text both pass.
 */
#include "common/OutsideText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Levels of nesting first, then members of one object. Both limits are inclusive: 32 levels and
// 1024 members pass, 33 and 1025 are refused.
constexpr OutsideText::JsonLimits limits { 32, 1024 };

// A count of zero gives an empty text, which objects (1) relies on to come out as a bare pair of
// braces.
std::string repeated (const std::string& part, int times)
{
    std::string text;

    for (int i = 0; i < times; ++i)
        text += part;

    return text;
}

// A list reply whose "announcements" value is `value`: the value's own nesting
// plus the reply object's one level.
std::string reply (const std::string& value)
{
    return "{\"announcements\": " + value + "}";
}

// The count excludes the reply object, so reply (arrays (31)) is 32 levels deep, the last depth
// accepted.
std::string arrays (int levels)
{
    return repeated ("[", levels) + repeated ("]", levels);
}

// The innermost empty object is itself a level, so only levels - 1 wrappers go around it: objects
// (3) is {"k": {"k": {}}}. Needs at least one level.
std::string objects (int levels)
{
    return repeated ("{\"k\": ", levels - 1) + "{}" + repeated ("}", levels - 1);
}

// Even levels are arrays and odd ones objects, so mixed (3) is [{"k": []}]. A check that kept a
// separate depth for each kind of bracket would see only about half the nesting.
std::string mixed (int levels)
{
    std::string open, close;

    for (int level = 0; level < levels; ++level)
    {
        open += level % 2 == 0 ? "[" : "{\"k\": ";
        // Closers go in front of the earlier ones, because the last level opened must be the first
        // closed.
        close = (level % 2 == 0 ? "]" : "}") + close;
    }

    return open + close;
}

// Members are numbered to keep their names distinct: members (2) is {"m0": 0, "m1": 0}, and
// members (0) is an empty object.
std::string members (int count)
{
    std::string text = "{";

    for (int i = 0; i < count; ++i)
        text += (i > 0 ? ", \"m" : "\"m") + std::to_string (i) + "\": 0";

    return text + "}";
}
} // namespace

// Depth must be the deepest point reached, not the number of brackets. The sibling row opens over
// 30,000 arrays but never passes 1 + 1 + 30 = 32 levels. After surplus closers the nested part
// alone is deeper than 32, so those rows must be refused even when counting restarts from zero.
TEST (OutsideTextJson, RefusesNestingDeeperThanTheLimitOfEveryKind)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool plain;
    };

    // The reply object is the first level.
    const Case cases[] = {
        { "arrays, 31 inside the reply", reply (arrays (31)), true },
        { "arrays, 32 inside the reply", reply (arrays (32)), false },
        { "arrays, 30 inside the reply", reply (arrays (30)), true },
        { "objects, 31 inside the reply", reply (objects (31)), true },
        { "objects, 32 inside the reply", reply (objects (32)), false },
        { "mixed, 31 inside the reply", reply (mixed (31)), true },
        { "mixed, 32 inside the reply", reply (mixed (32)), false },
        { "a bare array 32 deep", arrays (32), true },
        { "a bare array 33 deep", arrays (33), false },
        { "200,000 deep", reply (arrays (200000)), false },
        { "opened and never closed", reply (repeated ("[", 40)), false },
        { "deep nesting after a shallow entry", reply ("[{\"id\": \"a\"}, " + arrays (40) + "]"), false },
        // Siblings do not add up: each closes before the next opens.
        { "many shallow siblings", reply ("[" + repeated (arrays (30) + ",", 1000) + "[]]"), true },
        // The reader fails at the first surplus bracket; what follows it is
        // still counted from where the text stood.
        { "surplus closing brackets first", repeated ("]}", 1000) + reply (arrays (32)), false },
        { "surplus closing brackets between", reply ("[" + repeated ("]", 100) + arrays (33) + "]"), false },
    };

    for (const auto& c : cases)
    {
        // The rows share one expectation, so the trace is what tells which of them failed.
        SCOPED_TRACE (c.name);
        EXPECT_EQ (OutsideText::isPlainJson (c.text, limits), c.plain);
    }
}

// Each row depends on finding the exact end of a string. Accepted rows hold their many brackets
// inside one; refused rows put 40 arrays after it, which with the reply and its list makes 42
// levels. Misjudging a quote or an escape therefore turns the answer around.
TEST (OutsideTextJson, BracketsInsideStringsAreText)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool plain;
    };

    const Case cases[] = {
        { "brackets in a value", reply ("[{\"title\": \"" + repeated ("[{", 5000) + "\"}]"), true },
        { "brackets in a key", reply ("[{\"" + repeated ("[", 5000) + "\": 1}]"), true },
        { "an escaped quote keeps the string open", reply ("[{\"title\": \"a\\\"" + repeated ("[", 5000) + "\"}]"),
          true },
        { "an escaped backslash ends before the quote", reply ("[\"a\\\\\", " + arrays (40) + "]"), false },
        { "a quote escaped as \\u0022 is not a quote", reply ("[\"\\u0022" + repeated ("[", 40) + "\"]"), true },
        // The reader takes single-quoted strings too: a double quote inside one
        // opens nothing, and brackets after it are structure.
        { "a double quote inside a single-quoted string", reply ("['\"', " + arrays (40) + "]"), false },
        { "brackets inside a single-quoted string", reply ("['" + repeated ("[", 40) + "']"), true },
        { "an apostrophe inside a double-quoted string", reply ("[\"it's\", " + arrays (40) + "]"), false },
        { "a string never closed", reply ("[\"" + repeated ("[", 40)), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (OutsideText::isPlainJson (c.text, limits), c.plain);
    }
}

// Members are limited per object: 5000 objects of six pass although they hold 30,000 together.
// Numbers are judged by digit count, not value: 1234567890123456789 would fit a signed 64-bit
// integer but is refused for its 19 digits, while any 18 digits fit. Fraction digits are not
// limited this way, as the row with 400 of them shows.
TEST (OutsideTextJson, RefusesWhatTheReaderWouldOverflowOrOverrunOn)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool plain;
    };

    // Texts with a zero byte pass their length explicitly, since a string built from a bare
    // literal would stop at that byte and lose the case. The bytes C0 A2 are an overlong form of
    // the double quote (0x22): a lenient decoder would end the string there and meet the 40 arrays
    // as structure.
    const Case cases[] = {
        { "1024 members", reply ("[" + members (1024) + "]"), true },
        { "1025 members", reply ("[" + members (1025) + "]"), false },
        { "colons in strings are no members", reply ("[{\"a\": \"" + repeated (":", 5000) + "\"}]"), true },
        { "many entries of six members", reply ("[" + repeated (members (6) + ",", 5000) + "{}]"), true },
        { "18 integer digits", reply ("[123456789012345678]"), true },
        { "19 integer digits", reply ("[1234567890123456789]"), false },
        { "19 digits after a minus", reply ("[-1234567890123456789]"), false },
        { "19 digits before a fraction", reply ("[1234567890123456789.5]"), false },
        { "a long fraction", reply ("[0." + repeated ("5", 400) + "]"), true },
        { "9 exponent digits", reply ("[1e-123456789, 2E+123456789]"), true },
        { "10 exponent digits", reply ("[1e1234567890]"), false },
        { "digits inside a string", reply ("[\"" + repeated ("9", 100) + "\"]"), true },
        { "a minus at the end", "{\"announcements\": [-", false },
        { "a minus before a space", reply ("[- 1]"), false },
        { "a minus before a zero byte", std::string ("{\"a\": -\0 1}", 11), false },
        { "a zero byte in a string", std::string ("{\"a\": \"x\0y\"}", 12), false },
        { "a zero byte after the text", std::string ("{}\0", 3), false },
        { "malformed UTF-8", reply ("[\"\xc3\x28\"]"), false },
        { "an overlong quote", reply ("[\"a\xc0\xa2, " + arrays (40) + "]"), false },
        { "UTF-8 text", reply ("[\"d\xc3\xa9j\xc3\xa0 \xf0\x9f\x8e\xb5\"]"), true },
        { "nothing", "", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (OutsideText::isPlainJson (c.text, limits), c.plain);
    }
}

// Here the limit of 32 counts open elements, with no reply object around them. Document types are
// refused outright, however shallow the text. A hexadecimal reference must be closed by its
// semicolon, while an unfinished decimal one at the end of the text is accepted.
TEST (OutsideTextXml, CountsElementsAndRefusesWhatTheReaderCannotTake)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool plain;
    };

    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const auto nested = [] (int levels) { return repeated ("<a>", levels) + repeated ("</a>", levels); };

    // Forty tags pass inside a quoted attribute value but are refused inside a comment, so the two
    // must not be treated alike.
    const Case cases[] = {
        { "32 levels", head + nested (32), true },
        { "33 levels", head + nested (33), false },
        { "self-closing tags add nothing", head + "<a>" + repeated ("<b/>", 5000) + "</a>", true },
        { "surplus end tags bank nothing", head + repeated ("</a>", 100) + nested (33), false },
        { "tags inside a quoted value", head + "<a v=\"" + repeated ("<a>", 40) + "\"/>", true },
        { "tags inside a comment", head + "<a><!-- " + repeated ("<a>", 40) + " --></a>", false },
        { "a document type", head + "<!DOCTYPE a [<!ENTITY e \"x\">]><a v=\"&e;\"/>", false },
        { "a document type naming a file", head + "<!DOCTYPE a SYSTEM \"/dev/zero\"><a v=\"&e;\"/>", false },
        { "a closed hexadecimal reference", head + "<a>&#x41;&#X1f600;</a>", true },
        { "a decimal reference at the end", head + "<a>&#65", true },
        { "a hexadecimal reference at the end", head + "<a>&#x41", false },
        { "a bare hexadecimal reference at the end", head + "<a>&#x", false },
        { "a hexadecimal reference ended otherwise", head + "<a>&#x41 </a>", false },
        { "malformed UTF-8", head + "<a>\xff</a>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (OutsideText::isPlainXml (c.text, 32), c.plain);
    }
}

// Had the two early closes been banked as -2, three opens would only reach 1 and the third would
// not be refused.
TEST (OutsideTextNesting, SurplusClosesLowerNothingAndTheDeepestIsKept)
{
    OutsideText::NestingCounter counter (2);

    counter.close();
    counter.close();
    EXPECT_EQ (counter.getDepth(), 0);

    EXPECT_TRUE (counter.open());
    EXPECT_TRUE (counter.open());
    // The refused open still counts: depth goes to 3, which is why getDeepest() ends above the
    // limit of 2. Of the four closes below, three bring it back to 0 and the fourth changes
    // nothing.
    EXPECT_FALSE (counter.open());
    counter.close();
    counter.close();
    counter.close();
    counter.close();

    EXPECT_EQ (counter.getDepth(), 0);
    EXPECT_EQ (counter.getDeepest(), 3);
}
