#pragma once

#include <juce_graphics/juce_graphics.h>

// Some capital letters, the digits 1 to 4, the hyphen and the space, built from strokes of our own
// rather than from a font: the lettering of the artwork must come out the same
// on every machine, whatever fonts are installed there.
namespace Lettering
{
struct Style
{
    float capHeight = 10.0f;
    float weight = 1.5f; // stroke width
    float tracking = 0.3f; // extra space between letters, in cap heights
    bool openA = false; // an A without its crossbar
};

// False when the text holds a character that has no glyph here (it would be
// left blank).
bool canDraw (const juce::String& text);

// The outline of the text with its top-left corner at the origin.
juce::Path textPath (const juce::String& text, const Style& style);

float textWidth (const juce::String& text, const Style& style);

// The text centred on a point.
juce::Path centredText (const juce::String& text, const Style& style, juce::Point<float> centre);
} // namespace Lettering
