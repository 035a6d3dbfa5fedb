#pragma once

#include <functional>

// The fetch threads of every processor in this module, and the means to stop
// them before the module's code goes away.
//
// A host may delete the last instance and unload the library while a fetch is
// still waiting on the server; a thread left running inside the unloaded code
// crashes the host. So fetches run on joinable threads known here: when the
// last processor goes (and, as a last resort, when the module's statics are
// destroyed) every request in flight is cancelled and every thread joined.
namespace AnnouncementThreads
{
// Runs `work` on a new thread; false when no thread could be started. `work`
// must not wait for the message thread: the thread may be joined from it.
bool launch (std::function<void()> work);

// Cancels every request in flight, waits for every launched thread to end,
// then lets requests run again. Requests started meanwhile fail at once.
void cancelAndWaitForAll();

// Threads launched and not yet joined (finished ones included).
int getNumThreads();

// One per processor: the last one to go cancels and waits for every fetch.
class InstanceScope
{
public:
    InstanceScope();
    ~InstanceScope();

    InstanceScope (const InstanceScope&) = delete;
    InstanceScope& operator= (const InstanceScope&) = delete;
};
} // namespace AnnouncementThreads
