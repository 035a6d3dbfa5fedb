/*
 * Hands addresses to LinkOpener with a small shell script in the place of the desktop's opener,
 * then compares what the script wrote down with what was sent. Each test builds the script in a
 * fresh folder and deletes the folder afterwards. Since the script outlives the call, recorded()
 * waits for its file, while the refusal test waits a moment before checking that no file came.
 */
#include "editor/LinkOpener.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/wait.h>

namespace
{
// A stand-in for the desktop opener that records the one argument it was
// given, in a folder of its own; a shell seeing the addresses below would
// create the "pwned" files in that folder instead.
class StandInOpener : public ::testing::Test
{
protected:
    // Only the unique name is used; SetUp makes a folder of it. The paths below are built from it,
    // so it has to come first.
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();
    juce::File opener = folder.getChildFile ("xdg-open");
    juce::File record = folder.getChildFile ("opened.txt");

    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        // The text is written under another name and then renamed, so a waiting test can't read a
        // half-written record. Only the first argument is kept: an address split into several
        // would come out short.
        ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened.tmp\"\n"
                                             "mv \"$(dirname \"$0\")/opened.tmp\" \"$(dirname \"$0\")/opened.txt\"\n",
                                             false, false, "\n"));
        ASSERT_TRUE (opener.setExecutePermission (true));
    }

    void TearDown() override { folder.deleteRecursively(); }

    // The opener runs detached, so its record appears a moment later.
    juce::String recorded()
    {
        pumpMessagesUntil ([this] { return record.existsAsFile(); }, 5000);
        const auto text = record.loadFileAsString();
        // Removed so that the next call waits for a new record instead of reading this one.
        record.deleteFile();
        return text;
    }

    juce::String pwned (int n) const { return folder.getChildFile ("pwned" + juce::String (n)).getFullPathName(); }
};

// Runs a block with PATH changed, restoring it afterwards.
struct ScopedPath
{
    // The old value is copied before setenv runs, as setenv may invalidate the pointer getenv
    // returned.
    explicit ScopedPath (const juce::String& path) : previous (std::getenv ("PATH"))
    {
        setenv ("PATH", path.toRawUTF8(), 1);
    }
    ~ScopedPath() { setenv ("PATH", previous.toRawUTF8(), 1); }
    juce::String previous;
};
} // namespace

TEST_F (StandInOpener, AddressReachesTheOpenerAsOneArgumentThatNoShellSees)
{
    const juce::String addresses[] = {
        "https://www.example.invalid/ui?q=$(touch " + pwned (1) + ")",
        "https://www.example.invalid/ui?q=`touch " + pwned (2) + "`",
        "https://www.example.invalid/ui?q=\"; touch " + pwned (3) + "; echo \"",
        "http://www.example.invalid/a b?c=d&e='f'|touch " + pwned (4),
        "HTTPS://WWW.EXAMPLE.INVALID/ui",
    };

    for (const auto& address : addresses)
    {
        SCOPED_TRACE (address);
        ASSERT_TRUE (LinkOpener::openWith (opener.getFullPathName(), address));
        EXPECT_EQ (recorded(), address);

        // The opener's parent was reaped before the call returned, and the
        // opener itself is not this process's child.
        int status = 0;
        // Asks for any child at all: a zombie would give its pid and a running child 0, and
        // neither is -1.
        EXPECT_EQ (waitpid (-1, &status, WNOHANG), -1);
        EXPECT_EQ (errno, ECHILD);
    }

    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE (juce::File (pwned (n)).exists()) << pwned (n);
}

TEST_F (StandInOpener, OnlyWebAddressesAreOpened)
{
    const char* refused[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://www.example.invalid/",
        "mailto:someone@example.invalid",
        "https://",
        "",
        " https://www.example.invalid/",
        "www.example.invalid",
        "-https://www.example.invalid/",
    };

    for (const auto* address : refused)
    {
        SCOPED_TRACE (address);
        EXPECT_FALSE (LinkOpener::isWebAddress (address));
        EXPECT_FALSE (LinkOpener::openWith (opener.getFullPathName(), address));
    }

    pumpMessages (100);
    EXPECT_FALSE (record.exists()) << "a refused address reached the opener";
}

TEST_F (StandInOpener, OpenerIsFoundOnPathAndAMissingOneIsReported)
{
    {
        const ScopedPath path (folder.getFullPathName() + ":/usr/bin:/bin");
        ASSERT_TRUE (LinkOpener::openInBrowser ("https://www.example.invalid/ui"));
        EXPECT_EQ (recorded(), "https://www.example.invalid/ui");
    }

    const auto empty = folder.getChildFile ("empty");
    ASSERT_TRUE (empty.createDirectory());
    {
        const ScopedPath path (empty.getFullPathName());
        EXPECT_FALSE (LinkOpener::openInBrowser ("https://www.example.invalid/ui"));
    }

    // A program that can't be started is reported to the caller, even though openers run detached.
    EXPECT_FALSE (LinkOpener::openWith (folder.getChildFile ("missing").getFullPathName(), "https://a.invalid/"));
}
