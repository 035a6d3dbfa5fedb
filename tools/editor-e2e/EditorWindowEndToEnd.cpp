// The built VST3 with its editor in a real window on a real (virtual) display,
// driven by real X pointer and key events from xdotool, checked through the
// parameters the host sees. run-editor-e2e.sh starts the display and puts the
// stand-in link opener on PATH; this program is the host.
//
// Positions come from the editor's layout header: the test knows where the
// controls are drawn, not how the editor is built.

#include "editor/EditorLayout.h"
#include "tools/plugin-host/PluginHost.h"

#include "BuildSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Where the host window is put on the screen (no window manager moves it).
const juce::Point<int> windowOrigin { 60, 40 };

using PluginHost::pumpUntil;
using PluginHost::run;

juce::String xdotool (juce::StringArray arguments)
{
    arguments.insert (0, "xdotool");
    return run (arguments);
}

// Counts the host's view of change gestures and value changes, per parameter.
struct HostRecorder : juce::AudioProcessorListener
{
    using Counts = std::array<std::atomic<int>, 64>;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { count (changes, index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        count (begins, index);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { count (ends, index); }

    static void count (Counts& counts, int index)
    {
        if (juce::isPositiveAndBelow (index, (int) counts.size()))
            ++counts[(size_t) index];
    }

    // Listener calls may come from any thread the plug-in edits on.
    Counts changes {}, begins {}, ends {};
};

class EditorWindowEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        instance = PluginHost::load (PluginHost::Format::vst3, sampleRate, blockSize, error);
        ASSERT_NE (instance, nullptr) << error;
        instance->prepareToPlay (sampleRate, blockSize);
        instance->addListener (&recorder);

        for (auto* p : instance->getParameters())
            initialValues[p->getParameterIndex()] = p->getValue();

        window.setName ("VELLOTAP end-to-end host");
        openEditor();
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->removeListener (&recorder);

        closeEditor();
        window.removeFromDesktop();
        instance.reset();
    }

    // As a host opens the plug-in's window: the editor goes into a window of
    // the host's, which goes on the screen the first time.
    void openEditor()
    {
        editor = instance->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), EditorLayout::editorWidth);
        EXPECT_EQ (editor->getHeight(), EditorLayout::editorHeight);

        window.setBounds ({ windowOrigin, windowOrigin + juce::Point<int> (editor->getWidth(), editor->getHeight()) });
        window.addAndMakeVisible (editor);
        if (! window.isOnDesktop())
            window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);
        shownAt = juce::Time::getMillisecondCounter();

        ASSERT_TRUE (pumpUntil ([this] { return pluginWindowIsViewable(); }))
            << "the plug-in's own window never showed inside the host window";
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;

        window.removeChildComponent (editor);
        delete editor;
        editor = nullptr;
    }

    // The VST3 view embeds the plug-in's own X window in ours (through a
    // window of the host's between them); it is ready for events once the
    // server reports it viewable at the editor's size.
    bool pluginWindowIsViewable()
    {
        const auto found =
            PluginHost::pluginWindowIn (window, editor->getWidth(), editor->getHeight(), lastPluginWindow);
        if (found.isEmpty())
            return false;

        lastPluginWindow = found;
        return true;
    }

    juce::StringArray moveTo (juce::Point<int> editorPoint) const
    {
        const auto p = editor->localPointToGlobal (editorPoint);
        return { "mousemove", "--sync", juce::String (p.x), juce::String (p.y) };
    }

    void clickAt (juce::Point<int> editorPoint)
    {
        auto command = moveTo (editorPoint);
        command.addArray ({ "click", "1" });
        xdotool (command);
    }

    juce::AudioProcessorParameter& parameter (const juce::String& name)
    {
        for (auto* p : instance->getParameters())
            if (p->getName (100) == name)
                return *p;

        ADD_FAILURE() << "no parameter named " << name;
        static juce::AudioParameterFloat missing { juce::ParameterID { "missing", 1 }, "missing", 0.0f, 1.0f, 0.0f };
        return missing;
    }

    // Every parameter but the named ones still has the value it had when the
    // editor opened: a click reached only the control it was aimed at.
    void expectOthersUnchanged (const juce::StringArray& changedNames)
    {
        for (auto* p : instance->getParameters())
        {
            if (changedNames.contains (p->getName (100)))
                continue;

            EXPECT_EQ (p->getValue(), initialValues[p->getParameterIndex()]) << p->getName (100).toStdString();
        }
    }

    bool waitForValue (juce::AudioProcessorParameter& p, float normalised, float tolerance = 1.0e-4f)
    {
        return pumpUntil ([&] { return std::abs (p.getValue() - normalised) <= tolerance; });
    }

    // The editor eases its knobs in over its first 15 timer ticks (half a
    // second); a handle is only where its value puts it once that is over.
    // The host cannot see the sweep, so this waits three times as long.
    void waitForTheSweep()
    {
        pumpUntil ([this] { return juce::Time::getMillisecondCounter() - shownAt > 1500; });
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioProcessorEditor* editor = nullptr;
    juce::Component window;
    HostRecorder recorder;
    std::map<int, float> initialValues;
    juce::uint32 shownAt = 0;
    juce::String lastPluginWindow; // a reopened editor must show a window of its own
};

TEST_F (EditorWindowEndToEnd, ControlsSetTheirParametersFromRealPointerAndKeyEvents)
{
    // The tempo box has no area, so the keyboard is the only way in: a press
    // on the window's background gives the focus to the first focusable child
    // in reading order, which is the hidden tempo slider's own text box (both
    // lie at 0, 0); Tab moves it on to the tempo box. Tempo first, while no
    // control has taken the focus.
    auto& tempo = parameter ("Tempo Override BPM");
    clickAt ({ 206, 425 });
    xdotool ({ "key", "Tab", "ctrl+a" });
    xdotool ({ "type", "--delay", "30", "150" });
    xdotool ({ "key", "Return" });
    EXPECT_TRUE (waitForValue (tempo, tempo.getValueForText ("150")))
        << "tempo is " << tempo.getText (tempo.getValue(), 20);
    EXPECT_EQ (recorder.begins[tempo.getParameterIndex()], 1);
    EXPECT_EQ (recorder.ends[tempo.getParameterIndex()], 1);

    // A press on the mode toggle steps delay 1 from standard to ping-pong.
    auto& mode = parameter ("Delay 1 Mode");
    clickAt (EditorLayout::toggleBounds (0).getCentre());
    EXPECT_TRUE (waitForValue (mode, 0.5f)) << "mode is " << mode.getText (mode.getValue(), 20);
    EXPECT_EQ (recorder.begins[mode.getParameterIndex()], 1);
    EXPECT_EQ (recorder.ends[mode.getParameterIndex()], 1);

    // The note list opens on a press on the drop-down; a click on the row of
    // "1/4" picks it, as one gesture.
    auto& note = parameter ("Delay 1 Note");
    clickAt (EditorLayout::dropdownBounds[0].getCentre());
    constexpr int quarterRow = 7;
    const auto origin = EditorLayout::listTextOrigins[0];
    clickAt ({ origin.x + 12, origin.y + EditorLayout::listRowSpacing * quarterRow + 6 });
    EXPECT_TRUE (waitForValue (note, (float) quarterRow / 18.0f)) << "note is " << note.getText (note.getValue(), 20);
    EXPECT_EQ (note.getText (note.getValue(), 20), "1/4");
    EXPECT_EQ (recorder.begins[note.getParameterIndex()], 1);
    EXPECT_EQ (recorder.ends[note.getParameterIndex()], 1);

    // Dragging delay 1's feedback handle 23 px up raises it by a third of its
    // track (69 px long), in one gesture from press to release.
    waitForTheSweep();
    auto& feedback = parameter ("Delay 1 Feedback");
    const auto startProportion = feedback.getValue(); // the range is linear
    const auto handle = EditorLayout::knobCells[0].feedbackHandleCentre (startProportion).roundToInt();
    auto drag = moveTo (handle);
    drag.add ("mousedown");
    drag.add ("1");
    for (int step = 1; step <= 23; ++step)
        drag.addArray (moveTo (handle - juce::Point<int> (0, step)));
    drag.addArray ({ "mouseup", "1" });
    xdotool (drag);

    const auto expected = startProportion + 23.0f / 69.0f;
    EXPECT_TRUE (pumpUntil ([&] { return recorder.ends[feedback.getParameterIndex()] > 0; }))
        << "the drag never ended a gesture";
    EXPECT_NEAR (feedback.getValue(), expected, 0.012f) << feedback.getText (feedback.getValue(), 20);
    EXPECT_EQ (recorder.begins[feedback.getParameterIndex()], 1);
    EXPECT_EQ (recorder.ends[feedback.getParameterIndex()], 1);
    EXPECT_GE (recorder.changes[feedback.getParameterIndex()], 2) << "the value follows the drag, not just its end";

    // Nothing else moved: no click or key reached another control.
    expectOthersUnchanged ({ "Tempo Override BPM", "Delay 1 Mode", "Delay 1 Note", "Delay 1 Feedback" });
}

TEST_F (EditorWindowEndToEnd, TheLogoOpensTheMakersPageThroughTheDesktopOpener)
{
    const juce::File log (juce::SystemStats::getEnvironmentVariable ("VELLOTAP_OPENED_LOG", {}));
    ASSERT_NE (log, juce::File()) << "run this through run-editor-e2e.sh, which sets up the stand-in opener";
    log.deleteFile();

    // A corner of the logo area, then its middle: one page each.
    clickAt (EditorLayout::logoArea.getPosition());
    ASSERT_TRUE (pumpUntil ([&] { return log.loadFileAsString().trim().isNotEmpty(); }))
        << "the opener was never started";
    clickAt (EditorLayout::logoArea.getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return juce::StringArray::fromLines (log.loadFileAsString().trim()).size() >= 2; }));

    // The stand-in writes one line per call with its arguments, one per line
    // after an "argc" count, so an address split into words would show.
    const auto expected = juce::String (BuildSettings::webPageUrl) + "/ui";
    EXPECT_EQ (log.loadFileAsString().trim(), "argc=1 " + expected + "\nargc=1 " + expected);

    // Just outside the area nothing is opened: the next page is the next
    // click inside it.
    clickAt (EditorLayout::logoArea.getBottomRight());
    clickAt (EditorLayout::logoArea.getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return juce::StringArray::fromLines (log.loadFileAsString().trim()).size() >= 3; }));
    EXPECT_EQ (juce::StringArray::fromLines (log.loadFileAsString().trim()).size(), 3);

    expectOthersUnchanged ({});
}

TEST_F (EditorWindowEndToEnd, ReopensWorkingAfterClosingWithAListOpenAndAKnobHovered)
{
    // The host closes the window while the right column's list is open (its
    // toggles hidden) and the pointer rests on a knob handle, so the read-out
    // and the open list are torn down mid-use.
    waitForTheSweep();
    clickAt (EditorLayout::dropdownBounds[1].getCentre());
    const auto feedback = parameter ("Delay 1 Feedback").getValue();
    xdotool (moveTo (EditorLayout::knobCells[0].feedbackHandleCentre (feedback).roundToInt()));

    // Nothing the host can see tells when the plug-in has handled those
    // events, so they get a moment before the window goes.
    pumpUntil ([] { return false; }, 300);
    closeEditor();
    openEditor();

    // A fresh editor opens with every list closed: the press reaches the
    // right column's toggle instead of closing a list.
    auto& mode = parameter ("Delay 2 Mode");
    clickAt (EditorLayout::toggleBounds (1).getCentre());
    EXPECT_TRUE (waitForValue (mode, 0.5f)) << "mode is " << mode.getText (mode.getValue(), 20);
    expectOthersUnchanged ({ "Delay 2 Mode" });
}
} // namespace
