#pragma once

#include "editor/EditorLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

// The glow's settings. A default-constructed record carries the values the
// editor uses, so `GlowOverlay (GlowSettings {})` is the editor's glow.
struct GlowSettings
{
    float maskOffsetX = (float) EditorLayout::maskOrigin.x; // truncated toward zero when used
    float maskOffsetY = (float) EditorLayout::maskOrigin.y;
    juce::Colour innerColour { 0xFFFFE4B5 };
    juce::Colour baseColour { 0xFFFFFFFF };
    juce::Colour midColour { 0xFFFFF5EE };
    float breathStep = 0.14f; // radians per tick
    float flashStep = 0.12f; // radians per tick
    float attack = 0.05f;
    float release = 0.25f;
    float baseLevel = 0.2f;
    float radiusFactor = 0.25f; // of the overlay's larger side
    float peakLevel = 0.8f;
    float minLevel = 0.0f;
    int falloffRadius = 8; // pixels
    int frameRate = 30; // Hz; 0 or less runs no timer
};

// A click-through layer over the whole editor that draws a breathing central
// glow and a glow under the pointer, cut out where the mask shape lies and
// faded in over `falloffRadius` pixels next to the shape's edge.
//
// The frame is rendered at the scale the screen shows the overlay (a host's
// content scale, a high-resolution desktop), every length of the glow grown by
// that scale: the gradients' centres and radii, the mask's offset, its pixels
// (each covering scale x scale screen pixels) and the fade's width. At scale 1
// that is the frame exactly as specified.
class GlowOverlay : public juce::Component, public juce::Timer
{
public:
    explicit GlowOverlay (const GlowSettings& settings);
    ~GlowOverlay() override;

    // The mask is shared, not copied, and must not be drawn into afterwards:
    // what the fade needs from it is worked out once per mask and size.
    void setMaskImage (const juce::Image& mask);
    void setGlowPosition (float x, float y);
    void setBreathing (bool shouldBreathe);
    void triggerFlash();

    void paint (juce::Graphics& g) override;
    void resized() override;

    // One animation tick, as the timer runs it; public so that tests and tools
    // can step the animation without waiting for the clock.
    void timerCallback() override;

    const GlowSettings& getSettings() const noexcept { return settings; }
    const juce::Image& getMaskImage() const noexcept { return maskImage; }
    // The last rendered frame, at getRenderScale(); for reading only, the
    // overlay reuses it.
    const juce::Image& getGlowImage() const noexcept { return glowImage; }
    // Screen pixels per overlay pixel of the last paint (1 until one at another scale).
    float getRenderScale() const noexcept { return renderScale; }
    float getBreathPhase() const noexcept { return breathPhase; }
    float getModulationLevel() const noexcept { return modulationLevel; }
    float getCurrentBaseLevel() const noexcept { return currentBaseLevel; }
    float getGlowX() const noexcept { return glowX; }
    float getGlowY() const noexcept { return glowY; }
    bool isFlashActive() const noexcept { return flashActive; }
    float getFlashPhase() const noexcept { return flashPhase; }
    bool isBreathing() const noexcept { return breathing; }

private:
    // The two gradients of a frame, each absent when its level is too low to
    // draw. A frame is fully given by them, the mask and the image size.
    struct Gradients
    {
        std::optional<juce::ColourGradient> central, pointer;
        bool operator== (const Gradients& other) const { return central == other.central && pointer == other.pointer; }
    };

    Gradients makeGradients() const;
    void renderGradients (const Gradients& gradients);
    void applyMask();
    void updateMaskField();
    void makeGlowImage (int width, int height, float scale);

    GlowSettings settings;
    juce::Image maskImage;
    juce::Image glowImage;
    float breathPhase = 0.0f;
    float modulationLevel = 0.0f;
    float currentBaseLevel = 0.0f;
    float glowX = 0.5f;
    float glowY = 0.5f;
    bool flashActive = false;
    float flashPhase = 0.0f;
    bool breathing = false;
    // The glow image's size in overlay pixels and its screen pixels per
    // overlay pixel: the image itself is that size times the scale.
    int glowWidth = 0, glowHeight = 0;
    float renderScale = 1.0f;

    // What the mask pass needs, kept for one mask, one glow image size and one
    // scale: the glow pixels outside the shape as row spans (the gradients are
    // drawn only there and the pixels under the shape stay cleared, so the
    // cut-out costs nothing), and the pixels of the fade band with their
    // distance to the shape divided by the fade width.
    struct FadePixel
    {
        int x, y;
        float share;
    };

    juce::Image fieldMask;
    int fieldWidth = 0, fieldHeight = 0;
    float fieldScale = 1.0f;
    bool fieldValid = false;
    juce::RectangleList<int> drawableArea;
    std::vector<FadePixel> fadePixels;

    // The gradients `glowImage` holds, masked: a paint that would draw the
    // same ones again draws the image as it is. Once the flash is over and
    // the pointer rests, the 8-bit stop colours stop changing long before the
    // levels settle, so an idle editor's frames cost only the final draw.
    Gradients renderedGradients;
    bool renderedFrameValid = false;

    // What the last repaint asked for was to show: nothing (no value) or these
    // gradients. A tick whose frame is the same asks for no repaint.
    bool drawsNothing() const;
    std::optional<Gradients> describeFrame() const;
    std::optional<Gradients> requestedFrame;
    bool requestedFrameValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlowOverlay)
};
