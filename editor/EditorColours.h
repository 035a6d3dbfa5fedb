#pragma once

#include <juce_graphics/juce_graphics.h>

namespace EditorColours
{
// The cream of the editor's text. The tempo box draws in it; the note texts
// and the hover read-out draw in it with its alpha multiplied by dimmedAlpha.
inline const juce::Colour text = juce::Colour::fromFloatRGBA (0.9002353f, 0.81925493f, 0.70933336f, 0.83f);
constexpr float dimmedAlpha = 0.7f;
} // namespace EditorColours
