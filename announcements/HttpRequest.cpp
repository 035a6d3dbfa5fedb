#include "announcements/HttpRequest.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <set>

namespace HttpRequest
{
namespace
{
struct Transfer
{
    CURLM* multi = nullptr;
    std::atomic<bool> cancelled { false };
};

struct InFlight
{
    std::mutex lock; // guards transfers and cancelling
    std::set<Transfer*> transfers;
    bool cancelling = false;
};

// Never destroyed: the fetch threads' registry cancels through it while the
// module's statics are torn down, in whatever order that happens.
InFlight& inFlight()
{
    static auto* requests = new InFlight();
    return *requests;
}

// libcurl looks names up on a thread of its own and, when a request ends early
// (time-out or cancel) during a lookup, waits for that lookup to finish: with an
// unanswering name server that is several seconds past the time-out. Told to
// leave the lookup behind (CURLOPT_QUICK_EXIT), it returns at once, and the
// thread it leaves runs libcurl's code until the lookup ends. That is safe only
// while libcurl stays loaded after this module goes, so it is pinned first.
bool pinLibcurl()
{
    static const bool pinned = []
    {
        const auto pin = [] (const char* file)
        { return file != nullptr && dlopen (file, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr; };

        Dl_info info {};

        if (dladdr (reinterpret_cast<void*> (&curl_easy_init), &info) != 0 && info.dli_fname != nullptr
            && juce::String (info.dli_fname).contains ("libcurl"))
            return pin (info.dli_fname);

        return pin ("libcurl-gnutls.so.4") || pin ("libcurl.so.4");
    }();

    return pinned;
}

// libcurl speaks many protocols, local files among them, and by default follows
// a redirect to FTP. A libcurl that cannot be told otherwise is not used.
bool allowOnlyWebProtocols (CURL* easy)
{
    return curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
}

struct Sink
{
    juce::MemoryBlock* body = nullptr;
    size_t maxBytes = 0;
    bool overflowed = false;
};

size_t writeReply (char* data, size_t size, size_t count, void* user)
{
    auto& sink = *static_cast<Sink*> (user);
    const auto bytes = size * count;

    if (sink.body->getSize() + bytes > sink.maxBytes)
    {
        sink.overflowed = true;
        return 0; // makes libcurl end the transfer with a write error
    }

    sink.body->append (data, bytes);
    return bytes;
}

// Registers the transfer so that cancelling can wake it; refuses while cancelling.
bool enter (Transfer& transfer)
{
    auto& requests = inFlight();
    const std::lock_guard<std::mutex> guard (requests.lock);

    if (requests.cancelling)
        return false;

    requests.transfers.insert (&transfer);
    return true;
}

// Once this returns, no other thread touches the transfer's multi handle.
void leave (Transfer& transfer)
{
    auto& requests = inFlight();
    const std::lock_guard<std::mutex> guard (requests.lock);
    requests.transfers.erase (&transfer);
}

Outcome run (CURLM* multi, Transfer& transfer)
{
    for (;;)
    {
        if (transfer.cancelled.load())
            return Outcome::cancelled;

        int running = 0;

        if (curl_multi_perform (multi, &running) != CURLM_OK)
            return Outcome::failed;

        if (running == 0)
            return Outcome::replied;

        // curl_multi_wakeup ends this wait at once when the request is cancelled.
        if (curl_multi_poll (multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
            return Outcome::failed;
    }
}
} // namespace

Outcome perform (const juce::String& address, const Options& options, juce::MemoryBlock& body)
{
    body.reset();

    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    curl_slist* headers = nullptr;
    Sink sink { &body, options.maxBodyBytes, false };
    auto outcome = Outcome::failed;

    if (easy != nullptr && multi != nullptr && allowOnlyWebProtocols (easy))
    {
        const auto timeout = (long) juce::jmax (1, options.timeoutMs);

        curl_easy_setopt (easy, CURLOPT_URL, address.toRawUTF8());
        curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, timeout);
        curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, timeout);
        curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
        curl_easy_setopt (easy, CURLOPT_MAXREDIRS, (long) options.maxRedirects);
        curl_easy_setopt (easy, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) options.maxBodyBytes);
        curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, writeReply);
        curl_easy_setopt (easy, CURLOPT_WRITEDATA, &sink);
        if (pinLibcurl())
            curl_easy_setopt (easy, CURLOPT_QUICK_EXIT, 1L);

        curl_easy_setopt (easy, CURLOPT_USERAGENT,
                          (juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version).toRawUTF8());

        if (options.method == Method::postWithEmptyBody)
        {
            curl_easy_setopt (easy, CURLOPT_POST, 1L);
            curl_easy_setopt (easy, CURLOPT_POSTFIELDS, "");
            curl_easy_setopt (easy, CURLOPT_POSTFIELDSIZE, 0L);

            // libcurl would add a form content type to a POST; the body is empty and has none.
            headers = curl_slist_append (headers, "Content-Type:");
            curl_easy_setopt (easy, CURLOPT_HTTPHEADER, headers);
        }

        Transfer transfer;
        transfer.multi = multi;

        if (! enter (transfer))
        {
            outcome = Outcome::cancelled;
        }
        else
        {
            if (curl_multi_add_handle (multi, easy) == CURLM_OK)
            {
                outcome = run (multi, transfer);

                if (outcome == Outcome::replied)
                {
                    int queued = 0;
                    outcome = Outcome::failed;

                    while (auto* message = curl_multi_info_read (multi, &queued))
                    {
                        if (message->msg != CURLMSG_DONE || message->easy_handle != easy)
                            continue;

                        if (message->data.result == CURLE_OK)
                            outcome = Outcome::replied;
                        else if (sink.overflowed || message->data.result == CURLE_FILESIZE_EXCEEDED)
                            outcome = Outcome::tooLarge;
                    }
                }

                curl_multi_remove_handle (multi, easy);
            }

            leave (transfer);
        }
    }

    if (easy != nullptr)
        curl_easy_cleanup (easy);

    if (multi != nullptr)
        curl_multi_cleanup (multi);

    curl_slist_free_all (headers);

    if (outcome != Outcome::replied)
        body.reset();

    return outcome;
}

void beginCancelling()
{
    auto& requests = inFlight();
    const std::lock_guard<std::mutex> guard (requests.lock);
    requests.cancelling = true;

    for (auto* transfer : requests.transfers)
    {
        transfer->cancelled.store (true);
        curl_multi_wakeup (transfer->multi);
    }
}

void endCancelling()
{
    auto& requests = inFlight();
    const std::lock_guard<std::mutex> guard (requests.lock);
    requests.cancelling = false;
}
} // namespace HttpRequest
