#pragma once

#include <juce_core/juce_core.h>

// One entry of the server's announcement list. Held by value everywhere (the
// list, the banner, every queued message) so that nothing points into the list
// while a fetch replaces it.
struct Announcement
{
    juce::String id;
    juce::String type; // kept with the record; nothing reads it
    juce::String title;
    juce::String message;
    juce::String linkText;
    juce::String linkUrl;
};
