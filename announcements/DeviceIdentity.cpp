#include "announcements/DeviceIdentity.h"

#include "common/OutsideText.h"

#include "BuildSettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <string_view>

namespace
{
const char* const identifierKey = "deviceFingerprint";

struct Store
{
    // Serialises reading, computing and storing, so that two threads asking at
    // once compute and store the identifier only once; it also guards customFile.
    juce::CriticalSection lock;
    juce::File customFile;
};

// Never destroyed, and built on first use: a fetch thread may still be asking
// while the module's statics are torn down, and a caller may set the file
// during static initialisation.
Store& store()
{
    static auto* instance = new Store();
    return *instance;
}

juce::File defaultStoreFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (BuildSettings::companyName)
        .getChildFile (juce::String (BuildSettings::productName) + ".settings");
}

// The store holds one short value: a few hundred bytes of XML, two levels deep.
constexpr juce::int64 maximumStoreBytes = 64 * 1024;
constexpr int maximumStoreDepth = 32;

// The framework reads the store as a whole before looking at it, as XML or as
// one of its binary forms (one of them compressed), whatever the options say.
// Anything but short, plain XML text is no store this plug-in wrote.
bool isPlausibleStore (const juce::File& file)
{
    if (! file.existsAsFile())
        return true;

    if (file.getSize() > maximumStoreBytes)
        return false;

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return false;

    const std::string_view text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const auto first = text.find_first_not_of (" \t\r\n");

    return (first == std::string_view::npos || text[first] == '<') && text.find ('\0') == std::string_view::npos
           && OutsideText::isPlainXml (text, maximumStoreDepth);
}

std::unique_ptr<juce::PropertiesFile> openStore (const juce::File& file)
{
    // A store that cannot be read behaves as an empty one; saving replaces it
    // with a store of its own.
    if (! isPlausibleStore (file))
        file.deleteFile();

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
    const juce::ScopedLock lock (store().lock);

    auto settings = openStore (getStoreFile());
    const auto stored = settings->getValue (identifierKey, {});

    if (stored.isNotEmpty())
        return stored;

    const auto computed = compute();
    settings->setValue (identifierKey, computed);
    settings->saveIfNeeded(); // a failed save is ignored: the next run computes it again
    return computed;
}

juce::File getStoreFile()
{
    const juce::ScopedLock lock (store().lock);
    return store().customFile != juce::File() ? store().customFile : defaultStoreFile();
}

void setStoreFile (const juce::File& file)
{
    const juce::ScopedLock lock (store().lock);
    store().customFile = file;
}
} // namespace DeviceIdentity
