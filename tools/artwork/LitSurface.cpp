/*
 * Turns shapes described as functions of position into shaded metal, composited onto an image.
 * paint asks a Surface for samples at points inside each pixel, has shade colour those that lie
 * inside the shape, and averages them into a temporary layer drawn over the image. round builds
 * such a Surface from a tilt profile, using leaning for the normals. Throughout, y grows downwards
 * and z points at the viewer, so a normal with negative x and y faces the upper left.
 */
#include "tools/artwork/LitSurface.h"

#include <cmath>

namespace LitSurface
{
namespace
{
const Vector fillLight = Vector { 0.6f, 0.7f, 0.45f }.normalised();
const Vector view { 0.0f, 0.0f, 1.0f };

juce::Colour ramp (const Material& m, float t)
{
    t = juce::jlimit (0.0f, 1.0f, t);

    if (t < 0.5f)
        return m.dark.interpolatedWith (m.mid, t * 2.0f);

    return m.mid.interpolatedWith (m.light, (t - 0.5f) * 2.0f);
}
} // namespace

Vector keyLight()
{
    return Vector { -0.55f, -0.75f, 1.0f }.normalised();
}

juce::Colour shade (const Material& material, const Sample& sample)
{
    // The normal may have any length but zero, which would divide by zero here.
    const auto n = sample.normal.normalised();
    const auto diffuse = juce::jmax (0.0f, n * keyLight());
    const auto fill = juce::jmax (0.0f, n * fillLight);

    // A metal shows what it reflects: the bright room above and to the left,
    // the darker floor below.
    const auto reflected = Vector { 2.0f * n.z * n.x, 2.0f * n.z * n.y, 2.0f * n.z * n.z - 1.0f };
    // A flat face reflects straight back and gets 0.5; one leaning 45 degrees towards the top has
    // reflected.y = -1 and gets the full 1.
    const auto room = juce::jlimit (0.0f, 1.0f, 0.5f - 0.5f * reflected.y - 0.25f * reflected.x);

    // tone leaves the fill term alone, so a dark texture still keeps some light from below.
    const auto t = (0.04f + 0.52f * diffuse + 0.28f * room) * sample.tone + 0.1f * fill;
    auto colour = ramp (material, t);

    const auto halfway = (keyLight() + view).normalised();
    const auto highlight = std::pow (juce::jmax (0.0f, n * halfway), material.shininess);
    const auto spread = std::pow (juce::jmax (0.0f, n * halfway), material.shininess * 0.12f);
    // With both terms at 1, a strength of 0.95 would give 1.12, hence the limit.
    const auto amount =
        juce::jlimit (0.0f, 1.0f, (highlight + 0.18f * spread) * material.specularStrength * sample.gloss);
    return colour.interpolatedWith (material.specular, amount);
}

void paint (juce::Image& image, juce::Rectangle<int> area, const Material& material, const Surface& surface)
{
    area = area.getIntersection (image.getBounds());

    if (area.isEmpty())
        return;

    juce::Image layer (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);

    {
        juce::Image::BitmapData pixels (layer, juce::Image::BitmapData::writeOnly);
        constexpr int grid = 4;

        for (int y = 0; y < area.getHeight(); ++y)
        {
            for (int x = 0; x < area.getWidth(); ++x)
            {
                float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

                for (int sy = 0; sy < grid; ++sy)
                {
                    for (int sx = 0; sx < grid; ++sx)
                    {
                        // Samples sit at the centres of the sub-cells: 0.125, 0.375, 0.625 and
                        // 0.875 of a pixel.
                        const auto px = (float) (area.getX() + x) + ((float) sx + 0.5f) / (float) grid;
                        const auto py = (float) (area.getY() + y) + ((float) sy + 0.5f) / (float) grid;
                        const auto sample = surface (px, py);

                        if (! sample.inside)
                            continue;

                        const auto c = shade (material, sample);
                        r += c.getFloatRed();
                        g += c.getFloatGreen();
                        b += c.getFloatBlue();
                        a += 1.0f;
                    }
                }

                // Colour is averaged over the hits only, coverage over all 16: 4 hits give alpha
                // 0.25 with an undarkened edge colour.
                if (a > 0.0f)
                    pixels.setPixelColour (
                        x, y, juce::Colour::fromFloatRGBA (r / a, g / a, b / a, a / (float) (grid * grid)));
            }
        }
    }

    juce::Graphics g (image);
    g.drawImageAt (layer, area.getX(), area.getY());
}

Surface round (juce::Point<float> centre, float radius, std::function<float (float r)> tilt,
               std::function<float (float r)> tone)
{
    // Captures by copy, because the returned function outlives these parameters.
    return [=] (float x, float y)
    {
        Sample sample;
        const auto dx = x - centre.x, dy = y - centre.y;
        const auto r = std::sqrt (dx * dx + dy * dy);

        if (r >= radius)
            return sample;

        sample.inside = true;
        sample.normal = leaning (dx, dy, tilt (r));

        // Calling an empty std::function would throw; without one, tone stays 1.
        if (tone)
            sample.tone = tone (r);

        return sample;
    };
}

Vector leaning (float dx, float dy, float angle)
{
    const auto length = std::sqrt (dx * dx + dy * dy);

    // The centre has no direction to lean in, so it faces up whatever the angle.
    if (length <= 0.0f)
        return { 0.0f, 0.0f, 1.0f };

    const auto s = std::sin (angle);
    return { s * dx / length, s * dy / length, std::cos (angle) };
}
} // namespace LitSurface
