#include "lv2/Lv2Ui.h"

#include "lv2/Lv2Features.h"
#include "lv2/Lv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// A usable scale: finite, and between a half and eight.
juce::Optional<float> sensibleScale (double value)
{
    if (! std::isfinite (value) || value < 0.5 || value > 8.0)
        return {};

    return (float) value;
}

juce::Optional<float> scaleFactorIn (const LV2_Options_Option* options, const LV2_URID_Map* map)
{
    if (options == nullptr || map == nullptr)
        return {};

    const auto key = map->map (map->handle, LV2_UI__scaleFactor);
    const auto float32 = map->map (map->handle, LV2_ATOM__Float);

    for (auto* option = options; option->key != 0 || option->value != nullptr; ++option)
        if (option->key == key && option->type == float32 && option->size == sizeof (float) && option->value != nullptr)
            return sensibleScale (*static_cast<const float*> (option->value));

    return {};
}

// Frames the host has not sized yet read as one pixel or so.
constexpr int smallestFrame = 16;
} // namespace

// The component on the desktop, inside the host's window. The editor is its
// child, so that a transform can scale it: a transform does nothing to a
// component that is itself on the desktop.
class Lv2Ui::Frame : public juce::Component
{
public:
    explicit Frame (juce::AudioProcessor& processorToUse)
        : processor (processorToUse), editor (processor.createEditorIfNeeded())
    {
        setOpaque (true);

        if (editor != nullptr)
            addAndMakeVisible (*editor);
    }

    ~Frame() override
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
    }

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    // The editor's own size, before any scale.
    juce::Rectangle<int> editorBounds() const
    {
        return editor != nullptr ? juce::Rectangle<int> (editor->getWidth(), editor->getHeight())
                                 : juce::Rectangle<int> (1, 1);
    }

    // The editor at a scale, in the middle of the frame.
    void placeEditor (float editorScale)
    {
        if (editor == nullptr)
            return;

        editor->setScaleFactor (editorScale);
        const auto size = editorBounds().toFloat() * editorScale;
        editor->setTopLeftPosition (juce::roundToInt ((((float) getWidth() - size.getWidth()) * 0.5f) / editorScale),
                                    juce::roundToInt ((((float) getHeight() - size.getHeight()) * 0.5f) / editorScale));
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

private:
    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

std::unique_ptr<Lv2Ui> Lv2Ui::create (LV2UI_Write_Function write, LV2UI_Controller controller,
                                      const LV2_Feature* const* features)
{
    // The host hands over the handle lv2_descriptor's instantiate returned.
    auto* plugin = static_cast<Lv2Plugin*> (const_cast<void*> (Lv2Features::find (features, LV2_INSTANCE_ACCESS_URI)));
    auto* parent = const_cast<void*> (Lv2Features::find (features, LV2_UI__parent));

    if (plugin == nullptr || parent == nullptr || write == nullptr)
        return nullptr;

    Host host;
    host.write = write;
    host.controller = controller;
    host.touch = static_cast<const LV2UI_Touch*> (Lv2Features::find (features, LV2_UI__touch));
    host.resize = static_cast<const LV2UI_Resize*> (Lv2Features::find (features, LV2_UI__resize));
    host.map = static_cast<const LV2_URID_Map*> (Lv2Features::find (features, LV2_URID__map));
    host.parent = parent;
    host.scaleFactor = scaleFactorIn (
        static_cast<const LV2_Options_Option*> (Lv2Features::find (features, LV2_OPTIONS__options)), host.map);

    return std::make_unique<Lv2Ui> (*plugin, host);
}

float Lv2Ui::desktopScale()
{
    // GTK hosts draw at GDK_SCALE when it is set, whatever the desktop says;
    // the window runs in the host's process and goes by the same setting.
    if (std::getenv ("GDK_SCALE") != nullptr)
        return Lv2HostWindow::toolkitScale();

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        if (const auto scale = sensibleScale (display->scale))
            return *scale;

    return 1.0f;
}

float Lv2Ui::scaleToFill (juce::Rectangle<int> physicalFrame, juce::Rectangle<int> editor)
{
    if (editor.isEmpty())
        return 1.0f;

    return juce::jmin ((float) physicalFrame.getWidth() / (float) editor.getWidth(),
                       (float) physicalFrame.getHeight() / (float) editor.getHeight());
}

Lv2Ui::Lv2Ui (Lv2Plugin& pluginToUse, const Host& hostToUse)
    : plugin (pluginToUse), host (hostToUse), parentWindow (hostToUse.parent)
{
    scale = host.scaleFactor.orFallback (desktopScale());
    hostNamesScale = host.scaleFactor.hasValue();
    frame = std::make_unique<Frame> (plugin.getProcessor());

    const auto editor = frame->editorBounds();
    frame->setSize (editor.getWidth(), editor.getHeight());
    frame->addToDesktop (0, parentWindow.getHandle());
    frame->setVisible (true);

    plugin.getProcessor().addListener (this);
    fitToFrame (initialFrame());
    requestFrame();
}

Lv2Ui::~Lv2Ui()
{
    plugin.getProcessor().removeListener (this);
    frame.reset();
}

LV2UI_Widget Lv2Ui::getWidget() const
{
    return frame->getWindowHandle();
}

// The frame in the display's pixels; the components count in the framework's
// own, which on a desktop it sees as scaled are that scale times larger.
void Lv2Ui::fitToFrame (juce::Rectangle<int> physicalFrame)
{
    lastFrame = physicalFrame;
    const auto* peer = frame->getPeer();
    const auto platformScale = peer != nullptr ? (float) peer->getPlatformScaleFactor() : 1.0f;
    const auto editorScale = scaleToFill (physicalFrame, frame->editorBounds());

    frame->setSize (juce::jmax (1, juce::roundToInt ((float) physicalFrame.getWidth() / platformScale)),
                    juce::jmax (1, juce::roundToInt ((float) physicalFrame.getHeight() / platformScale)));
    frame->placeEditor (editorScale / platformScale);
}

// The frame to ask the host for: the editor's size at the window's scale. A
// host that names a scale counts the frame in the display's pixels; the GTK
// hosts, which name none, count in their own and scale the request themselves.
juce::Rectangle<int> Lv2Ui::requestedFrame() const
{
    const auto factor = hostNamesScale ? scale : scale / Lv2HostWindow::toolkitScale();
    return (frame->editorBounds().toFloat() * factor).toNearestInt();
}

// The window's own size until the host has made the frame. GTK hosts also read
// an embedded window's size as a request: counted in the host's pixels when
// GDK_SCALE sets the host's scale, in the display's when the desktop's
// XSETTINGS do (measured with jalv.gtk3), so the window keeps to what it asks
// for in the one case and to the display size in the other.
juce::Rectangle<int> Lv2Ui::initialFrame() const
{
    if (! hostNamesScale && std::getenv ("GDK_SCALE") != nullptr)
        return requestedFrame();

    return (frame->editorBounds().toFloat() * scale).toNearestInt();
}

void Lv2Ui::requestFrame()
{
    if (host.resize == nullptr || host.resize->ui_resize == nullptr)
        return;

    const auto size = requestedFrame();
    host.resize->ui_resize (host.resize->handle, size.getWidth(), size.getHeight());
}

int Lv2Ui::hostResized (int width, int height)
{
    if (width >= smallestFrame && height >= smallestFrame)
        fitToFrame ({ width, height });

    return 0;
}

int Lv2Ui::idle()
{
    messageLoop.dispatchPendingMessages();

    for (std::uint32_t i = 0; i < Lv2Ports::numParameters; ++i)
        if (changedElsewhere[i].exchange (false))
            writeToHost (i);

    // Hosts size the frame on their own schedule, and not all of them say so.
    const auto size = parentWindow.physicalSize();

    if (size.getWidth() >= smallestFrame && size.getHeight() >= smallestFrame && size != lastFrame)
        fitToFrame (size);

    return 0;
}

void Lv2Ui::portEvent (std::uint32_t index, std::uint32_t size, std::uint32_t format, const void* buffer)
{
    if (index >= Lv2Ports::numParameters || format != 0 || size != sizeof (float) || buffer == nullptr)
        return;

    // A port the plug-in has already taken in that disagrees with the
    // parameter means the parameter moved since (a restored state, or an
    // editor change the host missed): the host is told the parameter's value.
    // A port value the plug-in has not run with yet is the host's news, and
    // the plug-in takes it at its next run.
    float value;
    std::memcpy (&value, buffer, sizeof (float));
    auto& ports = plugin.getParameterPorts();

    if (Lv2ParameterPorts::sameBits (value, ports.lastPortValue (index)) && ! ports.matchesParameter (index, value))
        writeToHost (index);
}

void Lv2Ui::writeToHost (std::uint32_t index)
{
    const float value = plugin.getParameterPorts().currentValue (index);
    host.write (host.controller, index, sizeof (float), 0, &value);
}

void Lv2Ui::touchHost (int index, bool grabbed)
{
    if (host.touch != nullptr && host.touch->touch != nullptr
        && juce::isPositiveAndBelow (index, (int) Lv2Ports::numParameters))
        host.touch->touch (host.touch->handle, (std::uint32_t) index, grabbed);
}

void Lv2Ui::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    if (! juce::isPositiveAndBelow (index, (int) Lv2Ports::numParameters))
        return;

    // Values that came from the host's ports go back to nobody.
    if (plugin.getParameterPorts().isPassingOnHostValues())
        return;

    // Changes made on another thread (a state restored by the host) reach the
    // host from the next idle call: the host takes port writes on its UI thread.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        writeToHost ((std::uint32_t) index);
    else
        changedElsewhere[(size_t) index].store (true);
}

void Lv2Ui::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        touchHost (index, true);
}

void Lv2Ui::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        touchHost (index, false);
}

std::uint32_t Lv2Ui::getOptions (LV2_Options_Option* options)
{
    if (options == nullptr || host.map == nullptr)
        return LV2_OPTIONS_ERR_UNKNOWN;

    const auto key = host.map->map (host.map->handle, LV2_UI__scaleFactor);
    const auto float32 = host.map->map (host.map->handle, LV2_ATOM__Float);
    std::uint32_t status = LV2_OPTIONS_SUCCESS;

    for (auto* option = options; option->key != 0; ++option)
    {
        if (option->context != LV2_OPTIONS_INSTANCE || option->key != key)
        {
            status |= LV2_OPTIONS_ERR_BAD_KEY;
            continue;
        }

        option->type = float32;
        option->size = sizeof (float);
        option->value = &scale;
    }

    return status;
}

std::uint32_t Lv2Ui::setOptions (const LV2_Options_Option* options)
{
    if (options == nullptr || host.map == nullptr)
        return LV2_OPTIONS_ERR_UNKNOWN;

    for (auto* option = options; option->key != 0; ++option)
    {
        const LV2_Options_Option one[] { *option, { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };

        if (const auto newScale = scaleFactorIn (one, host.map))
        {
            scale = *newScale;
            hostNamesScale = true;
            fitToFrame (initialFrame());
            requestFrame();
        }
    }

    return LV2_OPTIONS_SUCCESS;
}
