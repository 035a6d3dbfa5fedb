/*
 * Fetches the server's announcement list, keeps the latest good copy and reports actions on its
 * entries. A fetch builds its address from a settings snapshot, runs the request, parses into a
 * local list and only then swaps that in under announcementsLock, so a failure at any step leaves
 * the old list in place. Reports reach the network the same way but drop the reply. The settings
 * have their own lock, released before the list's is taken.
 */
#include "announcements/AnnouncementState.h"

#include "announcements/DeviceIdentity.h"
#include "announcements/HttpRequest.h"

namespace
{
const char* const listPath = "/api/announcements";
const char* const reportPath = "/api/analytics/announcement";
const char* const pluginWord = "vellotap";
const char* const licenceType = "paid";

using Parameters = std::initializer_list<std::pair<const char*, juce::String>>;

// juce::URL writes the parameters in the order given, percent-encodes each byte
// outside letters, digits and "_-.~()" and writes an empty value as the bare name.
juce::String buildAddress (const juce::String& baseUrl, const char* path, Parameters parameters)
{
    juce::URL url (baseUrl + path);

    for (const auto& [name, value] : parameters)
        url = url.withParameter (name, value);

    // Passing true keeps the parameters in the text, so a list request ends in something like
    // ?plugin=vellotap&license_type=paid&device_fingerprint=1a2b.
    return url.toString (true);
}

// False when the text is not a JSON object holding an array under "announcements".
// var::isObject() is also true for arrays: only a DynamicObject is a JSON object.
bool parseAnnouncementList (const juce::String& text, std::vector<Announcement>& list)
{
    const auto reply = juce::JSON::parse (text);

    if (reply.getDynamicObject() == nullptr)
        return false;

    const auto entries = reply.getProperty ("announcements", {});

    if (! entries.isArray())
        return false;

    // Cleared only once the shape is right; an empty array is a good reply and leaves the list
    // empty.
    list.clear();

    for (const auto& entry : *entries.getArray())
    {
        if (entry.getDynamicObject() == nullptr)
            continue;

        // A missing key gives a void var and so an empty string; a numeric id of 7 becomes the
        // text "7".
        const auto field = [&entry] (const char* key) { return entry.getProperty (key, {}).toString(); };

        list.push_back ({ field ("id"), field ("type"), field ("title"), field ("message"), field ("link_text"),
                          field ("link_url") });
    }

    return true;
}
} // namespace

AnnouncementState::AnnouncementState() : AnnouncementState (getDefaultSettings())
{
}

AnnouncementState::AnnouncementState (const Settings& initialSettings) : settings (initialSettings)
{
}

void AnnouncementState::setSettings (const Settings& newSettings)
{
    const juce::ScopedLock lock (settingsLock);
    settings = newSettings;
}

AnnouncementState::Settings AnnouncementState::getSettings() const
{
    // Returns a copy, so a request works on one consistent set and holds no lock while it waits,
    // even if setSettings runs meanwhile.
    const juce::ScopedLock lock (settingsLock);
    return settings;
}

void AnnouncementState::fetchAnnouncements()
{
    const auto deviceId = DeviceIdentity::getDeviceFingerprint();
    const auto current = getSettings();

    const auto address = buildAddress (
        current.serverBaseUrl, listPath,
        { { "plugin", pluginWord }, { "license_type", licenceType }, { "device_fingerprint", deviceId } });

    HttpRequest::Options options;
    options.method = HttpRequest::Method::get;
    options.timeoutMs = current.listTimeoutMs;
    options.maxBodyBytes = current.maxListReplyBytes;

    juce::MemoryBlock body;

    // A reply cut short by the time-out or the size cap is no reply: its
    // beginning could still parse as a shorter list.
    if (HttpRequest::perform (address, options, body) != HttpRequest::Outcome::replied)
        return;

    std::vector<Announcement> fresh;

    // An outcome of replied says nothing of the HTTP status, so an error page gets this far and is
    // stopped only by its shape.
    if (! parseAnnouncementList (juce::String::createStringFromData (body.getData(), (int) body.getSize()), fresh))
        return;

    const juce::ScopedLock lock (announcementsLock);
    // The swap hands the old entries to fresh, which was declared before the lock and so frees
    // them after it is released.
    announcements.swap (fresh);
}

void AnnouncementState::reportAnnouncementEvent (const juce::String& announcementId, const juce::String& action)
{
    const auto deviceId = DeviceIdentity::getDeviceFingerprint();
    const auto current = getSettings();

    const auto address = buildAddress (current.serverBaseUrl, reportPath,
                                       { { "announcement_id", announcementId },
                                         { "action", action },
                                         { "device_fingerprint", deviceId },
                                         { "license_type", licenceType } });

    HttpRequest::Options options;
    options.method = HttpRequest::Method::postWithEmptyBody;
    options.timeoutMs = current.reportTimeoutMs;
    options.maxBodyBytes = current.maxReportReplyBytes;

    juce::MemoryBlock ignoredReply;
    HttpRequest::perform (address, options, ignoredReply);
}

bool AnnouncementState::getFirstAnnouncement (Announcement& result)
{
    const juce::ScopedLock lock (announcementsLock);

    if (announcements.empty())
        return false;

    // front() on an empty vector is undefined, hence the test above under the same lock.
    result = announcements.front();
    return true;
}
