/*
 * Paints the small images of the moving parts, each on a transparent canvas of its own size from
 * EditorLayout. The metal parts are built in the same order: a blurred shadow first, then a lit
 * surface described by a function that tells LitSurface::paint how the metal leans at a point. The
 * flat parts are plain fills and strokes. Coordinates here are image pixels, without the scaling
 * that the background uses, and the functions share no state.
 */
#include "tools/artwork/ControlArtwork.h"

#include "tools/artwork/AlphaField.h"
#include "tools/artwork/ArtworkShapes.h"
#include "tools/artwork/Noise.h"
#include "tools/artwork/Palette.h"

#include <cmath>

namespace
{
using namespace EditorLayout;

// Cleared on creation, so whatever is not painted stays transparent and lets the background show
// through.
juce::Image blank (ImageSize size)
{
    return { juce::Image::ARGB, size.width, size.height, true };
}

// The field is as large as the image, so a shadow reaching past the border is cut off there. The
// shape has to leave room for its offset and blur.
void drawSoftShadow (juce::Image& image, const juce::Path& shape, juce::Point<float> offset, float sigma, float alpha,
                     int seed)
{
    auto field =
        AlphaField::fromPath (shape, image.getWidth(), image.getHeight(), juce::AffineTransform::translation (offset));
    field.blur (sigma);
    juce::Graphics g (image);
    g.drawImageAt (field.toImage (Palette::shadow.withAlpha (alpha), seed), 0, 0);
}

// Slightly different metal for each of the eight handles, as if each had been
// polished on its own.
LitSurface::Material handleMetal (int tap, bool feedback)
{
    // Works on a copy, so the shared bronze is unchanged. The highlight gets half the change of
    // the middle tone: a variation of 0.02 brightens them by 1% and 2%. The 1 or 2 in the hash
    // separates the two handles of one tap.
    auto metal = Palette::bronze;
    const auto variation = 0.03f * Noise::signedHash (tap, feedback ? 1 : 2, 80);
    metal.mid = metal.mid.withMultipliedBrightness (1.0f + variation);
    metal.light = metal.light.withMultipliedBrightness (1.0f + variation * 0.5f);
    return metal;
}
} // namespace

juce::Image paintKnobIndicator (int tap)
{
    auto image = blank (knobIndicator);

    // Tap 3's image has its line 2 pixels further right; the other three are
    // the same picture.
    const juce::Point<float> shift { tap == 2 ? 2.0f : 0.0f, 0.0f };
    juce::Path line;
    line.startNewSubPath (ArtworkShapes::indicatorLineOuter + shift);
    line.lineTo (ArtworkShapes::indicatorLineInner + shift);

    juce::Graphics g (image);
    // The wide dark stroke goes down first and the narrow light one on top, leaving an outline of
    // (6.2 - 3.4) / 2 = 1.4 pixels. The shift is horizontal only, so the vertical gradient still
    // matches the line's ends.
    g.setColour (Palette::shadow.withAlpha (0.85f));
    g.strokePath (line, juce::PathStrokeType (6.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setGradientFill (juce::ColourGradient::vertical (Palette::indicatorLight, ArtworkShapes::indicatorLineInner.y,
                                                       Palette::indicatorDark, ArtworkShapes::indicatorLineOuter.y));
    g.strokePath (line, juce::PathStrokeType (3.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

juce::Image paintHandle (int tap, bool feedback)
{
    auto image = blank (handle);
    const juce::Point<float> centre { (float) handle.width * 0.5f, (float) handle.height * 0.5f };
    constexpr float radius = 17.0f;

    juce::Path ball;
    ball.addEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
    drawSoftShadow (image, ball, { 1.5f, 2.5f }, 2.0f, 0.6f, 90 + tap);

    // The arcsine is the tilt of a true half sphere. Multiplied by 0.95 it ends at about 1.49
    // radians, just short of vertical, and the limit of 1 keeps the arcsine defined at the
    // outline.
    LitSurface::paint (
        image, image.getBounds(), handleMetal (tap, feedback),
        LitSurface::round (centre, radius, [] (float r) { return std::asin (juce::jmin (1.0f, r / radius)) * 0.95f; }));

    return image;
}

juce::Image paintOpenList()
{
    auto image = blank (openList);
    const auto body = image.getBounds().toFloat().reduced (0.75f);
    constexpr float corner = 12.0f;

    juce::Graphics g (image);
    // The cast selects the overload that takes alpha as a byte from 0 to 255; the other one takes
    // a float from 0 to 1.
    g.setGradientFill (
        juce::ColourGradient::vertical (juce::Colour (116, 99, 81).withAlpha ((juce::uint8) 245), body.getY(),
                                        juce::Colour (106, 89, 73).withAlpha ((juce::uint8) 245), body.getBottom()));
    g.fillRoundedRectangle (body, corner);
    g.setColour (Palette::cream.withAlpha (0.5f));
    // A stroke is centred on its path, so moving it in by half its width of 1.5 puts its outer
    // side exactly on the body's edge; the radius shrinks by the same amount.
    g.drawRoundedRectangle (body.reduced (0.75f), corner - 0.75f, 1.5f);
    return image;
}

juce::Image paintHoveredRow()
{
    auto image = blank (hoveredRow);
    const auto body = image.getBounds().toFloat().reduced (1.5f);
    constexpr float corner = 9.0f;

    juce::Graphics g (image);
    g.setColour (juce::Colour (236, 196, 150).withAlpha (0.16f));
    g.fillRoundedRectangle (body, corner);
    g.setColour (juce::Colour (104, 48, 32).withAlpha (0.75f));
    // Half of the 2.6 stroke lies outside the body, 1.3 of the 1.5 pixels left free, so the border
    // is not clipped.
    g.drawRoundedRectangle (body, corner, 2.6f);
    g.setColour (juce::Colour (255, 236, 212).withAlpha (0.42f));
    // This line covers 1.4 to 2.4 pixels inside the body, just clear of the dark border, which
    // ends at 1.3.
    g.drawRoundedRectangle (body.reduced (1.9f), corner - 1.9f, 1.0f);
    return image;
}

juce::Image paintMixHandle()
{
    auto image = blank (mixHandle);
    const juce::Point<float> centre { (float) mixHandle.width * 0.5f, 17.0f };
    constexpr float length = 60.0f, thickness = 27.0f;
    // A capsule 60 long and 27 thick has caps of radius 13.5 and a straight part reaching 16.5 to
    // either side of the centre.
    constexpr float radius = thickness * 0.5f, halfStraight = length * 0.5f - radius;

    juce::Path capsule;
    capsule.addRoundedRectangle (centre.x - length * 0.5f, centre.y - radius, length, thickness, radius);
    drawSoftShadow (image, capsule, { 0.5f, 2.5f }, 1.8f, 0.6f, 95);

    LitSurface::paint (
        image, image.getBounds(), Palette::bronze,
        [=] (float x, float y)
        {
            LitSurface::Sample sample;
            const auto dx = x - centre.x, dy = y - centre.y;
            // Only the distance past the straight part counts, with its sign: dx = 10 gives 0, so
            // the surface curves across its thickness alone, and dx = -20 gives -3.5, which rounds
            // the left cap.
            const auto along = juce::jmax (0.0f, std::abs (dx) - halfStraight) * (dx < 0.0f ? -1.0f : 1.0f);
            const auto r = std::sqrt (along * along + dy * dy);

            // Outside the capsule the sample goes back before inside is set, which also keeps the
            // arcsine below within its range.
            if (r >= radius)
                return sample;

            sample.inside = true;
            sample.normal = LitSurface::leaning (along, dy, std::asin (juce::jmin (1.0f, r / radius)) * 0.9f);

            // A dark band along the middle, and the right-hand cap polished brighter.
            const auto band = 1.0f - juce::jlimit (0.0f, 1.0f, (std::abs (dy) - 2.2f) / 1.2f);
            // The band is full up to 2.2 pixels from the middle line and gone at 3.4. Lengthwise
            // it is full up to 18 pixels from the centre and gone at 19.5, so it ends softly
            // within the caps.
            const auto inBand = band * juce::jlimit (0.0f, 1.0f, (halfStraight + 3.0f - std::abs (dx)) / 1.5f);
            sample.tone = 1.0f - 0.55f * inBand;
            // Gloss drops to a fifth in the band. To the right of the centre it rises steadily,
            // from 1.45 at dx = 15 to 1.9 at the tip, and the left half stays at 1.
            sample.gloss =
                (1.0f - 0.8f * inBand) * (1.0f + 0.9f * juce::jlimit (0.0f, 1.0f, dx / (halfStraight + radius)));
            return sample;
        });

    // The glint on the right-hand cap.
    juce::Graphics g (image);
    const juce::Point<float> glint { centre.x + halfStraight + 5.0f, centre.y - 6.0f };
    // The last argument makes the gradient radial: it fades to nothing 6 pixels from the centre,
    // where the ellipse ends on the left and right.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.6f), glint,
                                             juce::Colours::white.withAlpha (0.0f),
                                             glint + juce::Point<float> (6.0f, 0.0f), true));
    g.fillEllipse (juce::Rectangle<float> (12.0f, 8.0f).withCentre (glint));
    return image;
}

juce::Image paintToggle (int mode)
{
    auto image = blank (toggle);
    const auto track = image.getBounds().toFloat().reduced (1.0f);
    const auto trackRadius = track.getHeight() * 0.5f;

    {
        // This context is closed by the block's end, before the shadow and the metal are painted
        // into the same image.
        juce::Graphics g (image);
        g.setColour (Palette::lip.withAlpha (0.14f));
        g.fillRoundedRectangle (track.translated (0.0f, 0.8f), trackRadius);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (24, 16, 11).withAlpha (0.78f), track.getY(),
                                                           juce::Colour (48, 33, 23).withAlpha (0.55f),
                                                           track.getBottom()));
        g.fillRoundedRectangle (track, trackRadius);
    }

    constexpr float halfWidth = 15.0f, halfHeight = 8.0f;
    // mode 0, 1 and 2 put the knob at the left, middle and right, with 2 pixels free at either
    // end. On a track 76 wide the free travel is 42, so the centres lie 17, 38 and 59 from its
    // left.
    const auto x = track.getX() + 2.0f + halfWidth + (track.getWidth() - 4.0f - 2.0f * halfWidth) * 0.5f * (float) mode;
    const juce::Point<float> centre { x, track.getCentreY() };

    juce::Path knob;
    knob.addEllipse (centre.x - halfWidth, centre.y - halfHeight, halfWidth * 2.0f, halfHeight * 2.0f);
    drawSoftShadow (image, knob, { 1.0f, 1.5f }, 1.2f, 0.7f, 96 + mode);

    LitSurface::paint (image, image.getBounds(), Palette::bronze,
                       [=] (float px, float py)
                       {
                           LitSurface::Sample sample;
                           // Scales the ellipse to a unit circle, so r < 1 is the inside and the
                           // arcsine below is defined.
                           const auto u = (px - centre.x) / halfWidth, v = (py - centre.y) / halfHeight;
                           const auto r = std::sqrt (u * u + v * v);

                           if (r >= 1.0f)
                               return sample;

                           sample.inside = true;
                           // Dividing by the half axes once more gives the direction square to the
                           // ellipse's outline; the plain direction from the centre would light
                           // the long sides wrongly.
                           sample.normal = LitSurface::leaning (u / halfWidth, v / halfHeight, std::asin (r) * 0.85f);
                           return sample;
                       });

    return image;
}
