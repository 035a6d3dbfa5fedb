/*
 * Turns the positions, sizes and handle tracks of EditorLayout into outlines for drawing. They are
 * closed shapes, except for handleTrackLine, whose open centre line groove widens into one. The
 * three logo parts are stacked down from the shared logoTop, so changing one height or gap moves
 * the others too. Tap numbers index the layout's arrays unchecked and must be valid.
 */
#include "tools/artwork/ArtworkShapes.h"

#include "tools/artwork/Lettering.h"

#include <BuildSettings.h>

namespace ArtworkShapes
{
using namespace EditorLayout;

float indicatorDirection (float proportion)
{
    const auto centre = juce::Point<float> ((float) knobIndicator.width, (float) knobIndicator.height) * 0.5f;
    const auto rest = indicatorLineOuter - centre;
    // With y pointing down, atan2 grows clockwise: an offset of (-1, 1), down and to the left,
    // gives 135 degrees. The knob's turn is added to that resting angle.
    return std::atan2 (rest.y, rest.x) + indicatorAngle (proportion);
}

juce::Path panel()
{
    juce::Path p;
    p.addRoundedRectangle (panelBounds(), panelCornerRadius);
    return p;
}

juce::Point<float> domeCentre (int tap)
{
    return knobCells[(size_t) tap].indicatorCentre();
}

juce::Path dome (int tap)
{
    juce::Path p;
    const auto c = domeCentre (tap);
    // addEllipse takes a top-left corner and a size: a centre at x = 100 with radius 23.5 starts
    // at 76.5 and is 47 wide.
    p.addEllipse (c.x - domeRadius, c.y - domeRadius, domeRadius * 2.0f, domeRadius * 2.0f);
    return p;
}

juce::Path handleTrackLine (int tap, bool feedback)
{
    const auto& cell = knobCells[(size_t) tap];
    // 96 segments join 97 sampled handle centres, i = 48 being mid-track, so the line follows the
    // path the layout gives the handle.
    constexpr int steps = 96;
    juce::Path line;

    for (int i = 0; i <= steps; ++i)
    {
        const auto proportion = (float) i / (float) steps;
        const auto point = feedback ? cell.feedbackHandleCentre (proportion) : cell.toneHandleCentre (proportion);

        if (i == 0)
            line.startNewSubPath (point);
        else
            line.lineTo (point);
    }

    return line;
}

juce::Path groove (int tap, bool feedback)
{
    juce::Path outline;
    // The rounded caps carry the groove half its width, 3.25 pixels, past the handle's centre at
    // either end of the track.
    juce::PathStrokeType (grooveWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, handleTrackLine (tap, feedback));
    return outline;
}

juce::Path dropdownButton (int tap)
{
    juce::Path p;
    p.addRoundedRectangle (dropdownBounds[(size_t) tap].toFloat(), dropdownCornerRadius);
    return p;
}

juce::Path toggleSlot (int tap)
{
    const auto bounds = toggleBounds (tap).toFloat();
    juce::Path p;
    p.addRoundedRectangle (bounds, bounds.getHeight() * 0.5f);
    return p;
}

juce::Point<float> mixHandleCentre (float proportion)
{
    const auto track = mixTrack();
    // The track gives the centre relative to its own bounds; adding their position brings it into
    // editor pixels.
    return track.handleCentre (proportion) + track.bounds.getPosition().toFloat();
}

juce::Path mixGroove()
{
    const auto start = mixHandleCentre (0.0f);
    const auto end = mixHandleCentre (1.0f);
    constexpr float overhang = 8.0f, height = 6.0f;
    juce::Path p;
    // Takes its height from the start point alone, so the track must be horizontal. Handle centres
    // from x = 100 to 300 give a groove from 92 to 308.
    p.addRoundedRectangle (start.x - overhang, start.y - height * 0.5f, end.x - start.x + 2.0f * overhang, height,
                           height * 0.5f);
    return p;
}

namespace
{
// Four bars, an impulse and its three echoes, centred above the wordmark.
constexpr float emblemHeights[] = { 15.0f, 10.5f, 7.0f, 4.4f };
constexpr float emblemBarWidth = 3.4f, emblemGap = 3.8f, emblemToWordGap = 4.5f, wordToTaglineGap = 4.5f;

// Cap height, stroke width and tracking, in that order; openA keeps its default of false.
constexpr Lettering::Style wordmarkStyle { 9.4f, 2.1f, 0.32f };
constexpr Lettering::Style taglineStyle { 4.6f, 1.0f, 0.4f };

float logoTop()
{
    // 15 + 4.5 + 9.4 + 4.5 + 4.6 = 38, so the stack starts 19 pixels above the middle of the logo
    // area.
    const auto total =
        emblemHeights[0] + emblemToWordGap + wordmarkStyle.capHeight + wordToTaglineGap + taglineStyle.capHeight;
    return logoArea.toFloat().getCentreY() - total * 0.5f;
}
} // namespace

juce::Path logoEmblem()
{
    const auto centreX = logoArea.toFloat().getCentreX();
    // 4 x 3.4 + 3 x 3.8 = 25, so the bars start 12.5 left of the centre and follow every 7.2
    // pixels.
    const auto width = 4.0f * emblemBarWidth + 3.0f * emblemGap;
    const auto baseline = logoTop() + emblemHeights[0];
    juce::Path p;

    for (int i = 0; i < 4; ++i)
    {
        const auto x = centreX - width * 0.5f + (float) i * (emblemBarWidth + emblemGap);
        const auto h = emblemHeights[i];
        // Bars hang from a common baseline upwards, so only the first and tallest reaches logoTop.
        p.addRoundedRectangle (x, baseline - h, emblemBarWidth, h, emblemBarWidth * 0.5f);
    }

    return p;
}

juce::Path logoWordmark()
{
    const auto style = wordmarkStyle;
    const auto top = logoTop() + emblemHeights[0] + emblemToWordGap;
    return Lettering::centredText (BuildSettings::productName, style,
                                   { logoArea.toFloat().getCentreX(), top + style.capHeight * 0.5f });
}

juce::Path logoTagline()
{
    const auto style = taglineStyle;
    // Starts 33.4 below logoTop; centredText wants the middle, so half the cap height is added,
    // and the letters end at 38, the bottom of the stack.
    const auto top = logoTop() + emblemHeights[0] + emblemToWordGap + wordmarkStyle.capHeight + wordToTaglineGap;
    return Lettering::centredText ("FOUR-TAP DELAY", style,
                                   { logoArea.toFloat().getCentreX(), top + style.capHeight * 0.5f });
}

juce::Path logo()
{
    auto p = logoEmblem();
    p.addPath (logoWordmark());
    p.addPath (logoTagline());
    return p;
}
} // namespace ArtworkShapes
