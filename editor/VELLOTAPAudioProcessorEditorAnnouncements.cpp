#include "editor/VELLOTAPAudioProcessorEditor.h"

#include "announcements/AnnouncementThreads.h"
#include "editor/EditorLayout.h"
#include "editor/LinkOpener.h"

#include <algorithm>
#include <utility>

// The announcement flow of one editor opening: launch message -> fetch thread
// -> show message -> banner -> report and removal messages. Every carrier holds
// a safe pointer to the editor and its own share of the announcement state, never
// the processor: an editor or a processor may go at any point in between, and a
// carrier that outlives them still finds the list, its lock and the requests.

void VELLOTAPAudioProcessorEditor::postAnnouncementLaunch()
{
    juce::MessageManager::callAsync ([posting = EditorPointer (this), state = processorRef.announcementState]
                                     { launchAnnouncementFetch (posting, state); });
}

void VELLOTAPAudioProcessorEditor::launchAnnouncementFetch (EditorPointer postingEditor, SharedAnnouncementState state)
{
    // The banner goes to whichever of the processor's editors is active now;
    // none when the posting editor is gone (the fetch still refreshes the list).
    EditorPointer target;

    if (auto* posting = postingEditor.getComponent())
        target = dynamic_cast<VELLOTAPAudioProcessorEditor*> (posting->processorRef.getActiveEditor());

    // When no thread can be started this opening has no fetch and no banner.
    AnnouncementThreads::launch ([target, state = std::move (state)] { runAnnouncementFetch (target, state); });
}

void VELLOTAPAudioProcessorEditor::runAnnouncementFetch (EditorPointer targetEditor, SharedAnnouncementState state)
{
    // This thread may be joined from the message thread while the processor
    // goes, so it only posts and never waits for the message thread.
    state->fetchAnnouncements();
    juce::MessageManager::callAsync ([targetEditor, state] { showAnnouncement (targetEditor, state); });
}

void VELLOTAPAudioProcessorEditor::showAnnouncement (EditorPointer targetEditor, SharedAnnouncementState state)
{
    auto* editor = targetEditor.getComponent();

    if (editor == nullptr)
        return;

    Announcement shown;

    if (! state->getFirstAnnouncement (shown))
        return;

    // A banner already shown leaves only once the new one holds its place.
    auto previous = std::exchange (editor->announcementBanner, std::make_unique<AnnouncementBanner>());
    previous.reset();

    auto& banner = *editor->announcementBanner;
    banner.setAnnouncement (shown);
    banner.onLinkClicked = [targetEditor, state, shown] (const juce::String& link)
    { handleAnnouncementLinkClick (targetEditor, state, shown, link); };
    banner.onDismiss = [targetEditor, state, shown] (const juce::String&)
    { handleAnnouncementDismiss (targetEditor, state, shown); };

    banner.setVisible (true);
    editor->addChildComponent (banner, -1);
    banner.toFront (false);

    // Blocks the message thread for at most the report's time-out and runs no
    // other message meanwhile, so editor and banner are still here afterwards.
    // The banner gets its size only once the report is over.
    state->reportAnnouncementEvent (shown.id, "shown");
    editor->resized();
}

void VELLOTAPAudioProcessorEditor::handleAnnouncementLinkClick (EditorPointer editorPointer,
                                                                SharedAnnouncementState state,
                                                                const Announcement& shown, const juce::String& link)
{
    auto* editor = editorPointer.getComponent();

    if (editor == nullptr)
        return;

    // Addresses come from the server: only web addresses are opened (the
    // opener's own rule, also for the recorder tests put in its place), and
    // never through a shell, so an address is only ever an argument of it.
    if (LinkOpener::isWebAddress (link))
    {
        if (editor->linkOpener != nullptr)
            editor->linkOpener (link);
        else
            LinkOpener::openInBrowser (link);
    }

    postAnnouncementReport (std::move (state), shown, "clicked");
    postAnnouncementRemoval (editorPointer);
}

void VELLOTAPAudioProcessorEditor::handleAnnouncementDismiss (EditorPointer editorPointer,
                                                              SharedAnnouncementState state, const Announcement& shown)
{
    if (editorPointer == nullptr)
        return;

    postAnnouncementReport (std::move (state), shown, "dismissed");
    postAnnouncementRemoval (editorPointer);
}

void VELLOTAPAudioProcessorEditor::postAnnouncementReport (SharedAnnouncementState state, const Announcement& shown,
                                                           const juce::String& action)
{
    // Sent even when the editor has gone by the time it runs.
    juce::MessageManager::callAsync ([state = std::move (state), shown, action]
                                     { state->reportAnnouncementEvent (shown.id, action); });
}

void VELLOTAPAudioProcessorEditor::postAnnouncementRemoval (EditorPointer editorPointer)
{
    // Posted after the report, so the report goes out first; the banner is
    // never deleted inside its own mouse handling.
    juce::MessageManager::callAsync ([editorPointer] { removeAnnouncementBanner (editorPointer); });
}

void VELLOTAPAudioProcessorEditor::removeAnnouncementBanner (EditorPointer editorPointer)
{
    auto* editor = editorPointer.getComponent();

    if (editor == nullptr)
        return;

    // The member is null before the banner is deleted. What lay under it is
    // asked for here: the framework asks for it only while the window is on
    // screen, not for an editor whose host shows it later.
    auto banner = std::move (editor->announcementBanner);

    if (banner != nullptr)
        editor->repaint (banner->getBounds());

    banner.reset();
    editor->resized();
}

void VELLOTAPAudioProcessorEditor::placeAnnouncementBanner()
{
    // The z-order stays: the glow, raised just before, lies above the banner
    // and lets its clicks through.
    if (announcementBanner != nullptr)
        announcementBanner->setBounds (EditorLayout::bannerBounds (getWidth(), getHeight()));
}
