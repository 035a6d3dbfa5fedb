#pragma once

#include "announcements/Announcement.h"

#include "BuildSettings.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

// The announcement list of one processor and the two requests that fill it and
// report on it. Owned through std::shared_ptr: the processor holds one share,
// and every running fetch and queued report holds its own, so the list and its
// lock stay alive for as long as any of them needs them.
//
// Threads: fetchAnnouncements runs on a fetch thread (see AnnouncementThreads),
// reportAnnouncementEvent and getFirstAnnouncement on the message thread.
// announcementsLock is held only while the list is replaced or one entry copied,
// never across a request.
class AnnouncementState
{
public:
    struct Settings
    {
        juce::String serverBaseUrl { BuildSettings::announcementServerBaseUrl }; // scheme and host, no trailing "/"
        int listTimeoutMs = 30000; // bounds the whole list request
        int reportTimeoutMs = 5000; // bounds the whole report; it holds the message thread
        size_t maxListReplyBytes = 4 * 1024 * 1024;
        size_t maxReportReplyBytes = 64 * 1024;
    };

    // The build's server address and the standard time-outs: Settings{}.
    static Settings getDefaultSettings() { return {}; }

    AnnouncementState();
    explicit AnnouncementState (const Settings& initialSettings);

    // For test builds and tools that point the client at another server.
    void setSettings (const Settings& newSettings);
    Settings getSettings() const;

    // Blocks until the request and parsing are over. Replaces the list only when
    // the reply is a JSON object with an array under "announcements".
    void fetchAnnouncements();

    // Blocks until the reply has been read and dropped, or the request failed or
    // timed out. The outcome is not examined.
    void reportAnnouncementEvent (const juce::String& announcementId, const juce::String& action);

    // Copies the first entry; false, with result untouched, when the list is empty.
    bool getFirstAnnouncement (Announcement& result);

    std::vector<Announcement> announcements;
    juce::CriticalSection announcementsLock;

private:
    mutable juce::CriticalSection settingsLock;
    Settings settings;

    JUCE_DECLARE_NON_COPYABLE (AnnouncementState)
};
