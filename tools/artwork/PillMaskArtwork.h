#pragma once

#include <juce_graphics/juce_graphics.h>

// The glow overlay's mask: the panel's outline with the parts that stand out
// of it, so that the glow is cut away wherever the panel lies.
juce::Image paintPillMask();
