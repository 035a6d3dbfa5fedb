#include "announcements/DeviceIdentity.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
// A store file of this test's own, removed afterwards.
struct ScopedStore
{
    juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("vellotap-store-" + juce::Uuid().toString() + ".settings");
    juce::File previous = DeviceIdentity::getStoreFile();

    ScopedStore() { DeviceIdentity::setStoreFile (file); }

    ~ScopedStore()
    {
        DeviceIdentity::setStoreFile (previous);
        file.deleteFile();
    }
};

bool isIdentifierForm (const juce::String& text)
{
    // A 64-bit value needs at most 16 hex digits, and the first of them is zero only when the
    // value is 0 itself.
    return text.length() >= 1 && text.length() <= 16 && text.containsOnly ("0123456789abcdef")
           && (text == "0" || ! text.startsWith ("0"));
}
} // namespace

TEST (DeviceIdentity, HashesGiveTheWorkedValues)
{
    struct Case
    {
        const char* utf8;
        const char* identifier;
    };

    // Starting from 5381 (hex 1505), the hash is multiplied by 33 and the next byte added. For
    // abc: 5381 * 33 + 97 = 177670, then 5863208, then 193485963, which is b885c8b.
    const Case cases[] = {
        { "", "1505" },
        { "abc", "b885c8b" },
        { "\xc3\xa9", "596211" }, // é: its two bytes count as -61 and -87
        { "The quick brown fox jumps over the lazy dog", "36d23eef34cc38de" }, // wraps modulo 2^64
        { "Gr\xc3\xbc\xc3\x9f"
          "e, Zo\xc3\xab",
          "4035bb93e40b6767" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.utf8);
        EXPECT_EQ (juce::String::toHexString (djb2Hash (juce::String::fromUTF8 (c.utf8))), c.identifier);
    }

    EXPECT_EQ (djb2Hash ({}), 5381u);
}

TEST (DeviceIdentity, ComputedFromNameUserSystemAndFirstAdapter)
{
    // The system part is a fixed text, not the name of the system the test runs on.
    juce::String source = juce::SystemStats::getComputerName() + juce::SystemStats::getLogonName() + "Unknown OS";
    const auto adapters = juce::MACAddress::getAllAddresses();

    // On an empty array getFirst would give an all-zero address, whose text would change the hash.
    if (! adapters.isEmpty())
        source += adapters.getFirst().toString ("-");

    const auto identifier = DeviceIdentity::computeDeviceFingerprint();
    EXPECT_EQ (identifier, juce::String::toHexString (djb2Hash (source)));
    EXPECT_TRUE (isIdentifierForm (identifier)) << identifier;
}

TEST (DeviceIdentity, AStoredValueIsReturnedUnchangedWithoutComputing)
{
    // Apart from the first, these don't have the form of a computed identifier: a stored value is
    // neither checked, trimmed nor shortened.
    const char* storedValues[] = { "1505", "not a hex value", "  spaced  ", "ffffffffffffffff0000", "\xc3\xa9" };

    for (const auto* value : storedValues)
    {
        SCOPED_TRACE (value);
        ScopedStore store;
        const auto stored = juce::String::fromUTF8 (value);
        // Fills the empty store, so that the call below has a value to read.
        DeviceIdentity::getDeviceFingerprint ([&stored] { return stored; });

        int computations = 0;
        const auto read = DeviceIdentity::getDeviceFingerprint (
            [&computations]
            {
                ++computations;
                return juce::String ("recomputed");
            });

        EXPECT_EQ (read, stored);
        EXPECT_EQ (computations, 0);
    }
}

TEST (DeviceIdentity, AnEmptyStoreIsFilledOnceAndKeptAcrossRuns)
{
    ScopedStore store;
    EXPECT_FALSE (store.file.exists());

    const auto first = DeviceIdentity::getDeviceFingerprint();
    EXPECT_EQ (first, DeviceIdentity::computeDeviceFingerprint());
    EXPECT_TRUE (store.file.existsAsFile()); // saved at once, not on a timer

    // A later run reads the file again.
    int computations = 0;
    EXPECT_EQ (DeviceIdentity::getDeviceFingerprint (
                   [&computations]
                   {
                       ++computations;
                       return juce::String ("other");
                   }),
               first);
    EXPECT_EQ (computations, 0);

    // Losing the file is the only way to a new identifier.
    store.file.deleteFile();
    EXPECT_EQ (DeviceIdentity::getDeviceFingerprint ([] { return juce::String ("fresh"); }), "fresh");
}

// The framework reads a store as a whole, recursing per level, expanding the
// entities of a document type and trying its binary forms first. A store
// that is anything but short, plain XML is read as empty and replaced.
TEST (DeviceIdentity, AStoreTheReaderCannotTakeIsReadAsEmptyAndReplaced)
{
    const juce::String head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const juce::String value = R"(<VALUE name="deviceFingerprint" val="stored"/>)";
    const auto store = [&] (const juce::String& inside) { return head + "<PROPERTIES>" + inside + "</PROPERTIES>"; };

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> write;
        juce::String expected;
    };

    const auto text = [] (juce::String content)
    { return [content] (const juce::File& f) { f.replaceWithText (content); }; };

    const Case cases[] = {
        { "plain XML", text (store (value)), "stored" },
        { "nested 32 deep",
          text (store (value + juce::String::repeatedString ("<a>", 31) + juce::String::repeatedString ("</a>", 31))),
          "stored" },
        { "nested 33 deep",
          text (store (value + juce::String::repeatedString ("<a>", 32) + juce::String::repeatedString ("</a>", 32))),
          "fresh" },
        { "nested 100,000 deep", text (store (value + juce::String::repeatedString ("<a>", 100000))), "fresh" },
        { "an entity of a document type",
          text (
              head
              + R"(<!DOCTYPE PROPERTIES [<!ENTITY e "entity">]><PROPERTIES><VALUE name="deviceFingerprint" val="&e;"/></PROPERTIES>)"),
          "fresh" },
        { "a document type naming a file",
          text (head + R"(<!DOCTYPE PROPERTIES SYSTEM "/dev/null"><PROPERTIES>)" + value + "</PROPERTIES>"), "fresh" },
        { "a hexadecimal reference at the end", text (store (value) + "&#x"), "fresh" },
        { "over 64 KB", text (store (value + juce::String::repeatedString (" ", 70000))), "fresh" },
        { "malformed UTF-8",
          [&] (const juce::File& f)
          {
              const auto bytes = store (value) + "\n<!-- ";
              f.replaceWithData (bytes.toRawUTF8(), bytes.getNumBytesAsUTF8());
              f.appendData ("\xff -->", 5);
          },
          "fresh" },
        { "the compressed binary form",
          [] (const juce::File& f)
          {
              juce::PropertiesFile::Options options;
              options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
              juce::PropertiesFile binary (f, options);
              binary.setValue ("deviceFingerprint", "stored");
              binary.saveIfNeeded();
          },
          "fresh" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedStore scoped;
        c.write (scoped.file);

        EXPECT_EQ (DeviceIdentity::getDeviceFingerprint ([] { return juce::String ("fresh"); }), c.expected);
        EXPECT_EQ (DeviceIdentity::getDeviceFingerprint ([] { return juce::String ("again"); }), c.expected);
        EXPECT_LT (scoped.file.getSize(), 1000);
    }
}

TEST (DeviceIdentity, TwoThreadsOnAnEmptyStoreComputeAndStoreOnce)
{
    ScopedStore store;
    std::atomic<int> computations { 0 };
    std::atomic<int> waiting { 2 };

    const auto compute = [&computations]
    {
        ++computations;
        juce::Thread::sleep (100); // keeps the other caller waiting inside the window
        return juce::String ("c0ffee");
    };

    juce::String results[2];
    auto ask = [&] (int index)
    {
        --waiting;
        // Each thread spins until both have arrived, so their calls start at nearly the same time.
        while (waiting.load() > 0)
            std::this_thread::yield();
        // Each thread writes its own element, and the main thread reads them after the joins, so
        // no lock is needed.
        results[index] = DeviceIdentity::getDeviceFingerprint (compute);
    };

    std::thread fetchThread (ask, 0);
    std::thread messageThread (ask, 1);
    fetchThread.join();
    messageThread.join();

    // Whichever thread comes second must wait for the first and then take the value it stored.
    EXPECT_EQ (computations.load(), 1);
    EXPECT_EQ (results[0], "c0ffee");
    EXPECT_EQ (results[1], "c0ffee");
    EXPECT_TRUE (store.file.loadFileAsString().contains ("c0ffee"));
}

TEST (DeviceIdentity, AStoreThatCannotBeWrittenStillGivesTheIdentifier)
{
    const auto blocker = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("vellotap-not-a-folder-" + juce::Uuid().toString());
    // A regular file can't have children, so the store file below it can't be created. This check
    // comes before the store is switched, so a failure here leaves the store setting as it was.
    ASSERT_TRUE (blocker.replaceWithText ("a file where the store's folder would be"));

    const auto previous = DeviceIdentity::getStoreFile();
    DeviceIdentity::setStoreFile (blocker.getChildFile ("device.settings"));

    int computations = 0;
    const auto compute = [&computations]
    {
        ++computations;
        return juce::String ("abc");
    };

    EXPECT_EQ (DeviceIdentity::getDeviceFingerprint (compute), "abc");
    EXPECT_EQ (DeviceIdentity::getDeviceFingerprint (compute), "abc");
    EXPECT_EQ (computations, 2); // nothing kept, so each call computes again

    DeviceIdentity::setStoreFile (previous);
    blocker.deleteFile();
}
