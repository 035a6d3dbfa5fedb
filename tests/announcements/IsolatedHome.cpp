#include "announcements/DeviceIdentity.h"

#include <cstdlib>

namespace
{
// Nothing in this test process may read or write the user's real settings:
// HOME and XDG_CONFIG_HOME point into a scratch folder before any test runs,
// and the device identifier is kept in a file inside it.
struct IsolatedHome
{
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vellotap-home", {}, false);

    IsolatedHome()
    {
        const auto home = folder;
        home.getChildFile (".config").createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        DeviceIdentity::setStoreFile (home.getChildFile ("device.settings"));
    }

    ~IsolatedHome() { folder.deleteRecursively(); }
};

const IsolatedHome isolatedHome;
} // namespace
