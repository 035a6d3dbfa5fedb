/*
 * Exercises the note dropdown at two levels: alone under a plain parent, with pointer events and
 * parameter changes passed straight to it, and inside the real editor, where an open list also
 * affects the toggles and the other dropdowns. The first fixture covers opening, hovering, picking
 * a row, host gestures, thread handling and drawing. Note indexes start at 0 while the box's item
 * ids start at 1, so an expected id is the index plus one throughout. Tests that depend on queued
 * messages must pump the message loop themselves, as nothing else runs it.
 */
#include "ControlTestSupport.h"

#include "../support/MessagePump.h"
#include "editor/CustomDropdown.h"
#include "editor/EditorLayout.h"
#include "editor/ModeToggle.h"
#include "editor/VELLOTAPAudioProcessorEditor.h"
#include "processor/ParameterIds.h"
#include "processor/VELLOTAPAudioProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// A dropdown of tap 1 placed as the editor places it, under a plain parent
// (so every call into the editor is skipped), listening to its own box as the
// editor makes it.
class CustomDropdownTest : public ::testing::Test
{
protected:
    CustomDropdownTest()
    {
        parent.setBounds (0, 0, EditorLayout::editorWidth, EditorLayout::editorHeight);
        dropdown = makeDropdown();
    }

    // Also called by tests that need a second dropdown built after the parameter has changed. The
    // caller owns the result, and the parent only refers to it; a component takes itself out of
    // its parent when destroyed.
    std::unique_ptr<CustomDropdown> makeDropdown()
    {
        auto d = std::make_unique<CustomDropdown> (processor.parameters, ParameterIds::delay1Note, solidImage (86, 508),
                                                   solidImage (78, 36));
        d->addListener (d.get());
        parent.addAndMakeVisible (*d);
        d->setBounds (EditorLayout::dropdownBounds[0]);
        // Placing the list is what allows a press to open it; a dropdown that never gets this call
        // stays closed when pressed.
        d->setPopupPosition (EditorLayout::listAreas[0].getX(), EditorLayout::listAreas[0].getY());
        d->listTextX = EditorLayout::listTextOrigins[0].x;
        d->listTextY = EditorLayout::listTextOrigins[0].y;
        return d;
    }

    int noteIndex() const { return note.getIndex(); }
    // Goes through the normalised 0 to 1 range that hosts use; with 19 notes, index 9 becomes 9 /
    // 18 = 0.5. Listeners are told on the calling thread and no gesture is sent around the change.
    void setNoteIndex (int index) { note.setValueNotifyingHost (note.convertTo0to1 ((float) index)); }

    // What the editor does with a pointer event of its own while the list is open.
    juce::MouseEvent parentEvent (int x, int y) { return mouseEventAt (parent, { (float) x, (float) y }); }

    // Declaration order matters: the note reference is taken from the processor, so the processor
    // comes first, and the dropdown comes last so that it is destroyed before the parent and the
    // parameters it uses.
    VELLOTAPAudioProcessor processor;
    juce::AudioParameterChoice& note =
        *dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (ParameterIds::delay1Note));
    juce::Component parent;
    std::unique_ptr<CustomDropdown> dropdown;
};
} // namespace

// Item ids cannot start at 0, which a combo box keeps for "nothing selected"; index 7 is therefore
// id 8.
TEST_F (CustomDropdownTest, StartsOnTheParametersNote)
{
    struct Case
    {
        int index;
        const char* text;
    } cases[] = { { 0, "off" }, { 7, "1/4" }, { 18, "1/32D" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Set before the new dropdown exists, so that one has to read the current value itself
        // instead of hearing of a change.
        setNoteIndex (c.index);
        const auto d = makeDropdown();
        EXPECT_EQ (d->getSelectedId(), c.index + 1);
        EXPECT_EQ (d->getText(), c.text);
        EXPECT_EQ (d->getNumItems(), 19);
        EXPECT_FALSE (d->isOpen);
        EXPECT_EQ (d->hoveredRow, -1);
    }
}

TEST_F (CustomDropdownTest, OpensOnAPressOnlyOnceItsListIsPlaced)
{
    // Uses the right button on purpose: opening does not depend on which button is pressed.
    dropdown->mouseDown (mouseEventAt (*dropdown, { 5, 5 }, rightButton));
    EXPECT_TRUE (dropdown->isOpen);

    // A press on an open dropdown changes nothing; closing clears the hover.
    dropdown->hoveredRow = 4;
    dropdown->mouseDown (mouseEventAt (*dropdown, { 5, 5 }));
    EXPECT_TRUE (dropdown->isOpen);
    dropdown->closePopup();
    EXPECT_FALSE (dropdown->isOpen);
    EXPECT_EQ (dropdown->hoveredRow, -1);

    CustomDropdown unplaced (processor.parameters, ParameterIds::delay2Note, {}, {});
    unplaced.mouseDown (mouseEventAt (unplaced, { 5, 5 }));
    EXPECT_FALSE (unplaced.isOpen);
}

// The points just above row 0 matter because integer division rounds toward zero: (125 - 126) / 13
// is 0, so a row worked out without a check of its own would wrongly be row 0. The right edge is
// exclusive: 72 + 42 = 114 is outside and 113 is the last column.
TEST_F (CustomDropdownTest, HoveredRowFollowsThePointerInTheTextColumn)
{
    // The list area is (72, 122, 42, 253); row r's band is 126 + 13r .. 138 + 13r,
    // and the text column starts at x 78.
    struct Case
    {
        const char* name;
        juce::Point<int> pointer;
        int row;
    } cases[] = {
        { "row 0, top of its band", { 78, 126 }, 0 },
        { "a pixel above row 0", { 90, 125 }, -1 },
        { "a pixel left of the text column", { 77, 130 }, -1 },
        { "row 0, bottom of its band", { 90, 138 }, 0 },
        { "row 1", { 90, 139 }, 1 },
        { "row 18, last pixel of the area's width", { 113, 365 }, 18 },
        { "left of the text column", { 75, 130 }, -1 },
        { "right of the area", { 114, 130 }, -1 },
        { "inside, above row 0", { 90, 124 }, -1 },
        { "row 18, bottom of its band", { 90, 372 }, 18 },
        { "inside, below row 18", { 90, 373 }, -1 },
        { "outside, below the area", { 90, 380 }, -1 },
    };

    dropdown->openPopup();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // No case expects row 7, so an update that left the old value in place would fail every
        // row of the table.
        dropdown->hoveredRow = 7;
        dropdown->updateHoveredRow (parentEvent (c.pointer.x, c.pointer.y));
        EXPECT_EQ (dropdown->hoveredRow, c.row);
    }

    dropdown->closePopup();
    // This point is on row 1 while the list is open, so -1 shows that a closed list ignores the
    // pointer.
    dropdown->updateHoveredRow (parentEvent (90, 139));
    EXPECT_EQ (dropdown->hoveredRow, -1);
}

// Selecting is looser than hovering: x 73 lies left of the text column, where no row is hovered,
// yet a release at y 156 picks (156 - 126) / 13 = row 2. The gaps above row 0 and below row 18
// belong to the area, so a release there neither picks nor closes.
TEST_F (CustomDropdownTest, ReleaseSelectsTheRowUnderItOrClosesOutside)
{
    struct Case
    {
        const char* name;
        juce::Point<int> release;
        int expectedIndex; // the note afterwards
        bool staysOpen;
    } cases[] = {
        { "row 0 is off", { 90, 130 }, 0, false },
        { "row 18 is 1/32D", { 80, 370 }, 18, false },
        { "x is not tested inside the area", { 73, 156 }, 2, false },
        { "above row 0 stays open", { 90, 123 }, 5, true },
        { "below row 18 stays open", { 90, 374 }, 5, true },
        { "outside closes and keeps the note", { 200, 200 }, 5, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case starts from note 5, which no release point selects, so a 5 afterwards means
        // nothing was written.
        setNoteIndex (5);
        dropdown->openPopup();

        dropdown->selectRowAt (parentEvent (c.release.x, c.release.y));

        EXPECT_EQ (noteIndex(), c.expectedIndex);
        EXPECT_EQ (dropdown->isOpen, c.staysOpen);
        EXPECT_EQ (dropdown->getText(), CustomDropdown::getNoteText (c.expectedIndex));

        // Closes the lists that a release in a gap left open, so the next case starts closed.
        dropdown->closePopup();
        pumpMessages (5); // the box's own change message, which must write nothing more
        EXPECT_EQ (noteIndex(), c.expectedIndex);
    }
}

// The rows depend on their order: the second picks note 9 again because the first left it there,
// and must send the host nothing at all, not even an empty gesture.
TEST_F (CustomDropdownTest, APickIsOneGestureAndAnUnchangedPickSendsNothing)
{
    setNoteIndex (5);

    struct Case
    {
        const char* name;
        int row;
        const char* traffic;
    } cases[] = {
        { "a new note", 9, "BVE" },
        { "the note already set", 9, "" },
        { "back again", 5, "BVE" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh recorder for each row, attached after the starting note was set, so only the
        // pick's own traffic is in the string.
        HostTrafficRecorder host (note);

        dropdown->openPopup();
        // Aims 5 pixels into the row's 13-pixel band; row 9 gives y 248, and (248 - 126) / 13 is 9
        // again.
        dropdown->selectRowAt (parentEvent (90, 126 + 13 * c.row + 5));
        // Pumped before the traffic is read, so that a second write caused by the box's queued
        // change message would show up as extra letters.
        pumpMessages (5);

        EXPECT_EQ (host.traffic, c.traffic);
        EXPECT_EQ (noteIndex(), c.row);
    }

    // The keyboard and wheel stay the box's own, and reach the host the same way.
    HostTrafficRecorder host (note);
    // Synchronous notification calls the listeners before returning, so no pumping is needed here.
    // Id 12 is note index 11.
    dropdown->setSelectedId (12, juce::sendNotificationSync);
    EXPECT_EQ (host.traffic, "BVE");
    EXPECT_EQ (noteIndex(), 11);
}

// Components may only be touched on the message thread, while a host can change a parameter from
// any thread. The dropdown must therefore put off its update instead of selecting the new item
// inside the parameter callback.
TEST_F (CustomDropdownTest, ChangesFromAnotherThreadAreShownOnlyOnTheMessageThread)
{
    setNoteIndex (2);

    std::thread automation ([this] { setNoteIndex (9); });
    automation.join();

    // The thread has been joined, so the parameter already holds 9, but no message has been pumped
    // since: the box must still show id 3, for note 2.
    EXPECT_EQ (dropdown->getSelectedId(), 3) << "touched off the message thread";
    EXPECT_TRUE (pumpMessagesUntil ([this] { return dropdown->getSelectedId() == 10; }, 2000));
    EXPECT_EQ (dropdown->getText(), "1/4D");

    // An update still queued when the dropdown goes is dropped.
    std::thread lateAutomation ([this] { setNoteIndex (4); });
    lateAutomation.join();
    // Destroyed before any pumping, while the update may still be waiting; the pump below then
    // gives a leftover callback its chance to run against a dropdown that is gone.
    dropdown.reset();
    pumpMessages (20);
    EXPECT_EQ (noteIndex(), 4);
}

// Nothing is pumped between the change and the checks, so the box has to be updated within the
// parameter callback itself when that already runs on the message thread.
TEST_F (CustomDropdownTest, ChangesOnTheMessageThreadAreShownAtOnce)
{
    setNoteIndex (13);
    EXPECT_EQ (dropdown->getSelectedId(), 14);
    EXPECT_EQ (dropdown->getText(), "1/16");
}

TEST_F (CustomDropdownTest, ClosedTextIsDrawnAndAnOpenListDrawsNothing)
{
    setNoteIndex (15);

    // Returns how many pixels of the snapshot are not fully transparent, and checks the colour of
    // each on the way. With the list open there are none, so only the count is tested then.
    const auto textPixels = [this]
    {
        const auto snapshot = dropdown->createComponentSnapshot (dropdown->getLocalBounds(), false);
        int drawn = 0;
        for (int y = 0; y < snapshot.getHeight(); ++y)
            for (int x = 0; x < snapshot.getWidth(); ++x)
                if (auto p = snapshot.getPixelAt (x, y); p.getAlpha() > 0)
                {
                    ++drawn;
                    // Only the text colour at 0.7 of its alpha, never a background.
                    EXPECT_LE (p.getAlpha(), 0x94);
                    // Faint edge pixels are left out because their 8-bit colour values are too
                    // coarse for a ratio. For the others, red over blue should be near 230 / 181,
                    // about 1.27, whatever the pixel's alpha.
                    if (p.getAlpha() > 0x40)
                    {
                        EXPECT_NEAR (p.getFloatRed() / p.getFloatBlue(), 0xE6 / (float) 0xB5, 0.05f);
                    }
                }
        return drawn;
    };

    EXPECT_GT (textPixels(), 20);

    dropdown->openPopup();
    EXPECT_EQ (textPixels(), 0);
}

namespace
{
// Uses the real editor, so an opened list reaches the toggles and the other dropdowns. The
// processor is declared first because the editor is built on it and must be destroyed before it.
class CustomDropdownInEditor : public ::testing::Test
{
protected:
    VELLOTAPAudioProcessor processor;
    VELLOTAPAudioProcessorEditor editor { processor };

    // Tap numbers start at 0 here, so dropdown (0) is tap 1.
    CustomDropdown& dropdown (int tap) { return *editor.noteDropdowns[(size_t) tap]; }

    // A snapshot draws this component alone, whatever lies over it in the editor, so false means
    // the dropdown itself painted nothing.
    bool paintsSomething (int tap)
    {
        auto& d = dropdown (tap);
        const auto snapshot = d.createComponentSnapshot (d.getLocalBounds(), false);
        for (int y = 0; y < snapshot.getHeight(); ++y)
            for (int x = 0; x < snapshot.getWidth(); ++x)
                if (snapshot.getPixelAt (x, y).getAlpha() > 0)
                    return true;
        return false;
    }
};
} // namespace

// Taps 0 and 2 share one column, 1 and 3 the other. Opening tap 0 hides toggles 0 and 2 and leaves
// 1 and 3 as they were. Dropdowns 0 and 2 stop painting for different reasons: the first because
// its own list is open, the second because that list covers it.
TEST_F (CustomDropdownInEditor, AnOpenListHidesItsColumnsTogglesAndLetsPressesThrough)
{
    struct Case
    {
        int tap;
        std::array<bool, 4> togglesShown;
        std::array<bool, 4> dropdownsPainting;
    } cases[] = {
        { 0, { false, true, false, true }, { false, true, false, true } },
        { 1, { true, false, true, false }, { true, false, true, false } },
        { 2, { false, true, false, true }, { false, true, false, true } },
        { 3, { true, false, true, false }, { true, false, true, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tap);
        auto& d = dropdown (c.tap);
        d.mouseDown (mouseEventAt (d, { 5, 5 }));
        ASSERT_TRUE (d.isOpen);

        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (editor.modeToggles[(size_t) i]->isVisible(), c.togglesShown[(size_t) i]);
            // Applies to all four dropdowns, not just the open one's column, so a press over any
            // of them falls through to what lies behind.
            EXPECT_TRUE (letsClicksThrough (dropdown (i)));
            // The open list covers the other dropdown of its column.
            EXPECT_EQ (paintsSomething (i), c.dropdownsPainting[(size_t) i]);
        }

        // Closing must undo everything, which the loop below checks, and the next tap relies on
        // starting from that state.
        d.closePopup();

        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_TRUE (editor.modeToggles[(size_t) i]->isVisible());
            EXPECT_TRUE (takesClicks (dropdown (i)));
            EXPECT_TRUE (paintsSomething (i));
        }
    }
}

// The second pass separates the two effects of a press: tap 4 has no place for its list and cannot
// open, yet its press must still close tap 1's list.
TEST_F (CustomDropdownInEditor, APressClosesTheOtherListAndOpensOnlyAPlacedOne)
{
    for (const auto placed : { true, false })
    {
        SCOPED_TRACE (placed ? "placed" : "never placed");
        editor.resized();
        if (! placed)
            dropdown (3).popupArea = {};

        dropdown (0).mouseDown (mouseEventAt (dropdown (0), { 5, 5 }));
        // Given a hover by hand, so that the -1 below proves that closing cleared it.
        dropdown (0).hoveredRow = 3;

        // Calls the handler directly, because with a list open the dropdowns let real presses
        // through.
        dropdown (3).mouseDown (mouseEventAt (dropdown (3), { 5, 5 }));

        EXPECT_FALSE (dropdown (0).isOpen);
        EXPECT_EQ (dropdown (0).hoveredRow, -1);
        EXPECT_EQ (dropdown (3).isOpen, placed);
        // Tap 1's column is back; an open tap 4 list covers the right column.
        EXPECT_TRUE (editor.modeToggles[0]->isVisible());
        EXPECT_TRUE (editor.modeToggles[2]->isVisible());
        // When tap 4 could not open, no list is open at all, so the right column's toggles must be
        // visible as well.
        EXPECT_EQ (editor.modeToggles[1]->isVisible(), ! placed);
        EXPECT_EQ (editor.modeToggles[3]->isVisible(), ! placed);

        dropdown (3).closePopup();
    }
}
