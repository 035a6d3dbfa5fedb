#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The horizontal image slider of the mix. A press far from the handle makes it
// jump under the pointer; otherwise it is dragged relative to where it was
// grabbed. The framework slider keeps the value, range, attachment, wheel and
// double-click.
class LinearImageSlider : public juce::Slider
{
public:
    LinearImageSlider();
    ~LinearImageSlider() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void valueChanged() override;

    // Only the band's y and height are used: the handle's centre rides on the
    // band's vertical middle, from trackStartX (proportion 0) to trackEndX (1).
    void setTrackGeometry (float bandX, float bandY, float bandWidth, float bandHeight, float trackStartX,
                           float trackEndX, const juce::Image& handleImage);

    juce::Point<float> getHandleCentre() const;
    float getProportion() const;

    juce::Image handleImage;
    juce::Rectangle<float> handleBand;
    float trackStartX = 0.0f;
    float trackEndX = 0.0f;
    float dragStartMouseX = 0.0f;
    float dragStartHandleX = 0.0f;

private:
    void setHandleX (float x);

    // Held from a left-button press to its release: one change gesture per drag.
    std::unique_ptr<juce::Slider::ScopedDragNotification> leftButtonGesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinearImageSlider)
};
