#pragma once

#include "lv2/Lv2HostWindow.h"
#include "lv2/Lv2MessageLoop.h"
#include "lv2/Lv2Ports.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>

class Lv2Plugin;

// The plug-in's own editor in the host's window.
//
// The editor reaches the processor directly (instance-access); what it changes
// reaches the host as writes to the parameters' ports, inside touch gestures
// where the host takes them, so the host's controls, automation and saved
// ports follow the editor. Everything here runs on the host's UI thread, which
// is the framework's message thread while a window is open.
//
// The window is drawn at the scale the host gives (ui:scaleFactor), else at the
// host's GTK scale (GDK_SCALE in its environment), else at the desktop's scale
// as the framework reads it; and it fills the frame the host makes for it.
class Lv2Ui : private juce::AudioProcessorListener
{
public:
    struct Host
    {
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
        const LV2UI_Touch* touch = nullptr;
        const LV2UI_Resize* resize = nullptr;
        const LV2_URID_Map* map = nullptr;
        void* parent = nullptr;
        juce::Optional<float> scaleFactor;
    };

    // Null when the host lacks what the window needs: the plug-in instance, a
    // parent window, a way to write ports.
    static std::unique_ptr<Lv2Ui> create (LV2UI_Write_Function write, LV2UI_Controller controller,
                                          const LV2_Feature* const* features);

    Lv2Ui (Lv2Plugin& plugin, const Host& host);
    ~Lv2Ui() override;

    // The X11 window the host embeds.
    LV2UI_Widget getWidget() const;

    // The host reports a port's value.
    void portEvent (std::uint32_t index, std::uint32_t size, std::uint32_t format, const void* buffer);

    // The host's idle call: runs the framework's messages and follows the frame.
    int idle();

    // The host gives the window a new size, in the display's pixels.
    int hostResized (int width, int height);

    std::uint32_t getOptions (LV2_Options_Option* options);
    std::uint32_t setOptions (const LV2_Options_Option* options);

    // The scale the window is drawn at when the host names none.
    static float desktopScale();

    // The editor's scale inside a frame of this many display pixels.
    static float scaleToFill (juce::Rectangle<int> frame, juce::Rectangle<int> editor);

private:
    class Frame;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    void writeToHost (std::uint32_t index);
    void touchHost (int index, bool grabbed);
    void fitToFrame (juce::Rectangle<int> physicalFrame);
    juce::Rectangle<int> requestedFrame() const;
    juce::Rectangle<int> initialFrame() const;
    void requestFrame();

    Lv2MessageLoop::HostDriven messageLoop;
    Lv2Plugin& plugin;
    const Host host;
    const Lv2HostWindow parentWindow;
    float scale = 1.0f;
    bool hostNamesScale = false;
    juce::Rectangle<int> lastFrame;
    std::array<std::atomic<bool>, Lv2Ports::numParameters> changedElsewhere {};
    std::unique_ptr<Frame> frame;

    JUCE_DECLARE_NON_COPYABLE (Lv2Ui)
};
