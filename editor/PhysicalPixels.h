#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// What the editor keeps between frames (the stretched background, the glow) is
// kept at the scale the screen shows it: a host's content scale puts the editor
// under a transform, a high-resolution desktop scales the whole window, and
// either way a picture kept at one to one and then enlarged would be blurred.
// These helpers turn a component-sized area into the screen's pixels and draw a
// picture kept that way back at one to one.
namespace PhysicalPixels
{
// The context's screen pixels per component pixel: 1 unless a transform or the
// window's scale enlarges the drawing.
inline float scaleOf (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

// How many screen pixels a length of component pixels covers at a scale; a
// partly covered pixel counts. The small allowance keeps a scale a hair above
// a whole number from adding a pixel that nothing covers.
inline int extent (int length, float scale)
{
    return juce::jmax (0, (int) std::ceil ((float) length * scale - 1.0e-3f));
}

// A picture kept at `scale` whose top-left pixel lies at the component's origin.
// Where the screen's pixels line up with the component's origin (the editor in
// its window), this copies it pixel for pixel.
inline void drawOneToOne (juce::Graphics& g, const juce::Image& picture, float scale)
{
    g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / scale));
}
} // namespace PhysicalPixels
