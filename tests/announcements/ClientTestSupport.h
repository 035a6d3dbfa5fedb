#pragma once

#include "announcements/AnnouncementState.h"
#include "announcements/DeviceIdentity.h"

#include <juce_core/juce_core.h>

#include <vector>

// Keeps the device identifier in a file of its own for one test, holding `stored`.
struct ScopedIdentifier
{
    juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("vellotap-identifier-" + juce::Uuid().toString() + ".settings");
    juce::File previous = DeviceIdentity::getStoreFile();

    explicit ScopedIdentifier (const juce::String& stored)
    {
        DeviceIdentity::setStoreFile (file);
        DeviceIdentity::getDeviceFingerprint ([stored] { return stored; });
    }

    ~ScopedIdentifier()
    {
        DeviceIdentity::setStoreFile (previous);
        file.deleteFile();
    }
};

inline std::vector<Announcement> copyList (AnnouncementState& state)
{
    const juce::ScopedLock lock (state.announcementsLock);
    return state.announcements;
}

// The list as "[id|type|title|message|linkText|linkUrl],..." for comparisons.
inline juce::String describe (const std::vector<Announcement>& list)
{
    juce::StringArray entries;

    for (const auto& a : list)
        entries.add (
            "[" + juce::StringArray { a.id, a.type, a.title, a.message, a.linkText, a.linkUrl }.joinIntoString ("|")
            + "]");

    return entries.joinIntoString (",");
}
