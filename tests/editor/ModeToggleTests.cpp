/*
 * Presses, hovers over and paints ModeToggles and compares each toggle's currentMode with the
 * parameter behind it. The fixture's setMode changes a parameter as a host would and mode() reads
 * it back as a plain index, so a test can tell a changed parameter from a toggle that has caught
 * up. That gap matters in the last test, where changes come from another thread and reach the
 * toggle only once messages are pumped.
 */
#include "ControlTestSupport.h"

#include "../support/MessagePump.h"
#include "editor/ModeToggle.h"
#include "editor/VELLOTAPAudioProcessorEditor.h"
#include "processor/ParameterIds.h"
#include "processor/VELLOTAPAudioProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// The toggles reach the editor through the reference they are built with, so
// they are tested inside a real editor.
class ModeToggleTest : public ::testing::Test
{
protected:
    VELLOTAPAudioProcessor processor;
    // Built from the processor and declared after it, so the editor is destroyed first.
    std::unique_ptr<VELLOTAPAudioProcessorEditor> editor = std::make_unique<VELLOTAPAudioProcessorEditor> (processor);

    juce::RangedAudioParameter& modeParameter (int tap)
    {
        return *processor.parameters.getParameter (ParameterIds::taps[(size_t) tap].mode);
    }

    void setMode (int tap, int mode)
    {
        auto& p = modeParameter (tap);
        // Parameters take values from 0 to 1, so the mode index is converted first.
        p.setValueNotifyingHost (p.convertTo0to1 ((float) mode));
    }

    int mode (int tap) { return (int) modeParameter (tap).convertFrom0to1 (modeParameter (tap).getValue()); }

    ModeToggle& toggle (int tap) { return *editor->modeToggles[(size_t) tap]; }
};
} // namespace

TEST_F (ModeToggleTest, EachPressStepsTheModeAsOneGesture)
{
    struct Case
    {
        juce::ModifierKeys button;
        int mode;
        const char* readOut;
    } cases[] = {
        { leftButton, 1, "alternating mode" },
        { leftButton, 2, "offset mode" },
        { leftButton, 0, "standard mode" },
        // Any button steps it.
        { rightButton, 1, "alternating mode" },
        { rightButton, 2, "offset mode" },
        { rightButton, 0, "standard mode" },
    };

    auto& t = toggle (1);
    // The rows form a chain in which each press starts from the mode the last one left, so the
    // first has to start from 0 and 2 has to wrap round to 0.
    ASSERT_EQ (t.currentMode, 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.readOut);
        HostTrafficRecorder host (modeParameter (1));

        t.mouseDown (mouseEventAt (t, { 3, 3 }, c.button));
        t.mouseUp (mouseEventAt (t, { 3, 3 }, c.button));

        EXPECT_EQ (host.traffic, "BVE");
        EXPECT_EQ (mode (1), c.mode);
        EXPECT_EQ (t.currentMode, c.mode);
        EXPECT_TRUE (editor->infoLabel.isVisible());
        EXPECT_EQ (editor->infoLabel.getText(), c.readOut);
        EXPECT_EQ (editor->hoveredControl, nullptr) << "a toggle never claims the timer's read-out";
    }
}

TEST_F (ModeToggleTest, StartsOnTheParametersMode)
{
    // Set before the toggle is built, so only its constructor can have picked the mode up.
    setMode (2, 2);
    ModeToggle late (processor.parameters, ParameterIds::taps[2].mode, *editor);
    EXPECT_EQ (late.currentMode, 2);

    // Without its parameter a press only shows the read-out; nothing breaks.
    ModeToggle orphan (processor.parameters, "no_such_mode", *editor);
    orphan.mouseDown (mouseEventAt (orphan, { 1, 1 }));
    EXPECT_EQ (orphan.currentMode, 0);
}

TEST_F (ModeToggleTest, LeavingHidesTheReadOutWhoeverItBelongedTo)
{
    editor->showInfoFor (editor->modeToggles[0].get());
    toggle (3).mouseEnter (mouseEventAt (toggle (3), { 1, 1 }, {}));
    EXPECT_EQ (editor->infoLabel.getText(), "standard mode");

    // Toggle 3 wrote the text last, yet leaving toggle 0 hides it: unlike the sliders, toggles
    // don't check who owns the read-out.
    toggle (0).mouseExit (mouseEventAt (toggle (0), { 1, 1 }, {}));
    EXPECT_FALSE (editor->infoLabel.isVisible());
}

TEST_F (ModeToggleTest, DrawsTheImageOfItsModeAtHalfSizeInTheCorner)
{
    ModeToggle t (processor.parameters, ParameterIds::taps[0].mode, *editor);
    // Larger than the half-size image, so the empty rest can be checked too.
    t.setBounds (0, 0, 60, 30);
    t.setImages (solidImage (75, 21, juce::Colours::red), solidImage (75, 21, juce::Colours::green), {});

    struct Case
    {
        int mode;
        juce::Colour colour; // transparent: nothing drawn
    } cases[] = {
        { 0, juce::Colours::red },
        { 1, juce::Colours::green },
        { 2, juce::Colours::transparentBlack }, // its image is missing
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        // Changed on the message thread, so the toggle has the new mode before the snapshot is
        // taken.
        setMode (0, c.mode);
        const auto snapshot = t.createComponentSnapshot (t.getLocalBounds(), false);

        const auto drawn = ! c.colour.isTransparent();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x)
            {
                const auto inImage = x < 37 && y < 10; // 75 / 2 x 21 / 2, truncated
                ASSERT_EQ (isDrawn (snapshot, x, y), drawn && inImage) << x << ", " << y;
            }

        if (drawn)
        {
            EXPECT_EQ (snapshot.getPixelAt (18, 5), c.colour);
        }
    }
}

TEST_F (ModeToggleTest, ChangesFromAnotherThreadAreShownOnlyOnTheMessageThread)
{
    auto& t = toggle (0);

    std::thread automation ([this] { setMode (0, 2); });
    // Joined first, so the parameter has certainly changed while no message has run yet; the
    // toggle must still show the old mode.
    automation.join();

    EXPECT_EQ (t.currentMode, 0) << "touched off the message thread";
    EXPECT_TRUE (pumpMessagesUntil ([&t] { return t.currentMode == 2; }, 2000));

    // A change posted from another thread must not undo a later one made on
    // the message thread before the post arrived.
    std::thread lateAutomation ([this] { setMode (0, 1); });
    lateAutomation.join();
    // The post for mode 1 is still waiting when mode 0 is set here. Whatever arrives afterwards
    // must go by the parameter's present value, not by the one that caused the post.
    setMode (0, 0);
    pumpMessages (20);
    EXPECT_EQ (t.currentMode, 0);

    // An update still queued when the toggle goes is dropped.
    {
        ModeToggle extra (processor.parameters, ParameterIds::taps[0].mode, *editor);
        std::thread automationAgain ([this] { setMode (0, 2); });
        // The block ends without pumping, so the extra toggle is destroyed while its update is
        // pending. The editor's own toggle heard the same change and must still reach mode 2.
        automationAgain.join();
    }
    pumpMessages (20);
    EXPECT_EQ (t.currentMode, 2);
}
