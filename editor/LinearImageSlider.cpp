/*
 * Runs a horizontal slider whose handle is an image drawn at half its pixel size. The base slider
 * holds the value; painting and hit testing work out the handle's place from it each time, through
 * getProportion and getHandleCentre. Mouse input goes the other way: setHandleX turns an x
 * position into a value, and valueChanged then asks for the redraw. Until setTrackGeometry
 * supplies a valid image, nothing is painted and hitTest turns every point down.
 */
#include "editor/LinearImageSlider.h"

#include "editor/EditorLayout.h"
#include "editor/ImageSliderSupport.h"

LinearImageSlider::LinearImageSlider() : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox)
{
    // A starting range only: a parameter attachment replaces it with the parameter's own.
    setRange (0.0, 1.0, 0.001);
    setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::trackColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::thumbColourId, juce::Colours::transparentBlack);
    setOpaque (false);
    // The half-size handle reaches above and beside the slider's rectangle.
    setPaintingIsUnclipped (true);
}

LinearImageSlider::~LinearImageSlider()
{
    // The notification refers to this slider and reports the drag's end as it goes, so an open
    // drag is closed while the slider is still whole.
    leftButtonGesture.reset();
}

void LinearImageSlider::setTrackGeometry (float bandX, float bandY, float bandWidth, float bandHeight,
                                          float newTrackStartX, float newTrackEndX, const juce::Image& newHandleImage)
{
    handleBand = { bandX, bandY, bandWidth, bandHeight };
    trackStartX = newTrackStartX;
    trackEndX = newTrackEndX;
    handleImage = newHandleImage;
}

// An empty range gives 0 instead of dividing by zero.
float LinearImageSlider::getProportion() const
{
    const auto range = getMaximum() - getMinimum();
    return range > 0.0 ? (float) ((getValue() - getMinimum()) / range) : 0.0f;
}

// With a track from 10 to 110 and a proportion of 0.25, x is 10 + 100 * 0.25 = 35.
juce::Point<float> LinearImageSlider::getHandleCentre() const
{
    return { trackStartX + (trackEndX - trackStartX) * getProportion(),
             handleBand.getY() + handleBand.getHeight() * 0.5f };
}

void LinearImageSlider::setHandleX (float x)
{
    // A track of zero length has no proportion; leave the value alone.
    if (trackEndX == trackStartX)
        return;

    // The inverse of getHandleCentre: on a track from 10 to 110, x = 35 gives 0.25. The callers
    // clamp x to the track first. The synchronous notification delivers the change while the
    // caller's gesture is still open.
    const auto p = (x - trackStartX) / (trackEndX - trackStartX);
    setValue (getMinimum() + (getMaximum() - getMinimum()) * (double) p, juce::sendNotificationSync);
}

void LinearImageSlider::paint (juce::Graphics& g)
{
    if (! handleImage.isValid())
        return;

    ImageSliderSupport::drawHalfSize (g, handleImage, getHandleCentre());
}

bool LinearImageSlider::hitTest (int x, int y)
{
    if (! handleImage.isValid())
        return false;

    const auto handle = getHandleCentre();
    // A quarter of the pixel size is half the drawn size: an 80-pixel image is drawn 40 wide and
    // reaches 20 to each side, plus the margin.
    const auto halfW = (float) handleImage.getWidth() * 0.25f + EditorLayout::mixHandleHitMargin;
    const auto halfH = (float) handleImage.getHeight() * 0.25f + EditorLayout::mixHandleHitMargin;
    const auto px = (float) x;
    const auto py = (float) y;
    return handle.x - halfW <= px && px <= handle.x + halfW && handle.y - halfH <= py && py <= handle.y + halfH;
}

void LinearImageSlider::mouseEnter (const juce::MouseEvent&)
{
    ImageSliderSupport::pointerEntered (*this);
}

void LinearImageSlider::mouseExit (const juce::MouseEvent&)
{
    ImageSliderSupport::pointerLeft (*this);
}

void LinearImageSlider::mouseDown (const juce::MouseEvent& e)
{
    ImageSliderSupport::pressed (*this);

    if (e.mods.isLeftButtonDown())
    {
        // The jump below already belongs to the drag's gesture.
        leftButtonGesture.reset();
        // The old notification is cleared first because assignment alone would start the new drag
        // before ending the old one.
        leftButtonGesture = std::make_unique<juce::Slider::ScopedDragNotification> (*this);

        dragStartMouseX = e.position.x;
        const auto handleX = getHandleCentre().x;
        dragStartHandleX = handleX;

        if (std::abs (e.position.x - handleX) > 20.0f)
        {
            // The start position is the clamped one, while dragStartMouseX stays at the pointer.
            // With a track ending at 110, a press at 135 puts the handle at 110, and dragging back
            // to 125 moves it to 100.
            const auto x = juce::jlimit (trackStartX, trackEndX, e.position.x);
            setHandleX (x);
            dragStartHandleX = x;
        }
    }

    repaint();
}

void LinearImageSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Other buttons open no gesture in mouseDown and record no start position, so they must not
    // move the handle.
    if (! e.mods.isLeftButtonDown())
        return;

    // The handle keeps its offset from the pointer, so an off-centre grab does not jump.
    setHandleX (juce::jlimit (trackStartX, trackEndX, e.position.x - dragStartMouseX + dragStartHandleX));
    repaint();
}

void LinearImageSlider::mouseUp (const juce::MouseEvent& e)
{
    dragStartMouseX = 0.0f;
    dragStartHandleX = 0.0f;
    leftButtonGesture.reset();
    juce::Slider::mouseUp (e);
}

// Empty, so the base slider's own layout does not run; the track comes from setTrackGeometry, not
// from the bounds.
void LinearImageSlider::resized()
{
}

void LinearImageSlider::valueChanged()
{
    // The half-size handle pokes out of the slider's rectangle: clear around it too.
    if (auto* parent = getParentComponent())
        parent->repaint (getBounds().expanded (EditorLayout::mixPictureReachX, EditorLayout::mixPictureReachY));

    repaint();
}
