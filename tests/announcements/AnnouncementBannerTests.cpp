/*
 * Checks the announcement banner without a window or a real pointer: each test sizes a banner,
 * then reads its areas or hands mouse events straight to its handlers. The layout test fixes where
 * the close mark and the link area lie, and the click and hover tests use points in and around
 * those same areas at 393 x 50. Drawing is judged by counting pixels of a given colour in
 * off-screen snapshots, so no reference image is needed.
 */
#include "announcements/AnnouncementBanner.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Builds a single undragged press at a point in the component's own coordinates, with the press
// and the current position the same. Pass empty modifiers for a move with no button held.
juce::MouseEvent mouseAt (juce::Component& component, int x, int y,
                          juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> position ((float) x, (float) y);
    const auto now = juce::Time::getCurrentTime();
    return { source,     position,   modifiers, 0.0f,     0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now,       position, now,  1,    false };
}

Announcement sampleAnnouncement()
{
    return { "the-id", "news", "A title", "A message", "Read more", "https://www.dorvanaudio.example/news" };
}

// Counts the banner's repaints: a visible component hands each one to its cached image.
struct RepaintCounter : juce::CachedComponentImage
{
    // A reference to the test's own counter, which must outlive this object.
    int& count;
    explicit RepaintCounter (int& counter) : count (counter) {}
    void paint (juce::Graphics&) override {}
    // Returning false ends the repaint here, so it is counted but not passed on to a parent or
    // window.
    bool invalidateAll() override { return ++count, false; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++count, false; }
    void releaseResources() override {}
};

int countPixels (const juce::Image& image, juce::Rectangle<int> area, bool (*matches) (juce::Colour))
{
    int n = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += matches (image.getPixelAt (x, y)) ? 1 : 0;

    return n;
}

bool isRed (juce::Colour c)
{
    // The panel colour has green 235 and blue 229, so it can't pass, and neither can a
    // half-blended edge pixel of a red stroke on it.
    return c.getRed() > 200 && c.getGreen() < 90 && c.getBlue() < 90;
}

bool isPanel (juce::Colour c)
{
    return c == juce::Colour (0xFFF0EBE5);
}
} // namespace

TEST (AnnouncementBanner, AreasFollowTheBannerSize)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> close, link;
    };

    // The rows fit a close area starting 35 in from the right edge, and a link area from width -
    // 180, but not less than 10, to width - 50. At width 393 that is 213 to 343, so 130 wide; at
    // 100 it is 10 to 50, so 40 wide; at 20 the right end would be -30, so the width stops at 0.
    const Case cases[] = {
        { 393, 50, { 358, 10, 30, 30 }, { 213, 0, 130, 50 } },
        { 100, 50, { 65, 10, 30, 30 }, { 10, 0, 40, 50 } },
        { 20, 50, { -5, 10, 30, 30 }, { 10, 0, 0, 50 } },
        { 393, 25, { 358, -2, 30, 30 }, { 213, 0, 130, 25 } }, // (25 - 30) / 2 truncates to -2
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        AnnouncementBanner banner;
        banner.setSize (c.width, c.height);
        EXPECT_EQ (banner.getCloseButtonBounds(), c.close);
        EXPECT_EQ (banner.getLinkBounds(), c.link);
    }
}

TEST (AnnouncementBanner, ClicksReportTheCloseMarkBeforeTheLinkAndNothingElse)
{
    struct Case
    {
        int x, y;
        bool withDismiss, withLink;
        const char* expectedDismiss; // null: not called
        const char* expectedLink;
    };

    const Case cases[] = {
        { 370, 25, true, true, "the-id", nullptr },
        { 358, 10, true, true, "the-id", nullptr }, // top-left corner of the close area
        { 250, 25, true, true, nullptr, "https://www.dorvanaudio.example/news" },
        { 213, 0, true, true, nullptr, "https://www.dorvanaudio.example/news" },
        { 100, 25, true, true, nullptr, nullptr },
        { 388, 25, true, true, nullptr, nullptr }, // right edge of the close area is outside it
        { 343, 25, true, true, nullptr, nullptr }, // right edge of the link area is outside it
        { 370, 25, false, true, nullptr, nullptr }, // no fall-through to the link
        { 250, 25, true, false, nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        AnnouncementBanner banner;
        banner.setSize (393, 50);
        banner.setAnnouncement (sampleAnnouncement());

        // An optional tells a callback that did not run from one that ran with an empty string.
        std::optional<juce::String> dismissed, linked;

        // Calling an empty std::function throws, so the rows that leave a callback unset also
        // check that the banner tests for one.
        if (c.withDismiss)
            banner.onDismiss = [&dismissed] (const juce::String& id) { dismissed = id; };

        if (c.withLink)
            banner.onLinkClicked = [&linked] (const juce::String& url) { linked = url; };

        banner.mouseDown (mouseAt (banner, c.x, c.y));

        EXPECT_EQ (dismissed.has_value(), c.expectedDismiss != nullptr);
        EXPECT_EQ (linked.has_value(), c.expectedLink != nullptr);

        if (dismissed && c.expectedDismiss != nullptr)
        {
            EXPECT_EQ (*dismissed, c.expectedDismiss);
        }

        if (linked && c.expectedLink != nullptr)
        {
            EXPECT_EQ (*linked, c.expectedLink);
        }
    }

    // Any button counts.
    AnnouncementBanner banner;
    banner.setSize (393, 50);
    banner.setAnnouncement (sampleAnnouncement());
    int dismissals = 0;
    banner.onDismiss = [&dismissals] (const juce::String&) { ++dismissals; };
    banner.mouseDown (mouseAt (banner, 370, 25, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (dismissals, 1);
}

TEST (AnnouncementBanner, RepaintsOnlyWhenAHoverFlagChangesAndSetsTheCursorOnEveryMove)
{
    AnnouncementBanner banner;
    banner.setSize (393, 50);
    // A hidden component drops its repaints, and the counter would stay at 0.
    banner.setVisible (true);

    int repaints = 0;
    banner.setCachedComponentImage (new RepaintCounter (repaints));
    repaints = 0; // installing it repaints once

    struct Step
    {
        int x, y;
        int expectedRepaints; // after this move, counted from the start
        bool link, close;
    };

    // One banner goes through all the steps, so their order matters. Going from the link to the
    // close mark changes both flags in a single move, yet the count rises by just one, from 1 to
    // 2.
    const Step steps[] = {
        { 100, 25, 0, false, false }, { 250, 25, 1, true, false }, // enters the link area
        { 260, 30, 1, true, false },  { 300, 10, 1, true, false }, // moves inside it
        { 370, 25, 2, false, true }, // straight from the link into the close mark
        { 375, 30, 2, false, true },  { 100, 25, 3, false, false }, // leaves
        { 50, 25, 3, false, false },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.x) + ", " + juce::String (step.y));
        banner.mouseMove (mouseAt (banner, step.x, step.y, {}));
        EXPECT_EQ (repaints, step.expectedRepaints);
        EXPECT_EQ (banner.isLinkHovered(), step.link);
        EXPECT_EQ (banner.isCloseHovered(), step.close);
        EXPECT_TRUE (
            banner.getMouseCursor()
            == ((step.link || step.close) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor));
    }

    // The banner owns the counter object and deletes it here, while repaints still exists:
    // repaints is declared after banner and so is destroyed before it.
    banner.setCachedComponentImage (nullptr);
}

TEST (AnnouncementBanner, DrawsThePanelAndTurnsTheCloseMarkRedWhileHovered)
{
    AnnouncementBanner banner;
    banner.setSize (393, 50);
    banner.setAnnouncement (sampleAnnouncement());
    EXPECT_TRUE (banner.isOpaque());

    // Scale 1 makes one image pixel match one component unit, so the banner's own rectangles can
    // be used on the image. This snapshot must come before the move below, which sets the hover
    // flag.
    const auto plain = banner.createComponentSnapshot (banner.getLocalBounds(), false, 1.0f);
    banner.mouseMove (mouseAt (banner, 370, 25, {}));
    const auto hovered = banner.createComponentSnapshot (banner.getLocalBounds(), false, 1.0f);

    const auto close = banner.getCloseButtonBounds();
    EXPECT_EQ (countPixels (plain, close, isRed), 0);
    EXPECT_GT (countPixels (hovered, close, isRed), 10);

    // Between the message column and the link area there is only panel.
    EXPECT_EQ (countPixels (plain, { 219, 4, 2, 42 }, isPanel), 2 * 42);

    // Title and message are drawn on the left, the caption in the link area.
    EXPECT_GT (countPixels (plain, { 15, 2, 203, 26 }, [] (juce::Colour c) { return c.getBrightness() < 0.6f; }), 20);
    // The panel's brightness is about 0.94 (240 / 255), so pixels below 0.6 come from something
    // drawn over it.
    EXPECT_GT (countPixels (plain, banner.getLinkBounds(), [] (juce::Colour c) { return c.getBrightness() < 0.6f; }),
               20);

    // Saves both snapshots for viewing when the variable is set; the checks above don't depend on
    // it.
    if (const auto* folder = std::getenv ("VELLOTAP_TEST_OUTPUT"))
    {
        const auto out = juce::File (folder).getChildFile ("announcements");
        out.createDirectory();

        for (const auto& [name, image] :
             { std::pair { "banner.png", plain }, std::pair { "banner-close-hovered.png", hovered } })
        {
            juce::FileOutputStream stream (out.getChildFile (name));
            // An existing file is opened with the position at its end, so without these two steps
            // a second run would append to the old image.
            stream.setPosition (0);
            stream.truncate();
            juce::PNGImageFormat().writeImageToStream (image, stream);
        }
    }
}
