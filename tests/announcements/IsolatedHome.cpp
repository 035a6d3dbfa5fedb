#include "announcements/DeviceIdentity.h"

#include <cstdlib>

namespace
{
// Nothing in this test process may read or write the user's real settings, or
// reach any host but this one: HOME and XDG_CONFIG_HOME point into a scratch
// folder before any test runs, the device identifier is kept in a file inside
// it, and no proxy is used.
//
// CTest runs every test as a process of its own, many at once, and a name picked
// with getNonexistentChildFile in the shared /tmp is only free until another
// process picks it too (and then deletes it when it ends). So each process makes
// its folder atomically (mkdtemp), and TMPDIR points inside it: every scratch
// file the tests make under the temporary directory is the process's own.
juce::File makeProcessFolder()
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("vellotap-home-XXXXXX")
                       .getFullPathName()
                       .toStdString();

    if (mkdtemp (pattern.data()) == nullptr)
        return juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getNonexistentChildFile ("vellotap-home", {}, false);

    return juce::File (pattern);
}

struct IsolatedHome
{
    juce::File folder = makeProcessFolder();

    IsolatedHome()
    {
        const auto home = folder;
        home.getChildFile (".config").createDirectory();
        home.getChildFile ("tmp").createDirectory();
        setenv ("TMPDIR", home.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        DeviceIdentity::setStoreFile (home.getChildFile ("device.settings"));

        // libcurl would send even loopback requests through a configured proxy.
        for (const auto* variable :
             { "http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
            unsetenv (variable);
    }

    ~IsolatedHome() { folder.deleteRecursively(); }
};

const IsolatedHome isolatedHome;
} // namespace
