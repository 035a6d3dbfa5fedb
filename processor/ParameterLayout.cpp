/*
 * Builds the processor's 26 parameters, six for each of four taps and then two global ones,
 * together with the texts shown for their values. createParameterLayout attaches a format function
 * to each float parameter and a name list to each choice parameter. A choice parameter works by
 * index, so the order of its names matters as much as their wording.
 */
#include "processor/ParameterLayout.h"

#include "processor/ParameterIds.h"
#include "processor/VELLOTAPAudioProcessor.h"

juce::String formatPercent (float value, int)
{
    // Truncation, not rounding: the snapped 0.3 is 0.29999998 and reads 29%.
    return juce::String (static_cast<int> (value * 100.0f)) + "%";
}

// Doubles the distance from the centre so that each half of the range reads up to 100%: 0.75 gives
// "Bright 50%" and 0 gives "Dark 100%". The dead band of 0.01 either way means a reading of 1%
// never appears.
juce::String formatTone (float value, int)
{
    const float distance = value - 0.5f;

    if (distance > 0.01f)
        return "Bright " + juce::String (static_cast<int> (distance * 200.0f)) + "%";

    if (distance < -0.01f)
        return "Dark " + juce::String (static_cast<int> ((0.5f - value) * 200.0f)) + "%";

    return "Neutral";
}

juce::String formatBpm (float value, int)
{
    // The range steps by whole BPM, so the cast drops nothing from a snapped value.
    return juce::String (static_cast<int> (value)) + " BPM";
}

juce::StringArray noteChoiceNames()
{
    juce::StringArray names { "off" };

    // Row r becomes choice r + 1 because "off" takes index 0. Inserting a row shifts the later
    // indices, and defaultNotes with them.
    for (const auto& note : VELLOTAPAudioProcessor::noteLengths)
        names.add (note.name);

    return names;
}

juce::StringArray modeChoiceNames()
{
    return { "Standard", "Ping-Pong", "Offset" };
}

juce::AudioProcessorValueTreeState::ParameterLayout VELLOTAPAudioProcessor::createParameterLayout()
{
    using Attributes = juce::AudioParameterFloatAttributes;

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> list;

    auto addFloat = [&list] (const juce::String& id, const juce::String& name, float start, float end, float step,
                             float defaultValue, juce::String (*toText) (float, int))
    {
        list.push_back (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 0 }, name, juce::NormalisableRange<float> (start, end, step), defaultValue,
            Attributes().withStringFromValueFunction (toText)));
    };

    // Tap 1 starts on a sixteenth, each following tap on a note twice as long.
    constexpr int defaultNotes[4] = { 13, 10, 7, 4 };

    for (int tap = 0; tap < 4; ++tap)
    {
        const auto& ids = ParameterIds::taps[tap];
        const auto prefix = "Delay " + juce::String (tap + 1) + " ";

        list.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids.enabled, 0 },
                                                                    prefix + "Enabled", true));
        list.push_back (std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID { ids.note, 0 }, prefix + "Note", noteChoiceNames(), defaultNotes[tap]));
        list.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids.mode, 0 },
                                                                      prefix + "Mode", modeChoiceNames(), 0));
        addFloat (ids.feedback, prefix + "Feedback", 0.0f, 0.95f, 0.01f, 0.3f, formatPercent);
        addFloat (ids.tone, prefix + "Tone", 0.0f, 1.0f, 0.01f, 0.5f, formatTone);
        addFloat (ids.volume, prefix + "Volume", 0.0f, 1.0f, 0.01f, 0.5f, formatPercent);
    }

    addFloat (ParameterIds::mix, "Mix", 0.0f, 1.0f, 0.01f, 1.0f, formatPercent);
    addFloat (ParameterIds::tempoOverrideBpm, "Tempo Override BPM", 40.0f, 240.0f, 1.0f, 120.0f, formatBpm);

    // The layout moves the pointers out of list and owns the parameters from here on.
    return { list.begin(), list.end() };
}
