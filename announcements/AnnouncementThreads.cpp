/*
 * Keeps a list of the threads launched here so that each can be joined, since destroying a
 * std::thread that is still joinable ends the process. Finished threads are joined at the next
 * launch, the rest when the last InstanceScope goes or the static is destroyed. One mutex guards
 * the list and the instance count, and is not held while waiting for unfinished work.
 */
#include "announcements/AnnouncementThreads.h"

#include "announcements/HttpRequest.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace AnnouncementThreads
{
namespace
{
struct Worker
{
    std::thread thread;
    // Shared with the thread, so the flag stays put when the vector moves or erases its Worker.
    std::shared_ptr<std::atomic<bool>> finished;
};

struct Workers
{
    std::mutex lock; // guards list and instances
    std::vector<Worker> list;
    int instances = 0;

    // Static destruction runs when the module is unloaded: nothing may still
    // be running its code by then.
    ~Workers() { cancelAndWaitForAll(); }
};

Workers& workers()
{
    static Workers all;
    return all;
}

void joinFinished (std::vector<Worker>& list)
{
    for (auto it = list.begin(); it != list.end();)
    {
        if (it->finished->load())
        {
            it->thread.join(); // at most the few instructions after its work
            it = list.erase (it);
        }
        else
        {
            ++it;
        }
    }
}
} // namespace

bool launch (std::function<void()> work)
{
    auto& all = workers();
    const std::lock_guard<std::mutex> guard (all.lock);
    joinFinished (all.list);

    auto finished = std::make_shared<std::atomic<bool>> (false);

    try
    {
        std::thread thread (
            [job = std::move (work), finished]() mutable
            {
                job();
                job = nullptr; // captured shares are released here, not at join
                finished->store (true);
            });

        all.list.push_back ({ std::move (thread), std::move (finished) });
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

void cancelAndWaitForAll()
{
    auto& all = workers();
    std::vector<Worker> running;

    {
        // Taken out under the lock but joined without it, so work that itself calls launch or
        // getNumThreads cannot deadlock with this.
        const std::lock_guard<std::mutex> guard (all.lock);
        running.swap (all.list);
    }

    // Must come before the joins and last until they end: a thread that has not reached its
    // request yet is then refused instead of waiting on the server.
    HttpRequest::beginCancelling();

    for (auto& worker : running)
        worker.thread.join();

    HttpRequest::endCancelling();
}

int getNumThreads()
{
    auto& all = workers();
    const std::lock_guard<std::mutex> guard (all.lock);
    return (int) all.list.size();
}

InstanceScope::InstanceScope()
{
    auto& all = workers();
    const std::lock_guard<std::mutex> guard (all.lock);
    ++all.instances;
}

InstanceScope::~InstanceScope()
{
    auto& all = workers();
    bool wasLast = false;

    {
        const std::lock_guard<std::mutex> guard (all.lock);
        // Decided under the lock but acted on after it, because cancelAndWaitForAll takes the same
        // non-recursive mutex.
        wasLast = (--all.instances == 0);
    }

    if (wasLast)
        cancelAndWaitForAll();
}
} // namespace AnnouncementThreads
