#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// A coverage map in floating point, for the soft shadows of the artwork: eight
// bits are too coarse for a wide blur over a dark field, so shapes are blurred
// here and only the finished, dithered result goes into an image.
class AlphaField
{
public:
    AlphaField (int width, int height);

    // The path's anti-aliased coverage, drawn through the transform.
    static AlphaField fromPath (const juce::Path& path, int width, int height,
                                const juce::AffineTransform& transform = {});

    int getWidth() const { return width; }
    int getHeight() const { return height; }

    float get (int x, int y) const;
    void set (int x, int y, float value);

    // Close to a Gaussian of this standard deviation, in pixels.
    void blur (float sigma);

    // Moves the field by whole pixels; what comes in from outside is empty.
    AlphaField shifted (int dx, int dy) const;

    void multiply (const AlphaField& other);
    void invert();

    // The field as an image of one colour, its alpha scaled by the coverage.
    juce::Image toImage (juce::Colour colour, int ditherSeed) const;

private:
    void boxBlurRows (int radius);
    void boxBlurColumns (int radius);

    int width, height;
    std::vector<float> values;
};
