/*
 * Drives a real editor and processor through opening, clicking, closing and resizing, and compares
 * the outcome with what a live server process recorded. A test sets the server's reply, opens the
 * editor through the fixture, then pumps the message loop until a banner, a report or a removal
 * appears. Fetches run on their own threads and hand over to the message thread, so nothing shows
 * up until messages are pumped; several tests rely on this to act while work is still queued. Each
 * test ends by closing the editor and settling the threads and messages left over.
 */
#include "StandInServer.h"

#include "announcements/AnnouncementThreads.h"
#include "editor/GlowOverlay.h"
#include "editor/VELLOTAPAudioProcessorEditor.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// The editor's announcement flow against the stand-in server as a real
// process: each editor opening fetches, shows the first entry, and reports what
// the user does with it; the server's record is what the tests read.

namespace
{
using Editor = VELLOTAPAudioProcessorEditor;

// Builds a single left press for handing straight to mouseDown(), so no window or real pointer is
// involved. The point is in the component's own coordinates, and the same position and time serve
// as the start of the press, which makes it a click without a drag.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<int> point)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto position = point.toFloat();
    const auto now = juce::Time::getCurrentTime();
    return { source,     position, juce::ModifierKeys::leftButtonModifier,
             0.0f,       0.0f,     0.0f,
             0.0f,       0.0f,     &component,
             &component, now,      position,
             now,        1,        false };
}

// The texts are derived from the id, so a check on one field also tells which entry it came from.
Announcement entry (const juce::String& id, const juce::String& link = "https://news.dorvanaudio.example/item")
{
    return { id, "news", "Title of " + id, "Message of " + id, "Read more", link };
}

juce::String listReply (const std::vector<Announcement>& entries)
{
    juce::Array<juce::var> list;

    for (const auto& a : entries)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("id", a.id);
        object->setProperty ("type", a.type);
        object->setProperty ("title", a.title);
        object->setProperty ("message", a.message);
        object->setProperty ("link_text", a.linkText);
        object->setProperty ("link_url", a.linkUrl);
        // A var keeps a reference-counted hold on the object, so the unique_ptr has to give up its
        // ownership here; otherwise both would delete it.
        list.add (juce::var (object.release()));
    }

    auto reply = std::make_unique<juce::DynamicObject>();
    reply->setProperty ("announcements", list);
    return juce::JSON::toString (juce::var (reply.release()), true);
}

// A behaviour whose list reply is `entries`, after `delaySeconds`.
juce::String serving (const std::vector<Announcement>& entries, double delaySeconds = 0.0)
{
    auto list = std::make_unique<juce::DynamicObject>();
    // The reply goes in as a string, JSON text inside JSON, so the body is given literally and not
    // as a nested object.
    list->setProperty ("body", listReply (entries));
    list->setProperty ("delay", delaySeconds);

    auto behaviour = std::make_unique<juce::DynamicObject>();
    behaviour->setProperty ("list", juce::var (list.release()));
    return juce::JSON::toString (juce::var (behaviour.release()), true);
}

// One report as the server saw it. Equality lets whole sequences be compared, order included, and
// the stream operator makes a failed comparison readable, for example "shown(first)".
struct Report
{
    juce::String id, action;
    bool operator== (const Report& other) const { return id == other.id && action == other.action; }
};

std::ostream& operator<< (std::ostream& out, const Report& r)
{
    return out << r.action << "(" << r.id << ")";
}

// Picks the reports out of the server's record, in the order they were recorded. The expectations
// inside run on each call, polling included, so a report with the wrong method or a body fails
// whichever test is reading.
std::vector<Report> reportsOf (const StandInServer& server)
{
    std::vector<Report> reports;

    for (const auto& request : server.getRequests())
    {
        if (request.path != "/api/analytics/announcement")
            continue;

        // The record holds just the query, so a dummy address is put in front to let juce::URL
        // split and unescape it: "announcement_id=first&action=shown" becomes { first, shown }.
        // Names and values are parallel arrays, and a missing name gives index -1, which reads as
        // an empty string.
        const juce::URL url ("http://record/?" + request.query);
        const auto& names = url.getParameterNames();
        const auto& values = url.getParameterValues();
        Report report;
        report.id = values[names.indexOf ("announcement_id")];
        report.action = values[names.indexOf ("action")];
        EXPECT_EQ (request.method, "POST");
        EXPECT_EQ (request.bodyLength, 0);
        reports.push_back (report);
    }

    return reports;
}

int countListRequests (const StandInServer& server)
{
    int n = 0;

    for (const auto& request : server.getRequests())
        n += request.path == "/api/announcements" ? 1 : 0;

    return n;
}

// Changes the address alone and keeps the other settings as they are. It has to run before an
// editor opens, because opening starts the fetch.
void pointAt (AnnouncementState& state, const StandInServer& server)
{
    auto settings = state.getSettings();
    settings.serverBaseUrl = server.getBaseUrl();
    state.setSettings (settings);
}

// For a fetch whose reply has already landed: the fetch threads joined (their
// show messages are posted by then), then every message queued so far
// delivered. A fetch still waiting for its reply is cancelled.
void settleFlow()
{
    // Joining comes before the marker is posted: messages are delivered in order, so once the
    // marker has run, whatever the fetch threads posted has run too. The extra pump at the end is
    // for messages that those messages post in turn.
    AnnouncementThreads::cancelAndWaitForAll();
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    pumpMessagesUntil ([&reached] { return reached; }, 10000);
    pumpMessages (20);
}

// Runs the matching function when a watched component's children change, when
// it is moved or resized, and when it is deleted.
struct Watch : juce::ComponentListener
{
    // A function left unset is skipped, so a test fills in just the events it needs.
    std::function<void (juce::Component&)> onChildren, onResized, onDeleted;

    void componentChildrenChanged (juce::Component& c) override
    {
        if (onChildren)
            onChildren (c);
    }
    void componentMovedOrResized (juce::Component& c, bool, bool) override
    {
        if (onResized)
            onResized (c);
    }
    // Called from the Component destructor, when the derived part is already gone, so the function
    // must not use the component as a banner or an editor.
    void componentBeingDeleted (juce::Component& c) override
    {
        if (onDeleted)
            onDeleted (c);
    }
};

// Gives each test its own server, processor and recorder of opened links. The editor is owned
// here, not by the processor, so it must be closed through close(), which tells the processor
// before deleting it.
class AnnouncementFlow : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order: the editor goes before the processor it belongs to,
    // and the server outlives both.
    StandInServer server;
    VELLOTAPAudioProcessor processor;
    std::unique_ptr<Editor> editor;
    juce::StringArray opened;

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can take a running
        // server for granted.
        ASSERT_TRUE (server.isRunning()) << server.getError();
        pointAt (*processor.announcementState, server);
    }

    void TearDown() override
    {
        // Closing first means that show messages still queued find no editor; settling then keeps
        // threads and messages from running on into the next test.
        close();
        settleFlow();
    }

    // As a host closes the window: the processor lets go of its editor first.
    void close()
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());

        editor.reset();
    }

    // Opens the editor the way a host does, so that it is the active editor;
    // links go to a recorder.
    Editor& open()
    {
        // While an editor is active, createEditorIfNeeded() returns that same one, which the
        // unique_ptr already owns. Closing first makes each call a fresh opening with a fetch of
        // its own.
        close();
        editor.reset (dynamic_cast<Editor*> (processor.createEditorIfNeeded()));
        EXPECT_NE (editor.get(), nullptr);
        editor->setLinkOpener (
            [this] (const juce::String& address)
            {
                opened.add (address);
                return true;
            });
        return *editor;
    }

    bool waitForLaidOutBanner()
    {
        // A banner exists for a while with empty bounds before it is laid out, so its existence
        // alone is not enough for tests that click it or read its position.
        return pumpMessagesUntil (
            [this]
            {
                return editor != nullptr && editor->announcementBanner != nullptr
                       && ! editor->announcementBanner->getBounds().isEmpty();
            },
            10000);
    }

    bool waitForReports (size_t count)
    {
        // Accepts more reports than asked for, so a surplus one does not end in a timeout but
        // shows up in the comparison of the whole sequence that follows. Pumping is needed as well
        // as waiting, since queued reports are sent from messages.
        return pumpMessagesUntil ([&] { return reportsOf (server).size() >= count; }, 10000);
    }

    bool waitForNoBanner()
    {
        return pumpMessagesUntil ([this] { return editor->announcementBanner == nullptr; }, 10000);
    }

    // Needs an open editor with a banner. The reference is good until messages are pumped again,
    // as a queued removal or a new show message deletes the banner.
    AnnouncementBanner& banner() { return *editor->announcementBanner; }

    static juce::Point<int> centreOf (juce::Rectangle<int> area) { return area.getCentre(); }
};
} // namespace

TEST_F (AnnouncementFlow, OpeningShowsTheFirstEntryAndReportsShownBeforeTheBannerIsLaidOut)
{
    const std::vector<Announcement> list { entry ("first"), entry ("second") };
    server.setBehaviour (serving (list));

    // What the server had received, and what size the banner had, at the moment
    // the banner joined the editor and at the moment it got its bounds.
    size_t reportsWhenAdded = 99, reportsWhenLaidOut = 99;
    // Starts non-empty, and the counts above start at 99, so the checks below fail if a callback
    // never runs.
    juce::Rectangle<int> boundsWhenAdded { 1, 1, 1, 1 };
    Watch onEditor, onBanner;
    AnnouncementBanner* watched = nullptr;

    onEditor.onChildren = [&] (juce::Component&)
    {
        // The editor's children can change for other reasons, and again later, so this acts once,
        // on the first change at which the banner exists.
        if (watched != nullptr || editor == nullptr || editor->announcementBanner == nullptr)
            return;

        watched = editor->announcementBanner.get();
        reportsWhenAdded = reportsOf (server).size();
        boundsWhenAdded = watched->getBounds();
        // Attached inside the callback because the bounds may follow before control returns to the
        // test, which would then be too late to see them arrive.
        watched->addComponentListener (&onBanner);
    };
    onBanner.onResized = [&] (juce::Component&) { reportsWhenLaidOut = reportsOf (server).size(); };

    auto& e = open();
    // No message has been pumped since open() returned, so the banner cannot have been added yet.
    e.addComponentListener (&onEditor);
    ASSERT_TRUE (waitForLaidOutBanner());
    // Both components outlive the local watches, so the listeners have to be detached before this
    // function ends.
    e.removeComponentListener (&onEditor);
    banner().removeComponentListener (&onBanner);

    EXPECT_EQ (reportsWhenAdded, 0u);
    EXPECT_TRUE (boundsWhenAdded.isEmpty());
    // None when added and one when laid out: the report reached the server while the banner was in
    // the editor but still had no size.
    EXPECT_EQ (reportsWhenLaidOut, 1u);
    EXPECT_EQ (reportsOf (server), (std::vector<Report> { { "first", "shown" } }));

    // Only the first entry, whole, in a visible child of the editor with the
    // glow above it, which lets clicks on the banner through.
    const auto& shown = banner().getAnnouncement();
    EXPECT_EQ (shown.id, "first");
    EXPECT_EQ (shown.type, "news");
    EXPECT_EQ (shown.title, "Title of first");
    EXPECT_EQ (shown.message, "Message of first");
    EXPECT_EQ (shown.linkText, "Read more");
    EXPECT_EQ (shown.linkUrl, list[0].linkUrl);
    EXPECT_EQ (banner().getParentComponent(), &e);
    EXPECT_TRUE (banner().isVisible());
    EXPECT_EQ (banner().getBounds(), juce::Rectangle<int> (10, 5, 393, 50));
    // A higher child index lies further in front.
    EXPECT_GT (e.getIndexOfChildComponent (e.glowOverlay.get()), e.getIndexOfChildComponent (&banner()));
    // getComponentAt() finds nothing in a hidden component, and this editor was never put on a
    // desktop. The link's bounds are relative to the banner, so the banner's position is added to
    // reach editor coordinates.
    e.setVisible (true);
    const auto linkInEditor = banner().getLinkBounds().getCentre() + banner().getPosition();
    EXPECT_EQ (e.getComponentAt (linkInEditor), &banner());

    EXPECT_EQ (countListRequests (server), 1);
}

TEST_F (AnnouncementFlow, ClickOnTheLinkOrTheCloseMarkReportsFirstThenRemovesTheBanner)
{
    struct Case
    {
        const char* what;
        bool onLink;
        const char* action;
    };

    const Case cases[] = { { "the link", true, "clicked" }, { "the close mark", false, "dismissed" } };

    server.setBehaviour (serving ({ entry ("the-entry", "https://news.dorvanaudio.example/a?b=c") }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case counts from zero, so the two reports expected below are this opening's "shown"
        // and the click's own action.
        server.clearRequests();
        opened.clear();
        open();
        ASSERT_TRUE (waitForLaidOutBanner());

        // The report must have reached the server when the banner goes.
        size_t reportsWhenRemoved = 0;
        Watch onBanner;
        // Counts at the moment of deletion. Counting after the wait could not tell a report sent
        // before the removal from one sent just after it. The banner is deleted before this watch
        // goes out of scope, so nothing needs detaching.
        onBanner.onDeleted = [&] (juce::Component&) { reportsWhenRemoved = reportsOf (server).size(); };
        banner().addComponentListener (&onBanner);

        auto& b = banner();
        b.mouseDown (mouseAt (b, centreOf (c.onLink ? b.getLinkBounds() : b.getCloseButtonBounds())));

        // Only messages were posted: the banner is still there.
        ASSERT_NE (editor->announcementBanner.get(), nullptr);
        ASSERT_TRUE (waitForNoBanner());

        EXPECT_EQ (reportsWhenRemoved, 2u);
        EXPECT_EQ (reportsOf (server), (std::vector<Report> { { "the-entry", "shown" }, { "the-entry", c.action } }));
        EXPECT_EQ (opened,
                   c.onLink ? juce::StringArray { "https://news.dorvanaudio.example/a?b=c" } : juce::StringArray {});
    }
}

TEST_F (AnnouncementFlow, OnlyWebAddressesAreOpenedButEveryLinkClickIsReportedAndRemovesTheBanner)
{
    struct Case
    {
        const char* link;
        bool opens;
    };

    // An address opens when it starts with http or https in either case. A missing scheme, a
    // different scheme, or a space or tab in front keeps it closed, so the text is not trimmed
    // into a valid address.
    const Case cases[] = {
        { "https://news.dorvanaudio.example/item", true },
        { "HTTP://NEWS.DORVANAUDIO.EXAMPLE/ITEM", true },
        { "", false },
        { "/home/user/notes.html", false },
        { "file:///etc/passwd", false },
        { "news/item.html", false },
        { "ftp://news.dorvanaudio.example/item", false },
        { "mailto:someone@dorvanaudio.example", false },
        { "someone@dorvanaudio.example", false },
        { "javascript:alert(1)", false },
        { " https://news.dorvanaudio.example/item", false },
        { "\thttps://news.dorvanaudio.example/item", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("link \"") + c.link + "\"");
        server.setBehaviour (serving ({ entry ("linked", c.link) }));
        server.clearRequests();
        opened.clear();
        open();
        ASSERT_TRUE (waitForLaidOutBanner());

        // The banner hands over its record's link; the handler decides.
        banner().onLinkClicked (banner().getAnnouncement().linkUrl);
        ASSERT_TRUE (waitForNoBanner());
        ASSERT_TRUE (waitForReports (2));

        // The recorder must hold the link exactly as listed: the upper-case address arrives in
        // upper case, not normalised.
        EXPECT_EQ (opened, c.opens ? juce::StringArray { c.link } : juce::StringArray {});
        EXPECT_EQ (reportsOf (server), (std::vector<Report> { { "linked", "shown" }, { "linked", "clicked" } }));
    }
}

TEST_F (AnnouncementFlow, TwoLinkClicksBeforeTheRemovalOpenAndReportTwice)
{
    server.setBehaviour (serving ({ entry ("twice") }));
    open();
    ASSERT_TRUE (waitForLaidOutBanner());

    // No messages are pumped between the two presses, so both reach the same live banner and each
    // queues a report and a removal. With the "shown" from opening, that makes three reports.
    auto& b = banner();
    b.mouseDown (mouseAt (b, centreOf (b.getLinkBounds())));
    b.mouseDown (mouseAt (b, centreOf (b.getLinkBounds())));
    ASSERT_TRUE (waitForReports (3));
    settleFlow(); // the second removal finds no banner

    EXPECT_EQ (editor->announcementBanner.get(), nullptr);
    EXPECT_EQ (opened.size(), 2);
    EXPECT_EQ (reportsOf (server),
               (std::vector<Report> { { "twice", "shown" }, { "twice", "clicked" }, { "twice", "clicked" } }));
}

TEST_F (AnnouncementFlow, ALinkThatAShellWouldRunReachesTheSystemOpenerAsOneArgument)
{
    // A stand-in opener earlier on PATH records its one argument; a shell that
    // saw the address would create the files named in it.
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto opener = folder.getChildFile ("xdg-open");
    const auto record = folder.getChildFile ("opened.txt");
    // Writes to opened.tmp and renames it, so the poll for opened.txt cannot catch a half-written
    // file. The address is printed without a line break, which allows an exact comparison, and
    // "\n" endings are forced because a stray carriage return would spoil the interpreter line.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened.tmp\"\n"
                                         "mv \"$(dirname \"$0\")/opened.tmp\" \"$(dirname \"$0\")/opened.txt\"\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    const auto marker = [&folder] (int n) { return folder.getChildFile ("ran" + juce::String (n)); };
    // Each marker stands for one way of being interpreted: ran1 for a closed double quote, ran2
    // for $( ), ran3 for backticks and ran4 for a closed single quote.
    const auto link = "https://news.dorvanaudio.example/\"; touch " + marker (1).getFullPathName() + "; echo \"$(touch "
                      + marker (2).getFullPathName() + ")`touch " + marker (3).getFullPathName() + "`' && touch '"
                      + marker (4).getFullPathName();

    const juce::String previousPath (std::getenv ("PATH"));
    setenv ("PATH", (folder.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);

    server.setBehaviour (serving ({ entry ("shell", link) }));
    open();
    editor->setLinkOpener (nullptr); // the system opener
    ASSERT_TRUE (waitForLaidOutBanner());
    banner().onLinkClicked (banner().getAnnouncement().linkUrl);
    ASSERT_TRUE (waitForNoBanner());
    // The opener is a separate process and may finish after the banner has gone, so its record is
    // waited for separately.
    const bool recorded = pumpMessagesUntil ([&record] { return record.existsAsFile(); }, 10000);

    // Restored before the assertion on the result, which leaves the function at once on failure
    // and would keep the changed PATH for later tests.
    setenv ("PATH", previousPath.toRawUTF8(), 1);

    ASSERT_TRUE (recorded);
    EXPECT_EQ (record.loadFileAsString(), link);

    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE (marker (n).exists()) << n;

    // Removes the folder with its contents; TemporaryFile deletes its path as a single file, which
    // does not work for a folder that is not empty.
    folder.deleteRecursively();
}

TEST_F (AnnouncementFlow, EachOpeningShowsTheListsCurrentFirstEntryAgain)
{
    // A later opening whose fetch fails shows the first entry of the last list
    // received; a reply with an empty list leaves nothing to show.
    struct Step
    {
        const char* behaviour;
        const char* shownId; // null: no banner
    };

    // Both strings need names of their own because the steps keep raw pointers into them.
    const auto firstList = serving ({ entry ("kept") });
    const auto blankEntry = serving ({ Announcement {} });
    // The order matters. The error and the dropped connection must follow a good list to show that
    // it is kept, and the empty list then clears it. The last step tells an entry with blank
    // fields apart from having no entry.
    const Step steps[] = {
        { firstList.toRawUTF8(), "kept" },
        { R"({ "list": { "status": 500, "body": "<html>down</html>", "content_type": "text/html" } })", "kept" },
        { R"({ "list": { "drop": true } })", "kept" },
        { R"({ "list": { "body": "{\"announcements\": []}" } })", nullptr },
        { blankEntry.toRawUTF8(), "" }, // still a banner, reported with an empty id
    };

    // The record is not cleared between steps, so this grows with it: three reports of "kept"
    // after the third step, still three after the empty list, then a fourth with an empty id.
    std::vector<Report> expected;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.behaviour);
        server.setBehaviour (step.behaviour);
        open();

        if (step.shownId == nullptr)
        {
            // The list goes empty as the reply lands; the show message follows.
            Announcement first;
            ASSERT_TRUE (
                pumpMessagesUntil ([&] { return ! processor.announcementState->getFirstAnnouncement (first); }, 10000));
            // Safe to call just because the wait above saw the list change: settleFlow() cancels a
            // fetch still waiting for its reply, and the old entry would remain.
            settleFlow();
            EXPECT_EQ (editor->announcementBanner.get(), nullptr);
        }
        else
        {
            expected.push_back ({ step.shownId, "shown" });
            ASSERT_TRUE (waitForReports (expected.size()));
            ASSERT_TRUE (waitForLaidOutBanner());
            EXPECT_EQ (banner().getAnnouncement().id, step.shownId);
        }

        EXPECT_EQ (reportsOf (server), expected);
    }
}

TEST_F (AnnouncementFlow, EditorClosedBeforeItsFetchEndsShowsAndReportsNothingButTheListIsUpdated)
{
    server.setBehaviour (serving ({ entry ("late") }, 0.5));
    open();
    // The request is recorded before the delayed reply goes out, which leaves about half a second
    // to close the editor in mid-fetch.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return countListRequests (server) == 1; }, 10000)); // in flight
    close();

    auto& state = *processor.announcementState;
    Announcement first;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return state.getFirstAnnouncement (first); }, 10000));
    // Delivers the show message of the closed editor, so the check for no reports is made after it
    // had its chance to send one.
    settleFlow();

    EXPECT_EQ (first.id, "late");
    EXPECT_TRUE (reportsOf (server).empty());
}

TEST_F (AnnouncementFlow, ReportOfAClickIsSentEvenWhenTheEditorHasClosedMeanwhile)
{
    server.setBehaviour (serving ({ entry ("closing") }));
    open();
    ASSERT_TRUE (waitForLaidOutBanner());

    auto& b = banner();
    b.mouseDown (mouseAt (b, centreOf (b.getCloseButtonBounds())));
    // Nothing is pumped between the press and this call, so the report has to be carried by its
    // own message and not by the banner or editor.
    close(); // the report and the removal are still queued

    ASSERT_TRUE (waitForReports (2));
    EXPECT_EQ (reportsOf (server), (std::vector<Report> { { "closing", "shown" }, { "closing", "dismissed" } }));
}

TEST_F (AnnouncementFlow, ProcessorDeletedWhileItsFetchRunsLeavesTheFetchItsOwnStateAndShowsNothing)
{
    // Another instance stays, so the fetch is not cancelled but runs to its end
    // into the state its processor released.
    auto other = std::make_unique<VELLOTAPAudioProcessor>();
    pointAt (*other->announcementState, server);
    // A weak pointer watches the state without keeping it alive, so the checks below tell whether
    // the fetch itself holds it.
    std::weak_ptr<AnnouncementState> released = other->announcementState;

    server.setBehaviour (serving ({ entry ("orphan") }, 0.5));
    std::unique_ptr<Editor> otherEditor (dynamic_cast<Editor*> (other->createEditorIfNeeded()));
    // Waits until the request is in flight; deleting the processor any sooner could miss the
    // fetch.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return countListRequests (server) == 1; }, 10000));
    other->editorBeingDeleted (otherEditor.get());
    otherEditor.reset();
    other.reset();

    ASSERT_FALSE (released.expired());
    const auto landed = [&released]
    {
        Announcement first;
        // Locking keeps the state alive while it is read, and gives null if it has already been
        // released.
        const auto state = released.lock();
        return state != nullptr && state->getFirstAnnouncement (first) && first.id == "orphan";
    };
    ASSERT_TRUE (pumpMessagesUntil (landed, 10000));
    settleFlow();

    EXPECT_TRUE (released.expired()); // the last carrier let it go
    EXPECT_TRUE (reportsOf (server).empty());
}

TEST_F (AnnouncementFlow, ASecondShowMessageReplacesTheBannerAndReportsShownAgain)
{
    server.setBehaviour (serving ({ entry ("one") }));
    open();
    ASSERT_TRUE (waitForLaidOutBanner());
    // Turns null when its component is deleted, which proves below that the first banner was
    // destroyed and not merely covered.
    juce::Component::SafePointer<AnnouncementBanner> firstBanner (&banner());

    // A second fetch for the same editor, as a second launch message starts it.
    server.setBehaviour (serving ({ entry ("two"), entry ("one") }));
    Editor::launchAnnouncementFetch (Editor::EditorPointer (editor.get()), processor.announcementState);
    // The old banner stays up until the second reply lands, so the wait is for the new id and not
    // just for a banner.
    ASSERT_TRUE (pumpMessagesUntil (
        [this] { return editor->announcementBanner != nullptr && banner().getAnnouncement().id == "two"; }, 10000));

    EXPECT_EQ (firstBanner.getComponent(), nullptr);
    EXPECT_EQ (banner().getParentComponent(), editor.get());
    EXPECT_EQ (banner().getBounds(), juce::Rectangle<int> (10, 5, 393, 50));
    ASSERT_TRUE (waitForReports (2));
    EXPECT_EQ (reportsOf (server), (std::vector<Report> { { "one", "shown" }, { "two", "shown" } }));

    // A show message that runs while a removal is queued: the removal, which
    // comes after it, takes the new banner away.
    banner().onDismiss ("two");
    Editor::showAnnouncement (Editor::EditorPointer (editor.get()), processor.announcementState);
    ASSERT_NE (editor->announcementBanner.get(), nullptr);
    ASSERT_TRUE (waitForNoBanner());
    ASSERT_TRUE (waitForReports (4));
    // The show call runs at once and reports "shown", while the earlier dismissal is still a
    // queued message. That is why the second "shown" for "two" comes before its "dismissed".
    EXPECT_EQ (
        reportsOf (server),
        (std::vector<Report> { { "one", "shown" }, { "two", "shown" }, { "two", "shown" }, { "two", "dismissed" } }));
}

TEST_F (AnnouncementFlow, BannerTakesTheTopRowsOfTheEditorInsetAtEverySize)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> expected;
    };

    // The width is the editor's less 20 and the height is the editor's less 10, held between 0 and
    // 50. So 413 x 55 gives 393 x 45, 21 x 11 gives 1 x 1, and 15 wide gives 0, not -5. The corner
    // stays at (10, 5) even when there is no room.
    const Case cases[] = {
        { 413, 442, { 10, 5, 393, 50 } }, { 413, 55, { 10, 5, 393, 45 } }, { 413, 60, { 10, 5, 393, 50 } },
        { 413, 10, { 10, 5, 393, 0 } },   { 413, 4, { 10, 5, 393, 0 } },   { 20, 442, { 10, 5, 0, 50 } },
        { 15, 442, { 10, 5, 0, 50 } },    { 21, 11, { 10, 5, 1, 1 } },
    };

    server.setBehaviour (serving ({ entry ("sized") }));
    open();
    ASSERT_TRUE (waitForLaidOutBanner());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // One banner goes through all the sizes, so it must also grow back after shrinking to
        // nothing: height 0 at 413 x 4, then 50 at 20 x 442. Layout happens within this call, so
        // no pumping is needed.
        editor->setSize (c.width, c.height);
        // Makes sure the editor took the size asked for, since a size limit would make the banner
        // check meaningless.
        ASSERT_EQ (editor->getBounds().getWidth(), c.width);
        ASSERT_EQ (editor->getBounds().getHeight(), c.height);
        EXPECT_EQ (banner().getBounds(), c.expected);
    }
}
