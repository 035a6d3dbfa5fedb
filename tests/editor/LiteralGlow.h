#pragma once

#include "editor/GlowOverlay.h"
#include "editor/PhysicalPixels.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The glow frame computed the slow, obvious way: the glow pixels read and
// written one by one through getPixelAt and setPixelAt, and the whole square
// around every glow pixel searched afresh for the nearest mask pixel. The overlay's kept fade band and clipped fills
// must draw exactly this.
//
// At a scale other than 1 (screen pixels per overlay pixel) every length grows
// by it: the image is the overlay's size times the scale, the gradients' points
// and the mask's offset are multiplied by it, a glow pixel lies on the mask
// pixel under its centre, and the fade is falloffRadius times the scale wide.
namespace LiteralGlow
{
struct State
{
    // The levels serve as alphas. glowX and glowY are fractions of the width and height, so 0.5
    // and 0.5 is the middle. stateOf fills these by position, and as they are all floats a changed
    // order would still compile.
    float modulationLevel, currentBaseLevel, glowX, glowY;
};

inline State stateOf (const GlowOverlay& overlay)
{
    return { overlay.getModulationLevel(), overlay.getCurrentBaseLevel(), overlay.getGlowX(), overlay.getGlowY() };
}

// w and h are the overlay's size times the scale; the gradients fill the
// whole image, whose last row and column a fractional size covers in part.
inline void renderGradients (juce::Image& glowImage, const GlowSettings& s, const State& state, float w, float h)
{
    const auto M = std::max (w, h);

    glowImage.clear (glowImage.getBounds());
    juce::Graphics g (glowImage);

    const auto m = state.modulationLevel;

    if (m > 0.001f)
    {
        juce::ColourGradient gradient (s.baseColour.withAlpha (m), 0.5f * w, 0.5f * h, s.baseColour.withAlpha (0.0f),
                                       0.5f * w + 0.9f * M, 0.5f * h, true);
        gradient.addColour (0.1, s.innerColour.withAlpha (0.9f * m));
        gradient.addColour (0.4, s.midColour.withAlpha (0.5f * m));
        gradient.addColour (0.7, s.baseColour.withAlpha (0.1f * m));
        g.setGradientFill (gradient);
        g.fillRect (glowImage.getBounds().toFloat());
    }

    const auto b = state.currentBaseLevel;

    if (b > 0.001f)
    {
        const auto cx = w * state.glowX;
        const auto cy = h * state.glowY;
        juce::ColourGradient gradient (s.baseColour.withAlpha (b), cx, cy, s.baseColour.withAlpha (0.0f),
                                       cx + s.radiusFactor * M, cy, true);
        gradient.addColour (0.15, s.innerColour.withAlpha (0.8f * b));
        gradient.addColour (0.5, s.midColour.withAlpha (0.3f * b));
        gradient.addColour (0.8, s.baseColour.withAlpha (0.05f * b));
        g.setGradientFill (gradient);
        g.fillRect (glowImage.getBounds().toFloat());
    }
}

inline void applyMask (juce::Image& glowImage, const juce::Image& maskImage, const GlowSettings& s, float scale)
{
    if (! maskImage.isValid() || ! glowImage.isValid())
        return;

    const auto ox = (int) s.maskOffsetX;
    const auto oy = (int) s.maskOffsetY;
    const auto R = (float) s.falloffRadius * scale;
    const auto reach = (int) std::ceil (R);
    const auto mw = maskImage.getWidth();
    const auto mh = maskImage.getHeight();
    const auto inGlow = [&] (int x, int y)
    { return x >= 0 && y >= 0 && x < glowImage.getWidth() && y < glowImage.getHeight(); };

    // The mask's alphas as getPixelAt reads them, looked up once: the search
    // below reads each of them hundreds of times.
    std::vector<juce::uint8> maskAlpha ((size_t) (mw * mh));

    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x)
            maskAlpha[(size_t) (y * mw + x)] = maskImage.getPixelAt (x, y).getAlpha();

    const auto maskAlphaAt = [&] (int x, int y)
    { return x >= 0 && y >= 0 && x < mw && y < mh ? maskAlpha[(size_t) (y * mw + x)] : 0; };

    // The mask pixel under a glow pixel's centre; at scale 1, glow pixel
    // (x + ox, y + oy) lies on mask pixel (x, y).
    const auto maskPixelOf = [&] (int p, int offset) { return (int) std::floor (((float) p + 0.5f) / scale) - offset; };
    const auto shapeAt = [&] (int gx, int gy) { return maskAlphaAt (maskPixelOf (gx, ox), maskPixelOf (gy, oy)) > 0; };

    for (int y = 0; y < glowImage.getHeight(); ++y)
        for (int x = 0; x < glowImage.getWidth(); ++x)
            if (shapeAt (x, y))
                glowImage.setPixelAt (x, y, juce::Colours::transparentBlack);

    // The fade reaches R pixels around the mask.
    const auto firstX = (int) std::floor ((float) (ox - s.falloffRadius) * scale) - 1;
    const auto endX = (int) std::ceil ((float) (ox + mw + s.falloffRadius) * scale) + 1;
    const auto firstY = (int) std::floor ((float) (oy - s.falloffRadius) * scale) - 1;
    const auto endY = (int) std::ceil ((float) (oy + mh + s.falloffRadius) * scale) + 1;

    for (int gy = firstY; gy < endY; ++gy)
    {
        for (int gx = firstX; gx < endX; ++gx)
        {
            if (! inGlow (gx, gy))
                continue;

            const auto colour = glowImage.getPixelAt (gx, gy);
            const int A = colour.getAlpha();

            if (A <= 0)
                continue;

            auto d = R + 1.0f;

            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                    if (shapeAt (gx + dx, gy + dy))
                        d = std::min (d, std::sqrt ((float) (dx * dx + dy * dy)));

            if (d <= R)
                glowImage.setPixelAt (gx, gy, colour.withAlpha ((juce::uint8) (int) (d / R * A)));
        }
    }
}

// The glow image one paint renders at a scale, or a null image when paint
// draws nothing.
inline juce::Image renderGlowImage (const GlowSettings& s, const juce::Image& mask, int width, int height,
                                    const State& state, float scale = 1.0f)
{
    if (width <= 0 || height <= 0 || (state.modulationLevel < 0.001f && state.currentBaseLevel < 0.001f))
        return {};

    juce::Image glowImage (juce::Image::ARGB, PhysicalPixels::extent (width, scale),
                           PhysicalPixels::extent (height, scale), true);
    renderGradients (glowImage, s, state, (float) width * scale, (float) height * scale);
    applyMask (glowImage, mask, s, scale);
    return glowImage;
}
} // namespace LiteralGlow
