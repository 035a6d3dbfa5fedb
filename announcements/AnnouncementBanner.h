#pragma once

#include "announcements/Announcement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One announcement across the top of the editor: title and message on the
// left, the underlined link caption, and an "X" close mark at the right end.
// It only reports clicks; whoever owns it sends reports, opens links and
// removes it (never from inside these callbacks).
class AnnouncementBanner : public juce::Component
{
public:
    AnnouncementBanner();
    ~AnnouncementBanner() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void setAnnouncement (const Announcement& newAnnouncement);

    std::function<void (const juce::String&)> onLinkClicked; // gets the record's linkUrl
    std::function<void (const juce::String&)> onDismiss; // gets the record's id

    const Announcement& getAnnouncement() const { return announcement; }
    juce::Rectangle<int> getCloseButtonBounds() const { return closeButtonBounds; }
    juce::Rectangle<int> getLinkBounds() const { return linkBounds; }
    bool isCloseHovered() const { return closeHovered; }
    bool isLinkHovered() const { return linkHovered; }

private:
    Announcement announcement;
    juce::Rectangle<int> closeButtonBounds;
    juce::Rectangle<int> linkBounds;
    bool closeHovered = false;
    bool linkHovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnnouncementBanner)
};
