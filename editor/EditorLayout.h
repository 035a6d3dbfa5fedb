#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cmath>

// The window's geometry, in editor pixels: where the editor places its
// controls, the tracks it hands the knobs, and how a control turns a value into
// a position. The editor lays itself out from these numbers, the artwork tool
// draws the background and the glow mask around them, and the tests check both
// against them, so a number written here is written nowhere else.
namespace EditorLayout
{
constexpr int editorWidth = 413;
constexpr int editorHeight = 442;

// The background is drawn at a third of its size (every other image at half).
constexpr int backgroundScale = 3;

struct ImageSize
{
    int width, height;
};

// A missing image counts as 0 x 0.
inline ImageSize sizeOf (const juce::Image& image)
{
    return { image.getWidth(), image.getHeight() };
}

// The sizes of the compiled-in images; the layout below derives from several.
inline constexpr ImageSize background { 1239, 1326 };
inline constexpr ImageSize knobIndicator { 95, 96 };
inline constexpr ImageSize handle { 47, 42 }; // feedback and tone alike
inline constexpr ImageSize openList { 86, 508 };
inline constexpr ImageSize hoveredRow { 78, 36 };
inline constexpr ImageSize mixHandle { 71, 36 };
inline constexpr ImageSize toggle { 75, 21 };
inline constexpr ImageSize pillMask { 350, 386 };

//==============================================================================
// A vertical handle track in the knob's own coordinates, as the editor hands it
// to the knob: the handle runs from start (proportion 0, lower) to end
// (proportion 1, upper), bowed away from the straight line.
struct HandleTrack
{
    juce::Point<float> start, end;
    float centreX, radiusX;
};

inline juce::Point<float> handlePosition (const HandleTrack& track, float proportion)
{
    if (proportion < 0.0f)
        return track.start;

    proportion = juce::jmin (proportion, 1.0f);

    if (proportion < 0.001f)
        return track.start;

    if (proportion > 0.999f)
        return track.end;

    jassert (std::abs (track.end.x - track.start.x) < 2.0f);

    // A track of no length has no middle to bow away from.
    const auto y = track.start.y + (track.end.y - track.start.y) * proportion;
    const auto halfLength = std::abs (track.end.y - track.start.y) * 0.5f;
    const auto f =
        halfLength > 0.0f ? juce::jlimit (-1.0f, 1.0f, (y - (track.start.y + track.end.y) * 0.5f) / halfLength) : 0.0f;
    const auto bulge = (track.radiusX > 0.0f ? track.radiusX * 0.7f : 17.0f) + 3.0f;
    const auto side = std::abs (track.start.x - track.centreX) < 15.0f ? -1.0f : 1.0f;
    return { track.start.x + side * bulge * std::sqrt (1.0f - f * f), y };
}

// A knob turns its indicator about this point, given from its arc centre.
inline const juce::Point<float> indicatorPivotOffset { 24.0f, 27.0f };

// Clockwise on screen, in radians.
inline float indicatorAngle (float proportion)
{
    return proportion * 4.537856f + 0.017453292f;
}

//==============================================================================
// Every knob gets these radii; radiusX also sets how far a vertical track bows.
constexpr float arcRadiusX = 24.38f;
constexpr float arcRadiusY = 70.6f;

// The arguments of one knob's setArcParameters, in the knob's own coordinates.
struct ArcArguments
{
    float centreX, centreY, radiusX, radiusY, startX, startY, endX, endY;
};

//==============================================================================
// One tap's knob cell: the feedback, tone and level knobs share its bounds, a
// core strip widened by 23 px on both sides so that the bowed handles fit.
// Centre and track positions are fixed points of the window, in editor pixels.
struct KnobCell
{
    juce::Rectangle<int> bounds;
    juce::Point<float> centre;
    float feedbackX, toneX, startY, endY;

    juce::Point<float> origin() const { return bounds.getPosition().toFloat(); }

    HandleTrack feedbackTrack() const { return track (feedbackX); }
    HandleTrack toneTrack() const { return track (toneX); }

    ArcArguments feedbackArguments() const { return arguments (feedbackX); }
    ArcArguments toneArguments() const { return arguments (toneX); }

    // The level knob has no track: only its indicator turns.
    ArcArguments levelArguments() const
    {
        const auto o = origin();
        return { centre.x - o.x, centre.y - o.y, arcRadiusX, arcRadiusY, 0.0f, 0.0f, 0.0f, 0.0f };
    }

    // The level knob turns its indicator about this point; the dome lies under it.
    juce::Point<float> indicatorCentre() const { return centre + indicatorPivotOffset; }

    juce::Point<float> feedbackHandleCentre (float proportion) const
    {
        return handlePosition (feedbackTrack(), proportion) + origin();
    }

    juce::Point<float> toneHandleCentre (float proportion) const
    {
        return handlePosition (toneTrack(), proportion) + origin();
    }

private:
    HandleTrack track (float x) const
    {
        const auto o = origin();
        return { { x - o.x, startY - o.y }, { x - o.x, endY - o.y }, centre.x - o.x, arcRadiusX };
    }

    ArcArguments arguments (float x) const
    {
        const auto o = origin();
        return { centre.x - o.x, centre.y - o.y, arcRadiusX, arcRadiusY, x - o.x, startY - o.y, x - o.x, endY - o.y };
    }
};

inline const std::array<KnobCell, 4> knobCells { {
    { { 101, 147, 121, 89 }, { 139.26f, 162.99f }, 150.0f, 184.0f, 226.0f, 157.0f },
    { { 200, 147, 121, 89 }, { 238.26f, 162.99f }, 249.0f, 283.0f, 226.0f, 157.0f },
    { { 92, 235, 120, 89 }, { 140.26f, 257.99f }, 150.0f, 184.0f, 321.0f, 252.0f },
    { { 200, 242, 121, 89 }, { 238.26f, 257.99f }, 249.0f, 283.0f, 321.0f, 252.0f },
} };

//==============================================================================
// Note drop-downs: the closed box, and the list area shared by a column.
inline const std::array<juce::Rectangle<int>, 4> dropdownBounds { {
    { 73, 173, 40, 28 },
    { 313, 173, 40, 28 },
    { 73, 269, 40, 28 },
    { 313, 269, 40, 28 },
} };

// Every list area has this size, wherever a column puts it.
constexpr int listAreaWidth = 42;
constexpr int listAreaHeight = 253;

inline const std::array<juce::Rectangle<int>, 4> listAreas { {
    { 72, 122, listAreaWidth, listAreaHeight },
    { 312, 123, listAreaWidth, listAreaHeight },
    { 72, 122, listAreaWidth, listAreaHeight },
    { 312, 123, listAreaWidth, listAreaHeight },
} };

inline const std::array<juce::Point<int>, 4> listTextOrigins { {
    { 78, 126 },
    { 319, 126 },
    { 78, 126 },
    { 319, 126 },
} };

constexpr int listRowSpacing = 13;

// The row texts' boxes are 10.8 px high, 1.1 px below each row's top; the
// list's font (and the closed box's) is as high as the box, slightly spread.
constexpr float listTextHeight = 10.8f;
constexpr float listTextOffsetY = 1.1f;
constexpr float listTextKerning = 0.03f;

inline juce::Rectangle<float> listTextArea (juce::Point<int> textOrigin, int row, int width)
{
    return { (float) textOrigin.x, (float) (listRowSpacing * row) + (float) textOrigin.y + listTextOffsetY,
             (float) width, listTextHeight };
}

// Where the hovered-row image (of the given size) goes for a row of an open list.
inline juce::Rectangle<float> hoveredRowArea (juce::Point<int> textOrigin, int row, ImageSize image = hoveredRow)
{
    const auto w = (float) image.width;
    const auto h = (float) image.height;
    return { (float) textOrigin.x - 4.0f,
             (float) (listRowSpacing * row) + (float) textOrigin.y + listTextOffsetY - h / 4.0f + 6.0f, w / 2.0f,
             h / 2.0f };
}

//==============================================================================
// Mode toggles, sized by their image.
inline const std::array<juce::Point<int>, 4> toggleOrigins { {
    { 73, 206 },
    { 313, 206 },
    { 73, 302 },
    { 313, 302 },
} };

inline juce::Rectangle<int> toggleBounds (int tap, ImageSize image = toggle)
{
    return { toggleOrigins[(size_t) tap].x, toggleOrigins[(size_t) tap].y, image.width / 2, image.height / 2 };
}

// The hidden combo boxes that mirror each tap's mode lie under the toggles.
inline const std::array<juce::Rectangle<int>, 4> modeComboBounds { {
    { 73, 206, 60, 20 },
    { 313, 206, 60, 20 },
    { 73, 302, 60, 20 },
    { 313, 302, 60, 20 },
} };

//==============================================================================
// The mix slider: its bounds and handle travel follow from the handle image's
// size so that the handle centre runs from x 149 to x 280 whatever that size.
struct MixTrack
{
    juce::Rectangle<int> bounds;
    float bandX, bandY, bandWidth, bandHeight, startX, endX; // slider coordinates

    juce::Point<float> handleCentre (float proportion) const
    {
        return { startX + (endX - startX) * proportion, bandY + bandHeight * 0.5f };
    }
};

// A missing handle image counts as 0 x 0.
inline MixTrack mixTrack (ImageSize handleImage = mixHandle)
{
    const auto halfWidth = (int) ((float) handleImage.width * 0.5f);
    const auto halfHeight = (int) ((float) handleImage.height * 0.5f);
    const auto lead = halfWidth / 2 + 3;
    return { { 145 - lead, 351 - halfHeight / 2, lead + 165, halfHeight + 12 },
             (float) lead,
             0.0f,
             165.0f,
             12.0f,
             (float) (lead + 4),
             (float) (lead + 135) };
}

// The hover read-out.
inline const juce::Rectangle<int> infoLabelBounds { 106, 350, 200, 24 };

//==============================================================================
// How far around its handle's half-size picture a press still takes a knob's
// handle, and the mix slider's.
constexpr float knobHandleHitMargin = 10.0f;
constexpr float mixHandleHitMargin = 5.0f;

// How far past its bounds a control's pictures can reach: each is drawn at half
// size around a point of the control, the largest (the level indicator,
// 95 x 96) reaching 24 px.
constexpr int controlPaintingMargin = 24;

// The mix handle's half-size picture reaches this far beside and above the
// slider's rectangle.
constexpr int mixPictureReachX = 40;
constexpr int mixPictureReachY = 5;

// An arc track is sampled with its handle's pictures closer together than a
// pixel's worth of travel; this margin covers what lies between the samples.
constexpr int arcPictureReachMargin = 1;

//==============================================================================
// The announcement banner takes the window's top 60 rows (all of them when
// fewer), inset by 10 at the sides and 5 at the top and bottom.
constexpr int bannerBandHeight = 60;
constexpr int bannerInsetX = 10;
constexpr int bannerInsetY = 5;

inline juce::Rectangle<int> bannerBounds (int windowWidth, int windowHeight)
{
    return { bannerInsetX, bannerInsetY, juce::jmax (0, windowWidth - 2 * bannerInsetX),
             juce::jmax (0, juce::jmin (windowHeight, bannerBandHeight) - 2 * bannerInsetY) };
}

//==============================================================================
// The logo area is also the link to the maker's web page.
inline const juce::Rectangle<int> logoArea { 191, 32, 70, 50 };

// The glow overlay's mask lies here and outlines the raised panel.
inline const juce::Point<int> maskOrigin { 32, 27 };

inline juce::Rectangle<float> panelBounds()
{
    return { (float) maskOrigin.x, (float) maskOrigin.y, (float) pillMask.width, (float) pillMask.height };
}
} // namespace EditorLayout
