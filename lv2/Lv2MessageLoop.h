#pragma once

#include <memory>

// Who runs the framework's message loop inside a host. A plug-in instance holds
// a share of a thread of the module's own that runs it; while a window is open
// the host's UI thread runs it instead, from the window's idle calls, since X11
// windows must be served by the thread that made them. The last window to close
// hands the loop back to the thread.
class Lv2MessageLoop
{
public:
    // For a plug-in instance: the module's message thread runs while any
    // instance exists and no window is open.
    class ThreadShare
    {
    public:
        ThreadShare();
        ~ThreadShare();

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;
    };

    // For a window: the calling thread becomes the message thread for as long
    // as any window holds a share.
    class HostDriven
    {
    public:
        HostDriven();
        ~HostDriven();

        // Runs every message that is waiting; called from the host's idle call.
        void dispatchPendingMessages();

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;
    };
};
