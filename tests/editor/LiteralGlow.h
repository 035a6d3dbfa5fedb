/*
 * Draws one glow frame as a reference to hold GlowOverlay's output against. stateOf copies the
 * levels and position out of an overlay, and renderGlowImage turns them into an image:
 * renderGradients fills it, then applyMask cuts out the mask and fades the glow near it. That
 * order matters, because the fade scales the alphas the gradients left behind.
 */
#pragma once

#include "editor/GlowOverlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The glow frame computed the slow, obvious way: the glow pixels read and
// written one by one through getPixelAt and setPixelAt, and the whole square
// around every glow pixel searched afresh for the nearest mask pixel. The overlay's kept fade band and clipped fills
// must draw exactly this.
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

inline void renderGradients (juce::Image& glowImage, const GlowSettings& s, const State& state)
{
    const auto w = (float) glowImage.getWidth();
    const auto h = (float) glowImage.getHeight();
    // Radii follow the longer side: at 100 x 50 the first gradient is centred on (50, 25) with
    // radius 90, so its stop at 0.4 lies 36 px out.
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
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));
    }

    const auto b = state.currentBaseLevel;

    // Drawn second, so it blends over the centred gradient.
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
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));
    }
}

inline void applyMask (juce::Image& glowImage, const juce::Image& maskImage, const GlowSettings& s)
{
    if (! maskImage.isValid() || ! glowImage.isValid())
        return;

    // Cast to int, so a fractional offset is truncated towards zero. A glow pixel minus this
    // offset is its mask pixel.
    const auto ox = (int) s.maskOffsetX;
    const auto oy = (int) s.maskOffsetY;
    const auto R = s.falloffRadius;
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

    // Any alpha above 0 counts as mask. This pass must finish before the fade, which skips the
    // pixels cleared here and so never meets a distance of 0.
    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x)
            if (maskAlphaAt (x, y) > 0 && inGlow (x + ox, y + oy))
                glowImage.setPixelAt (x + ox, y + oy, juce::Colours::transparentBlack);

    // Pixels outside the mask's rectangle grown by R are farther than R from the mask and keep
    // their alpha.
    for (int gy = oy - R; gy < oy + mh + R; ++gy)
    {
        for (int gx = ox - R; gx < ox + mw + R; ++gx)
        {
            if (! inGlow (gx, gy))
                continue;

            const auto colour = glowImage.getPixelAt (gx, gy);
            const int A = colour.getAlpha();

            if (A <= 0)
                continue;

            const auto mx = gx - ox;
            const auto my = gy - oy;
            // Starts beyond R to mean that nothing was found. The square's corners also lie beyond
            // R, and the test after the search drops them.
            auto d = (float) (R + 1);

            for (int dy = -R; dy <= R; ++dy)
                for (int dx = -R; dx <= R; ++dx)
                    if (maskAlphaAt (mx + dx, my + dy) > 0)
                        d = std::min (d, std::sqrt ((float) (dx * dx + dy * dy)));

            // The alpha grows linearly with the distance and is truncated: R 8, d 3 and A 100 give
            // 37.5, stored as 37. Writing in place is harmless, since distances come from the mask
            // alone.
            if (d <= R)
                glowImage.setPixelAt (gx, gy, colour.withAlpha ((juce::uint8) (int) (d / R * A)));
        }
    }
}

// The glow image one paint renders, or a null image when paint draws nothing.
inline juce::Image renderGlowImage (const GlowSettings& s, const juce::Image& mask, int width, int height,
                                    const State& state)
{
    // A level of exactly 0.001 passes here but draws no gradient, so it gives a valid, fully
    // transparent image rather than a null one.
    if (width <= 0 || height <= 0 || (state.modulationLevel < 0.001f && state.currentBaseLevel < 0.001f))
        return {};

    juce::Image glowImage (juce::Image::ARGB, width, height, true);
    renderGradients (glowImage, s, state);
    applyMask (glowImage, mask, s);
    return glowImage;
}
} // namespace LiteralGlow
