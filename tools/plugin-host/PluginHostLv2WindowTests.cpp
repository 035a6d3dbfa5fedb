// The LV2 window in the framework's LV2 host, on a display (run-lv2-window.sh
// gives it a virtual one): what the host sees once the window is open, and a
// change made in the window with a real pointer click.

#include "HostedPlugin.h"

#include "editor/EditorLayout.h"

#include <atomic>

using namespace HostedTest;

namespace
{
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }

    std::atomic<int> begins { 0 }, ends { 0 };
};
} // namespace

TEST (HostedLv2Window, TheHostFollowsTheWindow)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    juce::String error;
    auto plugin = PluginHost::load (Format::lv2, sampleRate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto runFor = [&] (int milliseconds)
    {
        for (int elapsed = 0; elapsed < milliseconds; elapsed += 20)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            block.clear();
            plugin->processBlock (block, midi);
        }
    };

    // A state saved by the framework's wrapper holds no port values: the host
    // keeps showing its defaults until the window is open.
    const auto earlier = juce::File (VELLOTAP_PLUGIN_HOST_FIXTURES)
                             .getChildFile ("lv2-state-from-the-framework-wrapper.ttl")
                             .loadFileAsString();
    plugin->setStateInformation (earlier.toRawUTF8(), (int) earlier.getNumBytesAsUTF8());
    runFor (100);
    auto& mix = withId (*plugin, Format::lv2, "mix");
    auto& note = withId (*plugin, Format::lv2, "delay1_note");
    auto& mode = withId (*plugin, Format::lv2, "delay1_mode");
    EXPECT_EQ (mix.getValue(), mix.getDefaultValue());

    GestureCounter gestures;
    plugin->addListener (&gestures);

    juce::Component window;
    auto* editor = plugin->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), EditorLayout::editorWidth);
    EXPECT_EQ (editor->getHeight(), EditorLayout::editorHeight);
    window.setBounds (0, 0, editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible (editor);
    window.addToDesktop (0);
    window.setVisible (true);
    runFor (1000);

    // Open, the window tells the host what the processor holds.
    EXPECT_NEAR (mix.getValue(), 0.68f, 1.0e-4f);
    EXPECT_EQ (note.getText (note.getValue(), 20), "1T");
    EXPECT_EQ (mode.getText (mode.getValue(), 20), "Ping-Pong");

    // A click on delay 1's mode toggle steps it on, in one gesture the host
    // hears as such.
    const auto toggle = editor->localPointToGlobal (EditorLayout::toggleBounds (0).getCentre());
    // A busy machine maps the window late, and a click sent before the server
    // delivers pointer events to it is lost: click only once the editor has
    // seen the pointer arrive.
    const auto pointerIsOverTheEditor = [editor]
    {
        const auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        return under != nullptr && (under == editor || editor->isParentOf (under));
    };

    for (int waited = 0; waited < 10000 && ! pointerIsOverTheEditor(); waited += 200)
    {
        PluginHost::run ({ "xdotool", "mousemove", "--sync", juce::String (toggle.x + 1), juce::String (toggle.y) });
        PluginHost::run ({ "xdotool", "mousemove", "--sync", juce::String (toggle.x), juce::String (toggle.y) });
        runFor (200);
    }

    ASSERT_TRUE (pointerIsOverTheEditor());
    PluginHost::run ({ "xdotool", "click", "1" });

    for (int waited = 0; waited < 5000 && mode.getText (mode.getValue(), 20) != "Offset"; waited += 100)
        runFor (100);

    EXPECT_EQ (mode.getText (mode.getValue(), 20), "Offset");
    EXPECT_EQ (gestures.begins.load(), 1);
    EXPECT_EQ (gestures.ends.load(), 1);

    plugin->removeListener (&gestures);
    window.removeChildComponent (editor);
    delete editor;
}

// A host that names its scale (ui:scaleFactor, which the framework's host
// passes and renews when its editor is scaled): the plug-in's own window takes
// it and fills the host's frame, the scale times 413 x 442.
TEST (HostedLv2Window, FillsTheFrameAtTheScaleTheHostNames)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    for (const auto scale : { 1.0f, 1.25f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (testing::Message() << "scale " << scale);

        juce::String error;
        auto plugin = PluginHost::load (Format::lv2, sampleRate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;

        juce::Component window;
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setScaleFactor (scale);
        window.addAndMakeVisible (*editor);
        window.addToDesktop (0);
        window.setVisible (true);

        const auto width = juce::roundToInt (EditorLayout::editorWidth * scale);
        const auto height = juce::roundToInt (EditorLayout::editorHeight * scale);

        juce::String shown;
        PluginHost::pumpUntil (
            [&]
            {
                window.setSize (editor->getWidth(), editor->getHeight());
                shown = PluginHost::pluginWindowIn (window, width, height);
                return shown.isNotEmpty();
            });

        EXPECT_EQ (editor->getWidth(), width);
        EXPECT_EQ (editor->getHeight(), height);
        EXPECT_TRUE (shown.isNotEmpty()) << "no window of the plug-in's own at " << width << " x " << height
                                         << " in a frame of " << editor->getWidth() << " x " << editor->getHeight();

        window.removeChildComponent (editor.get());
        editor.reset();
    }
}
