/*
 * Paints the background in one pass from back to front, with later steps covering earlier ones.
 * The field, panel and large shadows are computed pixel by pixel in floating point; recesses,
 * domes, labels and the logo are then drawn over that image, and a final filter averages the
 * result. Shapes come in editor pixels and are scaled up just before drawing, while shadow offsets
 * and blur radii are already in background pixels. The helpers share no state beyond the image
 * passed to them, so the order of calls in paintBackground alone decides what lies on top.
 */
#include "tools/artwork/BackgroundArtwork.h"

#include "tools/artwork/AlphaField.h"
#include "tools/artwork/ArtworkShapes.h"
#include "tools/artwork/Lettering.h"
#include "tools/artwork/Noise.h"
#include "tools/artwork/Palette.h"

#include <BuildSettings.h>

#include <cmath>

namespace
{
using namespace EditorLayout;

// Converts editor pixels to background pixels. A length without this factor, such as a shadow
// offset, is meant in background pixels and does not follow a change of the scale.
constexpr auto scale = (float) backgroundScale;

juce::AffineTransform toBackground()
{
    return juce::AffineTransform::scale (scale);
}

// Takes the path by value, so the caller's editor-sized path stays as it was.
juce::Path scaled (juce::Path path)
{
    path.applyTransform (toBackground());
    return path;
}

//==============================================================================
struct Rgb
{
    // Channels may exceed 1 while light factors are multiplied in; they are limited only when
    // dithered turns them into bytes.
    float r, g, b;

    static Rgb of (juce::Colour c) { return { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue() }; }
    Rgb operator* (float k) const { return { r * k, g * k, b * k }; }
    Rgb operator+ (Rgb o) const { return { r + o.r, g + o.g, b + o.b }; }
};

// t is not limited here, so callers must pass 0 (all a) to 1 (all b).
Rgb mix (Rgb a, Rgb b, float t)
{
    return a * (1.0f - t) + b * t;
}

// The edges must differ, or the division fails. With edges 0 and 1, x = 0.25 gives 0.0625 * 2.5 =
// 0.156, and the slope is zero at both ends, so blends start and stop without a visible crease.
float smoothstep (float edge0, float edge1, float x)
{
    const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// Adding noise before rounding down breaks up bands in slow gradients. A value of 0.5 is 127.5 in
// bytes: an offset of 0.2 gives 127 and one of 0.7 gives 128, so neighbouring pixels mix the two
// levels.
juce::uint8 dithered (float value, int x, int y, int seed)
{
    return (juce::uint8) juce::jlimit (0, 255, (int) std::floor (value * 255.0f + Noise::hash (x, y, seed)));
}

// Signed distance to a rounded rectangle (negative inside) and the outward
// direction at the nearest edge.
float roundedRectDistance (juce::Point<float> p, juce::Rectangle<float> r, float radius, juce::Point<float>& outward)
{
    const auto c = r.getCentre();
    const auto dx = p.x - c.x, dy = p.y - c.y;
    // qx and qy measure from the centre of the nearest corner's arc. In a 100 x 60 rectangle with
    // radius 10, a point 45 right of and 25 below the middle has qx = 5 and qy = 5, which is 7.07
    // from the arc's centre and so 2.93 inside the edge.
    const auto qx = std::abs (dx) - (r.getWidth() * 0.5f - radius);
    const auto qy = std::abs (dy) - (r.getHeight() * 0.5f - radius);
    const auto sx = dx < 0.0f ? -1.0f : 1.0f, sy = dy < 0.0f ? -1.0f : 1.0f;

    if (qx > 0.0f && qy > 0.0f)
    {
        const auto length = std::sqrt (qx * qx + qy * qy);
        outward = { sx * qx / length, sy * qy / length };
        return length - radius;
    }

    // Away from the corners the nearest edge is a straight one, and the larger of qx and qy tells
    // which. A tie goes to the top or bottom edge.
    outward = qx > qy ? juce::Point<float> (sx, 0.0f) : juce::Point<float> (0.0f, sy);
    return juce::jmax (qx, qy) - radius;
}

//==============================================================================
Rgb fieldColour (int x, int y)
{
    // The bright centre sits a little above the middle, at 47% of the height. Dividing by 1.3 puts
    // the corners just past 1, where smoothstep holds the edge colour, while the middle of the
    // left side only reaches 0.77.
    const auto u = ((float) x - 0.5f * (float) background.width) / (0.5f * (float) background.width);
    const auto v = ((float) y - 0.47f * (float) background.height) / (0.5f * (float) background.height);
    const auto d = std::sqrt (u * u + v * v) / 1.3f;
    // Integer division gives each 2 x 2 block one grain value, so the grain is coarser than single
    // pixels.
    const auto grain = 1.0f + 0.05f * Noise::signedHash (x / 2, y / 2, 11);
    return mix (Rgb::of (Palette::fieldCentre), Rgb::of (Palette::fieldEdge), smoothstep (0.0f, 1.0f, d)) * grain;
}

// Brushed along its width: fine streaks that run for a few dozen pixels.
float brushed (int x, int y)
{
    constexpr int run = 36;
    // Blends the noise of two neighbouring cells, so a streak has no step where cells meet. At x =
    // 90 the cell is 2 and f is 0.5, an equal mix of cells 2 and 3. The row enters the hash
    // unblended, which keeps the streaks one pixel high.
    const auto cell = x / run;
    const auto f = (float) (x % run) / (float) run;
    const auto streak = Noise::hash (cell, y, 21) * (1.0f - f) + Noise::hash (cell + 1, y, 21) * f;
    return 1.0f + 0.045f * (streak - 0.5f) + 0.012f * Noise::signedHash (x, y, 22);
}

// depth is the distance inwards from the panel's edge in background pixels and must not be
// negative; outward only matters within the bevel. x and y may lie just outside the panel, because
// its edge pixels are blended.
Rgb panelColour (int x, int y, float depth, juce::Point<float> outward, juce::Rectangle<float> panel)
{
    const auto s = ((float) x - panel.getX()) / panel.getWidth();
    const auto t = ((float) y - panel.getY()) / panel.getHeight();
    // Position along a slanted axis from top left to bottom right, weighted slightly towards the
    // vertical. Both halves of the gradient give panelMid at 0.5, so they join without a step.
    const auto diagonal = juce::jlimit (0.0f, 1.0f, (s * 0.45f + t * 0.55f));
    auto colour = diagonal < 0.5f
                      ? mix (Rgb::of (Palette::panelLight), Rgb::of (Palette::panelMid), diagonal * 2.0f)
                      : mix (Rgb::of (Palette::panelMid), Rgb::of (Palette::panelDark), diagonal * 2.0f - 1.0f);

    // A broad sheen where the light falls, upper left of the middle.
    const auto sheenX = (s - 0.32f) / 0.62f, sheenY = (t - 0.22f) / 0.56f;
    // Falls from 1 at the sheen's centre to 0 on an ellipse around it. Squaring it below lets the
    // brightening, 16% at most, fade out without a visible rim.
    const auto sheen = juce::jmax (0.0f, 1.0f - std::sqrt (sheenX * sheenX + sheenY * sheenY));
    colour = colour * (1.0f + 0.16f * sheen * sheen);
    colour = colour * brushed (x, y);

    // The rounded edge, lit along the top and left, in shadow at the bottom right.
    constexpr auto bevel = 4.5f * scale;

    if (depth < bevel)
    {
        // e runs from 1 at the edge to 0 where the bevel ends, and the tilt follows it, so the
        // surface is flat again by then.
        const auto e = 1.0f - depth / bevel;
        const auto n = LitSurface::leaning (outward.x, outward.y, std::pow (e, 1.6f) * 1.2f);
        const auto light = LitSurface::keyLight();
        // Dividing by light.z makes a flat surface come out at exactly 1, so the bevel joins the
        // panel's own colour seamlessly. The limits keep the shaded side from going black and the
        // lit side from washing out.
        const auto k = juce::jlimit (0.3f, 1.9f, (n * light) / light.z);
        colour = colour * k;

        // Halfway between the light and a viewer straight above: normals near it reflect the light
        // to the eye, and the high power keeps the highlight narrow. The factor e removes it at
        // the bevel's inner end, where a step would show.
        const auto halfway = (light + LitSurface::Vector { 0.0f, 0.0f, 1.0f }).normalised();
        const auto glint = std::pow (juce::jmax (0.0f, n * halfway), 30.0f) * e;
        colour = mix (colour, Rgb::of (Palette::lip), juce::jlimit (0.0f, 1.0f, 0.45f * glint));
    }

    // A thin dark rim, at 55% brightness on the very edge and rising to full brightness 1.5 editor
    // pixels in.
    if (depth < 1.5f * scale)
        colour = colour * (0.55f + 0.45f * depth / (1.5f * scale));

    return colour;
}

// The field with the panel's shadow, and the panel with its edge: smooth
// gradients over most of the image, so they are mixed in floating point and
// dithered once.
juce::Image paintBase()
{
    const auto width = background.width, height = background.height;
    const auto panel = panelBounds() * scale;
    // The shadows use the panel's path but the panel itself is drawn from a distance formula, so
    // bounds and radius here must describe the same outline as ArtworkShapes::panel.
    const auto radius = ArtworkShapes::panelCornerRadius * scale;
    const auto coverage = AlphaField::fromPath (ArtworkShapes::panel(), width, height, toBackground());

    // Two copies of the coverage are moved down and to the right: a wide faint one for the panel's
    // height and a tight one that anchors its edge.
    auto wideShadow = coverage.shifted (12, 22);
    wideShadow.blur (30.0f);
    auto closeShadow = coverage.shifted (3, 6);
    closeShadow.blur (6.0f);

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // The shadows multiply rather than add, so where both are full the field keeps 0.15 *
            // 0.5 = 7.5% of its light and never goes below zero.
            auto colour =
                fieldColour (x, y) * ((1.0f - 0.85f * wideShadow.get (x, y)) * (1.0f - 0.5f * closeShadow.get (x, y)));

            juce::Point<float> outward;
            // Measured at the pixel's centre, hence the half. The edge is softened over one pixel:
            // a distance of 0 gives half coverage, and -0.5 or less gives full coverage.
            const auto distance = roundedRectDistance ({ (float) x + 0.5f, (float) y + 0.5f }, panel, radius, outward);
            const auto inside = juce::jlimit (0.0f, 1.0f, 0.5f - distance);

            if (inside > 0.0f)
                colour = mix (colour, panelColour (x, y, juce::jmax (0.0f, -distance), outward, panel), inside);

            // Each channel has its own seed, so their rounding errors do not line up into grey
            // speckles.
            pixels.setPixelColour (x, y,
                                   juce::Colour (dithered (colour.r, x, y, 1), dithered (colour.g, x, y, 2),
                                                 dithered (colour.b, x, y, 3), (juce::uint8) 255));
        }
    }

    return image;
}

//==============================================================================
juce::Rectangle<int> areaAround (const juce::Path& path, int margin)
{
    return path.getBounds().getSmallestIntegerContainer().expanded (margin);
}

void drawSoftShape (juce::Image& image, const juce::Path& shape, juce::Point<int> offset, float sigma,
                    juce::Colour colour, int seed)
{
    // The margin grows with the blur so that the shadow has faded before the area ends, with no
    // straight cut: sigma 11 gives 48 pixels on each side.
    const auto area = areaAround (shape, (int) (sigma * 4.0f) + 4) + offset;
    auto field = AlphaField::fromPath (
        shape, area.getWidth(), area.getHeight(),
        juce::AffineTransform::translation ((float) (offset.x - area.getX()), (float) (offset.y - area.getY())));
    field.blur (sigma);
    juce::Graphics g (image);
    g.drawImageAt (field.toImage (colour, seed), area.getX(), area.getY());
}

// A cut into the panel: the lip above it in shadow, the lip below it catching
// the light, a dark floor and the shadow the upper edge throws into it.
void drawRecess (juce::Image& image, const juce::Path& editorShape, juce::Colour floorTop, juce::Colour floorBottom,
                 int seed)
{
    const auto shape = scaled (editorShape);
    const auto bounds = shape.getBounds();

    {
        // The order matters: the floor is filled last and covers both displaced copies except for
        // a sliver of light at the lower right and of dark at the upper left.
        juce::Graphics g (image);
        g.setColour (Palette::lip.withAlpha (0.2f));
        g.fillPath (shape, juce::AffineTransform::translation (2.0f, 3.0f));
        g.setColour (Palette::shadow.withAlpha (0.4f));
        g.fillPath (shape, juce::AffineTransform::translation (-1.5f, -2.0f));
        g.setGradientFill (juce::ColourGradient::vertical (floorTop, bounds.getY(), floorBottom, bounds.getBottom()));
        g.fillPath (shape);
    }

    const auto area = areaAround (shape, 16);
    const auto toArea = juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY());
    const auto inside = AlphaField::fromPath (shape, area.getWidth(), area.getHeight(), toArea);
    // Inverting gives the metal around the hole. Moved down and to the right and blurred, it
    // reaches over the floor along the upper and left edges; multiplying by the unblurred hole
    // then keeps the shadow off the panel's surface.
    auto cast = inside;
    cast.invert();
    cast = cast.shifted (4, 6);
    cast.blur (4.0f);
    cast.multiply (inside);

    juce::Graphics g (image);
    g.drawImageAt (cast.toImage (Palette::recessShadow.withAlpha (0.8f), seed), area.getX(), area.getY());
}

//==============================================================================
void drawDome (juce::Image& image, int tap)
{
    const auto centre = ArtworkShapes::domeCentre (tap) * scale;
    const auto radius = ArtworkShapes::domeRadius * scale;
    const auto circle = scaled (ArtworkShapes::dome (tap));

    // The wide shadow suggests height, and the tight one darkens the line where the dome meets the
    // panel. Both must be down before the dome covers their middle.
    drawSoftShape (image, circle, { 9, 14 }, 11.0f, Palette::shadow.withAlpha (0.7f), 40 + tap);
    drawSoftShape (image, circle, { 1, 2 }, 2.5f, Palette::shadow.withAlpha (0.75f), 50 + tap);

    // A shallow dome whose rim rolls off steeply, with faint turning marks.
    const auto sphere = radius * 1.45f;
    // Up to 88% of the radius the dome is part of a larger sphere, which reaches a tilt of
    // asin(0.88 / 1.45), about 0.65 radians.
    const auto rimStart = radius * 0.88f;
    const auto rimStartAngle = std::asin (rimStart / sphere);

    const auto tilt = [=] (float r)
    {
        if (r <= rimStart)
            return std::asin (r / sphere);

        // Continues from exactly that angle up to 1.3 radians at the outline, so there is no jump
        // in shading where the rim begins.
        return rimStartAngle + (1.3f - rimStartAngle) * smoothstep (0.0f, 1.0f, (r - rimStart) / (radius - rimStart));
    };

    // The truncated radius is the same all the way round, which turns the noise into concentric
    // rings. Passing tap gives the four domes different marks.
    const auto turningMarks = [=] (float r) { return 1.0f + 0.035f * Noise::signedHash ((int) (r * 1.5f), tap, 60); };

    LitSurface::paint (image, areaAround (circle, 2), Palette::bronze,
                       LitSurface::round (centre, radius, tilt, turningMarks));
}

// Two dots just outside the dome where its indicator stops at either end.
void drawRangeMarks (juce::Image& image, int tap)
{
    const auto centre = ArtworkShapes::domeCentre (tap);
    constexpr float distance = ArtworkShapes::domeRadius + 3.5f, dotRadius = 1.1f;
    juce::Graphics g (image);

    for (const auto proportion : { 0.0f, 1.0f })
    {
        // The angle runs clockwise from the x axis and y points down, so cosine and sine apply
        // without a change of sign. The dots sit 23.5 + 3.5 = 27 editor pixels from the centre.
        const auto angle = ArtworkShapes::indicatorDirection (proportion);
        const auto dot = (centre + juce::Point<float> (std::cos (angle), std::sin (angle)) * distance) * scale;
        g.setColour (Palette::shadow.withAlpha (0.35f));
        g.fillEllipse (juce::Rectangle<float> (dotRadius * 2.0f * scale, dotRadius * 2.0f * scale)
                           .withCentre (dot + juce::Point<float> (1.5f, 2.0f)));
        g.setColour (Palette::cream.withAlpha (0.6f));
        g.fillEllipse (juce::Rectangle<float> (dotRadius * 2.0f * scale, dotRadius * 2.0f * scale).withCentre (dot));
    }
}

//==============================================================================
// Printed in the editor's cream, with the faint shadow of ink standing on metal.
void drawLabel (juce::Image& image, const juce::String& text, juce::Point<float> editorCentre, float capHeight,
                float alpha)
{
    // Lettered directly at background size, so the lengths are scaled here, while the last value
    // is a proportion of the letter height and is not.
    const auto path = Lettering::centredText (text, { capHeight * scale, 0.95f * scale, 0.35f }, editorCentre * scale);
    juce::Graphics g (image);
    g.setColour (Palette::shadow.withAlpha (0.35f));
    g.fillPath (path, juce::AffineTransform::translation (1.5f, 2.0f));
    g.setColour (Palette::cream.withAlpha (alpha));
    g.fillPath (path);
}

void drawChevron (juce::Image& image, juce::Rectangle<int> button)
{
    const auto b = button.toFloat();
    // The tip points down, 2.6 editor pixels below the arms' ends, which lie 7.5 above the
    // button's lower edge.
    const auto cx = b.getCentreX(), y = b.getBottom() - 7.5f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - 3.2f, y);
    chevron.lineTo (cx, y + 2.6f);
    chevron.lineTo (cx + 3.2f, y);
    chevron.applyTransform (toBackground());

    juce::Graphics g (image);
    g.setColour (Palette::cream.withAlpha (0.55f));
    g.strokePath (chevron,
                  juce::PathStrokeType (1.2f * scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawLogo (juce::Image& image)
{
    // Emblem and wordmark are joined into one path so that a single gradient spans both and their
    // shadows do not darken each other.
    auto logo = scaled (ArtworkShapes::logoEmblem());
    logo.addPath (scaled (ArtworkShapes::logoWordmark()));
    const auto bounds = logo.getBounds();

    drawSoftShape (image, logo, { 2, 3 }, 1.5f, Palette::shadow.withAlpha (0.9f), 70);
    drawSoftShape (image, logo, { 4, 6 }, 4.0f, Palette::shadow.withAlpha (0.45f), 71);

    juce::Graphics g (image);
    g.setGradientFill (
        juce::ColourGradient::vertical (Palette::logoLight, bounds.getY(), Palette::logoDark, bounds.getBottom()));
    g.fillPath (logo);

    const auto tagline = scaled (ArtworkShapes::logoTagline());
    g.setColour (Palette::shadow.withAlpha (0.35f));
    g.fillPath (tagline, juce::AffineTransform::translation (1.5f, 2.0f));
    g.setColour (Palette::cream.withAlpha (0.7f));
    g.fillPath (tagline);
}

// A thin line engraved into the panel, following its outline a little inside.
void drawInsetLine (juce::Image& image)
{
    constexpr float inset = 6.0f;
    juce::Path line;
    // Taking the inset off the radius as well, 44 - 6 = 38, keeps the line's corners concentric
    // with the panel's, so the gap is even all round.
    line.addRoundedRectangle (panelBounds().reduced (inset), ArtworkShapes::panelCornerRadius - inset);
    line.applyTransform (toBackground());

    juce::Graphics g (image);
    const juce::PathStrokeType stroke (2.0f);
    // The light copy goes first, so the dark line covers it except along its lower right side,
    // which reads as the groove's lit lip.
    g.setColour (Palette::lip.withAlpha (0.12f));
    g.strokePath (line, stroke, juce::AffineTransform::translation (1.5f, 2.0f));
    g.setColour (Palette::shadow.withAlpha (0.35f));
    g.strokePath (line, stroke);
}

// Averages each 3 x 3 block into its middle pixel: drawn at a third of its size
// the framework samples exactly those middle pixels, so without this the
// editor would show the artwork unfiltered, with stepped edges.
juce::Image prefiltered (const juce::Image& source)
{
    // A separate image is needed: written in place, later pixels would average neighbours that had
    // already been averaged.
    juce::Image result (juce::Image::ARGB, source.getWidth(), source.getHeight(), true);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    const auto w = source.getWidth(), h = source.getHeight();

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            int sum[4] = { 0, 0, 0, 0 };

            for (int dy = -1; dy <= 1; ++dy)
            {
                for (int dx = -1; dx <= 1; ++dx)
                {
                    // Beyond the border the nearest edge pixel is repeated, so there are always
                    // nine samples and the division by 9 holds. Stepping through four bytes needs
                    // a source with four bytes per pixel, as paintBase creates.
                    const auto* p =
                        in.getPixelPointer (juce::jlimit (0, w - 1, x + dx), juce::jlimit (0, h - 1, y + dy));

                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[c];
                }
            }

            auto* q = out.getPixelPointer (x, y);

            // Adding 4 rounds to the nearest value: a sum of 13 gives 1 and a sum of 14 gives 2.
            // Nine times 255 still gives 255, so the byte cannot overflow.
            for (int c = 0; c < 4; ++c)
                q[c] = (juce::uint8) ((sum[c] + 4) / 9);
        }
    }

    return result;
}
} // namespace

juce::Image paintBackground()
{
    auto image = paintBase();

    drawInsetLine (image);

    for (int tap = 0; tap < 4; ++tap)
    {
        // The seeds differ between cuts so that they do not repeat one noise pattern: grooves take
        // 100 to 107, dropdown buttons 110 to 113 and the mix groove 120.
        for (const auto feedback : { true, false })
            drawRecess (image, ArtworkShapes::groove (tap, feedback), Palette::recessFloor, Palette::recessFloorLow,
                        100 + tap * 2 + (feedback ? 0 : 1));

        drawRecess (image, ArtworkShapes::dropdownButton (tap), Palette::displayTop, Palette::displayBottom, 110 + tap);
        drawChevron (image, dropdownBounds[(size_t) tap]);

        const auto button = dropdownBounds[(size_t) tap].toFloat();
        drawLabel (image, "TAP " + juce::String (tap + 1), { button.getCentreX(), button.getY() - 7.0f }, 5.0f, 0.7f);
    }

    // A loop of its own, so that the recesses of all taps are finished first; otherwise a later
    // tap's recess could be cut over an earlier dome or its shadow.
    for (int tap = 0; tap < 4; ++tap)
    {
        drawDome (image, tap);
        drawRangeMarks (image, tap);
    }

    drawRecess (image, ArtworkShapes::mixGroove(), Palette::recessFloor, Palette::recessFloorLow, 120);

    // Placed from the handle's two end positions, so the words follow the track if it is moved or
    // resized.
    const auto mixStart = ArtworkShapes::mixHandleCentre (0.0f), mixEnd = ArtworkShapes::mixHandleCentre (1.0f);
    drawLabel (image, "DRY", { mixStart.x - 26.0f, mixStart.y }, 5.0f, 0.7f);
    drawLabel (image, "WET", { mixEnd.x + 26.0f, mixEnd.y }, 5.0f, 0.7f);

    drawLogo (image);
    drawLabel (image, BuildSettings::companyName, { panelBounds().getCentreX(), panelBounds().getBottom() - 20.0f },
               4.2f, 0.45f);

    // Must come last, since anything drawn after it would miss the averaging.
    return prefiltered (image);
}
