#include "announcements/DeviceIdentity.h"

#include "BuildSettings.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
const char* const identifierKey = "deviceFingerprint";

// Serialises reading, computing and storing, so that two threads asking at
// once compute and store the identifier only once; it also guards customStoreFile().
juce::CriticalSection& identityLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// Function statics: a caller may set the file during static initialisation.
juce::File& customStoreFile()
{
    static juce::File file;
    return file;
}

juce::File defaultStoreFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (BuildSettings::companyName)
        .getChildFile (juce::String (BuildSettings::productName) + ".settings");
}

std::unique_ptr<juce::PropertiesFile> openStore (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // saved at once, by hand: no timer on a fetch thread
    return std::make_unique<juce::PropertiesFile> (file, options);
}

juce::String operatingSystemName()
{
    switch (juce::SystemStats::getOperatingSystemType())
    {
        case juce::SystemStats::Win2000:
            return "Windows 2000";
        case juce::SystemStats::WinXP:
            return "Windows XP";
        case juce::SystemStats::WinVista:
            return "Windows Vista";
        case juce::SystemStats::Windows7:
            return "Windows 7";
        case juce::SystemStats::Windows8_0:
            return "Windows 8.0";
        case juce::SystemStats::Windows8_1:
            return "Windows 8.1";
        case juce::SystemStats::Windows10:
            return "Windows 10";
        case juce::SystemStats::Windows11:
            return "Windows 11";
        default:
            return "Unknown OS";
    }
}
} // namespace

uint64_t djb2Hash (const juce::String& text)
{
    uint64_t hash = 5381;

    // Bytes from 0x80 up count as negative, as the identifiers already issued do.
    for (auto* byte = text.toRawUTF8(); *byte != 0; ++byte)
        hash = hash * 33u + (uint64_t) (int64_t) (signed char) *byte;

    return hash;
}

namespace DeviceIdentity
{
juce::String computeDeviceFingerprint()
{
    juce::String source;
    source << juce::SystemStats::getComputerName() << juce::SystemStats::getLogonName() << operatingSystemName();

    const auto adapters = juce::MACAddress::getAllAddresses();

    if (! adapters.isEmpty())
        source << adapters.getFirst().toString ("-");

    return juce::String::toHexString (djb2Hash (source));
}

juce::String getDeviceFingerprint()
{
    return getDeviceFingerprint (computeDeviceFingerprint);
}

juce::String getDeviceFingerprint (const std::function<juce::String()>& compute)
{
    const juce::ScopedLock lock (identityLock());

    auto store = openStore (getStoreFile());
    const auto stored = store->getValue (identifierKey, {});

    if (stored.isNotEmpty())
        return stored;

    const auto computed = compute();
    store->setValue (identifierKey, computed);
    store->saveIfNeeded(); // a failed save is ignored: the next run computes it again
    return computed;
}

juce::File getStoreFile()
{
    const juce::ScopedLock lock (identityLock());
    return customStoreFile() != juce::File() ? customStoreFile() : defaultStoreFile();
}

void setStoreFile (const juce::File& file)
{
    const juce::ScopedLock lock (identityLock());
    customStoreFile() = file;
}
} // namespace DeviceIdentity
