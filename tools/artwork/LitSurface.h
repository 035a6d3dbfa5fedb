#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <functional>

// Shading of the raised, rounded parts of the artwork (domes, balls, capsules)
// from their surface normals, pixel by pixel, with one light at the upper left
// and a weak fill from the lower right, as on every other part of the panel.
namespace LitSurface
{
struct Vector
{
    float x, y, z;

    Vector operator+ (Vector o) const { return { x + o.x, y + o.y, z + o.z }; }
    float operator* (Vector o) const { return x * o.x + y * o.y + z * o.z; } // dot product

    Vector normalised() const
    {
        const auto length = std::sqrt (x * x + y * y + z * z);
        return { x / length, y / length, z / length };
    }
};

struct Material
{
    juce::Colour dark, mid, light; // the metal in shadow, in the open and in full light
    juce::Colour specular;
    float shininess = 40.0f;
    float specularStrength = 0.8f;
};

struct Sample
{
    bool inside = false;
    Vector normal { 0.0f, 0.0f, 1.0f };
    float tone = 1.0f; // a texture factor on the diffuse part
    float gloss = 1.0f; // a factor on the specular part
};

using Surface = std::function<Sample (float x, float y)>;

juce::Colour shade (const Material& material, const Sample& sample);

// Renders the surface over area of the image, sampling each pixel 4 x 4 times
// so that its outline is smooth; the surface is given in image pixels.
void paint (juce::Image& image, juce::Rectangle<int> area, const Material& material, const Surface& surface);

// A round shape whose surface leans out from its centre by tilt (r) radians
// at distance r, with tone (r) as its texture.
Surface round (juce::Point<float> centre, float radius, std::function<float (float r)> tilt,
               std::function<float (float r)> tone = {});

// A normal that leans out from a centre by the given angle (0 = facing up).
Vector leaning (float dx, float dy, float angle);

// The direction towards the main light, for surfaces shaded elsewhere.
Vector keyLight();
} // namespace LitSurface
