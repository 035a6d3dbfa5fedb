#include "GlowOverlay.h"

#include "editor/PhysicalPixels.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
constexpr float visibleLevel = 0.001f;

// withAlpha (float) asserts outside 0..1 in debug builds; its result is the
// clamped value's nearest 8-bit alpha either way.
juce::Colour withLevel (juce::Colour colour, float alpha)
{
    return colour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
}
} // namespace

GlowOverlay::GlowOverlay (const GlowSettings& settingsToUse) : settings (settingsToUse)
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);

    if (settings.frameRate > 0)
        startTimerHz (settings.frameRate);
}

GlowOverlay::~GlowOverlay()
{
    stopTimer();
    glowImage = {};
    maskImage = {};
}

void GlowOverlay::setMaskImage (const juce::Image& mask)
{
    maskImage = mask;
    fieldValid = false;
    requestedFrameValid = false;
}

void GlowOverlay::setGlowPosition (float x, float y)
{
    const auto clampUnit = [] (float v) { return v < 0.0f ? 0.0f : std::min (v, 1.0f); };
    x = clampUnit (x);
    y = clampUnit (y);

    if (std::abs (x - glowX) > 0.01f || std::abs (y - glowY) > 0.01f)
    {
        glowX = x;
        glowY = y;
    }
}

void GlowOverlay::setBreathing (bool shouldBreathe)
{
    breathing = shouldBreathe;
}

void GlowOverlay::triggerFlash()
{
    flashActive = true;
    flashPhase = 0.0f;
}

void GlowOverlay::resized()
{
    if (getWidth() > 0 && getHeight() > 0)
        makeGlowImage (getWidth(), getHeight(), renderScale);
}

void GlowOverlay::makeGlowImage (int width, int height, float scale)
{
    glowWidth = width;
    glowHeight = height;
    renderScale = scale;
    glowImage = juce::Image (juce::Image::ARGB, PhysicalPixels::extent (width, scale),
                             PhysicalPixels::extent (height, scale), true);
    fieldValid = false;
    renderedFrameValid = false;
    requestedFrameValid = false;
}

void GlowOverlay::timerCallback()
{
    if (flashActive)
    {
        flashPhase += settings.flashStep;

        if (flashPhase >= pi)
        {
            flashActive = false;
            flashPhase = 0.0f;
        }
    }

    if (breathing)
    {
        breathPhase += settings.breathStep;

        if (breathPhase >= twoPi)
            breathPhase -= twoPi;
    }

    float target = 0.0f;

    if (flashActive)
        target = std::sin (flashPhase) * settings.peakLevel;
    else if (breathing)
        target = (std::sin (breathPhase) + 1.0f) * 0.5f * (settings.peakLevel - settings.minLevel) + settings.minLevel;

    currentBaseLevel = (settings.baseLevel - currentBaseLevel) * settings.attack + currentBaseLevel;

    const auto k = modulationLevel > target ? settings.release : settings.attack;
    modulationLevel = (target - modulationLevel) * k + modulationLevel;

    // The overlay is not opaque, so each repaint of it redraws the whole window
    // beneath it: ask for one only when this tick's frame differs from the last
    // one asked for. An editor at rest then costs next to nothing.
    auto frame = describeFrame();

    if (! requestedFrameValid || ! (frame == requestedFrame))
    {
        requestedFrame = std::move (frame);
        requestedFrameValid = true;
        repaint();
    }
}

bool GlowOverlay::drawsNothing() const
{
    return (modulationLevel < visibleLevel && currentBaseLevel < visibleLevel) || ! glowImage.isValid();
}

std::optional<GlowOverlay::Gradients> GlowOverlay::describeFrame() const
{
    if (drawsNothing())
        return std::nullopt;

    return makeGradients();
}

void GlowOverlay::paint (juce::Graphics& g)
{
    // Drawn at the screen's own scale; a frame kept at another one is made again.
    if (const auto scale = PhysicalPixels::scaleOf (g); scale != renderScale && glowImage.isValid())
        makeGlowImage (glowWidth, glowHeight, scale);

    if (drawsNothing())
        return;

    updateMaskField();
    auto gradients = makeGradients();

    if (! renderedFrameValid || ! (gradients == renderedGradients))
    {
        renderGradients (gradients);
        applyMask();
        renderedGradients = std::move (gradients);
        renderedFrameValid = true;
    }

    g.setOpacity (1.0f);
    PhysicalPixels::drawOneToOne (g, glowImage, renderScale);
}

// In the glow image's pixels: at scale 1 its width and height are the
// overlay's, and every length grows with the scale.
GlowOverlay::Gradients GlowOverlay::makeGradients() const
{
    const auto w = (float) glowWidth * renderScale;
    const auto h = (float) glowHeight * renderScale;
    const auto M = std::max (w, h);
    Gradients gradients;

    if (const auto m = modulationLevel; m > visibleLevel)
    {
        const juce::Point<float> centre (0.5f * w, 0.5f * h);
        auto& central =
            gradients.central.emplace (withLevel (settings.baseColour, m), centre,
                                       withLevel (settings.baseColour, 0.0f), centre.translated (0.9f * M, 0.0f), true);
        central.addColour (0.1, withLevel (settings.innerColour, 0.9f * m));
        central.addColour (0.4, withLevel (settings.midColour, 0.5f * m));
        central.addColour (0.7, withLevel (settings.baseColour, 0.1f * m));
    }

    if (const auto b = currentBaseLevel; b > visibleLevel)
    {
        const juce::Point<float> centre (w * glowX, h * glowY);
        auto& pointer = gradients.pointer.emplace (withLevel (settings.baseColour, b), centre,
                                                   withLevel (settings.baseColour, 0.0f),
                                                   centre.translated (settings.radiusFactor * M, 0.0f), true);
        pointer.addColour (0.15, withLevel (settings.innerColour, 0.8f * b));
        pointer.addColour (0.5, withLevel (settings.midColour, 0.3f * b));
        pointer.addColour (0.8, withLevel (settings.baseColour, 0.05f * b));
    }

    return gradients;
}

void GlowOverlay::renderGradients (const Gradients& gradients)
{
    const auto whole = glowImage.getBounds();

    // Only what the last frame can have drawn on: the pixels under the shape
    // were cleared when the field was worked out and nothing draws there.
    {
        const juce::Image::BitmapData pixels (glowImage, juce::Image::BitmapData::writeOnly);

        for (const auto& r : drawableArea)
            for (int y = r.getY(); y < r.getBottom(); ++y)
                std::fill_n (reinterpret_cast<juce::uint32*> (pixels.getPixelPointer (r.getX(), y)), r.getWidth(), 0u);
    }

    juce::Graphics g (glowImage);

    // Whatever lands under the shape is cleared by the mask pass, so neither
    // gradient is drawn there. The clip is made of whole pixels, and a
    // gradient's colour at a pixel depends only on where the pixel is, so the
    // pixels outside the shape come out as they would unclipped. Integer
    // rectangles keep the fills on the rectangle-list path; a float rectangle
    // would turn the clip into an edge table on every fill.
    g.reduceClipRegion (drawableArea);

    if (gradients.central)
    {
        g.setGradientFill (*gradients.central);
        g.fillRect (whole);
    }

    if (gradients.pointer)
    {
        g.setGradientFill (*gradients.pointer);

        // Beyond its radius the gradient is fully transparent, which leaves
        // the pixels below unchanged: only the square around the disc is
        // filled. The margin covers pixels that sit on the rim.
        const auto centre = gradients.pointer->point1;
        const auto reach = centre.getDistanceFrom (gradients.pointer->point2) + 2.0f;
        const auto disc = juce::Rectangle<float>::leftTopRightBottom (centre.x - reach, centre.y - reach,
                                                                      centre.x + reach, centre.y + reach)
                              .getSmallestIntegerContainer();
        g.fillRect (disc.getIntersection (whole));
    }
}

void GlowOverlay::applyMask()
{
    if (! maskImage.isValid() || ! glowImage.isValid())
        return;

    // The cut-out needs nothing here: the gradients were never drawn under
    // the shape, and the image was cleared to transparent black before them.
    const juce::Image::BitmapData pixels (glowImage, juce::Image::BitmapData::readWrite);

    for (const auto& fade : fadePixels)
    {
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (fade.x, fade.y));
        const auto alpha = (int) pixel->getAlpha();

        if (alpha == 0)
            continue;

        // The round trip through a straight-alpha colour rounds the colour
        // channels too, also where the alpha is kept whole.
        const juce::Colour colour (pixel->getUnpremultiplied());
        pixel->set (colour.withAlpha ((juce::uint8) (int) (fade.share * (float) alpha)).getPixelARGB());
    }
}

void GlowOverlay::updateMaskField()
{
    const auto w = glowImage.getWidth();
    const auto h = glowImage.getHeight();

    if (fieldValid && fieldMask == maskImage && fieldWidth == w && fieldHeight == h && fieldScale == renderScale)
        return;

    renderedFrameValid = false;
    fieldMask = maskImage;
    fieldWidth = w;
    fieldHeight = h;
    fieldScale = renderScale;
    fieldValid = true;
    drawableArea = juce::RectangleList<int> (juce::Rectangle<int> (w, h));
    fadePixels.clear();

    // Each frame clears only what it may draw on; a pixel a new shape covers
    // must not keep what an earlier frame left there.
    glowImage.clear (glowImage.getBounds());

    if (! maskImage.isValid())
        return;

    const auto scale = renderScale;
    const auto ox = (int) settings.maskOffsetX;
    const auto oy = (int) settings.maskOffsetY;
    const auto R = (float) settings.falloffRadius * scale;
    const auto reach = (int) std::floor (R);
    const auto mw = maskImage.getWidth();
    const auto mh = maskImage.getHeight();

    std::vector<bool> shape ((size_t) mw * (size_t) mh);

    {
        const juce::Image::BitmapData maskPixels (maskImage, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < mh; ++y)
            for (int x = 0; x < mw; ++x)
                shape[(size_t) (y * mw + x)] = maskPixels.getPixelColour (x, y).getAlpha() > 0;
    }

    // A glow pixel belongs to the shape when its centre lies on a mask pixel
    // of the shape; at scale 1 glow pixel p lies on mask pixel p - offset. On
    // each axis the mask covers glow pixels first to last - 1 (outside the
    // glow image too, where the fade still measures from it).
    struct Axis
    {
        int first = 0, last = 0;
        std::vector<int> maskIndex; // per glow pixel from first; -1 off the mask

        Axis (int offset, int maskLength, float pixelScale)
        {
            first = (int) std::floor ((float) offset * pixelScale) - 1;
            last = (int) std::ceil ((float) (offset + maskLength) * pixelScale) + 1;

            for (int p = first; p < last; ++p)
            {
                const auto m = (int) std::floor (((float) p + 0.5f) / pixelScale) - offset;
                maskIndex.push_back (m >= 0 && m < maskLength ? m : -1);
            }
        }

        int operator() (int p) const { return p >= first && p < last ? maskIndex[(size_t) (p - first)] : -1; }
    };

    const Axis columns (ox, mw, scale), rows (oy, mh, scale);

    const auto inShape = [&] (int x, int y)
    {
        const auto mx = columns (x), my = rows (y);
        return mx >= 0 && my >= 0 && shape[(size_t) (my * mw + mx)];
    };

    // The drawable area is the overlay less the glow pixels under the shape:
    // per row the runs between them, with equal runs of neighbouring rows
    // joined into one rectangle. The runs never overlap, so they go into the
    // list as they are, without its costly merging.
    std::vector<juce::Rectangle<int>> open, next;

    const auto flush = [&] (std::vector<juce::Rectangle<int>>& rects)
    {
        for (const auto& r : rects)
            drawableArea.addWithoutMerging (r);
    };

    drawableArea.clear();

    for (int y = 0; y < h; ++y)
    {
        next.clear();

        const auto addRun = [&] (int start, int end)
        {
            if (end <= start)
                return;

            for (auto it = open.begin(); it != open.end(); ++it)
            {
                if (it->getX() == start && it->getRight() == end)
                {
                    next.push_back (it->withHeight (it->getHeight() + 1));
                    open.erase (it);
                    return;
                }
            }

            next.push_back ({ start, y, end - start, 1 });
        };

        int runStart = 0;

        if (rows (y) >= 0)
        {
            for (int x = std::max (0, columns.first); x < std::min (w, columns.last); ++x)
            {
                if (inShape (x, y))
                {
                    addRun (runStart, x);
                    runStart = x + 1;
                }
            }
        }

        addRun (runStart, w);
        flush (open);
        std::swap (open, next);
    }

    flush (open);

    // Distances that can make a difference (up to R), nearest first, so the
    // search around a pixel stops at the first shape pixel it meets.
    struct Offset
    {
        int dx, dy;
        float distance;
    };

    std::vector<Offset> offsets;

    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (const auto d = std::sqrt ((float) (dx * dx + dy * dy)); d <= R)
                offsets.push_back ({ dx, dy, d });

    std::stable_sort (offsets.begin(), offsets.end(),
                      [] (const Offset& a, const Offset& b) { return a.distance < b.distance; });

    for (int gy = std::max (0, rows.first - reach); gy < std::min (h, rows.last + reach); ++gy)
    {
        for (int gx = std::max (0, columns.first - reach); gx < std::min (w, columns.last + reach); ++gx)
        {
            if (inShape (gx, gy))
                continue;

            for (const auto& offset : offsets)
            {
                if (inShape (gx + offset.dx, gy + offset.dy))
                {
                    fadePixels.push_back ({ gx, gy, offset.distance / R });
                    break;
                }
            }
        }
    }
}
