#pragma once

#include <juce_graphics/juce_graphics.h>

// The host's X11 window that the plug-in's window is put into.
class Lv2HostWindow
{
public:
    explicit Lv2HostWindow (void* windowHandle) : handle (windowHandle) {}

    void* getHandle() const noexcept { return handle; }

    // Its size in the display's own pixels, or an empty rectangle when the
    // display cannot say.
    juce::Rectangle<int> physicalSize() const;

    // How many display pixels a GTK host gives each of its own: GDK_SCALE in
    // the host's environment, else the desktop's Gdk/WindowScalingFactor
    // (XSETTINGS), else 1. A size the window asks such a host for is counted in
    // the host's pixels.
    static float toolkitScale();

private:
    void* handle = nullptr;
};
