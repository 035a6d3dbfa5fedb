/*
 * Exercises the plug-in's editor by building it on a real processor and calling its mouse
 * handlers, key callbacks and timer tick directly, then comparing members, parameter values, host
 * notifications and drawn pixels with what is expected. Data runs both ways: a parameter change
 * must reach the controls and the read-out, and a user action must reach the host as one complete
 * gesture. A new editor first eases its controls in over 15 ticks, so tests that need settled
 * values run those ticks first. Work posted from another thread or deferred is seen after the
 * message queue has been pumped.
 */
#include "editor/ArcSlider.h"
#include "editor/CustomDropdown.h"
#include "editor/EditorFonts.h"
#include "editor/EditorLayout.h"
#include "editor/GlowOverlay.h"
#include "editor/LinearImageSlider.h"
#include "editor/ModeToggle.h"
#include "editor/PhysicalPixels.h"
#include "editor/VELLOTAPAudioProcessorEditor.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "tests/editor/ControlTestSupport.h"
#include "tests/support/MessagePump.h"

#include "BuildSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Everything the host would hear from the processor: parameter changes and
// the begins and ends of change gestures, as 'V', 'B' and 'E'.
class HostRecorder : private juce::AudioProcessorListener
{
public:
    // Listens from construction to destruction, so the place where a recorder is declared decides
    // what counts: changes made before it leave no letter. The processor is held by reference and
    // must outlive the recorder.
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    // Letters in order of arrival. One finished user edit reads "BVE" and an untouched host reads
    // "". The parameter's index is dropped, so this tells that something changed but not which
    // parameter.
    std::string traffic;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { traffic += 'V'; }
    // The listener interface demands this override. Changes that are not parameter values, such as
    // a new latency, leave no letter.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { traffic += 'B'; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { traffic += 'E'; }

    juce::AudioProcessor& processor;
};

// Gives each test its own processor with an editor already open. Tests that need the editor to
// start from particular values close it, set the parameters and open a new one.
class EditorWindow : public ::testing::Test
{
protected:
    // Declared before the editor because members are destroyed in reverse order: the editor must
    // go while the processor it refers to is still there.
    VELLOTAPAudioProcessor processor;
    std::unique_ptr<VELLOTAPAudioProcessorEditor> editor;

    // If an editor is still open, the new one is fully built before the assignment destroys the
    // old one, so two exist for a moment. Call editor.reset() first where that matters.
    void open() { editor = std::make_unique<VELLOTAPAudioProcessorEditor> (processor); }

    void SetUp() override { open(); }

    // The id has to exist in the parameter tree: an unknown one gives a null pointer, which is
    // dereferenced here.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }

    // Reads the parameter in its own units, for example 121 for a tempo, not the 0 to 1 form the
    // host uses.
    float plainValue (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }

    // Acts like automation: the change goes out to the listeners without a gesture around it, so a
    // recorder that is listening notes a 'V' with no 'B' or 'E'.
    void setPlain (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        // The call expects the normalised value, hence the conversion from plain units first.
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // Finishes the opening sweep without waiting for the real timer. Fifteen ticks are enough from
    // any point, since sweepTick stops at 15 and later ticks leave it there.
    void runSweep()
    {
        for (int tick = 0; tick < 15; ++tick)
            editor->timerCallback();
    }

    // Positions are in the editor's own coordinates, unlike the events made for a child, which
    // count from that child's top left corner.
    juce::MouseEvent editorEvent (juce::Point<float> position) { return mouseEventAt (*editor, position); }
};

// What a control bound to the parameter shows for a value: the parameter's
// range snaps it to the 0.01 step, in single precision.
double snapped (juce::RangedAudioParameter& p, float value)
{
    // Widened to double only after snapping, because sliders hold doubles. That allows exact
    // comparison: 0.85 x 0.6 is about 0.51, and both sides carry the same single-precision 0.51.
    return (double) p.getNormalisableRange().snapToLegalValue (value);
}
} // namespace

//==============================================================================
TEST_F (EditorWindow, ChildrenHaveTheBoundsOfTheLayoutTables)
{
    // A second layout pass must land everything in the same place.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE (pass == 0 ? "first layout" : "second layout");

        // The first pass checks what the constructor left behind, the second what an explicit
        // layout call does on top of it.
        if (pass == 1)
            editor->resized();

        EXPECT_EQ (editor->getBounds(),
                   juce::Rectangle<int> (0, 0, EditorLayout::editorWidth, EditorLayout::editorHeight));

        for (size_t tap = 0; tap < 4; ++tap)
        {
            SCOPED_TRACE ("delay " + std::to_string (tap + 1));
            // One cell serves all three knobs of a delay: they share a rectangle and lie on top of
            // each other, so bounds cannot tell them apart. Their arc arguments do.
            const auto& cell = EditorLayout::knobCells[tap];
            EXPECT_EQ (editor->noteDropdowns[tap]->getBounds(), EditorLayout::dropdownBounds[tap]);
            EXPECT_EQ (editor->noteDropdowns[tap]->popupArea, EditorLayout::listAreas[tap]);
            EXPECT_EQ (editor->noteDropdowns[tap]->listTextX, EditorLayout::listTextOrigins[tap].x);
            EXPECT_EQ (editor->noteDropdowns[tap]->listTextY, EditorLayout::listTextOrigins[tap].y);
            EXPECT_EQ (editor->feedbackKnobs[tap]->getBounds(), cell.bounds);
            EXPECT_EQ (editor->toneKnobs[tap]->getBounds(), cell.bounds);
            EXPECT_EQ (editor->volumeKnobs[tap]->getBounds(), cell.bounds);
            EXPECT_EQ (editor->modeCombos[tap]->getBounds(), EditorLayout::modeComboBounds[tap]);
            EXPECT_FALSE (editor->modeCombos[tap]->isVisible());
            // Sized by the toggle images the editor holds.
            EXPECT_EQ (editor->modeToggles[tap]->getBounds(), EditorLayout::toggleBounds ((int) tap));
        }

        // Without an argument the track is worked out for the default handle size, the one the
        // editor is expected to use.
        const auto track = EditorLayout::mixTrack();
        EXPECT_EQ (editor->mixSlider->getBounds(), track.bounds);
        EXPECT_EQ (editor->mixSlider->handleBand,
                   juce::Rectangle<float> (track.bandX, track.bandY, track.bandWidth, track.bandHeight));
        EXPECT_EQ (editor->mixSlider->trackStartX, track.startX);
        EXPECT_EQ (editor->mixSlider->trackEndX, track.endX);
        // The tempo box gets an empty rectangle: it takes no room on screen, yet remains a child
        // whose text and key callbacks work.
        EXPECT_EQ (editor->tempoEditor.getBounds(), juce::Rectangle<int>());
        EXPECT_EQ (editor->infoLabel.getBounds(), EditorLayout::infoLabelBounds);
        EXPECT_EQ (editor->glowOverlay->getBounds(), editor->getLocalBounds());
        // JUCE paints children in index order, so the last child is the topmost. The glow has to
        // stay there after a second layout too.
        EXPECT_EQ (editor->getChildComponent (editor->getNumChildComponents() - 1), editor->glowOverlay.get());
    }

    // Delay 1's knobs carry names. The feedback knob of delay 2 is checked as an example of one
    // without.
    EXPECT_EQ (editor->feedbackKnobs[0]->getName(), "Delay1_Feedback");
    EXPECT_EQ (editor->toneKnobs[0]->getName(), "Delay1_Tone");
    EXPECT_EQ (editor->volumeKnobs[0]->getName(), "Delay1_Volume");
    EXPECT_EQ (editor->feedbackKnobs[1]->getName(), "");
}

// The three knobs of a cell differ in their arcs and in how they show their position: feedback and
// tone draw a handle image of the layout's size, the volume knob has no handle and draws an
// indicator image instead.
TEST_F (EditorWindow, KnobsGetTheArcArgumentsOfTheirCell)
{
    for (size_t tap = 0; tap < 4; ++tap)
    {
        SCOPED_TRACE ("delay " + std::to_string (tap + 1));
        const auto& cell = EditorLayout::knobCells[tap];

        const struct
        {
            const ArcSlider& knob;
            EditorLayout::ArcArguments expected;
            // A reference, so the empty image in the volume row is a temporary. Binding it in this
            // braced initialiser keeps it alive as long as the array.
            const juce::Image& handle;
        } knobs[] = { { *editor->feedbackKnobs[tap], cell.feedbackArguments(), editor->feedbackHandleImages[tap] },
                      { *editor->toneKnobs[tap], cell.toneArguments(), editor->toneHandleImages[tap] },
                      { *editor->volumeKnobs[tap], cell.levelArguments(), juce::Image() } };

        for (const auto& k : knobs)
        {
            // Recognised by address, not by position in the table, so reordering the rows does not
            // change what is expected.
            const bool level = &k.knob == editor->volumeKnobs[tap];
            EXPECT_EQ (k.knob.centreX, k.expected.centreX);
            EXPECT_EQ (k.knob.centreY, k.expected.centreY);
            EXPECT_EQ (k.knob.radiusX, k.expected.radiusX);
            EXPECT_EQ (k.knob.radiusY, k.expected.radiusY);
            EXPECT_EQ (k.knob.startX, k.expected.startX);
            EXPECT_EQ (k.knob.endX, k.expected.endX);
            EXPECT_EQ (k.knob.startY, k.expected.startY);
            EXPECT_EQ (k.knob.endY, k.expected.endY);
            // Equality of two JUCE images means that they share the same pixel data, so this
            // checks that the knob uses the editor's own image and not a copy. For the volume knob
            // both sides are null images.
            EXPECT_EQ (k.knob.handleImage, k.handle);
            EXPECT_EQ (k.knob.handleWidth, level ? 0.0f : (float) EditorLayout::handle.width);
            EXPECT_EQ (k.knob.handleHeight, level ? 0.0f : (float) EditorLayout::handle.height);
            EXPECT_EQ (k.knob.indicatorImage.isValid(), level);
        }
    }
}

// Opening a list hides the mode toggles of its column, here delays 1 and 3. A layout pass makes
// them visible again without closing the list, so toggle visibility after resized() does not tell
// whether a list is open.
TEST_F (EditorWindow, LayoutShowsAnOpenColumnsTogglesAgainAndKeepsTheListOpen)
{
    editor->noteDropdowns[0]->mouseDown (mouseEventAt (*editor->noteDropdowns[0], { 10, 10 }));
    ASSERT_TRUE (editor->noteDropdowns[0]->isOpen);
    // Without this the last check would prove nothing, because the toggle might have been visible
    // all along.
    ASSERT_FALSE (editor->modeToggles[2]->isVisible());

    editor->resized();

    EXPECT_TRUE (editor->noteDropdowns[0]->isOpen);
    EXPECT_TRUE (editor->modeToggles[0]->isVisible());
    EXPECT_TRUE (editor->modeToggles[2]->isVisible());
}

// Needs no editor, since mixTrack computes its result from the handle size alone. A wider handle
// needs a wider slider, while the travel of its centre must not move within the editor.
TEST (EditorLayout, MixSliderFollowsTheHandleImagesSize)
{
    struct Case
    {
        EditorLayout::ImageSize handle;
        juce::Rectangle<int> bounds;
        // Offsets from the slider's left edge, so they shift when that edge does. Going from no
        // handle to one 71 px wide moves the edge from 142 to 125, 17 px left, and startX grows by
        // the same 17 from 7 to 24. The right edge stays at 310 in both rows, and the vertical
        // middle at 357.
        float bandX, startX, endX;
    } cases[] = {
        { { 71, 36 }, { 125, 342, 185, 30 }, 20, 24, 155 },
        { { 0, 0 }, { 142, 351, 168, 12 }, 3, 7, 138 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.handle.width);
        const auto track = EditorLayout::mixTrack (c.handle);
        EXPECT_EQ (track.bounds, c.bounds);
        EXPECT_EQ (track.bandX, c.bandX);
        EXPECT_EQ (track.startX, c.startX);
        EXPECT_EQ (track.endX, c.endX);
        // The handle centre runs from x 149 to x 280 of the editor either way.
        EXPECT_EQ ((float) track.bounds.getX() + track.startX, 149.0f);
        EXPECT_EQ ((float) track.bounds.getX() + track.endX, 280.0f);
    }
}

//==============================================================================
TEST_F (EditorWindow, OpeningSetsEveryChildUp)
{
    EXPECT_TRUE (editor->isTimerRunning());
    // At 33 ms a tick, the 15 ticks of the opening sweep last about half a second.
    EXPECT_EQ (editor->getTimerInterval(), 33);
    EXPECT_TRUE (editor->glowOverlay->isFlashActive());
    EXPECT_EQ (editor->glowOverlay->getMaskImage(), editor->pillMaskImage);
    EXPECT_EQ (editor->glowOverlay->getSettings().maskOffsetX, 32.0f);
    EXPECT_EQ (editor->glowOverlay->getSettings().maskOffsetY, 27.0f);
    EXPECT_EQ (editor->glowOverlay->getSettings().falloffRadius, 8);
    EXPECT_EQ (editor->glowOverlay->getSettings().frameRate, 30);
    EXPECT_FALSE (editor->infoLabel.isVisible());
    EXPECT_FALSE (takesClicks (editor->infoLabel)) << "the read-out must let the pointer through";
    // JUCE colours put alpha first: 0x94 is 148 of 255, so the text lets some of the artwork
    // through. The tempo box below uses the same red, green and blue with a higher alpha.
    EXPECT_EQ (editor->infoLabel.findColour (juce::Label::textColourId), juce::Colour (0x94E6D1B5));
    EXPECT_EQ (editor->tempoEditor.getText(), "120");
    EXPECT_EQ (editor->tempoEditor.findColour (juce::TextEditor::textColourId), juce::Colour (0xD4E6D1B5));
    EXPECT_EQ (editor->tempoSlider.getMinimum(), 40.0);
    EXPECT_EQ (editor->tempoSlider.getMaximum(), 240.0);
    EXPECT_TRUE (editor->sweepActive);
    // Still zero because no messages have been pumped since the editor was built, so its running
    // timer has had no chance to fire.
    EXPECT_EQ (editor->sweepTick, 0);

    for (size_t tap = 0; tap < 4; ++tap)
    {
        SCOPED_TRACE (tap);
        // The volume knob is click-through for the framework, yet takes its indicator.
        EXPECT_FALSE (takesClicks (*editor->volumeKnobs[tap]));
        EXPECT_TRUE (editor->volumeKnobs[tap]->isPaintingUnclipped());
        EXPECT_FALSE (editor->volumeKnobs[tap]->isOpaque());
        // The indicator is chosen per delay, and comparing images compares the shared pixel data.
        EXPECT_EQ (editor->volumeKnobs[tap]->indicatorImage, editor->knobIndicatorImages[tap]);
        EXPECT_TRUE (editor->modeToggles[tap]->standardImage.isValid());
        // Even indices, delays 1 and 3, use the left list image and delays 2 and 4 the right one.
        EXPECT_EQ (editor->noteDropdowns[tap]->openListImage,
                   tap % 2 == 0 ? editor->openListImageLeft : editor->openListImageRight);

        // The hidden mode box holds the mode choices under ids 1 to 3 for its attachment.
        const auto& combo = *editor->modeCombos[tap];
        const char* const modes[] = { "Standard", "Ping-Pong", "Offset" };
        // The ids start at 1 because a JUCE ComboBox keeps 0 for "nothing selected". A mode value
        // is therefore one less than its id: value 2, Offset, is id 3.
        ASSERT_EQ (combo.getNumItems(), 3);

        for (int item = 0; item < 3; ++item)
        {
            EXPECT_EQ (combo.getItemText (item), modes[item]);
            EXPECT_EQ (combo.getItemId (item), item + 1);
        }
    }

    // Both hovered-row members share the one decoded image of the cache.
    EXPECT_EQ (editor->hoverRowImageLeft, editor->hoverRowImageRight);
}

// Child order is also painting and hit-testing order, so building the children in another sequence
// would change which of the overlapping knobs is on top.
TEST_F (EditorWindow, ChildrenAreStackedInConstructionOrder)
{
    std::vector<juce::Component*> expected;

    for (size_t tap = 0; tap < 4; ++tap)
    {
        expected.push_back (editor->noteDropdowns[tap]);
        expected.push_back (editor->modeCombos[tap].get());
        expected.push_back (editor->modeToggles[tap].get());
        expected.push_back (editor->feedbackKnobs[tap]);
        expected.push_back (editor->toneKnobs[tap]);
        expected.push_back (editor->volumeKnobs[tap]);
    }

    for (auto* c :
         std::initializer_list<juce::Component*> { editor->mixSlider.get(), &editor->tempoSlider, &editor->tempoEditor,
                                                   &editor->infoLabel, editor->glowOverlay.get() })
        expected.push_back (c);

    // Four delays with six children each plus five shared ones make 29. The test stops here on a
    // mismatch, because the loop below needs a child for each expected entry.
    ASSERT_EQ ((size_t) editor->getNumChildComponents(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (editor->getChildComponent ((int) i), expected[i]) << "child " << i;
}

// Takes a state through save and restore into a second processor and opens an editor on that. The
// editor must show the restored values while telling the host nothing, since a write at this point
// would mark an untouched project as changed.
TEST_F (EditorWindow, OpeningAfterARestoredStateShowsItAndTellsTheHostNothing)
{
    // The fixture's editor is not under test here. With it closed, the values go to the processor
    // alone.
    editor.reset();

    setPlain (ParameterIds::delay1Feedback, 0.6f);
    setPlain (ParameterIds::delay2Tone, 0.2f);
    setPlain (ParameterIds::delay3Volume, 0.9f);
    setPlain (ParameterIds::mix, 0.4f);
    setPlain (ParameterIds::delay4Note, 0.0f);
    setPlain (ParameterIds::delay3Note, 18.0f);
    setPlain (ParameterIds::delay2Mode, 2.0f);
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // A separate processor, so whatever the new editor shows must have come through the state
    // block and not from values left in the first one.
    VELLOTAPAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());

    // Placed between the restore and the opening: the restore's own changes are not recorded,
    // while whatever the editor's constructor causes is.
    HostRecorder host (restored);
    VELLOTAPAudioProcessorEditor opened (restored);

    // The knobs start at 85 % of the restored values, on the parameters' step.
    auto& range = *restored.parameters.getParameter (ParameterIds::mix);
    EXPECT_DOUBLE_EQ (opened.feedbackKnobs[0]->getValue(), snapped (range, 0.85f * 0.6f));
    EXPECT_DOUBLE_EQ (opened.toneKnobs[1]->getValue(), snapped (range, 0.85f * 0.2f));
    EXPECT_DOUBLE_EQ (opened.volumeKnobs[2]->getValue(), snapped (range, 0.85f * 0.9f));
    EXPECT_DOUBLE_EQ (opened.mixSlider->getValue(), snapped (range, 0.85f * 0.4f));
    // Choices are not eased: the dropdowns and the toggle are right from the first moment. Ids run
    // one above the values, so note 0 is id 1, note 18 is id 19 and mode 2 is id 3.
    EXPECT_EQ (opened.noteDropdowns[3]->getSelectedId(), 1);
    EXPECT_EQ (opened.noteDropdowns[2]->getSelectedId(), 19);
    EXPECT_EQ (opened.modeToggles[1]->currentMode, 2);
    EXPECT_EQ (opened.modeCombos[1]->getSelectedId(), 3);

    for (int tick = 0; tick < 15; ++tick)
        opened.timerCallback();
    // A write caused by the sweep might be posted instead of made at once. Pumping gives it time
    // to arrive before the traffic is judged.
    pumpMessages (50);

    EXPECT_FLOAT_EQ ((float) opened.feedbackKnobs[0]->getValue(), 0.6f);
    EXPECT_FLOAT_EQ ((float) opened.toneKnobs[1]->getValue(), 0.2f);
    EXPECT_FLOAT_EQ ((float) opened.volumeKnobs[2]->getValue(), 0.9f);
    EXPECT_FLOAT_EQ ((float) opened.mixSlider->getValue(), 0.4f);
    EXPECT_EQ (host.traffic, "");
}

//==============================================================================
TEST_F (EditorWindow, SweepEasesEveryControlToItsValueWithoutWritingParameters)
{
    // A sweep takes its start and targets from the values at opening, so the parameters are set
    // while no editor exists.
    editor.reset();
    setPlain (ParameterIds::delay1Tone, 0.5f);
    setPlain (ParameterIds::delay4Feedback, 0.9f);
    setPlain (ParameterIds::delay2Volume, 0.2f);
    setPlain (ParameterIds::mix, 0.5f);

    // Made after the values are set and before the editor opens, so it hears the whole sweep but
    // not the set-up.
    HostRecorder host (processor);
    open();

    struct Control
    {
        // One control of each kind, each from a different delay, so a mix-up of indices or kinds
        // shows as a wrong target.
        const juce::Slider* slider;
        float target;
    } controls[] = { { editor->toneKnobs[0], 0.5f },
                     { editor->feedbackKnobs[3], 0.9f },
                     { editor->volumeKnobs[1], 0.2f },
                     { editor->mixSlider.get(), 0.5f } };

    // For a target of 0.5 the computed values are about 0.4347, 0.4667,
    // 0.4917 and 0.5; each control shows them on its 0.01 step.
    struct Tick
    {
        int tick;
        // Worked for tick 1 and target 0.5: the start is 0.85 x 0.5 = 0.425, the eased fraction is
        // 1 - (14/15)^2, about 0.1289, and 0.425 + 0.075 x 0.1289 is about 0.4347. The control
        // shows 0.43.
        float eased;
    } ticks[] = { { 1, 0.4347f }, { 5, 0.4667f }, { 10, 0.4917f }, { 15, 0.5f } };

    // Counts across the table's rows, so they build on each other: the row for tick 5 runs four
    // more ticks after tick 1.
    int done = 0;

    for (const auto& t : ticks)
    {
        SCOPED_TRACE ("tick " + std::to_string (t.tick));

        while (done < t.tick)
        {
            editor->timerCallback();
            ++done;
        }

        EXPECT_EQ (editor->sweepTick, t.tick);
        // The sweep switches itself off within the fifteenth tick, not on the one after it.
        EXPECT_EQ (editor->sweepActive, t.tick < 15);

        for (const auto& c : controls)
        {
            const auto e = (float) t.tick / 15.0f;
            // Quadratic ease-out: quick at first, slowing towards the target. At tick 5 a third of
            // the time has passed, but 1 - (2/3)^2, about 0.56 of the way, is covered.
            const auto f = 1.0f - (1.0f - e) * (1.0f - e);
            const auto expected = 0.85f * c.target + (c.target - 0.85f * c.target) * f;
            // The mix parameter's range stands in for those of the knobs, which have the same
            // step. Exact comparison works because both sides end on a snapped single-precision
            // value.
            EXPECT_DOUBLE_EQ (c.slider->getValue(), snapped (parameter (ParameterIds::mix), expected)) << c.target;
        }

        // Checks the table against the formula, not the editor, so that the rounded figures above
        // cannot drift away from what the loop expects.
        EXPECT_NEAR (0.85f * 0.5f + (0.5f - 0.85f * 0.5f) * (1.0f - std::pow (1.0f - t.tick / 15.0f, 2.0f)), t.eased,
                     1.0e-4f);
    }

    // The sweep never runs again.
    editor->timerCallback();
    EXPECT_EQ (editor->sweepTick, 15);
    EXPECT_FALSE (editor->sweepActive);
    pumpMessages (50);
    EXPECT_EQ (host.traffic, "");
}

// Covers a change made on the message thread and one made on another thread, as automation does.
// In both cases the sweep must neither pull the control back to its old target nor write an eased
// value into the parameter.
TEST_F (EditorWindow, SweepEndsOnEachParametersCurrentValue)
{
    // A parameter that moves during the sweep (automation, a restore) is shown
    // at once and stays shown; the parameter keeps its new value.
    for (int tick = 0; tick < 4; ++tick)
        editor->timerCallback();

    setPlain (ParameterIds::delay1Feedback, 0.7f);
    // One more tick while the sweep is still under way, which would show if the sweep took the
    // knob back.
    editor->timerCallback();
    EXPECT_FLOAT_EQ ((float) editor->feedbackKnobs[0]->getValue(), 0.7f);

    // From another thread the change reaches the knob through the message queue.
    std::thread automation ([this] { setPlain (ParameterIds::delay3Tone, 0.1f); });
    // Joining first means that the parameter has already changed, so what is left to wait for is
    // the message that carries it to the knob.
    automation.join();
    pumpMessagesUntil ([this] { return std::abs (editor->toneKnobs[2]->getValue() - 0.1) < 1.0e-6; }, 1000);

    // Pumping may have let the real timer tick as well, so the sweep's position is unknown by now.
    // A full run ends it from wherever it stands.
    runSweep();

    EXPECT_FALSE (editor->sweepActive);
    EXPECT_FLOAT_EQ ((float) editor->feedbackKnobs[0]->getValue(), 0.7f);
    EXPECT_FLOAT_EQ ((float) editor->toneKnobs[2]->getValue(), 0.1f);
    // The knobs could look right while the sweep had written to the parameters, so these are
    // checked on their own.
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::delay1Feedback), 0.7f);
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::delay3Tone), 0.1f);

    // Everything else ends where its parameter is.
    for (size_t tap = 0; tap < 4; ++tap)
    {
        EXPECT_FLOAT_EQ ((float) editor->volumeKnobs[tap]->getValue(), plainValue (ParameterIds::taps[tap].volume));
        EXPECT_FLOAT_EQ ((float) editor->toneKnobs[tap]->getValue(), plainValue (ParameterIds::taps[tap].tone));
    }
}

// A press is enough to take the knob out of the sweep, even before it moves. It stays out through
// the drag, the end of the sweep and the release.
TEST_F (EditorWindow, SweepLeavesAControlInTheUsersHandAlone)
{
    auto& knob = *editor->volumeKnobs[1];
    // A point on the knob's indicator, given from the centre of its arc. The presses and drags
    // here are relative to it.
    const auto indicator = juce::Point<float> (knob.centreX + 24.0f, knob.centreY + 27.0f);
    editor->timerCallback();
    // The value after one tick, part of the way through the sweep. Five more ticks make six of 15,
    // so the sweep would still be moving this knob if it did not leave it alone.
    const auto held = knob.getValue();

    // Pressed, not yet moved: the sweep must not turn the knob under the pointer.
    knob.mouseDown (mouseEventAt (knob, indicator));

    for (int tick = 0; tick < 5; ++tick)
        editor->timerCallback();
    EXPECT_DOUBLE_EQ (knob.getValue(), held);

    // The drag writes to the parameter straight away, before the button is released.
    knob.mouseDrag (mouseEventAt (knob, indicator - juce::Point<float> (0, 30)));
    const auto dragged = knob.getValue();
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::delay2Volume), (float) dragged);

    // The sweep runs out while the button is still down.
    runSweep();
    EXPECT_DOUBLE_EQ (knob.getValue(), dragged);
    // Released where the drag stopped, so the release brings no movement of its own that could
    // hide a jump.
    knob.mouseUp (mouseEventAt (knob, indicator - juce::Point<float> (0, 30)));

    EXPECT_FALSE (editor->sweepActive);
    EXPECT_DOUBLE_EQ (knob.getValue(), dragged);
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::delay2Volume), (float) dragged);
}

//==============================================================================
TEST_F (EditorWindow, ReadOutNamesTheControlAndItsValue)
{
    runSweep();

    // The read-out works on the control's value; these values lie off the
    // parameters' step, so the controls are given them without snapping.
    auto setUnsnapped = [] (juce::Slider& s, double v)
    {
        // A range built from two ends alone has no step. On the 0.01 step 0.999 would become 1.0,
        // and the cut to 99% could not be tested.
        s.setNormalisableRange ({ 0.0, 1.0 });
        s.setValue (v, juce::dontSendNotification);
    };

    struct Case
    {
        const char* name;
        juce::Slider* control;
        double value;
        // Percentages are cut, not rounded: 0.999 gives 99% and 0.575 gives 57%. A bare cut is not
        // enough, though, as 0.29 x 100 in double precision falls just below 29 and must still
        // read 29%. For the tone, both 0.4 and 0.6 belong to neutral.
        const char* text;
    } cases[] = {
        { "feedback 0.999", editor->feedbackKnobs[0], 0.999, "DLY 1 feedback 99%" },
        { "feedback 0.29", editor->feedbackKnobs[0], 0.29, "DLY 1 feedback 29%" },
        { "feedback 1.0", editor->feedbackKnobs[0], 1.0, "DLY 1 feedback 100%" },
        { "feedback 0.3", editor->feedbackKnobs[2], 0.3, "DLY 3 feedback 30%" },
        { "tone 0.399", editor->toneKnobs[1], 0.399, "DLY 2 tone - dark" },
        { "tone 0.4", editor->toneKnobs[1], 0.4, "DLY 2 tone - neutral" },
        { "tone 0.6", editor->toneKnobs[1], 0.6, "DLY 2 tone - neutral" },
        { "tone 0.601", editor->toneKnobs[1], 0.601, "DLY 2 tone - bright" },
        { "level 0.575", editor->volumeKnobs[3], 0.575, "DLY 4 level 57%" },
        { "level 0", editor->volumeKnobs[3], 0.0, "DLY 4 level 0%" },
        { "mix 1.0", editor->mixSlider.get(), 1.0, "global mix 100%" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setUnsnapped (*c.control, c.value);
        // Hidden again before each case, so that the visibility checks below show what this one
        // call did.
        editor->hideInfo();
        editor->showInfoFor (c.control);
        EXPECT_EQ (editor->infoLabel.getText(), c.text);
        EXPECT_TRUE (editor->infoLabel.isVisible());
        EXPECT_TRUE (editor->infoVisible);
    }

    struct ModeCase
    {
        float mode;
        // The read-out has its own wording: mode 1 is "alternating mode" here but "Ping-Pong" in
        // the hidden mode box.
        const char* text;
    } modes[] = { { 0, "standard mode" }, { 1, "alternating mode" }, { 2, "offset mode" } };

    for (const auto& m : modes)
    {
        SCOPED_TRACE (m.text);
        setPlain (ParameterIds::delay3Mode, m.mode);
        editor->showInfoFor (editor->modeToggles[2].get());
        EXPECT_EQ (editor->infoLabel.getText(), m.text);
    }

    // Controls it does not know change nothing.
    editor->showInfoFor (editor->noteDropdowns[0]);
    editor->showInfoFor (nullptr);
    EXPECT_EQ (editor->infoLabel.getText(), "offset mode");

    editor->hideInfo();
    EXPECT_FALSE (editor->infoLabel.isVisible());
    EXPECT_FALSE (editor->infoVisible);
}

// Follows hoveredControl through its whole life: entering a knob sets it, ticks keep its text up
// to date, and a move on the editor's bare surface clears it.
TEST_F (EditorWindow, ReadOutFollowsTheHoveredControlAndGoesWhenThePointerLeavesIt)
{
    runSweep();
    auto& knob = *editor->feedbackKnobs[1];
    knob.mouseEnter (mouseEventAt (knob, { 40, 40 }));
    ASSERT_EQ (editor->hoveredControl, &knob);
    // No test code has touched delay 2's feedback yet, so 30% is the value the processor starts
    // with.
    EXPECT_EQ (editor->infoLabel.getText(), "DLY 2 feedback 30%");

    // Automation moves the value; the next tick rewrites the text.
    setPlain (ParameterIds::delay2Feedback, 0.45f);
    editor->timerCallback();
    EXPECT_EQ (editor->infoLabel.getText(), "DLY 2 feedback 45%");

    // A move that reaches the editor itself means no control is under the pointer.
    editor->mouseMove (editorEvent ({ 20, 20 }));
    EXPECT_EQ (editor->hoveredControl, nullptr);
    EXPECT_FALSE (editor->infoLabel.isVisible());
}

//==============================================================================
TEST_F (EditorWindow, TempoBoxTakesOnlyTempiInsideItsRange)
{
    // The rows run in order on one editor, so a refused entry is expected to leave the value of
    // the row before. Entries strictly between 20 and 240 are taken: 120.7 becomes 121, while 21
    // and 30 are raised to 40. The limits themselves, anything beyond them, text that is no
    // number, and Escape change nothing and send nothing.
    struct Case
    {
        const char* typed;
        bool escape;
        float expectedBpm;
        const char* traffic;
        const char* boxAfter;
    } cases[] = {
        { "150", false, 150, "BVE", "150" }, { "120.7", false, 121, "BVE", "121" }, { "30", false, 40, "BVE", "40" },
        { "239", false, 239, "BVE", "239" }, { "240", false, 239, "", "239" },      { "241", false, 239, "", "239" },
        { "20", false, 239, "", "239" },     { "19", false, 239, "", "239" },       { "21", false, 40, "BVE", "40" },
        { "fast", false, 40, "", "40" },     { "", false, 40, "", "40" },           { "200", true, 40, "", "40" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.typed) + (c.escape ? " + Escape" : " + Return"));
        // A new recorder for each row, so the traffic holds this entry alone.
        HostRecorder host (processor);

        // Without a notification, so that the text counts as typed but not yet confirmed. The key
        // callbacks below decide what happens to it.
        editor->tempoEditor.setText (c.typed, false);
        if (c.escape)
            editor->tempoEditor.onEscapeKey();
        else
            editor->tempoEditor.onReturnKey();

        // Anything posted by the change is delivered before the next tick.
        pumpMessages (5);
        // The tick puts the current tempo back in the box, which is how a refused "241" turns into
        // "239" again.
        editor->timerCallback();

        EXPECT_FLOAT_EQ (plainValue (ParameterIds::tempoOverrideBpm), c.expectedBpm);
        EXPECT_EQ (host.traffic, c.traffic);
        EXPECT_EQ (editor->tempoEditor.getText(), c.boxAfter);
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    }
}

// The override's top value, 240, stands for "no override". The box then shows the host's tempo cut
// to a whole number, 98.6 as 98, and falls back to 120 when the host's tempo is 0.
TEST_F (EditorWindow, TempoBoxShowsTheOverrideOrElseTheHostsTempo)
{
    struct Case
    {
        float overrideBpm;
        double hostBpm;
        const char* text;
    } cases[] = {
        { 120, 98.6, "120" }, { 150, 98.6, "150" }, { 40, 98.6, "40" },
        { 239, 98.6, "239" }, { 240, 98.6, "98" },  { 240, 0.0, "120" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        setPlain (ParameterIds::tempoOverrideBpm, c.overrideBpm);
        // Written straight into the processor, so the host's tempo needs no audio block to arrive.
        processor.currentBpm = c.hostBpm;
        editor->timerCallback();
        EXPECT_EQ (editor->tempoEditor.getText(), c.text);
    }
}

//==============================================================================
TEST_F (EditorWindow, LogoAreaOpensTheMakersPageAndShowsAPointingHand)
{
    std::vector<juce::String> opened;
    // Replaces the real opener, so the test launches no browser and can count the calls. The
    // callback refers to a local variable that goes before the editor does, so it must not be
    // called after this test's body.
    editor->setLinkOpener (
        [&] (const juce::String& address)
        {
            opened.push_back (address);
            return true;
        });

    struct Case
    {
        juce::Point<float> position;
        // The area takes in its left and top edges but not its right and bottom ones: x from 191
        // up to but not including 261, y from 32 up to but not including 82. Fractions count, so
        // 260.9 is still inside.
        bool inside;
    } cases[] = {
        { { 191, 32 }, true },  { { 260, 81 }, true },  { { 260.9f, 81.9f }, true },
        { { 261, 32 }, false }, { { 191, 82 }, false }, { { 190, 50 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position.toString());
        opened.clear();
        editor->mouseMove (editorEvent (c.position));
        EXPECT_EQ (editor->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), c.inside);

        editor->mouseDown (editorEvent (c.position));
        editor->mouseUp (editorEvent (c.position));

        // A press and a release together open the page once, not once each. The test stops here on
        // a wrong count, since the next check reads the first entry.
        ASSERT_EQ (opened.size(), c.inside ? 1u : 0u);

        if (c.inside)
        {
            EXPECT_EQ (opened[0], juce::String (BuildSettings::webPageUrl) + "/ui");
        }
    }
}

// The pointer is at (200, 40), well inside the logo's area, so it is the open list that keeps the
// link and the pointing hand from working.
TEST_F (EditorWindow, WithAListOpenTheLogoOnlyClosesIt)
{
    int opened = 0;
    editor->setLinkOpener (
        [&] (const juce::String&)
        {
            ++opened;
            return true;
        });

    auto& dropdown = *editor->noteDropdowns[1];
    dropdown.mouseDown (mouseEventAt (dropdown, { 5, 5 }));
    ASSERT_TRUE (dropdown.isOpen);

    // Taken after the list has opened, so what is compared is the effect of the move alone.
    const auto cursorBefore = editor->getMouseCursor();
    editor->mouseMove (editorEvent ({ 200, 40 }));
    EXPECT_TRUE (editor->getMouseCursor() == cursorBefore) << "the cursor stays while a list is open";

    editor->mouseDown (editorEvent ({ 200, 40 }));
    // The press by itself closes the list, with no release needed.
    EXPECT_FALSE (dropdown.isOpen);
    EXPECT_EQ (opened, 0);
}

//==============================================================================
TEST_F (EditorWindow, OpenListIsDrivenByTheEditorsMouseHandlers)
{
    // Delays 1 and 3 share the left column, so either one's list hides both of their toggles,
    // while delay 2's toggle in the other column stays.
    auto& tap1 = *editor->noteDropdowns[0];
    auto& tap3 = *editor->noteDropdowns[2];
    HostRecorder host (processor);

    tap1.mouseDown (mouseEventAt (tap1, { 10, 10 }));
    ASSERT_TRUE (tap1.isOpen);
    EXPECT_FALSE (editor->modeToggles[0]->isVisible());
    EXPECT_FALSE (editor->modeToggles[2]->isVisible());
    EXPECT_TRUE (editor->modeToggles[1]->isVisible());

    for (auto* d : editor->noteDropdowns)
        EXPECT_FALSE (takesClicks (*d)) << "the dropdowns let the pointer through";

    // Row r's text box starts 13 r px below y 126; the pointer over row 3 hovers it.
    editor->mouseMove (editorEvent ({ 90, 126 + 13 * 3 + 5 }));
    // Row 3 starts at y 126 + 39 = 165 and the next row at 178, so y 170 falls within it.
    EXPECT_EQ (tap1.hoveredRow, 3);

    // A press on the list waits for the release; a release above row 0 picks nothing.
    editor->mouseDown (editorEvent ({ 90, 124 }));
    editor->mouseUp (editorEvent ({ 90, 124 }));
    EXPECT_TRUE (tap1.isOpen);

    editor->mouseDown (editorEvent ({ 90, 126 + 13 * 3 + 5 }));
    EXPECT_TRUE (tap1.isOpen);
    editor->mouseUp (editorEvent ({ 90, 126 + 13 * 3 + 5 }));

    EXPECT_FALSE (tap1.isOpen);
    // The row number is the choice index: row 3 picks index 3, although the dropdown's item id for
    // it is 4. The cast is unchecked and relies on the note parameter being a choice.
    EXPECT_EQ (((juce::AudioParameterChoice&) parameter (ParameterIds::delay1Note)).getIndex(), 3);
    // One gesture for the whole interaction: opening, hovering and the release that picked nothing
    // sent no traffic.
    EXPECT_EQ (host.traffic, "BVE");
    EXPECT_TRUE (editor->modeToggles[0]->isVisible());
    EXPECT_TRUE (editor->modeToggles[2]->isVisible());

    for (auto* d : editor->noteDropdowns)
        EXPECT_TRUE (takesClicks (*d));

    // While a list is open the other dropdowns let the pointer through: a
    // press on one reaches the editor and only closes the list; the next press
    // opens its own. The column's other dropdown lies under the list itself.
    auto& tap2 = *editor->noteDropdowns[1];
    tap1.mouseDown (mouseEventAt (tap1, { 10, 10 }));
    ASSERT_TRUE (tap1.isOpen);
    // A child's bounds are in its parent's coordinates, so the centre can be used for an editor
    // event as it is.
    editor->mouseDown (editorEvent (tap2.getBounds().getCentre().toFloat()));
    EXPECT_FALSE (tap1.isOpen);
    EXPECT_FALSE (tap2.isOpen);
    tap3.mouseDown (mouseEventAt (tap3, { 10, 10 }));
    EXPECT_TRUE (tap3.isOpen);
    editor->mouseDown (editorEvent (tap3.getBounds().getCentre().toFloat()));
    editor->mouseUp (editorEvent ({ 90, 124 }));
    EXPECT_TRUE (tap3.isOpen) << "a press and release on the list's own area pick nothing";

    // Opening one list closes another.
    editor->noteDropdowns[1]->mouseDown (mouseEventAt (*editor->noteDropdowns[1], { 10, 10 }));
    EXPECT_FALSE (tap3.isOpen);
    EXPECT_TRUE (editor->noteDropdowns[1]->isOpen);

    // A release outside the list closes it without a pick.
    editor->mouseUp (editorEvent ({ 200, 420 }));
    EXPECT_FALSE (editor->noteDropdowns[1]->isOpen);
}

//==============================================================================
// The editor's own painting, without its children: what paint() draws.
juce::Image paintEditorOnly (VELLOTAPAudioProcessorEditor& editor, juce::Colour base = {}, float scale = 1.0f)
{
    // 413 by 442 is the editor's unscaled size. The image has the matching number of physical
    // pixels and starts out transparent, so whatever paint() leaves uncovered remains visible to
    // the comparison.
    juce::Image image (juce::Image::ARGB, PhysicalPixels::extent (413, scale), PhysicalPixels::extent (442, scale),
                       true);
    juce::Graphics g (image);
    // Filled before the scale is applied and before painting, like a parent that has already drawn
    // beneath the editor.
    if (! base.isTransparent())
        g.fillAll (base);
    g.addTransform (juce::AffineTransform::scale (scale));
    editor.paint (g);
    return image;
}

// Counts pixels whose colours differ at all, with no tolerance. The loops run over the first
// image's size, so the second must be at least as large.
int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int different = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                ++different;

    return different;
}

// The kept stretch is made at the scale the context draws at, so on a screen
// that enlarges the editor it gives what drawing the artwork there would give.
TEST_F (EditorWindow, KeptBackgroundGivesTheSamePixelsAsTheStretch)
{
    struct Case
    {
        const char* name;
        juce::Colour base;
        // Fractional scales matter because the size no longer comes out whole: 413 x 1.25 is
        // 516.25. The first two rows share a scale, so a background kept from the transparent one
        // has to blend correctly over a painted parent as well.
        float scale;
    } cases[] = {
        { "on a transparent window", {}, 1.0f },
        { "over a painted parent", juce::Colour (0xFF2040A0), 1.0f },
        { "at twice the size", {}, 2.0f },
        { "at one and a quarter", {}, 1.25f },
        { "at one and a half, over a painted parent", juce::Colour (0xFF2040A0), 1.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Twice: once building the kept image and once reusing it.
        for (int frame = 0; frame < 2; ++frame)
        {
            const auto drawn = paintEditorOnly (*editor, c.base, c.scale);

            // Sized from the image just drawn, so both have the same extents whatever the rounding
            // was.
            juce::Image literal (juce::Image::ARGB, drawn.getWidth(), drawn.getHeight(), true);
            juce::Graphics g (literal);
            if (! c.base.isTransparent())
                g.fillAll (c.base);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            g.drawImage (editor->backgroundImage, editor->getLocalBounds().toFloat(),
                         juce::RectanglePlacement::stretchToFit);

            EXPECT_EQ (countDifferentPixels (drawn, literal), 0) << "frame " << frame;
        }
    }
}

// While a control is hovered the tick repaints only the read-out and that
// control, not the window: every pixel that a change of its value and the
// tick's new text alter must lie in what is repainted (the mix handle, for
// one, is drawn a few pixels above its slider).
TEST_F (EditorWindow, ReadOutTickRepaintsEverythingThatChanged)
{
    // With the sweep over, the control set below is the one that moves between the two snapshots.
    runSweep();

    struct Case
    {
        const char* name;
        juce::Slider* control;
        const juce::String& id;
        float value;
    } cases[] = {
        { "a feedback knob", editor->feedbackKnobs[1], ParameterIds::delay2Feedback, 0.8f },
        { "a tone knob", editor->toneKnobs[2], ParameterIds::delay3Tone, 0.05f },
        { "a level knob", editor->volumeKnobs[3], ParameterIds::delay4Volume, 1.0f },
        { "the mix slider", editor->mixSlider.get(), ParameterIds::mix, 0.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set directly, without an enter event, so the ticks treat this control as hovered.
        editor->hoveredControl = c.control;
        editor->showInfoFor (c.control);
        // A settling tick, so that the "before" picture already shows the final text for the old
        // value.
        editor->timerCallback();
        const auto before = editor->createComponentSnapshot (editor->getLocalBounds());

        setPlain (c.id, c.value);
        // No messages are pumped between the snapshots, so the difference comes from the new value
        // and this tick, not from an animation on a timer.
        editor->timerCallback();
        const auto after = editor->createComponentSnapshot (editor->getLocalBounds());

        // Worked out from the layout's margin, not recorded from the editor, so it must be changed
        // together with what the tick repaints. The union is the smallest rectangle round both
        // areas, so what lies between them counts as covered.
        const auto repainted = editor->infoLabel.getBounds().getUnion (
            c.control->getBounds().expanded (EditorLayout::controlPaintingMargin));
        int changed = 0, outside = 0;

        for (int y = 0; y < before.getHeight(); ++y)
            for (int x = 0; x < before.getWidth(); ++x)
                if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                {
                    ++changed;
                    outside += repainted.contains (x, y) ? 0 : 1;
                }

        // Guards the check below, which would pass without meaning if the new value had altered
        // nothing.
        EXPECT_GT (changed, 0);
        EXPECT_EQ (outside, 0);
    }
}

// A pointer resting on a knob whose value stays put: the ticks draw nothing
// again; a change of its value is drawn on the next tick.
TEST_F (EditorWindow, ReadOutTickRepaintsOnlyWhenTheValueOrTextChanged)
{
    runSweep();
    // JUCE ignores repaint requests on an invisible component, so without this the count would be
    // zero for the wrong reason.
    editor->setVisible (true);
    auto* knob = editor->feedbackKnobs[0];
    editor->hoveredControl = knob;
    editor->showInfoFor (knob);
    editor->timerCallback();

    // The editor takes ownership in the next call and deletes the counter when the image is
    // replaced at the end, so the pointer must not be used after that.
    auto* counter = new RepaintCounter (*editor);
    editor->setCachedComponentImage (counter);
    counter->requests = 0; // setting it repaints once

    for (int i = 0; i < 5; ++i)
        editor->timerCallback();

    EXPECT_EQ (counter->requests, 0);

    setPlain (ParameterIds::delay1Feedback, 0.7f);
    // Cleared after the parameter change, since the knob may ask for a repaint as soon as it
    // moves. What remains to be counted is what the tick asks for.
    counter->requests = 0;
    editor->timerCallback();
    EXPECT_GT (counter->requests, 0);
    EXPECT_EQ (editor->infoLabel.getText(), "DLY 1 feedback 70%");

    editor->setCachedComponentImage (nullptr);
}

TEST_F (EditorWindow, MissingBackgroundLeavesAPlainWindowWithTheListStillDrawn)
{
    // A null image is what a failed load leaves. The editor then fills itself with a plain opaque
    // colour and must still draw the list over it.
    editor->backgroundImage = juce::Image();
    auto& dropdown = *editor->noteDropdowns[0];
    dropdown.mouseDown (mouseEventAt (dropdown, { 10, 10 }));

    const auto drawn = paintEditorOnly (*editor);
    // A point near the corner, away from the list, so it shows the fill alone. The helper starts
    // from a transparent image, so this colour has to come from paint().
    EXPECT_EQ (drawn.getPixelAt (5, 5), juce::Colour (0xFF645240));
    EXPECT_NE (drawn.getPixelAt (80, 300), juce::Colour (0xFF645240)) << "the open list is drawn";
}

TEST_F (EditorWindow, OpenListIsDrawnFromItsImageWithTheHoveredRowAndTheNoteTexts)
{
    auto& dropdown = *editor->noteDropdowns[0];
    dropdown.mouseDown (mouseEventAt (dropdown, { 10, 10 }));
    ASSERT_TRUE (dropdown.isOpen);

    // What the list must look like: drawn here step by step from the layout.
    auto expectedWith = [&] (int hoveredRow, int rows)
    {
        using namespace EditorLayout;
        // The drawing order matters: background, list image, hovered row, then texts. The text
        // colour is translucent, so what lies beneath each letter changes its pixels.
        const auto textOrigin = listTextOrigins[0];
        juce::Image image (juce::Image::ARGB, editorWidth, editorHeight, true);
        juce::Graphics g (image);
        g.drawImage (editor->backgroundImage, { 0, 0, editorWidth, editorHeight },
                     juce::RectanglePlacement::stretchToFit);
        g.drawImage (dropdown.openListImage, listAreas[0].toFloat(), juce::RectanglePlacement::stretchToFit);
        if (hoveredRow >= 0 && hoveredRow < rows)
            g.drawImage (dropdown.hoverRowImage, hoveredRowArea (textOrigin, hoveredRow),
                         juce::RectanglePlacement::stretchToFit);
        g.setColour (juce::Colour (0x94E6D1B5));
        // Spelled out here and not taken from the dropdown's own font function, so that a change
        // there shows up as a difference.
        g.setFont (juce::Font ("Arial", listTextHeight, juce::Font::bold).withExtraKerningFactor (listTextKerning));
        const auto texts = noteChoiceNames();
        for (int row = 0; row < rows; ++row)
            g.drawText (texts[row], listTextArea (textOrigin, row, listAreaWidth), juce::Justification::left, true);
        return image;
    };

    struct Case
    {
        const char* name;
        int hoveredRow;
        // The list must draw as many rows as the dropdown has items. Row 19 with 19 items lies one
        // past the end, and neither it nor -1 may get a highlight.
        int items;
    } cases[] = {
        { "row 4 hovered", 4, 19 },         { "row 18 hovered", 18, 19 }, { "no row hovered", -1, 19 },
        { "hovered past the end", 19, 19 }, { "five items", 2, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Refilled only when the number changes, which happens for the last case. The list stays
        // open meanwhile, and the ids again run one above the row.
        if (dropdown.getNumItems() != c.items)
        {
            dropdown.clear (juce::dontSendNotification);
            for (int i = 0; i < c.items; ++i)
                dropdown.addItem (CustomDropdown::getNoteText (i), i + 1);
        }

        // Set directly, so values can be tried whether or not a pointer could produce them.
        dropdown.hoveredRow = c.hoveredRow;
        EXPECT_EQ (countDifferentPixels (paintEditorOnly (*editor), expectedWith (c.hoveredRow, c.items)), 0);
    }
}

//==============================================================================
TEST (EditorFonts, ArialAndTheDefaultFaceAreTheCompiledInLiberationSans)
{
    VELLOTAPAudioProcessor processor;
    auto editor = std::make_unique<VELLOTAPAudioProcessorEditor> (processor);
    // Kept to the end of the test, so the typefaces it hands out stay valid while they are
    // compared.
    const auto fonts = EditorFonts::retain();

    struct Case
    {
        const char* name;
        juce::Font font;
        const char* style;
        juce::Typeface::Ptr expected;
    } cases[] = {
        { "the list font", CustomDropdown::getListFont(), "Bold", fonts->getBoldTypeface() },
        { "Arial bold", juce::Font ("Arial", 12.0f, juce::Font::bold), "Bold", fonts->getBoldTypeface() },
        { "Arial plain", juce::Font ("Arial", 12.0f, juce::Font::plain), "Regular", fonts->getRegularTypeface() },
        { "the default sans face", juce::Font (11.0f), "Regular", fonts->getRegularTypeface() },
        { "the read-out's font", editor->infoLabel.getFont(), "Regular", fonts->getRegularTypeface() },
        { "the default face in bold", juce::Font (11.0f, juce::Font::bold), "Bold", fonts->getBoldTypeface() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto face = c.font.getTypefacePtr();
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), "Liberation Sans");
        EXPECT_EQ (face->getStyle(), c.style);
        // Compares the typeface objects themselves. A computer may have Liberation Sans installed,
        // and then the name and style would match even if the wrong face had been found.
        EXPECT_EQ (face, c.expected) << "resolved to an installed face, not the compiled-in one";
    }

    // Other families keep the framework's own lookup.
    EXPECT_NE (juce::Font ("DejaVu Sans", 12.0f, juce::Font::plain).getTypefacePtr(), fonts->getRegularTypeface());
}

// The default look-and-feel is global to the process and shared by the open editors. Closing one
// must not restore the old one while another is still using the fonts; the last one out does so.
TEST (EditorFonts, LastEditorClosedGivesTheDefaultLookAndFeelBack)
{
    // Read while no editor is open, so this is the one that has to come back.
    auto* before = &juce::LookAndFeel::getDefaultLookAndFeel();
    {
        VELLOTAPAudioProcessor processor;
        VELLOTAPAudioProcessorEditor first (processor);
        auto second = std::make_unique<VELLOTAPAudioProcessorEditor> (processor);
        EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), before);
        // The editor opened last is closed first, which would go wrong if each editor simply put
        // back what it had found or what had been there at the start.
        second.reset();
        EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), before) << "the first editor is still open";
    }
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), before);
}

//==============================================================================
TEST_F (EditorWindow, ClosingWithAListOpenOrAControlInUseReleasesEverything)
{
    struct Case
    {
        const char* name;
        // Brings the editor into a half-finished state and leaves it there: no release and no exit
        // event follows.
        std::function<void (VELLOTAPAudioProcessorEditor&)> leaveItSo;
    } cases[] = {
        { "a list open",
          [] (VELLOTAPAudioProcessorEditor& e) {
              e.noteDropdowns[3]->mouseDown (mouseEventAt (*e.noteDropdowns[3], { 10, 10 }));
          } },
        { "a knob hovered",
          [] (VELLOTAPAudioProcessorEditor& e) {
              e.toneKnobs[2]->mouseEnter (mouseEventAt (*e.toneKnobs[2], { 40, 40 }));
          } },
        { "a toggle hovered",
          [] (VELLOTAPAudioProcessorEditor& e) {
              e.modeToggles[0]->mouseEnter (mouseEventAt (*e.modeToggles[0], { 4, 4 }));
          } },
        { "a knob mid-drag",
          [] (VELLOTAPAudioProcessorEditor& e)
          {
              auto& k = *e.volumeKnobs[0];
              const juce::Point<float> indicator { k.centreX + 24.0f, k.centreY + 27.0f };
              k.mouseDown (mouseEventAt (k, indicator));
              // The button is never released, so the gesture begun by the drag is still open when
              // the editor is destroyed.
              k.mouseDrag (mouseEventAt (k, indicator - juce::Point<float> (0, 20)));
          } },
        { "the mix slider mid-drag",
          [] (VELLOTAPAudioProcessorEditor& e)
          {
              auto& m = *e.mixSlider;
              m.mouseDown (mouseEventAt (m, m.getHandleCentre()));
              m.mouseDrag (mouseEventAt (m, m.getHandleCentre() - juce::Point<float> (30, 0)));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HostRecorder host (processor);
        // In the first round the fixture's editor is still open and is replaced here. Later rounds
        // start with none.
        open();
        c.leaveItSo (*editor);
        editor.reset();
        // Runs whatever was posted before the closing, so a leftover callback that still reached
        // for the destroyed editor would show up here.
        pumpMessages (20);

        // A drag cut short by the closing still ends its gesture.
        const auto begins = std::count (host.traffic.begin(), host.traffic.end(), 'B');
        // Cases without a drag are expected to have none of either. An unmatched 'B' would leave
        // the host thinking that the control is still held.
        const auto ends = std::count (host.traffic.begin(), host.traffic.end(), 'E');
        EXPECT_EQ (begins, ends) << host.traffic;
    }
}

// Opens and closes editors while one thread processes audio and another moves parameters, so that
// updates from both are in flight during construction, use and destruction. The checks at the end
// cover a last editor that opens when all is quiet.
TEST (EditorLifetime, OpensAndClosesManyTimesWhileTheAudioAndAutomationRun)
{
    VELLOTAPAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    // Has to be done before the audio thread starts, since a processor must be prepared before its
    // first block.
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            // A fixed seed gives the same noise in each run. What varies is the timing between the
            // threads.
            juce::Random random (7);

            while (running)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (ch, i, random.nextFloat() * 0.2f - 0.1f);
                processor.processBlock (buffer, midi);
                // A block of 256 samples at 48 kHz lasts about 5.3 ms, so with 1 ms pauses the
                // blocks come faster than in real time unless processing is slow.
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    // The host's automation thread moves parameters the editor shows.
    std::thread automation (
        [&]
        {
            juce::Random random (11);
            while (running)
            {
                // Moves the note, mode, feedback and volume of each delay, while tone and mix stay
                // put. The calls come from outside the message thread, so the editor learns of
                // them through the queue.
                for (const auto& ids : ParameterIds::taps)
                    for (const auto* id : { &ids.note, &ids.mode, &ids.feedback, &ids.volume })
                        processor.parameters.getParameter (*id)->setValueNotifyingHost (random.nextFloat());
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    for (int opening = 0; opening < 40; ++opening)
    {
        auto editor = std::make_unique<VELLOTAPAudioProcessorEditor> (processor);
        // Every fourth editor lives for 40 ms, long enough for its 33 ms timer to fire. The others
        // are closed after 2 ms, usually before a first tick.
        pumpMessages (opening % 4 == 0 ? 40 : 2);

        // Every third editor is closed with a list open. As 3 and 4 have no common factor, the
        // choice of delay goes through all four: openings 0, 3, 6 and 9 use indices 0, 3, 2 and 1.
        if (opening % 3 == 0)
            editor->noteDropdowns[(size_t) opening % 4]->mouseDown (
                mouseEventAt (*editor->noteDropdowns[(size_t) opening % 4], { 10, 10 }));

        editor.reset();
        // Delivers what was meant for the editor just destroyed, while the other threads go on
        // posting.
        pumpMessages (1);
    }

    // Both loops watch this flag. The threads must be joined before the function returns, because
    // they use its locals by reference and destroying a running std::thread ends the program.
    running = false;
    audio.join();
    automation.join();
    // The last automation changes may still be in the queue. They are delivered before the final
    // editor opens.
    pumpMessages (20);

    // What is left is consistent: a fresh editor shows the parameters.
    VELLOTAPAudioProcessorEditor last (processor);
    for (int tick = 0; tick < 15; ++tick)
        last.timerCallback();

    for (size_t tap = 0; tap < 4; ++tap)
    {
        // The volume is compared after the sweep, which has to end on whatever value the random
        // automation left behind.
        EXPECT_FLOAT_EQ ((float) last.volumeKnobs[tap]->getValue(),
                         processor.parameters.getRawParameterValue (ParameterIds::taps[tap].volume)->load());
        EXPECT_EQ (last.modeToggles[tap]->currentMode,
                   (int) processor.parameters.getRawParameterValue (ParameterIds::taps[tap].mode)->load());
    }
}
