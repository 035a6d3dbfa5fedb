#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// An image-drawn knob. The three knobs of one tap share one rectangle, so each
// one claims the pointer only on its own handle or indicator. The framework
// slider keeps the value, range, attachment and the handling of the other
// buttons and the wheel; the left button is handled here.
class ArcSlider : public juce::Slider
{
public:
    ArcSlider();
    ~ArcSlider() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void valueChanged() override;

    // All coordinates in the slider's own pixel space. A track whose ends share
    // their x (within 2 px) is vertical and bowed; any other is an elliptic arc.
    void setArcParameters (float centreX, float centreY, float radiusX, float radiusY, float startX, float startY,
                           float endX, float endY, const juce::Image& handleImage, float handleWidth,
                           float handleHeight);

    juce::Point<float> getHandlePosition (float proportion) const;
    float getProportionFromAngle (juce::Point<float> position) const;
    float getIndicatorAngle (float proportion) const;

    // The value as a linear 0..1 proportion of the current range.
    float getProportion() const;

    // Everything the slider draws at any value, with its own bounds, in its own
    // coordinates: the handle reaches past the bounds where its track bows out.
    juce::Rectangle<int> getPictureReach() const;

    juce::Image handleImage;
    juce::Image indicatorImage;

    float centreX = 0.0f, centreY = 0.0f;
    float radiusX = 0.0f, radiusY = 0.0f;
    float startX = 0.0f, startY = 0.0f;
    float endX = 0.0f, endY = 0.0f;
    float handleWidth = 0.0f, handleHeight = 0.0f;
    float dragStartY = 0.0f;
    float dragStartProportion = 0.0f;

private:
    bool isVerticalTrack() const;
    void setProportion (float proportion);
    void repaintPictures();

    // Held from a left-button press to its release, so the host sees the whole
    // drag as one change gesture (through the attachment's drag start and end).
    std::unique_ptr<juce::Slider::ScopedDragNotification> leftButtonGesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArcSlider)
};
