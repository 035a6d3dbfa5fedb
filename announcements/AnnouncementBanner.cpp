/*
 * Lays out, draws and hit-tests one announcement in a strip. resized() works out the link and
 * close rectangles; paint() draws in them and the mouse handlers test against them, so what is
 * seen and what can be clicked stay together. mouseMove() keeps two hover flags that paint() turns
 * into colours. A click ends in one of two callbacks, handed a field of the held record.
 */
#include "announcements/AnnouncementBanner.h"

namespace
{
const juce::Colour panelColour { 0xFFF0EBE5 };
const juce::Colour outlineColour { 0x4C696865 };
const juce::Colour textColour { 0xFF696865 };
const juce::Colour linkHoverColour { 0xFF3C3C3C };
const juce::Colour closeColour { 0xB2696865 };
const juce::Colour closeHoverColour { 0xFFFF0000 };

constexpr float cornerSize = 4.0f;
constexpr int closeStripWidth = 40;
constexpr int closeSize = 30;
constexpr int linkStripWidth = 150;
constexpr int linkInset = 10;
} // namespace

AnnouncementBanner::AnnouncementBanner()
{
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

AnnouncementBanner::~AnnouncementBanner() = default;

void AnnouncementBanner::setAnnouncement (const Announcement& newAnnouncement)
{
    announcement = newAnnouncement;
    repaint();
}

void AnnouncementBanner::resized()
{
    // The close strip takes its width first and the link gets what remains. At 600 by 60 the strip
    // starts at 560, the mark is the 30-pixel square at (565, 15) and the link covers x 420 to 550
    // over the full height. Below 40 wide the link is empty.
    const int w = getWidth();
    const int h = getHeight();

    const int cw = juce::jmin (w, closeStripWidth);
    const int rest = w - cw;
    closeButtonBounds = { rest + (cw - closeSize) / 2, (h - closeSize) / 2, closeSize, closeSize };

    const int lw = juce::jmin (rest, linkStripWidth);
    linkBounds = { rest - lw + linkInset, 0, juce::jmax (0, lw - 2 * linkInset), juce::jmax (0, h) };
}

void AnnouncementBanner::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.setColour (panelColour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, cornerSize);

    g.setColour (outlineColour);
    // Half a pixel in, so the one-pixel line, centred on its path, fills whole pixels and stays
    // inside the bounds.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1), cornerSize, 1.0f);

    // textW is left unclamped: a narrow banner gives an empty rectangle, which draws nothing.
    const int rest = w - juce::jmin (w, closeStripWidth);
    // At 600 wide, rest is 560 and the text gets 410.
    const int textW = juce::jmax (0, rest - 30) - 120;
    const int lineH = juce::jmin (h, 30);

    g.setColour (textColour);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawFittedText (announcement.title, { 15, 2, textW, juce::jmax (0, lineH - 4) }, juce::Justification::centredLeft,
                      2);

    g.setFont (juce::Font (12.0f, juce::Font::plain));
    // At 60 high both texts are 26 tall, at y 2 and 32; a banner of 30 or less leaves the message
    // no height.
    g.drawFittedText (announcement.message, { 15, lineH + 2, textW, juce::jmax (0, juce::jmin (h - lineH, 30) - 4) },
                      juce::Justification::centredLeft, 2);

    const juce::Font linkFont (13.0f, juce::Font::bold);
    g.setFont (linkFont);
    g.setColour (linkHovered ? linkHoverColour : textColour);
    g.drawText (announcement.linkText, linkBounds.toFloat(), juce::Justification::centred, true);

    // The underline spans the whole caption, even when the caption was cut short.
    const int sw = (int) std::ceil (linkFont.getStringWidthFloat (announcement.linkText));
    const int cx = linkBounds.getX() + linkBounds.getWidth() / 2;
    const int y = linkBounds.getY() + linkBounds.getHeight() / 2 + 8;
    g.drawLine ((float) cx - (float) sw * 0.5f, (float) y, (float) cx + (float) sw * 0.5f, (float) y, 1.0f);

    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.setColour (closeHovered ? closeHoverColour : closeColour);
    g.drawText ("X", closeButtonBounds.toFloat(), juce::Justification::centred, true);
}

void AnnouncementBanner::mouseMove (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    const bool wasCloseHovered = closeHovered;
    const bool wasLinkHovered = linkHovered;

    closeHovered = closeButtonBounds.contains (position);
    linkHovered = linkBounds.contains (position);

    // Moves arrive far more often than a flag flips, so only a flip costs a repaint.
    if (closeHovered != wasCloseHovered || linkHovered != wasLinkHovered)
        repaint();

    setMouseCursor ((closeHovered || linkHovered) ? juce::MouseCursor::PointingHandCursor
                                                  : juce::MouseCursor::NormalCursor);
}

void AnnouncementBanner::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();

    if (closeButtonBounds.contains (position))
    {
        // The callback gets a reference to the held id, so calling setAnnouncement from inside it
        // would change that string mid-call.
        if (onDismiss)
            onDismiss (announcement.id);

        return;
    }

    if (linkBounds.contains (position) && onLinkClicked)
        onLinkClicked (announcement.linkUrl);
}
