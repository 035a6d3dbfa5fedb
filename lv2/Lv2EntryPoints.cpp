// The two functions an LV2 host looks up in the shared object, and the tables
// of functions they hand out. Only the plug-in's module is built from this file.

#include "lv2/Lv2Plugin.h"
#include "lv2/Lv2Ui.h"
#include "lv2/Lv2Uris.h"

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <cstring>

namespace
{
// The cast is unchecked: the handle must be the pointer that instantiation released to the host,
// and not yet cleaned up.
Lv2Plugin& pluginOf (LV2_Handle handle)
{
    return *static_cast<Lv2Plugin*> (handle);
}

Lv2Ui& uiOf (LV2UI_Handle handle)
{
    return *static_cast<Lv2Ui*> (handle);
}

// The URIs must outlive every use a host makes of the descriptors.
const juce::String& pluginUri()
{
    static const juce::String uri = Lv2Uris::plugin();
    return uri;
}

const juce::String& uiUri()
{
    static const juce::String uri = Lv2Uris::ui();
    return uri;
}

// Hosts keep the returned pointer, so the table is static. An address it doesn't know gets null,
// which tells the host that the extension is unsupported. The flags and features of both calls are
// dropped.
const void* pluginExtensionData (const char* uri)
{
    static const LV2_State_Interface state {
        [] (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle storeHandle, uint32_t,
            const LV2_Feature* const*) { return pluginOf (handle).save (store, storeHandle); },
        [] (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle retrieveHandle, uint32_t,
            const LV2_Feature* const*) { return pluginOf (handle).restore (retrieve, retrieveHandle); },
    };

    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

const void* uiExtensionData (const char* uri)
{
    // The result of idle() goes straight to the host, for which a non-zero value means that the
    // window has closed.
    static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle handle) { return uiOf (handle).idle(); } };

    // The table's own handle stays null because, in this direction, the host passes the UI's
    // handle as the first argument; that is why uiOf() can be used on it.
    static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle handle, int width, int height)
                                       { return uiOf (handle).hostResized (width, height); } };

    static const LV2_Options_Interface options {
        [] (LV2_Handle handle, LV2_Options_Option* wanted) { return uiOf (handle).getOptions (wanted); },
        [] (LV2_Handle handle, const LV2_Options_Option* given) { return uiOf (handle).setOptions (given); },
    };

    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;

    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resize;

    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
        return &options;

    return nullptr;
}
} // namespace

// A host counts up from 0 until it gets null, so this announces exactly one plug-in.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // The entries are positional and must keep the order of LV2_Descriptor. Release hands the
    // instance to the host, and the cleanup entry deletes it; an empty pointer from create()
    // becomes the null that reports failure. The two empty entries are activate and deactivate, so
    // neither changes any state.
    static const LV2_Descriptor descriptor {
        pluginUri().toRawUTF8(),
        [] (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) -> LV2_Handle
        { return Lv2Plugin::create (sampleRate, features).release(); },
        [] (LV2_Handle handle, uint32_t port, void* data) { pluginOf (handle).connectPort (port, data); },
        [] (LV2_Handle) {},
        [] (LV2_Handle handle, uint32_t numSamples) { pluginOf (handle).run (numSamples); },
        [] (LV2_Handle) {},
        [] (LV2_Handle handle) { delete &pluginOf (handle); },
        pluginExtensionData,
    };

    return index == 0 ? &descriptor : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const LV2UI_Descriptor descriptor {
        uiUri().toRawUTF8(),
        [] (const LV2UI_Descriptor*, const char* plugin, const char*, LV2UI_Write_Function write,
            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
        {
            // A host names the plug-in it wants a window for; any other address is refused before
            // anything is created.
            if (plugin == nullptr || pluginUri() != plugin)
                return nullptr;

            auto ui = Lv2Ui::create (write, controller, features);

            if (ui == nullptr)
                return nullptr;

            // The widget is handed over only once the UI exists, so a failed creation leaves the
            // host's variable untouched.
            if (widget != nullptr)
                *widget = ui->getWidget();

            // From here the host owns the UI, until the cleanup entry below deletes it.
            return ui.release();
        },
        [] (LV2UI_Handle handle) { delete &uiOf (handle); },
        [] (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        { uiOf (handle).portEvent (port, size, format, buffer); },
        uiExtensionData,
    };

    return index == 0 ? &descriptor : nullptr;
}
