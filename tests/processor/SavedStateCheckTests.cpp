#include "common/OutsideText.h"
#include "processor/ParameterIds.h"
#include "processor/SavedStateCheck.h"
#include "processor/VELLOTAPAudioProcessor.h"
#include "tests/processor/SavedStateTestSupport.h"

#include <gtest/gtest.h>

using namespace SavedStateTestSupport;

namespace
{
juce::String nested (const juce::String& inner, int levels)
{
    juce::String text = inner;

    for (int level = 0; level < levels; ++level)
        text = "<Deeper>" + text + "</Deeper>";

    return text;
}
} // namespace

// The checks must look at exactly the bytes the framework's reader will parse:
// fewer, and a hostile tail would slip past them; more, and a good state
// followed by other data would be refused.
TEST (SavedStateCheck, StoredTextIsWhatTheReaderWouldParse)
{
    const std::string text = "<Parameters/>";
    const auto whole = binaryBlock (text);

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        size_t expected;
    };

    const Case cases[] = {
        { "8 bytes: the header alone", juce::MemoryBlock (whole.getData(), 8), 0 },
        { "9 bytes: one byte of text", juce::MemoryBlock (whole.getData(), 9), 1 },
        { "stored length -1", binaryBlockClaiming (-1, text), 0 },
        { "stored length 0", binaryBlockClaiming (0, text), 0 },
        { "stored length 1", binaryBlockClaiming (1, text), 1 },
        { "stored length one short of the text", binaryBlockClaiming ((int) text.size() - 1, text), text.size() - 1 },
        { "stored length the text's", binaryBlockClaiming ((int) text.size(), text), text.size() },
        { "stored length one past the text, onto its zero", binaryBlockClaiming ((int) text.size() + 1, text),
          text.size() },
        { "stored length past the block, unterminated", binaryBlockClaiming ((int) text.size() + 9, text, false),
          text.size() },
        { "a zero byte inside the text", binaryBlock (std::string ("<Param\0eters/>", 14)), 6 },
        { "the magic one off",
          [&]
          {
              juce::MemoryBlock block (whole);
              static_cast<juce::uint8*> (block.getData())[0] ^= 1;
              return block;
          }(),
          0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto stored = SavedStateCheck::storedText (c.block.getData(), (int) c.block.getSize());
        ASSERT_EQ (stored.size(), c.expected);

        if (c.expected > 0)
        {
            EXPECT_EQ (stored.data(), static_cast<const char*> (c.block.getData()) + 8);
        }
    }

    EXPECT_TRUE (SavedStateCheck::storedText (nullptr, 20).empty());
}

// Depth as the reader descends: one level per element still open.
TEST (SavedStateCheck, NestingDepthCountsTheElementsStillOpen)
{
    struct Case
    {
        const char* text;
        int depth;
    };

    const Case cases[] = {
        { "", 0 },
        { "<a>", 1 },
        { "<a></a><b></b>", 1 },
        { "<a><b/><c/></a>", 2 },
        { "<a><b><c></c></b></a>", 3 },
        { "<?xml version=\"1.0\"?><!-- note --><a/>", 1 },
        // Tags inside a comment count: the count errs deep, which only refuses sooner.
        { "<!-- <b> --><a/>", 2 },
        { "<a note=\"x>y/>z\"><b note='/>'></b></a>", 2 },
        // Surplus end tags bank nothing for what follows.
        { "</a></a><a><b>", 2 },
        // Cut off: a "<" as the last byte opens nothing, an unclosed start tag counts.
        { "<a><", 1 },
        { "<a><b x=\"/>", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (OutsideText::xmlNestingDepth (c.text), c.depth);
    }
}

// A stored value is a plain finite decimal number; anything else restores as
// the parameter's default (the engine tests show which values the host sees).
TEST (SavedStateCheck, StoredValuesMustBeFiniteDecimalNumbers)
{
    struct Case
    {
        const char* text;
        bool finite;
    };

    const Case cases[] = {
        { "0.5", true },       { " -12 ", true },
        { "1e5", true },       { "1.7976931348623157e308", true }, // the largest double
        { "1.8e308", false }, // just past it: infinite
        { "-1.8e308", false }, { "", false },
        { ".", false },        { "nan", false },
        { "inf", false },      { "0x10", false },
        { "loud", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (SavedStateCheck::isFiniteNumber (c.text), c.finite);
    }
}

// States no version of the plug-in could have written are refused before the
// framework parses them: one deep enough to exhaust the reader's stack, one
// far larger than ours, text that is not UTF-8, a document type and a
// character reference cut off at the end. States within a wide
// margin of ours still restore, up to each limit exactly.
TEST (SavedStateCheck, RefusesHostileStatesBeforeParsingThem)
{
    VELLOTAPAudioProcessor processor;
    setDistinctPatch (processor);
    const auto before = plainValues (processor);

    const juce::String param = "<PARAM id=\"mix\" value=\"0.25\"/>";

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        bool restores;
    };

    const std::string open = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters>";
    const std::string close = "</Parameters>";
    const std::string mixParam = param.toStdString();

    const auto nestedTags = [] (int levels, int surplusEndTags = 0)
    {
        std::string text = "<Parameters>";
        for (int tag = 0; tag < surplusEndTags; ++tag)
            text += "</a>";
        for (int level = 0; level < levels; ++level)
            text += "<a>";
        return text;
    };

    // A state whose text, declaration to end tag, is exactly this long.
    const auto textOfLength = [&] (size_t length)
    {
        const auto frame = open.size() + mixParam.size() + close.size();
        return binaryBlock (open + mixParam + std::string (length - frame, ' ') + close);
    };

    const auto withComment = [&] (const std::string& bytes)
    { return binaryBlock (open + "<!-- " + bytes + " -->" + mixParam + close); };

    const auto limit = SavedStateCheck::maximumTextBytes;
    const auto cutBeforeItsLastByte = open + mixParam + close + "\xc3";

    const Case cases[] = {
        { "ten megabytes of nested elements", binaryBlock (nestedTags (3500000)), false },
        { "300 kilobytes nested 100000 deep", binaryBlock (nestedTags (100000)), false },
        { "surplus end tags before the nesting", binaryBlock (nestedTags (50000, 50000)), false },
        { "33 levels", binaryXml ("<Parameters>" + param + nested ({}, 32) + "</Parameters>"), false },
        { "two megabytes of padding", binaryBlock (open + mixParam + std::string (2 << 20, ' ') + close), false },
        { "one byte over the size limit", textOfLength (limit + 1), false },
        { "a lead byte cut off at the end", binaryBlock (open + mixParam + close + "\xf0"), false },
        // The framework's reader would decode the sequence from beyond the block.
        { "a lead byte as the block's last", binaryBlock (open + mixParam + close + "\xf0", false), false },
        { "a sequence one byte short at the end", binaryBlock (open + mixParam + close + "\xe2\x82"), false },
        // The reader would take the missing byte from past the stored length.
        { "a sequence cut by the stored length",
          binaryBlockClaiming ((int) cutBeforeItsLastByte.size(), cutBeforeItsLastByte + "\xa9"), false },
        { "a stray continuation byte", binaryBlock (open + "\x80" + mixParam + close), false },
        { "an overlong encoding", withComment ("\xc0\xaf"), false },
        { "U+007F in two bytes", withComment ("\xc1\xbf"), false },
        { "U+07FF in three bytes", withComment ("\xe0\x9f\xbf"), false },
        { "U+FFFF in four bytes", withComment ("\xf0\x8f\xbf\xbf"), false },
        { "an encoded surrogate", withComment ("\xed\xa0\x80"), false },
        { "the last surrogate, U+DFFF", withComment ("\xed\xbf\xbf"), false },
        { "U+110000, past the last code point", withComment ("\xf4\x90\x80\x80"), false },
        { "a lead byte above F4", withComment ("\xf5\x80\x80\x80"), false },
        // The reader expands a document type's entities without bound, and
        // reads past the end of a text that ends inside a hexadecimal reference.
        { "a document type",
          binaryBlock ("<!DOCTYPE Parameters [<!ENTITY v \"0.25\">]><Parameters><PARAM id=\"mix\" value=\"&v;\"/>"
                       + close),
          false },
        { "a hexadecimal reference at the end", binaryBlock (open + mixParam + close + "&#x"), false },
        // Within the margin: restored.
        { "31 levels", binaryXml ("<Parameters>" + param + nested ({}, 30) + "</Parameters>"), true },
        { "32 levels", binaryXml ("<Parameters>" + param + nested ({}, 31) + "</Parameters>"), true },
        { "100 kilobytes of padding", binaryBlock (open + mixParam + std::string (100000, ' ') + close), true },
        { "one byte under the size limit", textOfLength (limit - 1), true },
        { "exactly at the size limit", textOfLength (limit), true },
        { "UTF-8 text in a comment", withComment ("d\xc3\xa9j\xc3\xa0 \xf0\x9f\x8e\xb5"), true },
        { "a sequence ending on the text's last byte", binaryBlock (open + mixParam + close + "\xc3\xa9"), true },
        { "U+0080, U+07FF and U+0800", withComment ("\xc2\x80 \xdf\xbf \xe0\xa0\x80"), true },
        { "U+D7FF and U+E000 around the surrogates", withComment ("\xed\x9f\xbf \xee\x80\x80"), true },
        { "U+FFFF, U+10000 and the last code point", withComment ("\xef\xbf\xbf \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf"),
          true },
        { "closed character references",
          binaryBlock (open + "<PARAM id=\"mix\" note=\"&#x41;&#65;&amp;\" value=\"0.25\"/>" + close), true },
        { "a quoted \">\" and \"/>\"", binaryBlock (open + "<PARAM id=\"mix\" note=\"a>b/>\" value=\"0.25\"/>" + close),
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setDistinctPatch (processor);
        processor.setStateInformation (c.block.getData(), (int) c.block.getSize());

        if (c.restores)
            EXPECT_EQ (processor.parameters.getRawParameterValue (ParameterIds::mix)->load(), 0.25f);
        else
            EXPECT_EQ (plainValues (processor), before);
    }
}
