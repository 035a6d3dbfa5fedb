/*
 * Draws and drives a knob whose handle runs along a bowed vertical line or an elliptic arc, whose
 * indicator turns about a pivot, or both. Everything goes through a 0..1 proportion: paint, hit
 * test and repaint area turn it into a position, and a left drag turns the pointer back into a
 * proportion and stores it in the framework slider. A stored change comes back through
 * valueChanged, which repaints. Geometry and handle image arrive together in setArcParameters and
 * must be set before positions mean anything.
 */
#include "editor/ArcSlider.h"

#include "editor/EditorLayout.h"
#include "editor/ImageSliderSupport.h"

#include <cmath>

namespace
{
// Single precision on purpose, with these constants: the layout tables and
// the artwork were worked out with them.
constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;

// Brings atan2's -pi..pi result into 0..2 pi, so -90 degrees becomes 270 and two angles can be
// subtracted on one scale.
float positiveAngle (float angle)
{
    return angle < 0.0f ? angle + twoPi : angle;
}

// The difference of two angles in 0..2 pi stays within one turn either way, so a single correction
// is enough. From 350 to 10 degrees gives -340, which becomes +20. The sign is the direction of
// travel from start to end.
float shorterSweep (float sweep)
{
    if (sweep > pi)
        return sweep - twoPi;
    if (sweep < -pi)
        return sweep + twoPi;
    return sweep;
}
} // namespace

ArcSlider::ArcSlider() : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
{
    setRange (0.0, 1.0, 0.001);
}

ArcSlider::~ArcSlider()
{
    // A slider removed mid-drag still closes its gesture while it is whole.
    leftButtonGesture.reset();
}

void ArcSlider::setArcParameters (float newCentreX, float newCentreY, float newRadiusX, float newRadiusY,
                                  float newStartX, float newStartY, float newEndX, float newEndY,
                                  const juce::Image& newHandleImage, float newHandleWidth, float newHandleHeight)
{
    // Where the old pictures were and where the new ones go.
    repaintPictures();
    // getPictureReach reads these fields, so they all have to change between the two repaint
    // calls: the first covers the old geometry, the second the new.
    centreX = newCentreX;
    centreY = newCentreY;
    radiusX = newRadiusX;
    radiusY = newRadiusY;
    startX = newStartX;
    startY = newStartY;
    endX = newEndX;
    endY = newEndY;
    handleImage = newHandleImage;
    handleWidth = newHandleWidth;
    handleHeight = newHandleHeight;
    repaintPictures();
}

juce::Rectangle<int> ArcSlider::getPictureReach() const
{
    auto reach = getLocalBounds();

    if (handleImage.isValid())
    {
        // A vertical track bows out farthest at its middle and ends at its two
        // ends, all of them sampled; on an arc the samples lie closer together
        // than a pixel's worth of the handle's travel (see the margin).
        constexpr int steps = 64;

        for (int step = 0; step <= steps; ++step)
            reach = reach.getUnion (
                ImageSliderSupport::halfSizeArea (handleImage, getHandlePosition ((float) step / (float) steps)));

        if (! isVerticalTrack())
            reach = reach.expanded (EditorLayout::arcPictureReachMargin);
    }

    // A quarter of the full diagonal is half the diagonal of the half-size picture: an 80 x 60
    // image has a diagonal of 100 and a radius of 25.
    if (indicatorImage.isValid())
    {
        // The half-size indicator turns about its pivot: its corners stay on
        // the circle of its half diagonal.
        const auto radius = std::hypot ((float) indicatorImage.getWidth(), (float) indicatorImage.getHeight()) * 0.25f;
        const auto pivot = juce::Point<float> (centreX, centreY) + EditorLayout::indicatorPivotOffset;
        reach =
            reach.getUnion (juce::Rectangle<float> (pivot.x - radius, pivot.y - radius, radius * 2.0f, radius * 2.0f)
                                .getSmallestIntegerContainer());
    }

    return reach;
}

// The pictures are drawn unclipped around points of the slider, so they are
// repainted through the parent, which also covers what lies outside the bounds.
void ArcSlider::repaintPictures()
{
    if (auto* parent = getParentComponent())
        parent->repaint (parent->getLocalArea (this, getPictureReach()));
    else
        repaint();
}

bool ArcSlider::isVerticalTrack() const
{
    return std::abs (endX - startX) < 2.0f;
}

float ArcSlider::getProportion() const
{
    // An empty range yields 0 instead of a division by zero.
    const auto range = getMaximum() - getMinimum();
    return range > 0.0 ? (float) ((getValue() - getMinimum()) / range) : 0.0f;
}

void ArcSlider::setProportion (float proportion)
{
    setValue (getMinimum() + (getMaximum() - getMinimum()) * (double) proportion, juce::sendNotificationSync);
}

juce::Point<float> ArcSlider::getHandlePosition (float p) const
{
    if (isVerticalTrack())
        return EditorLayout::handlePosition ({ { startX, startY }, { endX, endY }, centreX, radiusX }, p);

    if (p < 0.0f)
        return { startX, startY };

    p = juce::jmin (p, 1.0f);

    // Near the ends the exact end points are returned, since an ellipse with the given radii need
    // not pass through them.
    if (p < 0.001f)
        return { startX, startY };
    if (p > 0.999f)
        return { endX, endY };

    const auto aS = positiveAngle (std::atan2 (startY - centreY, startX - centreX));
    const auto aE = positiveAngle (std::atan2 (endY - centreY, endX - centreX));
    const auto t = aS + p * shorterSweep (aE - aS);
    // The radius parameters are full widths, so 100 gives a half axis of 50. Zero or less falls
    // back to the start point's distance from the centre on that axis.
    const auto rx = radiusX > 0.0f ? radiusX * 0.5f : std::abs (startX - centreX);
    const auto ry = radiusY > 0.0f ? radiusY * 0.5f : std::abs (startY - centreY);
    return { centreX + rx * std::cos (t), centreY + ry * std::sin (t) };
}

// Only the pointer's direction from the centre counts, not its distance.
float ArcSlider::getProportionFromAngle (juce::Point<float> position) const
{
    const auto a = positiveAngle (std::atan2 (position.y - centreY, position.x - centreX));
    const auto aS = positiveAngle (std::atan2 (startY - centreY, startX - centreX));
    const auto aE = positiveAngle (std::atan2 (endY - centreY, endX - centreX));
    const auto sweep = shorterSweep (aE - aS);

    // The offset from the start must have the sweep's sign before dividing. With a start at 350
    // degrees, a sweep of +20 and the pointer at 5, -345 becomes 15, a proportion of 0.75.
    auto rel = a - aS;
    if (sweep > 0.0f && rel < 0.0f)
        rel += twoPi;
    else if (sweep < 0.0f && rel > 0.0f)
        rel -= twoPi;

    // Start and end in nearly the same direction leave no usable sweep to divide by.
    if (std::abs (sweep) > 0.001f)
        return juce::jlimit (0.0f, 1.0f, rel / sweep);
    return 0.0f;
}

float ArcSlider::getIndicatorAngle (float proportion) const
{
    return EditorLayout::indicatorAngle (proportion);
}

void ArcSlider::paint (juce::Graphics& g)
{
    const auto p = getProportion();

    if (indicatorImage.isValid() && ! g.isClipEmpty())
    {
        const auto w = (float) indicatorImage.getWidth();
        const auto h = (float) indicatorImage.getHeight();
        // The order matters: halve the image, move its centre to the origin, turn it, then move it
        // to the pivot. The shift is a quarter of the full size because the image is already
        // halved; turning before it would swing the picture about its corner.
        const auto transform =
            juce::AffineTransform::scale (0.5f)
                .translated (-w * 0.25f, -h * 0.25f)
                .rotated (getIndicatorAngle (p))
                .translated (juce::Point<float> (centreX, centreY) + EditorLayout::indicatorPivotOffset);
        g.drawImageTransformed (indicatorImage, transform, false);
    }

    if (handleImage.isValid())
        ImageSliderSupport::drawHalfSize (g, handleImage, getHandlePosition (p));
}

// Returning false lets the pointer through to whatever lies beneath, which is how knobs sharing a
// rectangle each stay reachable. The handle claims a box widened by a margin, the indicator a
// circle.
bool ArcSlider::hitTest (int x, int y)
{
    const auto px = (float) x;
    const auto py = (float) y;

    if (handleImage.isValid())
    {
        const auto handle = getHandlePosition (getProportion());
        const auto halfW = (float) handleImage.getWidth() * 0.25f + EditorLayout::knobHandleHitMargin;
        const auto halfH = (float) handleImage.getHeight() * 0.25f + EditorLayout::knobHandleHitMargin;

        if (handle.x - halfW <= px && px <= handle.x + halfW && handle.y - halfH <= py && py <= handle.y + halfH)
            return true;
    }

    if (indicatorImage.isValid())
    {
        const auto radius =
            juce::jmax ((float) indicatorImage.getWidth() * 0.5f, (float) indicatorImage.getHeight() * 0.5f) * 0.5f;
        return juce::Point<float> (px, py).getDistanceFrom (juce::Point<float> (centreX, centreY)
                                                            + EditorLayout::indicatorPivotOffset)
               <= radius;
    }

    return false;
}

void ArcSlider::mouseEnter (const juce::MouseEvent&)
{
    ImageSliderSupport::pointerEntered (*this);
}

void ArcSlider::mouseExit (const juce::MouseEvent&)
{
    ImageSliderSupport::pointerLeft (*this);
}

void ArcSlider::mouseDown (const juce::MouseEvent& e)
{
    ImageSliderSupport::pressed (*this);

    // This press is not passed to the framework slider, so its own drag handling does not compete
    // with the one here.
    if (e.mods.isLeftButtonDown() && (handleImage.isValid() || indicatorImage.isValid()))
    {
        dragStartY = e.position.y;
        dragStartProportion = getProportion();
        // Ends a gesture still open before the next begins; assignment alone would construct the
        // new one first and overlap the two.
        leftButtonGesture.reset();
        leftButtonGesture = std::make_unique<juce::Slider::ScopedDragNotification> (*this);
        repaint();
        return;
    }

    juce::Slider::mouseDown (e);
}

// An arc handle jumps to the pointer's angle, while the other two move relative to the press. On a
// track from y 200 to 100, 25 px up adds 0.25; an indicator pressed at 0.4 and moved 30 px up
// reaches 0.6.
void ArcSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && handleImage.isValid())
    {
        auto p = dragStartProportion;

        if (! isVerticalTrack())
            p = getProportionFromAngle (e.position);
        else if (endY != startY) // a zero-length track would write NaN into the parameter
            p = juce::jlimit (0.0f, 1.0f, (e.position.y - dragStartY) / (endY - startY) + dragStartProportion);

        setProportion (p);
        repaint();
    }
    else if (e.mods.isLeftButtonDown() && indicatorImage.isValid())
    {
        // 150 px of vertical travel cover the whole range; up raises.
        setProportion (juce::jlimit (0.0f, 1.0f, dragStartProportion - (e.position.y - dragStartY) / 150.0f));
        repaint();
    }
    else if (isEnabled())
    {
        juce::Slider::mouseDrag (e);
    }
}

void ArcSlider::mouseUp (const juce::MouseEvent& e)
{
    dragStartY = 0.0f;
    dragStartProportion = 0.0f;
    leftButtonGesture.reset();
    juce::Slider::mouseUp (e);
}

void ArcSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::Slider::mouseWheelMove (e, wheel);
}

// Deliberately skips the base class's layout, as the geometry comes from setArcParameters.
void ArcSlider::resized()
{
}

void ArcSlider::valueChanged()
{
    // The reach covers the handle at every value, so one call clears the old position and draws
    // the new.
    repaintPictures();
}
