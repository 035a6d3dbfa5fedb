#include "announcements/DeviceIdentity.h"

#include <cstdlib>

namespace
{
// Nothing in this test process may read or write the user's real settings, or
// reach any host but this one: HOME and XDG_CONFIG_HOME point into a scratch
// folder before any test runs, the device identifier is kept in a file inside
// it, and no proxy is used.
struct IsolatedHome
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("vellotap-home-" + juce::Uuid().toString());

    IsolatedHome()
    {
        const auto home = folder;
        home.getChildFile (".config").createDirectory();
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
