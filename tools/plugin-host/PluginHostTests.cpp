#include "HostedPlugin.h"

using namespace HostedTest;

namespace
{

struct ExpectedParameter
{
    const char* id;
    const char* name;
    float defaultNormalised;
    const char* defaultText; // what the plug-in itself says
    const char* lv2DefaultText; // LV2 carries no value texts: the host shows the plain number or the menu entry
};

// What a host lists, in the plug-in's host order.
const ExpectedParameter hostOrder[] = {
    { "delay1_enabled", "Delay 1 Enabled", 1.0f, "On", "On" },
    { "delay1_note", "Delay 1 Note", 13.0f / 18.0f, "1/16", "1/16" },
    { "delay1_mode", "Delay 1 Mode", 0.0f, "Standard", "Standard" },
    { "delay1_feedback", "Delay 1 Feedback", 0.3f / 0.95f, "29%", "0.3" },
    { "delay1_tone", "Delay 1 Tone", 0.5f, "Neutral", "0.5" },
    { "delay1_volume", "Delay 1 Volume", 0.5f, "50%", "0.5" },
    { "delay2_enabled", "Delay 2 Enabled", 1.0f, "On", "On" },
    { "delay2_note", "Delay 2 Note", 10.0f / 18.0f, "1/8", "1/8" },
    { "delay2_mode", "Delay 2 Mode", 0.0f, "Standard", "Standard" },
    { "delay2_feedback", "Delay 2 Feedback", 0.3f / 0.95f, "29%", "0.3" },
    { "delay2_tone", "Delay 2 Tone", 0.5f, "Neutral", "0.5" },
    { "delay2_volume", "Delay 2 Volume", 0.5f, "50%", "0.5" },
    { "delay3_enabled", "Delay 3 Enabled", 1.0f, "On", "On" },
    { "delay3_note", "Delay 3 Note", 7.0f / 18.0f, "1/4", "1/4" },
    { "delay3_mode", "Delay 3 Mode", 0.0f, "Standard", "Standard" },
    { "delay3_feedback", "Delay 3 Feedback", 0.3f / 0.95f, "29%", "0.3" },
    { "delay3_tone", "Delay 3 Tone", 0.5f, "Neutral", "0.5" },
    { "delay3_volume", "Delay 3 Volume", 0.5f, "50%", "0.5" },
    { "delay4_enabled", "Delay 4 Enabled", 1.0f, "On", "On" },
    { "delay4_note", "Delay 4 Note", 4.0f / 18.0f, "1/2", "1/2" },
    { "delay4_mode", "Delay 4 Mode", 0.0f, "Standard", "Standard" },
    { "delay4_feedback", "Delay 4 Feedback", 0.3f / 0.95f, "29%", "0.3" },
    { "delay4_tone", "Delay 4 Tone", 0.5f, "Neutral", "0.5" },
    { "delay4_volume", "Delay 4 Volume", 0.5f, "50%", "0.5" },
    { "mix", "Mix", 1.0f, "100%", "1" },
    { "tempo_override_bpm", "Tempo Override BPM", 0.4f, "120 BPM", "120" },
};

// The symbols of the LV2 bundle's ports, in the order it declares them: the
// parameters first, by their ids.
juce::StringArray declaredLv2Ports (const juce::File& bundle)
{
    juce::StringArray symbols;

    for (const auto& line : juce::StringArray::fromLines (bundle.getChildFile ("dsp.ttl").loadFileAsString()))
        if (line.trim().startsWith ("lv2:symbol \"") && ! line.contains ("_group_"))
            symbols.add (line.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false));

    return symbols;
}

} // namespace

TEST_P (HostedPlugin, ListsTheParametersWithTheirDefaults)
{
    const bool lv2 = GetParam() == Format::lv2;
    const auto& parameters = instance->getParameters();

    // The VST3 wrapper adds the host's bypass switch to the plug-in's own 26;
    // the LV2 host makes one of the bundle's lv2:enabled port.
    ASSERT_EQ (parameters.size(), 27);
    EXPECT_EQ (parameters[26]->getName (100), "Bypass");

    for (int index = 0; index < 26; ++index)
    {
        const auto& expected = hostOrder[index];
        SCOPED_TRACE (expected.name);

        // Both keep the plug-in's order: the LV2 bundle's ports are declared in it.
        EXPECT_EQ (parameters[index]->getName (100), expected.name);

        auto& p = parameter (expected.id);
        EXPECT_NEAR (p.getDefaultValue(), expected.defaultNormalised, 1.0e-6f);
        EXPECT_NEAR (p.getValue(), expected.defaultNormalised, 1.0e-6f);

        if (const auto* text = lv2 ? expected.lv2DefaultText : expected.defaultText)
        {
            EXPECT_EQ (p.getText (p.getDefaultValue(), 100), juce::String (text));
        }
    }

    if (lv2)
    {
        juce::StringArray ids;
        for (const auto& expected : hostOrder)
            ids.add (expected.id);

        ids.addArray ({ "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2", "control", "enabled" });
        EXPECT_EQ (declaredLv2Ports (PluginHost::bundleFor (Format::lv2)), ids);
    }
}

TEST_P (HostedPlugin, MovesItsStateIntoAFreshInstance)
{
    prepare();

    for (int index = 0; index < 26; ++index)
    {
        auto& p = parameter (hostOrder[index].id);
        const int steps = p.getNumSteps();
        // A value on each parameter's own grid, away from its default.
        const float target = steps == 2 ? 1.0f - p.getDefaultValue()
                                        : std::fmod (p.getDefaultValue() + 0.37f + 0.013f * (float) index, 1.0f);
        const float snapped =
            steps > 2 && steps < 1000 ? std::round (target * (float) (steps - 1)) / (float) (steps - 1) : target;
        p.setValueNotifyingHost (snapped);
    }

    // The framework's LV2 host hands its values to the ports when it runs the
    // plug-in, and saves what the ports hold.
    settle (*instance);

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    ASSERT_GT (state.getSize(), 8u);

    // The plug-in snaps what the host sets to its own grid; reading the state
    // back into the same instance shows the values the state holds.
    instance->setStateInformation (state.getData(), (int) state.getSize());
    settle (*instance);

    std::vector<float> expected;
    for (const auto& e : hostOrder)
    {
        expected.push_back (parameter (e.id).getValue());
        EXPECT_NE (expected.back(), e.defaultNormalised) << e.name;
    }

    juce::String error;
    auto fresh = PluginHost::load (GetParam(), sampleRate, blockSize, error);
    ASSERT_NE (fresh, nullptr) << error;
    fresh->prepareToPlay (sampleRate, blockSize);
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    settle (*fresh);

    // What the fresh instance saves is the state it was given.
    juce::MemoryBlock resaved;
    fresh->getStateInformation (resaved);
    EXPECT_EQ (resaved.toString(), state.toString());

    // The host shows the restored values: the VST3 wrapper reports them, and
    // an LV2 state holds the ports' values beside the processor's own block.
    for (int index = 0; index < 26; ++index)
    {
        SCOPED_TRACE (hostOrder[index].name);
        EXPECT_NEAR (withId (*fresh, GetParam(), hostOrder[index].id).getValue(), expected[(size_t) index], 1.0e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values (Format::vst3, Format::lv2), formatName);

// Value texts travel through VST3 only: LV2 has no way to ask a plug-in for one.
TEST (HostedVst3, ShowsTheValueTextsOfWhatTheHostSets)
{
    juce::String error;
    auto instance = PluginHost::load (Format::vst3, sampleRate, blockSize, error);
    ASSERT_NE (instance, nullptr) << error;

    struct Case
    {
        const char* id;
        float normalised;
        const char* text;
    };

    const Case cases[] = {
        { "delay1_enabled", 0.0f, "Off" },
        { "delay1_note", 0.0f, "off" },
        { "delay1_note", 11.0f / 18.0f, "1/8T" },
        { "delay1_mode", 0.5f, "Ping-Pong" },
        { "delay1_mode", 1.0f, "Offset" },
        { "delay1_feedback", 0.6f / 0.95f, "59%" },
        { "delay1_tone", 0.0f, "Dark 100%" },
        { "delay1_tone", 0.6f, "Bright 19%" },
        { "mix", 0.99f, "98%" },
        { "tempo_override_bpm", 0.0f, "40 BPM" },
        { "tempo_override_bpm", 1.0f, "240 BPM" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto& p = withId (*instance, Format::vst3, c.id);
        p.setValueNotifyingHost (c.normalised);
        EXPECT_EQ (p.getCurrentValueAsText(), juce::String (c.text));
    }
}

// Bus layouts: VST3 negotiates them with the plug-in; an LV2 bundle declares its
// ports once, so only its declared stereo pair is on offer there.
TEST (HostedBuses, Vst3AcceptsMonoOrStereoInAndRefusesMonoOut)
{
    juce::String error;
    auto instance = PluginHost::load (Format::vst3, sampleRate, blockSize, error);
    ASSERT_NE (instance, nullptr) << error;

    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* name;
        Set input, output;
        bool accepted;
    };

    const Case cases[] = {
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), true },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "mono in, mono out", Set::mono(), Set::mono(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (instance->setBusesLayout (layout), c.accepted);

        if (c.accepted)
        {
            EXPECT_EQ (instance->getTotalNumInputChannels(), c.input.size());
            EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
        }
    }
}

TEST (HostedBuses, Lv2DeclaresAStereoPair)
{
    juce::String error;
    auto instance = PluginHost::load (Format::lv2, sampleRate, blockSize, error);
    ASSERT_NE (instance, nullptr) << error;

    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);

    juce::AudioProcessor::BusesLayout monoOut;
    monoOut.inputBuses.add (juce::AudioChannelSet::stereo());
    monoOut.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_FALSE (instance->checkBusesLayoutSupported (monoOut));
}
