#pragma once

#include <juce_graphics/juce_graphics.h>

// Finds a compiled-in resource by name ("knob_indicator_line_1_png"): returns
// its data and sets size to its length, or returns null and sets size to 0.
using ResourceLookup = const char* (*) (const char* resourceName, int& size);

// The editor's images come from the PNGs compiled into the plug-in and go
// through the framework's image cache, which keys them by data address: every
// editor that asks for the same name shares one decoded image while the cache
// holds it. A missing name, an empty resource or data that does not decode
// gives a null image.
juce::Image loadImage (const char* resourceName);

// The same with another lookup in place of the compiled-in resources.
juce::Image loadImage (const char* resourceName, ResourceLookup lookup);
