#pragma once

#include <juce_graphics/juce_graphics.h>

// The whole-window background at three times the editor's size: the field, the
// raised panel and everything cut into or standing on it that does not move.
juce::Image paintBackground();
