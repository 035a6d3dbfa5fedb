#include "announcements/AnnouncementState.h"

#include "announcements/DeviceIdentity.h"
#include "announcements/HttpRequest.h"
#include "common/OutsideText.h"

#include <string_view>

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

// The format nests three levels deep (an object holding an array of objects)
// and an entry has six members; the limits leave a wide margin above both.
constexpr OutsideText::JsonLimits replyLimits { 32, 1024 };

// A field's text as var::toString() gives it, except for an object, whose
// text is its address in memory: the "shown" report would send that back to
// the server. Like a missing key, an object gives the empty string.
juce::String fieldText (const juce::var& value)
{
    return value.getDynamicObject() != nullptr ? juce::String() : value.toString();
}

// False when the reply is not a JSON object holding an array under
// "announcements". The reply's bytes are checked before the framework's
// reader sees them: the framework would read bytes that are not UTF-8 as
// another encoding, and the check would then not see the text it reads.
bool parseAnnouncementList (const juce::MemoryBlock& body, std::vector<Announcement>& list)
{
    const std::string_view bytes (static_cast<const char*> (body.getData()), body.getSize());

    if (! OutsideText::isPlainJson (bytes, replyLimits))
        return false;

    const auto reply = juce::JSON::parse (juce::String::createStringFromData (bytes.data(), (int) bytes.size()));

    // var::isObject() is also true for arrays: only a DynamicObject is a JSON object.
    if (reply.getDynamicObject() == nullptr)
        return false;

    const auto entries = reply.getProperty ("announcements", {});

    if (! entries.isArray())
        return false;

    list.clear();

    for (const auto& entry : *entries.getArray())
    {
        if (entry.getDynamicObject() == nullptr)
            continue;

        const auto field = [&entry] (const char* key) { return fieldText (entry.getProperty (key, {})); };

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

    const HttpRequest::Options options { HttpRequest::Method::get, current.listTimeoutMs, current.maxListReplyBytes };

    juce::MemoryBlock body;

    // A reply cut short by the time-out or the size cap is no reply: its
    // beginning could still parse as a shorter list.
    if (HttpRequest::perform (address, options, body) != HttpRequest::Outcome::replied)
        return;

    std::vector<Announcement> fresh;

    if (! parseAnnouncementList (body, fresh))
        return;

    const juce::ScopedLock lock (announcementsLock);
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

    const HttpRequest::Options options { HttpRequest::Method::postWithEmptyBody, current.reportTimeoutMs,
                                         current.maxReportReplyBytes };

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
