#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// The announcement client's only way onto the network: one HTTP(S) request whose
// whole duration (lookup, connect, send, receive) is bounded by its time-out and
// whose reply is read only up to a size cap.
//
// The framework's URL streams cannot give either bound with libcurl: their
// time-out covers connecting and a stall below 100 bytes a second, so a server
// that trickles a reply holds the caller for ever, and a cancel from another
// thread is noticed only after a wait of up to a second. A request here can be
// cancelled from any thread and returns at once.
namespace HttpRequest
{
enum class Method
{
    get,
    postWithEmptyBody
};

// The time-out and the size cap have no defaults: each request's caller owns
// its bounds (AnnouncementState::Settings holds those of the client).
struct Options
{
    Method method;
    int timeoutMs;
    size_t maxBodyBytes;
    int maxRedirects = 5;
};

enum class Outcome
{
    replied, // a reply was read in full (whatever its status)
    failed, // no reply: lookup, refusal, TLS, protocol error, or the time-out
    tooLarge, // the reply passed maxBodyBytes; what was read is dropped
    cancelled // beginCancelling() ended it, or refused to start it
};

// Sends the request and blocks the calling thread until it is over. The body
// is filled only when the outcome is `replied`.
Outcome perform (const juce::String& address, const Options& options, juce::MemoryBlock& body);

// Ends every request in flight on any thread and makes every request started
// until endCancelling() fail at once. Returns without waiting.
void beginCancelling();
void endCancelling();
} // namespace HttpRequest
