// The framework's X11 declarations bring in Xlib's macros: they stay in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "lv2/Lv2HostWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

juce::Rectangle<int> Lv2HostWindow::physicalSize() const
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr || handle == nullptr)
        return {};

    ::Window root = 0;
    // XGetGeometry writes through every one of these pointers, so each needs a variable though
    // just the width and height are used.
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;

    // Keeps other threads' Xlib calls on this display out until the method returns.
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    if (juce::X11Symbols::getInstance()->xGetGeometry (display, (::Drawable) (juce::pointer_sized_uint) handle, &root,
                                                       &x, &y, &width, &height, &border, &depth)
        == 0)
        return {};

    return { (int) width, (int) height };
}

float Lv2HostWindow::toolkitScale()
{
    if (const auto* gdkScale = std::getenv ("GDK_SCALE"))
    {
        // atoi stops at the first character that is no digit and gives 0 for plain text: "2" gives
        // 2, while "abc" and "0" fail the range check and leave the answer to the desktop's
        // setting.
        const auto scale = std::atoi (gdkScale);

        if (scale >= 1 && scale <= 8)
            return (float) scale;
    }

    if (const auto* settings = juce::XWindowSystem::getInstance()->getXSettings())
    {
        const auto setting = settings->getSetting (juce::XWindowSystem::getWindowScalingFactorSettingName());

        if (setting.isValid() && setting.type == juce::XWindowSystemUtilities::XSetting::Type::integer
            && setting.integerValue >= 1 && setting.integerValue <= 8)
            return (float) setting.integerValue;
    }

    return 1.0f;
}
