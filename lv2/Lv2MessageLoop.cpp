// The framework's Linux message-thread helpers need its X11 declarations, which
// bring in Xlib's macros: they stay in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "lv2/Lv2MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

struct Lv2MessageLoop::ThreadShare::Impl
{
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

Lv2MessageLoop::ThreadShare::ThreadShare() : impl (std::make_unique<Impl>())
{
}

Lv2MessageLoop::ThreadShare::~ThreadShare() = default;

struct Lv2MessageLoop::HostDriven::Impl
{
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};

Lv2MessageLoop::HostDriven::HostDriven() : impl (std::make_unique<Impl>())
{
}

Lv2MessageLoop::HostDriven::~HostDriven() = default;

void Lv2MessageLoop::HostDriven::dispatchPendingMessages()
{
    impl->loop->processPendingEvents();
}
