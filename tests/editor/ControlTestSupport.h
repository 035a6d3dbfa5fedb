#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

// Shared by the control tests: synthetic pointer events and a recorder of
// what a host would see of one parameter.

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

// A pointer event at `position` in `eventComponent`'s coordinates, as the
// framework would deliver it to that component.
inline juce::MouseEvent mouseEventAt (juce::Component& eventComponent, juce::Point<float> position,
                                      juce::ModifierKeys mods = leftButton, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &eventComponent,
             &eventComponent,
             now,
             position,
             now,
             clicks,
             false };
}

// Press at `from`, drag through `to`, release there.
inline void pressDragRelease (juce::Component& c, juce::Point<float> from, juce::Point<float> to,
                              juce::ModifierKeys mods = leftButton)
{
    c.mouseDown (mouseEventAt (c, from, mods));
    c.mouseDrag (mouseEventAt (c, (from + to) * 0.5f, mods));
    c.mouseDrag (mouseEventAt (c, to, mods));
    c.mouseUp (mouseEventAt (c, to, mods));
}

// Records a parameter's host traffic as a string: 'B' begin of a gesture,
// 'V' a value change, 'E' end of a gesture.
class HostTrafficRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostTrafficRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostTrafficRecorder() override { parameter.removeListener (this); }

    std::string traffic;

    // One gesture holding at least one value change and nothing outside it.
    bool isOneGestureWithChanges() const
    {
        return traffic.size() >= 3 && traffic.front() == 'B' && traffic.back() == 'E'
               && traffic.find_first_not_of ('V', 1) == traffic.size() - 1;
    }

private:
    void parameterValueChanged (int, float) override { traffic += 'V'; }
    void parameterGestureChanged (int, bool starting) override { traffic += starting ? 'B' : 'E'; }

    juce::AudioProcessorParameter& parameter;
};

// A solid picture for the controls to draw, so a test can find where it landed.
inline juce::Image solidImage (int width, int height, juce::Colour colour = juce::Colours::red)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// True when the pixel is drawn opaque enough to count as part of the picture.
inline bool isDrawn (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha() > 128;
}

// Whether a component takes presses for itself and for its children.
inline bool takesClicks (juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self && children;
}

// Neither for itself nor for its children.
inline bool letsClicksThrough (juce::Component& c)
{
    bool self = true, children = true;
    c.getInterceptsMouseClicks (self, children);
    return ! self && ! children;
}

// Counts the repaints a component asks for: a cached image of its own is told
// of every area the component or a child of it invalidates, and draws the
// component as usual. The component must be visible, or it asks for none.
struct RepaintCounter : juce::CachedComponentImage
{
    explicit RepaintCounter (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, true); }
    bool invalidateAll() override { return ++requests > 0; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++requests > 0; }
    void releaseResources() override {}

    juce::Component& component;
    int requests = 0;
};

// Luminance steps between horizontal neighbours over an area, on average: an
// enlarged picture has softer steps than one drawn at its size.
inline double detailOf (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x + 1 < area.getRight(); ++x)
            sum += std::abs (pixels.getPixelColour (x + 1, y).getPerceivedBrightness()
                             - pixels.getPixelColour (x, y).getPerceivedBrightness());

    return sum / (double) area.getWidth() / (double) area.getHeight();
}

// A picture stretched to another size, smoothly.
inline juce::Image enlarged (const juce::Image& picture, int width, int height)
{
    juce::Image result (juce::Image::ARGB, width, height, true);
    juce::Graphics g (result);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (picture, result.getBounds().toFloat());
    return result;
}
