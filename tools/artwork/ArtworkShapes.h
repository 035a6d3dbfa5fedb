#pragma once

#include "editor/EditorLayout.h"

// The outlines that the background and the glow mask share, in editor pixels:
// the mask must cover exactly what the background shows, so both are drawn
// from these paths (scaled up for the background, moved to the mask's origin
// for the mask).
namespace ArtworkShapes
{
constexpr float panelCornerRadius = 44.0f;
constexpr float domeRadius = 23.5f;
constexpr float grooveWidth = 6.5f;
constexpr float dropdownCornerRadius = 5.0f;

// Where the controls rest when the artwork shows them: mid-track.
constexpr float restingProportion = 0.5f;

// The level indicator's line in its image, which turns about the image's
// centre: at the knob's minimum it points down and to the left.
constexpr juce::Point<float> indicatorLineOuter { 16.5f, 78.5f };
constexpr juce::Point<float> indicatorLineInner { 31.5f, 62.5f };

// On screen, clockwise from the x axis, of the line's outer end.
float indicatorDirection (float proportion);

juce::Path panel();

juce::Point<float> domeCentre (int tap);
juce::Path dome (int tap);

// The centre line along which a feedback or tone handle moves, and the groove
// cut along it.
juce::Path handleTrackLine (int tap, bool feedback);
juce::Path groove (int tap, bool feedback);

juce::Path dropdownButton (int tap);
juce::Path toggleSlot (int tap);

juce::Point<float> mixHandleCentre (float proportion);
juce::Path mixGroove();

// The logo spells the product name of the build settings.
juce::Path logoEmblem();
juce::Path logoWordmark();
juce::Path logoTagline();

// All three, as the mask needs them.
juce::Path logo();
} // namespace ArtworkShapes
