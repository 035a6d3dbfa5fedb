/*
 * Exercises the audio processor through the calls a host makes: bus layouts, fixed answers, saving
 * and restoring state, and being created just to be described. The state tests share one pattern:
 * move the parameters to a patch far from the defaults, snapshot their plain values, feed a block
 * of bytes to setStateInformation, and compare a second snapshot with the first. Blocks come
 * either from a real save or from helpers that write the eight-byte header by hand, so header and
 * text can be damaged separately. The last test works on the whole process instead, comparing its
 * threads, sockets and files before and after.
 */
#include "processor/ParameterIds.h"
#include "processor/VELLOTAPAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <unistd.h>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// Position in each list becomes the bus index. An empty list gives a layout with no bus at all,
// which is a different case from one bus holding a disabled channel set.
Layout layoutOf (std::initializer_list<juce::AudioChannelSet> inputs,
                 std::initializer_list<juce::AudioChannelSet> outputs)
{
    Layout layout;
    layout.inputBuses.addArray (inputs);
    layout.outputBuses.addArray (outputs);
    return layout;
}

// Every parameter's value in its own units, in host order.
std::vector<float> plainValues (VELLOTAPAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
    {
        // The conversion to plain units belongs to RangedAudioParameter, so every parameter the
        // processor registers has to be of that type for these tests to work.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // getValue is normalised to 0..1, and the parameter's own range turns it back into units
        // such as BPM.
        values.push_back (ranged->convertFrom0to1 (ranged->getValue()));
    }

    return values;
}

// Takes the value in the parameter's units and converts it, because setValueNotifyingHost expects
// 0..1. The id must name a registered parameter, since the lookup result is used directly.
void setPlain (VELLOTAPAudioProcessor& processor, const juce::String& id, float plain)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// A patch far from the defaults, so that a restore that silently falls back to
// a default value shows.
void setDistinctPatch (VELLOTAPAudioProcessor& processor)
{
    // Most values depend on the tap index, so settings restored to the wrong tap show up too. Tap
    // 0 gets note 2, feedback 0.11 and volume 0.07; tap 3 gets note 14, feedback 0.44 and volume
    // 0.67.
    for (int tap = 0; tap < 4; ++tap)
    {
        const auto& ids = ParameterIds::taps[tap];
        setPlain (processor, ids.enabled, (float) (tap % 2));
        setPlain (processor, ids.note, (float) (tap * 4 + 2));
        setPlain (processor, ids.mode, (float) ((tap + 1) % 3));
        setPlain (processor, ids.feedback, 0.11f * (float) (tap + 1));
        setPlain (processor, ids.tone, 0.9f - 0.2f * (float) tap);
        setPlain (processor, ids.volume, 0.07f + 0.2f * (float) tap);
    }

    setPlain (processor, ParameterIds::mix, 0.37f);
    setPlain (processor, ParameterIds::tempoOverrideBpm, 173.0f);
}

juce::MemoryBlock savedState (VELLOTAPAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Builds a state block by hand: magic number, text length, UTF-8 text, terminating zero. Unlike
// copyXmlToBinary it needs no XmlElement, so the text can be something that is not XML at all.
juce::MemoryBlock binaryXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto utf8 = xmlText.toRawUTF8();
    const auto length = (juce::uint32) std::strlen (utf8);
    // Both header words are stored little-endian whatever the machine's byte order, which is how
    // the reader takes them.
    const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                     juce::ByteOrder::swapIfBigEndian (length) };
    block.append (header, sizeof (header));
    // The zero is copied but not counted in the stored length. A 13-byte text gives a block of 8 +
    // 13 + 1 = 22 bytes with 13 in its header.
    block.append (utf8, length + 1);
    return block;
}

// GoogleTest constructs a new fixture for each test, so every test starts with a processor at its
// defaults.
class ProcessorShellTest : public ::testing::Test
{
protected:
    VELLOTAPAudioProcessor processor;
};
} // namespace

TEST_F (ProcessorShellTest, AcceptsMonoOrStereoInWithStereoOut)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* name;
        Layout layout;
        bool accepted;
    };

    // The two "disabled" rows have a bus with no channels and the two "no bus" rows have an empty
    // bus list. Both forms must be refused without reading a bus that is not there.
    const Case cases[] = {
        { "stereo in, stereo out", layoutOf ({ Set::stereo() }, { Set::stereo() }), true },
        { "mono in, stereo out", layoutOf ({ Set::mono() }, { Set::stereo() }), true },
        { "any two-channel output", layoutOf ({ Set::mono() }, { Set::canonicalChannelSet (2) }), true },
        { "stereo in, mono out", layoutOf ({ Set::stereo() }, { Set::mono() }), false },
        { "mono in, mono out", layoutOf ({ Set::mono() }, { Set::mono() }), false },
        { "three-channel input", layoutOf ({ Set::createLCR() }, { Set::stereo() }), false },
        { "three-channel output", layoutOf ({ Set::stereo() }, { Set::createLCR() }), false },
        { "5.1 output", layoutOf ({ Set::stereo() }, { Set::create5point1() }), false },
        { "disabled input", layoutOf ({ Set::disabled() }, { Set::stereo() }), false },
        { "disabled output", layoutOf ({ Set::stereo() }, { Set::disabled() }), false },
        { "no input bus", layoutOf ({}, { Set::stereo() }), false },
        { "no output bus", layoutOf ({ Set::stereo() }, {}), false },
        { "extra buses are not looked at",
          layoutOf ({ Set::stereo(), Set::createLCR() }, { Set::stereo(), Set::mono() }), true },
    };

    for (const auto& c : cases)
    {
        // Adds the row's name to a failure message, which would otherwise show just the two
        // booleans.
        SCOPED_TRACE (c.name);
        EXPECT_EQ (processor.isBusesLayoutSupported (c.layout), c.accepted);
    }
}

TEST_F (ProcessorShellTest, StartsAsAStereoEffect)
{
    // These two stop the test on failure because getBus (…, 0) is dereferenced below and returns
    // null when the bus does not exist. The boolean argument selects input when true.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
}

TEST_F (ProcessorShellTest, FixedHostAnswers)
{
    EXPECT_EQ (processor.getName(), "VELLOTAP");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 6.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    // Index 7 lies beyond the single program and must get the same empty name, not an error.
    EXPECT_EQ (processor.getProgramName (7), "");

    // Selecting a program that does not exist and renaming the existing one must both do nothing;
    // the snapshot shows that neither touches a parameter.
    const auto before = plainValues (processor);
    processor.setCurrentProgram (5);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (plainValues (processor), before);
}

TEST_F (ProcessorShellTest, SavedStateIsBinaryXmlOfTheParameterTree)
{
    const auto block = savedState (processor);
    // Stops here if there is no text after the header, because the reads below need all eight
    // header bytes.
    ASSERT_GT (block.getSize(), 8u);

    const auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The 9 is the eight-byte header plus the terminating zero, which the stored length leaves
    // out.
    EXPECT_EQ (block.getSize(), (size_t) length + 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto xml = juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) length));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    // Four taps with six parameters each, plus mix and the tempo override: 4 * 6 + 2 = 26. Adding
    // a parameter changes this count and the one below.
    EXPECT_EQ (xml->getNumChildElements(), 26);

    // A set drops duplicates, so 26 entries from 26 children prove that no id is saved twice.
    std::set<juce::String> ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ids.insert (child->getStringAttribute ("id"));
    }
    EXPECT_EQ (ids.size(), 26u);
    EXPECT_EQ (ids.count ("tempo_override_bpm"), 1u);
}

TEST_F (ProcessorShellTest, StateRestoresEveryParameterInAFreshInstance)
{
    setDistinctPatch (processor);
    const auto expected = plainValues (processor);
    const auto block = savedState (processor);

    VELLOTAPAudioProcessor fresh;
    // Guards the test itself: if the patch matched the defaults, a restore that did nothing would
    // pass.
    ASSERT_NE (plainValues (fresh), expected);
    fresh.setStateInformation (block.getData(), (int) block.getSize());
    // The floats are compared exactly, so a value that lost precision on its way through the XML
    // text would fail here.
    EXPECT_EQ (plainValues (fresh), expected);

    // And what the fresh instance saves is the same document.
    EXPECT_EQ (savedState (fresh), block);
}

TEST_F (ProcessorShellTest, MalformedStatesChangeNothing)
{
    setDistinctPatch (processor);
    const auto before = plainValues (processor);
    const auto valid = savedState (processor);

    // Copies the valid block and replaces just its two header words. The text behind them stays a
    // good document, so a refusal can come only from the header.
    auto withHeader = [&valid] (juce::uint32 magic, juce::int32 length)
    {
        juce::MemoryBlock block (valid);
        juce::ByteOrder::littleEndianInt (block.getData()); // header layout: magic, length
        auto* words = static_cast<juce::uint32*> (block.getData());
        words[0] = juce::ByteOrder::swapIfBigEndian (magic);
        words[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
        return block;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };

    // The hand-written documents set mix to 0.0 while the patch holds 0.37, so applying one by
    // mistake would show. "ParametersX" starts with the accepted root name and catches a
    // comparison that checks just the beginning. The halved block keeps a header that claims the
    // full length.
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "exactly 8 bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", withHeader (0x21324357, (juce::int32) valid.getSize() - 9) },
        { "stored length 0", withHeader (0x21324356, 0) },
        { "stored length negative", withHeader (0x21324356, -20) },
        { "not XML", binaryXml ("this is not a parameter document") },
        { "another root", binaryXml ("<Preset><PARAM id=\"mix\" value=\"0.0\"/></Preset>") },
        { "root only in part", binaryXml ("<ParametersX><PARAM id=\"mix\" value=\"0.0\"/></ParametersX>") },
        { "cut inside the document", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
    };

    // The processor is not reset between rows, because no row may change it. If one does, the rows
    // after it fail as well.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (plainValues (processor), before);
    }

    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (plainValues (processor), before);
}

TEST_F (ProcessorShellTest, StoredLengthBeyondTheDataReadsWhatIsThere)
{
    setDistinctPatch (processor);
    const auto expected = plainValues (processor);
    auto block = savedState (processor);

    auto* words = static_cast<juce::uint32*> (block.getData());
    // Claims four times the size of the whole block. For a block of 1000 bytes the header would
    // say 4000 while 992 bytes follow it, so reading has to be limited by the real size.
    words[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) block.getSize() * 4);

    VELLOTAPAudioProcessor fresh;
    fresh.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (plainValues (fresh), expected);
}

TEST_F (ProcessorShellTest, LowerCaseRootIsAcceptedAndSavedBackAsParameters)
{
    VELLOTAPAudioProcessor source;
    setDistinctPatch (source);
    const auto expected = plainValues (source);

    auto xml = source.parameters.copyState().createXml();
    // Only the root's name changes. The parameters and the binary framing remain what the
    // framework itself writes.
    xml->setTagName ("parameters");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);

    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (plainValues (processor), expected);
    // The tree must take the canonical type name after the restore; otherwise the next save would
    // write the lower-case root back out.
    EXPECT_EQ (processor.parameters.state.getType().toString(), "Parameters");

    // The two calls create separate temporary blocks. The first lives until the end of the full
    // expression, so its pointer is valid throughout the parse, and the sizes agree because
    // nothing changes the state in between.
    const auto resaved = juce::AudioProcessor::getXmlFromBinary (savedState (processor).getData(),
                                                                 (int) savedState (processor).getSize());
    ASSERT_NE (resaved, nullptr);
    EXPECT_EQ (resaved->getTagName(), "Parameters");
}

// A document that names only some parameters is a parameter document: the
// framework gives the ones it does not name their defaults, as it does for a
// state saved before a parameter existed.
TEST_F (ProcessorShellTest, PartialDocumentDefaultsTheParametersItDoesNotName)
{
    // Starting away from the defaults separates the two possible outcomes: parameters the document
    // omits must move back to their defaults, not keep the patch's values.
    setDistinctPatch (processor);

    const auto block = binaryXml ("<Parameters><PARAM id=\"mix\" value=\"0.25\"/></Parameters>");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    // The expected result is built from a new instance with just mix moved, so the test need not
    // list any default value.
    VELLOTAPAudioProcessor defaults;
    setPlain (defaults, ParameterIds::mix, 0.25f);
    EXPECT_EQ (plainValues (processor), plainValues (defaults));
}

// Truncated and mutated copies of a valid state must never crash. A block that
// no longer parses as a parameter document must leave every value as it was;
// one that still does is a state the user could have saved, and is restored.
TEST_F (ProcessorShellTest, FuzzedStatesNeverCrashAndOnlyValidDocumentsApply)
{
    VELLOTAPAudioProcessor source;
    setDistinctPatch (source);
    const auto valid = savedState (source);

    // The fixed seed makes a failing round repeatable, and the round number in the trace
    // identifies it.
    std::mt19937 random (1234);
    int ignored = 0, applied = 0;

    for (int round = 0; round < 600; ++round)
    {
        juce::MemoryBlock block (valid);

        if (round % 3 == 0)
        {
            // A third of the rounds, 200 of 600, cut the block to between 0 and size - 1 bytes. A
            // cut can still leave a whole document: losing just the last byte removes only the
            // terminating zero.
            block.setSize ((size_t) std::uniform_int_distribution<int> (0, (int) valid.getSize() - 1) (random));
        }
        else
        {
            // One to eight random overwrites anywhere in the block, header included. Two may hit
            // the same byte, and one may write the value already there, so a mutated block can
            // still be valid.
            const int mutations = std::uniform_int_distribution<int> (1, 8) (random);
            auto* bytes = static_cast<juce::uint8*> (block.getData());

            for (int m = 0; m < mutations; ++m)
                bytes[std::uniform_int_distribution<size_t> (0, block.getSize() - 1) (random)] =
                    (juce::uint8) std::uniform_int_distribution<int> (0, 255) (random);
        }

        // A new target each round keeps a restore from one round out of the next round's
        // comparison.
        VELLOTAPAudioProcessor target;
        const auto before = plainValues (target);

        // The framework's reader runs past the end of text that is not UTF-8,
        // so it is asked only about text that is.
        std::unique_ptr<juce::XmlElement> xml;
        if (block.getSize() > 8)
        {
            const auto* bytes = static_cast<const char*> (block.getData());
            // Read as a signed number, so a mutated length with its top bit set becomes negative
            // and fails the check below.
            const auto stored = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
            // The text ends at the stored length or at the end of the block, whichever comes
            // first. A 1000-byte block that claims 4000 gives 992.
            const int length = std::min ((int) block.getSize() - 8, stored);

            if (length > 0 && juce::CharPointer_UTF8::isValidString (bytes + 8, length))
                xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        }

        // The case is ignored because a lower-case root is accepted too. Text that is not UTF-8
        // leaves xml null and therefore counts as no parameter document.
        const bool isParameterDocument = xml != nullptr && xml->getTagName().equalsIgnoreCase ("Parameters");

        // Every block goes to the processor, including those the framework's reader was not asked
        // about above.
        target.setStateInformation (block.getData(), (int) block.getSize());

        if (! isParameterDocument)
        {
            SCOPED_TRACE (round);
            EXPECT_EQ (plainValues (target), before);
            ++ignored;
        }
        else
        {
            // Whatever it restored, the tree stays a parameter tree that saves again.
            EXPECT_EQ (target.parameters.state.getType().toString(), "Parameters");
            EXPECT_GT (savedState (target).getSize(), 8u);
            ++applied;
        }
    }

    // Both branches have to be reached often enough, or the test could pass without having checked
    // one of them. The two counts add up to 600.
    EXPECT_GT (ignored, 100);
    EXPECT_GT (applied, 10);
}

namespace
{
// Wraps the text in the given number of elements, one per level. Inside the root element, nested
// ({}, 31) therefore makes 32 levels in all and nested ({}, 32) makes 33.
juce::String nested (const juce::String& inner, int levels)
{
    juce::String text = inner;

    for (int level = 0; level < levels; ++level)
        text = "<Deeper>" + text + "</Deeper>";

    return text;
}
} // namespace

// States no version of the plug-in could have written are refused before the
// framework parses them: one deep enough to exhaust the reader's stack, one
// far larger than ours, text that is not UTF-8, a document type and a
// character reference cut off at the end. States within a wide
// margin of ours still restore.
TEST_F (ProcessorShellTest, RefusesHostileStatesBeforeParsingThem)
{
    setDistinctPatch (processor);
    const auto before = plainValues (processor);

    const juce::String param = "<PARAM id=\"mix\" value=\"0.25\"/>";
    // Takes a std::string so that bytes which are not valid UTF-8 reach the block unchanged. With
    // terminated false, the last byte of the text is also the last byte of the block, and nothing
    // follows for a reader to stop at.
    const auto withText = [] (const std::string& bytes, bool terminated = true)
    {
        juce::MemoryBlock block;
        const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                         juce::ByteOrder::swapIfBigEndian ((juce::uint32) bytes.size()) };
        block.append (header, sizeof (header));
        block.append (bytes.data(), bytes.size());
        if (terminated)
            block.append ("", 1);
        return block;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        bool restores;
    };

    const std::string open = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters>";
    const std::string close = "</Parameters>";
    const std::string mixParam = param.toStdString();

    // Leaves every nesting tag open. The surplus end tags come first to catch a depth counter that
    // goes below zero: with 50000 of each it would compute 1 - 50000 + 50000 = 1 and miss the real
    // depth.
    const auto nestedTags = [] (int levels, int surplusEndTags = 0)
    {
        std::string text = "<Parameters>";
        for (int tag = 0; tag < surplusEndTags; ++tag)
            text += "</a>";
        for (int level = 0; level < levels; ++level)
            text += "<a>";
        return text;
    };

    // The depth rows sit on both sides of the limit: 32 levels restore and 33 do not. The size
    // rows lie well away from theirs, at 100000 spaces and at 2 << 20, which is 2097152.
    const Case cases[] = {
        { "ten megabytes of nested elements", withText (nestedTags (3500000)), false },
        { "300 kilobytes nested 100000 deep", withText (nestedTags (100000)), false },
        { "surplus end tags before the nesting", withText (nestedTags (50000, 50000)), false },
        { "33 levels", binaryXml ("<Parameters>" + param + nested ({}, 32) + "</Parameters>"), false },
        { "two megabytes of padding", withText (open + mixParam + std::string (2 << 20, ' ') + close), false },
        { "a lead byte cut off at the end", withText (open + mixParam + close + "\xf0"), false },
        // The framework's reader would decode the sequence from beyond the block.
        { "a lead byte as the block's last", withText (open + mixParam + close + "\xf0", false), false },
        { "a stray continuation byte", withText (open + "\x80" + mixParam + close), false },
        { "an overlong encoding", withText (open + "<!-- \xc0\xaf -->" + mixParam + close), false },
        { "an encoded surrogate", withText (open + "<!-- \xed\xa0\x80 -->" + mixParam + close), false },
        // The reader expands a document type's entities without bound, and
        // reads past the end of a text that ends inside a hexadecimal reference.
        { "a document type",
          withText ("<!DOCTYPE Parameters [<!ENTITY v \"0.25\">]><Parameters>"
                    "<PARAM id=\"mix\" value=\"&v;\"/>"
                    + close),
          false },
        { "a hexadecimal reference at the end", withText (open + mixParam + close + "&#x"), false },
        // Within the margin: restored.
        { "32 levels", binaryXml ("<Parameters>" + param + nested ({}, 31) + "</Parameters>"), true },
        { "100 kilobytes of padding", withText (open + mixParam + std::string (100000, ' ') + close), true },
        { "UTF-8 text in a comment",
          withText (open + "<!-- d\xc3\xa9j\xc3\xa0 \xf0\x9f\x8e\xb5 -->" + mixParam + close), true },
        { "closed character references",
          withText (open + "<PARAM id=\"mix\" note=\"&#x41;&#65;&amp;\" value=\"0.25\"/>" + close), true },
        { "a quoted \">\" and \"/>\"", withText (open + "<PARAM id=\"mix\" note=\"a>b/>\" value=\"0.25\"/>" + close),
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Needed before every row, because a row that restores changes the values. Without it a
        // later refusal would be compared with the wrong state, and a later restore could pass on
        // the 0.25 left by an earlier one.
        setDistinctPatch (processor);
        processor.setStateInformation (c.block.getData(), (int) c.block.getSize());

        if (c.restores)
            EXPECT_EQ (processor.parameters.getRawParameterValue (ParameterIds::mix)->load(), 0.25f);
        else
            EXPECT_EQ (plainValues (processor), before);
    }
}

namespace
{
// Linux lists each thread of the process as a directory named by its id. The id is part of the
// entry so that two threads with the same name do not merge into one in the set.
std::set<std::string> threadNames()
{
    std::set<std::string> names;

    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream comm (task.path() / "comm");
        std::string name;
        std::getline (comm, name);
        names.insert (task.path().filename().string() + ":" + name);
    }

    return names;
}

// Each entry under /proc/self/fd is a symbolic link, and a socket's target starts with "socket:".
// The descriptor opened to list the directory is not a socket and does not disturb the count.
int openSockets()
{
    int sockets = 0;

    for (const auto& fd : std::filesystem::directory_iterator ("/proc/self/fd"))
    {
        // A descriptor may be gone by the time its link is read. The error code makes that entry
        // be skipped instead of throwing.
        std::error_code error;
        const auto target = std::filesystem::read_symlink (fd.path(), error);
        if (! error && target.string().rfind ("socket:", 0) == 0)
            ++sockets;
    }

    return sockets;
}

// Lists directories as well as files, but not the root itself. An error turns the iterator into
// the end iterator, so the walk stops and returns what it has collected so far.
std::set<std::string> filesUnder (const std::filesystem::path& root)
{
    std::set<std::string> files;
    std::error_code error;

    for (auto it = std::filesystem::recursive_directory_iterator (
             root, std::filesystem::directory_options::skip_permission_denied, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment (error))
        files.insert (it->path().string());

    return files;
}
} // namespace

// The framework makes a processor only to describe the plug-in and deletes it at
// once. That pass must stay free: no thread of ours, no file, no connection.
TEST (DescriptionPass, StartsNoThreadWritesNoFileOpensNoConnection)
{
    // The framework's one shared timer thread serves every instance of every
    // plug-in in the host; make sure it exists before counting.
    {
        VELLOTAPAudioProcessor warmUp;
    }

    // Anything the pass wrote to the user's folders or next to the host would
    // land in these two, which start empty.
    const auto scratch = std::filesystem::temp_directory_path() / ("vellotap-description-" + std::to_string (getpid()));
    // The parent directory carries the process id, which keeps test processes running at the same
    // time apart.
    const auto home = scratch / "home", workingDirectory = scratch / "cwd";
    std::filesystem::create_directories (home);
    std::filesystem::create_directories (workingDirectory);

    // HOME and the working directory belong to the whole process, so both are remembered here and
    // put back for the tests that run afterwards.
    const auto previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    const auto previousDirectory = std::filesystem::current_path();
    setenv ("HOME", home.c_str(), 1);
    std::filesystem::current_path (workingDirectory);

    const auto threadsBefore = threadNames();
    const int socketsBefore = openSockets();

    for (int i = 0; i < 3; ++i)
    {
        // createPluginFilter hands over ownership, and the pointer deletes the processor at the
        // end of each pass. The snapshots after the loop therefore show what remains once all
        // three instances are gone.
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        ASSERT_NE (processor, nullptr);
        EXPECT_EQ (processor->getName(), "VELLOTAP");
    }

    const auto threadsAfter = threadNames();
    const int socketsAfter = openSockets();
    // Has to run before remove_all below, which would erase the evidence.
    const auto written = filesUnder (scratch);

    setenv ("HOME", previousHome.toRawUTF8(), 1);
    // Leaves the scratch directory before it is deleted, so the process is not left in a working
    // directory that no longer exists.
    std::filesystem::current_path (previousDirectory);
    std::filesystem::remove_all (scratch);

    EXPECT_EQ (threadsAfter, threadsBefore);
    EXPECT_EQ (socketsAfter, socketsBefore);
    // The two directories the test created are expected because filesUnder reports directories
    // too. Anything more was written during the passes.
    EXPECT_EQ (written, (std::set<std::string> { home.string(), workingDirectory.string() }));
}
