/*
 * Turns a path into a grid of float coverage, which can be blurred, shifted, multiplied and
 * inverted, then written out as the alpha of a single-colour image. Cells are stored row by row.
 * Reads through get give 0 outside the grid, which the blur and the shift rely on at the borders;
 * set has no such check, so its callers must stay inside.
 */
#include "tools/artwork/AlphaField.h"

#include "tools/artwork/Noise.h"

#include <cmath>

AlphaField::AlphaField (int w, int h) : width (w), height (h), values ((size_t) (w * h), 0.0f)
{
}

AlphaField AlphaField::fromPath (const juce::Path& path, int w, int h, const juce::AffineTransform& transform)
{
    juce::Image coverage (juce::Image::SingleChannel, w, h, true);

    {
        // The context lives in a block of its own so that the drawing is finished before the
        // pixels are read.
        juce::Graphics g (coverage);
        g.setColour (juce::Colours::white);
        g.fillPath (path, transform);
    }

    AlphaField field (w, h);
    const juce::Image::BitmapData pixels (coverage, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            field.set (x, y, (float) *pixels.getPixelPointer (x, y) / 255.0f);

    return field;
}

float AlphaField::get (int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0.0f;

    return values[(size_t) (y * width + x)];
}

void AlphaField::set (int x, int y, float value)
{
    values[(size_t) (y * width + x)] = value;
}

void AlphaField::blur (float sigma)
{
    // Three box passes of this width have the variance of the Gaussian.
    const auto boxWidth = std::sqrt (4.0f * sigma * sigma + 1.0f);
    // A radius r gives a box of 2r + 1 pixels. For a sigma of 10 the ideal width is about 20.02,
    // so (20.02 - 1) / 2 = 9.51 rounds to 10 and the box is 21 wide. The minimum of 1 means that
    // even a sigma of 0 softens the field.
    const auto radius = juce::jmax (1, (int) std::lround ((boxWidth - 1.0f) * 0.5f));

    for (int pass = 0; pass < 3; ++pass)
    {
        boxBlurRows (radius);
        boxBlurColumns (radius);
    }
}

void AlphaField::boxBlurRows (int radius)
{
    // Results wait here until the row is done, because the sliding sum still reads the old values
    // behind x.
    std::vector<float> line ((size_t) width);
    const auto scale = 1.0f / (float) (2 * radius + 1);

    for (int y = 0; y < height; ++y)
    {
        auto* row = values.data() + (size_t) (y * width);
        auto sum = 0.0f;

        for (int x = -radius; x <= radius; ++x)
            sum += get (x, y);

        for (int x = 0; x < width; ++x)
        {
            line[(size_t) x] = sum * scale;
            // Slides the window by one pixel, so the cost per pixel does not grow with the radius.
            // With radius 2 at x = 5 it goes from 3..7 to 4..8: cell 8 comes in and cell 3 drops
            // out.
            sum += get (x + radius + 1, y) - get (x - radius, y);
        }

        std::copy (line.begin(), line.end(), row);
    }
}

void AlphaField::boxBlurColumns (int radius)
{
    std::vector<float> column ((size_t) height);
    const auto scale = 1.0f / (float) (2 * radius + 1);

    for (int x = 0; x < width; ++x)
    {
        auto sum = 0.0f;

        for (int y = -radius; y <= radius; ++y)
            sum += get (x, y);

        for (int y = 0; y < height; ++y)
        {
            column[(size_t) y] = sum * scale;
            sum += get (x, y + radius + 1) - get (x, y - radius);
        }

        for (int y = 0; y < height; ++y)
            set (x, y, column[(size_t) y]);
    }
}

AlphaField AlphaField::shifted (int dx, int dy) const
{
    AlphaField result (width, height);

    // Each cell fetches its value from (x - dx, y - dy), so a positive dx moves the content right
    // and a positive dy moves it down.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            result.set (x, y, get (x - dx, y - dy));

    return result;
}

void AlphaField::multiply (const AlphaField& other)
{
    jassert (other.width == width && other.height == height);

    for (size_t i = 0; i < values.size(); ++i)
        values[i] *= other.values[i];
}

void AlphaField::invert()
{
    // Only stored cells change: get still returns 0 outside, so a blur after inverting darkens
    // towards the borders.
    for (auto& v : values)
        v = 1.0f - v;
}

juce::Image AlphaField::toImage (juce::Colour colour, int ditherSeed) const
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const auto alpha = colour.getFloatAlpha() * 255.0f;

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Clamped before scaling, since set accepts values outside 0 to 1.
            const auto a = juce::jlimit (0.0f, 1.0f, get (x, y)) * alpha;
            // The per-pixel offset decides which way a fraction falls: 100.8 plus 0.1 gives 100,
            // plus 0.3 gives 101. This breaks up the visible steps of a slow fade.
            const auto dithered = (int) std::floor (a + Noise::hash (x, y, ditherSeed));
            pixels.setPixelColour (x, y, colour.withAlpha ((juce::uint8) juce::jlimit (0, 255, dithered)));
        }
    }

    return image;
}
