#include "tools/artwork/PillMaskArtwork.h"

#include "tools/artwork/ArtworkShapes.h"

juce::Image paintPillMask()
{
    using namespace EditorLayout;
    juce::Image image (juce::Image::ARGB, pillMask.width, pillMask.height, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation ((float) -maskOrigin.x, (float) -maskOrigin.y));

    const auto panel = ArtworkShapes::panel();
    const auto white = juce::Colours::white;

    // The face, nearly clear, and a half-opaque band along the edge.
    g.setColour (white.withAlpha ((juce::uint8) 18));
    g.fillPath (panel);
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (panel);
        g.setColour (white.withAlpha ((juce::uint8) 128));
        g.strokePath (panel, juce::PathStrokeType (12.0f));
    }

    // What is cut into the panel, partly.
    g.setColour (white.withAlpha ((juce::uint8) 120));

    for (int tap = 0; tap < 4; ++tap)
    {
        g.fillPath (ArtworkShapes::groove (tap, true));
        g.fillPath (ArtworkShapes::groove (tap, false));
        g.fillPath (ArtworkShapes::dropdownButton (tap));
    }

    // What stands on it, fully: the logo, the domes, the handles and the
    // toggles where they rest, the mix track with its handle.
    g.setColour (white);
    const auto logo = ArtworkShapes::logo();
    g.fillPath (logo);
    g.strokePath (logo, juce::PathStrokeType (1.0f));

    constexpr float handleRadius = 8.5f;
    const auto p = ArtworkShapes::restingProportion;

    for (int tap = 0; tap < 4; ++tap)
    {
        g.fillPath (ArtworkShapes::dome (tap));
        g.fillPath (ArtworkShapes::toggleSlot (tap));

        const auto& cell = knobCells[(size_t) tap];

        for (const auto centre : { cell.feedbackHandleCentre (p), cell.toneHandleCentre (p) })
            g.fillEllipse (centre.x - handleRadius, centre.y - handleRadius, handleRadius * 2.0f, handleRadius * 2.0f);
    }

    g.fillPath (ArtworkShapes::mixGroove());
    const auto mixCentre = ArtworkShapes::mixHandleCentre (p);
    g.fillRoundedRectangle (mixCentre.x - 15.0f, mixCentre.y - 7.0f, 30.0f, 14.0f, 7.0f);

    return image;
}
