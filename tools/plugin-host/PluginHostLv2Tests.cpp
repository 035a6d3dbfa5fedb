// The LV2 bundle as the framework's LV2 host meets it: states that move between
// builds and formats, and automation that reaches the sound at its block.

#include "HostedPlugin.h"

using namespace HostedTest;

namespace
{
juce::File fixture (const char* name)
{
    return juce::File (VELLOTAP_PLUGIN_HOST_FIXTURES).getChildFile (name);
}

// The processor's own state block inside an LV2 state as the framework's host
// writes it: the Turtle text holds it under the plug-in's StateString key, in
// the framework's base-64 text.
juce::MemoryBlock processorBlockIn (const juce::String& hostState)
{
    const auto text = hostState.fromFirstOccurrenceOf (":StateString>", false, false)
                          .fromFirstOccurrenceOf ("\"", false, false)
                          .upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock block;
    EXPECT_TRUE (text.isNotEmpty() && block.fromBase64Encoding (text)) << "no processor state in " << hostState;
    return block;
}

juce::String toString (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

// The parameter values a processor state block holds, by id.
std::map<juce::String, double> valuesIn (const juce::MemoryBlock& block)
{
    std::map<juce::String, double> values;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        for (const auto* child : xml->getChildIterator())
            values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");

    return values;
}

std::unique_ptr<juce::AudioPluginInstance> load (Format format, const juce::File& bundle = {})
{
    juce::String error;
    auto plugin = PluginHost::load (format, bundle == juce::File() ? PluginHost::bundleFor (format) : bundle,
                                    sampleRate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

void runBlocks (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::AudioBuffer<float> silence (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < blocks; ++block)
    {
        silence.clear();
        plugin.processBlock (silence, midi);
    }
}

juce::MemoryBlock saved (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}
} // namespace

// A session saved with the framework's LV2 wrapper (the fixture: every
// parameter away from its default) opens in this build with the same
// processor state, which the build saves again unchanged.
TEST (HostedLv2, RestoresAStateSavedByTheFrameworkWrapper)
{
    const auto earlier = fixture ("lv2-state-from-the-framework-wrapper.ttl").loadFileAsString();
    ASSERT_TRUE (earlier.isNotEmpty());
    const auto earlierBlock = processorBlockIn (earlier);
    const auto earlierValues = valuesIn (earlierBlock);
    ASSERT_EQ (earlierValues.size(), 26u);

    auto plugin = load (Format::lv2);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    plugin->setStateInformation (earlier.toRawUTF8(), (int) earlier.getNumBytesAsUTF8());
    runBlocks (*plugin, 4);

    const auto resaved = processorBlockIn (toString (saved (*plugin)));
    EXPECT_EQ (toString (resaved), toString (earlierBlock));

    // And it plays them: the state held delay 2's note at "off" and the rest
    // away from their defaults, so the earlier session's values are in use.
    EXPECT_EQ (valuesIn (resaved), earlierValues);
}

// The processor block this build saves through LV2 restores into the VST3, with
// every parameter where the LV2 host had it.
TEST (HostedLv2, ItsStateRestoresIntoTheVst3)
{
    auto lv2 = load (Format::lv2);
    auto vst3 = load (Format::vst3);
    ASSERT_TRUE (lv2 != nullptr && vst3 != nullptr);

    const juce::StringArray ids { "delay1_note",    "delay2_mode", "delay3_feedback",   "delay4_tone",
                                  "delay4_enabled", "mix",         "tempo_override_bpm" };
    // All on the parameters' grids (a feedback of 0.57 is 0.6 of its range).
    const float values[] = { 11.0f / 18.0f, 1.0f, 0.6f, 0.25f, 0.0f, 0.75f, 0.5f };

    lv2->prepareToPlay (sampleRate, blockSize);

    for (int i = 0; i < ids.size(); ++i)
        withId (*lv2, Format::lv2, ids[i]).setValueNotifyingHost (values[i]);

    runBlocks (*lv2, 4);
    const auto block = processorBlockIn (toString (saved (*lv2)));

    // The framework's VST3 host keeps the component's state in a document of
    // its own; the plug-in's part is the processor block.
    juce::XmlElement vst3State ("VST3PluginState");
    vst3State.createNewChildElement ("IComponent")->addTextElement (block.toBase64Encoding());
    juce::MemoryBlock vst3Block;
    juce::AudioProcessor::copyXmlToBinary (vst3State, vst3Block);
    vst3->setStateInformation (vst3Block.getData(), (int) vst3Block.getSize());

    for (int i = 0; i < ids.size(); ++i)
    {
        SCOPED_TRACE (ids[i]);
        auto& p = withId (*vst3, Format::vst3, ids[i]);
        EXPECT_NEAR (p.getValue(), withId (*lv2, Format::lv2, ids[i]).getValue(), 1.0e-4f);
        EXPECT_NE (p.getValue(), p.getDefaultValue());
    }
}

// Host automation: a value the host sets before a block is the one that block
// is made with. With every tap off the output is the input at (1 - mix).
TEST_P (HostedPlugin, AutomationReachesTheBlockItIsSetFor)
{
    for (int tap = 0; tap < 4; ++tap)
        setChoice (noteId (tap), 0, noteChoices);

    prepare();
    auto& mix = parameter ("mix");
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    struct Step
    {
        float mix, gain;
    };

    const Step steps[] = { { 0.0f, 1.0f }, { 1.0f, 0.0f }, { 0.5f, 0.5f }, { 0.25f, 0.75f }, { 0.0f, 1.0f } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.mix);
        mix.setValueNotifyingHost (step.mix);

        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (block.getWritePointer (channel), 0.5f, blockSize);

        instance->processBlock (block, midi);
        EXPECT_FLOAT_EQ (block.getSample (0, 0), 0.5f * step.gain);
        EXPECT_FLOAT_EQ (block.getSample (1, blockSize - 1), 0.5f * step.gain);
    }
}

// Run with VELLOTAP_REFERENCE_LV2 naming an earlier build's bundle: the same
// renders through both bundles give the same samples, bit for bit.
TEST (HostedLv2, SoundsAsTheReferenceBundleDoes)
{
    const auto* reference = std::getenv ("VELLOTAP_REFERENCE_LV2");

    if (reference == nullptr)
        GTEST_SKIP() << "VELLOTAP_REFERENCE_LV2 names no earlier bundle to compare with";

    const auto render = [] (const juce::File& bundle, double bpm, int block, bool feedback)
    {
        auto plugin = load (Format::lv2, bundle);
        plugin->prepareToPlay (sampleRate, blockSize);

        if (feedback)
            for (int tap = 1; tap <= 4; ++tap)
                withId (*plugin, Format::lv2, "delay" + juce::String (tap) + "_feedback").setValueNotifyingHost (0.9f);

        withId (*plugin, Format::lv2, "delay2_mode").setValueNotifyingHost (0.5f);
        withId (*plugin, Format::lv2, "delay3_mode").setValueNotifyingHost (1.0f);
        withId (*plugin, Format::lv2, "mix").setValueNotifyingHost (0.6f);
        return PluginHost::renderImpulse (*plugin, bpm, 3 * 48000, block);
    };

    struct Case
    {
        double bpm;
        int block;
        bool feedback;
    };

    const Case cases[] = { { 120.0, blockSize, false }, { 97.3, 256, true }, { 143.0, blockSize, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        const auto ours = render (PluginHost::bundleFor (Format::lv2), c.bpm, c.block, c.feedback);
        const auto theirs = render (juce::File (reference), c.bpm, c.block, c.feedback);

        int differing = 0;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < ours.getNumSamples(); ++i)
                differing +=
                    std::memcmp (ours.getReadPointer (channel) + i, theirs.getReadPointer (channel) + i, sizeof (float))
                    != 0;

        EXPECT_EQ (differing, 0);
        EXPECT_GT (ours.getMagnitude (0, ours.getNumSamples()), 0.01f);
    }
}
