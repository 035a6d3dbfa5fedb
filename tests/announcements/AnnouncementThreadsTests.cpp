#include "StandInServer.h"

#include "announcements/AnnouncementState.h"
#include "announcements/AnnouncementThreads.h"
#include "processor/VELLOTAPAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
// The server holds every list request for a long time and would then answer
// with a list: a fetch that was not really cancelled would land "late".
const char* const heldReply = R"({ "list": { "delay": 20, "body": "{\"announcements\": [{\"id\": \"late\"}]}" } })";

void pointAt (AnnouncementState& state, const StandInServer& server)
{
    auto settings = state.getSettings();
    settings.serverBaseUrl = server.getBaseUrl();
    state.setSettings (settings);
}

bool isEmpty (AnnouncementState& state)
{
    const juce::ScopedLock lock (state.announcementsLock);
    return state.announcements.empty();
}

struct FetchProbe
{
    std::atomic<bool> returned { false };

    bool launch (std::shared_ptr<AnnouncementState> state)
    {
        return AnnouncementThreads::launch (
            [this, state]
            {
                state->fetchAnnouncements();
                returned = true;
            });
    }
};
} // namespace

TEST (AnnouncementThreads, CancelAndWaitEndsAFetchTheServerHoldsOpen)
{
    StandInServer server;
    ASSERT_TRUE (server.isRunning()) << server.getError();
    server.setBehaviour (heldReply);

    auto state = std::make_shared<AnnouncementState>();
    pointAt (*state, server);

    FetchProbe probe;
    ASSERT_TRUE (probe.launch (state));
    ASSERT_TRUE (server.waitForRequests (1, 10000)); // the request is in flight

    AnnouncementThreads::cancelAndWaitForAll();

    EXPECT_TRUE (probe.returned.load());
    EXPECT_EQ (AnnouncementThreads::getNumThreads(), 0);
    EXPECT_TRUE (isEmpty (*state)); // the held reply never landed
    EXPECT_EQ (state.use_count(), 1); // the thread let go of its share

    // Requests run again afterwards.
    server.setBehaviour (R"({ "list": { "body": "{\"announcements\": [{\"id\": \"again\"}]}" } })");
    state->fetchAnnouncements();
    Announcement first;
    ASSERT_TRUE (state->getFirstAnnouncement (first));
    EXPECT_EQ (first.id, "again");
}

TEST (AnnouncementThreads, OnlyTheLastProcessorToGoCancelsTheFetches)
{
    StandInServer server;
    ASSERT_TRUE (server.isRunning()) << server.getError();
    server.setBehaviour (heldReply);

    auto first = std::make_unique<VELLOTAPAudioProcessor>();
    auto second = std::make_unique<VELLOTAPAudioProcessor>();
    pointAt (*first->announcementState, server);

    // As the editor's launch message does: the thread holds its own share.
    FetchProbe probe;
    ASSERT_TRUE (probe.launch (first->announcementState));
    ASSERT_TRUE (server.waitForRequests (1, 10000));

    const std::weak_ptr<AnnouncementState> released = first->announcementState;
    first.reset();
    juce::Thread::sleep (200);
    EXPECT_FALSE (probe.returned.load()); // another instance lives: the fetch goes on
    EXPECT_FALSE (released.expired()); // and keeps the state it writes to

    second.reset();
    EXPECT_TRUE (probe.returned.load());
    EXPECT_EQ (AnnouncementThreads::getNumThreads(), 0);
    EXPECT_TRUE (released.expired());
}

TEST (AnnouncementThreads, AProcessorStartsWithAnEmptyListOfItsOwn)
{
    VELLOTAPAudioProcessor a, b;
    ASSERT_NE (a.announcementState, nullptr);
    EXPECT_NE (a.announcementState, b.announcementState);
    EXPECT_TRUE (isEmpty (*a.announcementState));
    EXPECT_EQ (a.announcementState->getSettings().serverBaseUrl, AnnouncementState::getDefaultSettings().serverBaseUrl);
}
