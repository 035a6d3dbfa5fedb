#pragma once

#include <juce_graphics/juce_graphics.h>

// The images that the controls draw over the background at half their size.
// tap is 0 to 3.
juce::Image paintKnobIndicator (int tap);
juce::Image paintHandle (int tap, bool feedback);
juce::Image paintOpenList();
juce::Image paintHoveredRow();
juce::Image paintMixHandle();

// mode: 0 standard, 1 alternating, 2 offset.
juce::Image paintToggle (int mode);
