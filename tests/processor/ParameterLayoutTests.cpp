/*
 * Checks the plugin's parameters as a host meets them: their order, ranges, defaults and concrete
 * types, the choice lists, and the texts shown for values or read back from typing. The
 * expectations sit in tables of plain units, while the host interface works in normalised 0 to 1
 * values, so the tests convert between the two through each parameter's own range. textFor and
 * parameterFor give the text tests one route from an ID and a plain value to the displayed string.
 * The formatting functions are also called directly, which skips the range's snapping and can give
 * a different text for the same number.
 */
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "processor/VELLOTAPAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <set>

namespace
{
// The host sees parameters through the base class; the float texts are private
// overrides in the framework's AudioParameterFloat.
juce::String textFor (juce::AudioProcessorParameter& parameter, float plainValue)
{
    // The parameter must have a range, because the plain value can only be normalised through it.
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter);
    // convertTo0to1 limits and snaps before it normalises, so callers may pass values off the grid
    // or outside the range: 241 BPM becomes 240, which is 1.0 normalised.
    return parameter.getText (ranged->convertTo0to1 (plainValue), 1024);
}

// Looks a parameter up by ID in the given processor, which must outlive the returned reference.
// The ID has to exist in the layout.
juce::AudioProcessorParameter& parameterFor (VELLOTAPAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    // An ASSERT macro returns void and so cannot be used in a function that returns a reference.
    // The streamed ID names the failing lookup.
    EXPECT_NE (parameter, nullptr) << id;
    return *parameter;
}

// Selects which JUCE parameter class the entry must have. The range alone cannot tell them apart,
// since a float could also run from 0 to 2 in steps of 1.
enum class Kind
{
    toggle,
    choice,
    linear
};

struct ParameterCase
{
    const char* id;
    const char* name;
    Kind kind;
    // Plain units, not normalised ones. For a choice these are indices, so the default 13 stands
    // for the text "1/16".
    float start, end, step, defaultValue;
    const char* defaultText;
};

// The host's view of the layout, in host order.
const ParameterCase hostOrder[] = {
    { "delay1_enabled", "Delay 1 Enabled", Kind::toggle, 0, 1, 1, 1, "On" },
    { "delay1_note", "Delay 1 Note", Kind::choice, 0, 18, 1, 13, "1/16" },
    { "delay1_mode", "Delay 1 Mode", Kind::choice, 0, 2, 1, 0, "Standard" },
    { "delay1_feedback", "Delay 1 Feedback", Kind::linear, 0, 0.95f, 0.01f, 0.3f, "29%" },
    { "delay1_tone", "Delay 1 Tone", Kind::linear, 0, 1, 0.01f, 0.5f, "Neutral" },
    { "delay1_volume", "Delay 1 Volume", Kind::linear, 0, 1, 0.01f, 0.5f, "50%" },
    { "delay2_enabled", "Delay 2 Enabled", Kind::toggle, 0, 1, 1, 1, "On" },
    { "delay2_note", "Delay 2 Note", Kind::choice, 0, 18, 1, 10, "1/8" },
    { "delay2_mode", "Delay 2 Mode", Kind::choice, 0, 2, 1, 0, "Standard" },
    { "delay2_feedback", "Delay 2 Feedback", Kind::linear, 0, 0.95f, 0.01f, 0.3f, "29%" },
    { "delay2_tone", "Delay 2 Tone", Kind::linear, 0, 1, 0.01f, 0.5f, "Neutral" },
    { "delay2_volume", "Delay 2 Volume", Kind::linear, 0, 1, 0.01f, 0.5f, "50%" },
    { "delay3_enabled", "Delay 3 Enabled", Kind::toggle, 0, 1, 1, 1, "On" },
    { "delay3_note", "Delay 3 Note", Kind::choice, 0, 18, 1, 7, "1/4" },
    { "delay3_mode", "Delay 3 Mode", Kind::choice, 0, 2, 1, 0, "Standard" },
    { "delay3_feedback", "Delay 3 Feedback", Kind::linear, 0, 0.95f, 0.01f, 0.3f, "29%" },
    { "delay3_tone", "Delay 3 Tone", Kind::linear, 0, 1, 0.01f, 0.5f, "Neutral" },
    { "delay3_volume", "Delay 3 Volume", Kind::linear, 0, 1, 0.01f, 0.5f, "50%" },
    { "delay4_enabled", "Delay 4 Enabled", Kind::toggle, 0, 1, 1, 1, "On" },
    { "delay4_note", "Delay 4 Note", Kind::choice, 0, 18, 1, 4, "1/2" },
    { "delay4_mode", "Delay 4 Mode", Kind::choice, 0, 2, 1, 0, "Standard" },
    { "delay4_feedback", "Delay 4 Feedback", Kind::linear, 0, 0.95f, 0.01f, 0.3f, "29%" },
    { "delay4_tone", "Delay 4 Tone", Kind::linear, 0, 1, 0.01f, 0.5f, "Neutral" },
    { "delay4_volume", "Delay 4 Volume", Kind::linear, 0, 1, 0.01f, 0.5f, "50%" },
    { "mix", "Mix", Kind::linear, 0, 1, 0.01f, 1, "100%" },
    { "tempo_override_bpm", "Tempo Override BPM", Kind::linear, 40, 240, 1, 120, "120 BPM" },
};

// GoogleTest builds a new fixture for each test, so every test starts from a processor still
// holding its defaults.
class ParameterLayoutTest : public ::testing::Test
{
protected:
    VELLOTAPAudioProcessor processor;
};
} // namespace

// Adding, removing or moving a parameter means changing hostOrder and both counts of 26 here
// together.
TEST_F (ParameterLayoutTest, HostSeesTheParametersInOrderWithTheirRangesAndDefaults)
{
    const auto& hostParameters = processor.getParameters();
    // Stops the test on a mismatch, as the loop below indexes both the host list and the table up
    // to 25.
    ASSERT_EQ (hostParameters.size(), 26);

    for (int index = 0; index < 26; ++index)
    {
        const auto& expected = hostOrder[index];
        SCOPED_TRACE (expected.id);

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (hostParameters[index]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterIndex(), index);
        EXPECT_EQ (parameter->paramID, expected.id);
        EXPECT_EQ (parameter->getName (1024), expected.name);
        EXPECT_EQ (parameter->getVersionHint(), 0);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_FALSE (parameter->isOrientationInverted());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.start);
        EXPECT_FLOAT_EQ (range.end, expected.end);
        EXPECT_FLOAT_EQ (range.interval, expected.step);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);

        // getDefaultValue is normalised, so it goes back through the range before the comparison:
        // the tempo's 0.4 becomes 40 + 0.4 * 200 = 120.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue);
        // Nothing has touched the processor yet, so the current value must equal the default too.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (parameter->getValue()), expected.defaultValue);
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);

        switch (expected.kind)
        {
            case Kind::toggle:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr);
                break;
            case Kind::choice:
                EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (parameter), nullptr);
                break;
            case Kind::linear:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr);
                break;
        }
    }
}

TEST_F (ParameterLayoutTest, ChoicesNameTheNoteValuesAndModes)
{
    // Position matters, because the parameter's value is an index into this list: 19 texts give
    // the range 0 to 18. After "off", each note length takes three places (plain, T, D), so 1/4 is
    // 7 and 1/8 is 10, matching the defaults in hostOrder.
    const juce::StringArray notes { "off", "1",    "1T",   "1D",   "1/2",   "1/2T",  "1/2D", "1/4",   "1/4T", "1/4D",
                                    "1/8", "1/8T", "1/8D", "1/16", "1/16T", "1/16D", "1/32", "1/32T", "1/32D" };
    const juce::StringArray modes { "Standard", "Ping-Pong", "Offset" };

    for (const auto& tap : ParameterIds::taps)
    {
        SCOPED_TRACE (tap.note);
        // The cast gives null both for an unknown ID and for a parameter of another type, so the
        // asserts below cover both.
        auto* note = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (tap.note));
        auto* mode = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (tap.mode));
        ASSERT_NE (note, nullptr);
        ASSERT_NE (mode, nullptr);
        EXPECT_EQ (note->choices, notes);
        EXPECT_EQ (mode->choices, modes);
    }
}

// Every text is a truncated single-precision product of a snapped grid value, so
// some steps read one less than the eye expects. These are the texts the host shows.
TEST_F (ParameterLayoutTest, FloatTextsTruncateTheSnappedValue)
{
    struct Case
    {
        const juce::String& id;
        float value;
        const char* text;
    };

    // For example, 0.3 snaps to step 30, and 30 * 0.01f lands just below 0.3. Times 100 that is
    // just under 30, which truncates to 29. The value 0.304 snaps to the same step and reads the
    // same. Tone shows its distance from 0.5 times 200, so 0.6 falls just short of 20 and reads
    // 19.
    const Case cases[] = {
        { ParameterIds::delay1Feedback, 0.3f, "29%" },
        { ParameterIds::delay1Feedback, 0.0f, "0%" },
        { ParameterIds::delay1Feedback, 0.94f, "94%" },
        { ParameterIds::delay1Feedback, 0.95f, "95%" },
        { ParameterIds::delay1Feedback, 0.96f, "95%" },
        { ParameterIds::delay1Feedback, -0.01f, "0%" },
        { ParameterIds::delay1Feedback, 0.6f, "59%" },
        { ParameterIds::delay1Feedback, 0.5f, "50%" },
        { ParameterIds::delay1Feedback, 0.304f, "29%" },
        { ParameterIds::delay2Volume, 0.99f, "98%" },
        { ParameterIds::delay2Volume, 1.0f, "100%" },
        { ParameterIds::mix, 1.0f, "100%" },
        { ParameterIds::mix, 0.01f, "1%" },
        { ParameterIds::delay3Tone, 0.0f, "Dark 100%" },
        { ParameterIds::delay3Tone, 0.01f, "Dark 98%" },
        { ParameterIds::delay3Tone, 0.49f, "Dark 2%" },
        { ParameterIds::delay3Tone, 0.5f, "Neutral" },
        { ParameterIds::delay3Tone, 0.51f, "Neutral" },
        { ParameterIds::delay3Tone, 0.52f, "Bright 3%" },
        { ParameterIds::delay3Tone, 0.6f, "Bright 19%" },
        { ParameterIds::delay3Tone, 1.0f, "Bright 100%" },
        { ParameterIds::tempoOverrideBpm, 39.0f, "40 BPM" },
        { ParameterIds::tempoOverrideBpm, 40.0f, "40 BPM" },
        { ParameterIds::tempoOverrideBpm, 41.0f, "41 BPM" },
        { ParameterIds::tempoOverrideBpm, 120.0f, "120 BPM" },
        { ParameterIds::tempoOverrideBpm, 239.0f, "239 BPM" },
        { ParameterIds::tempoOverrideBpm, 240.0f, "240 BPM" },
        { ParameterIds::tempoOverrideBpm, 241.0f, "240 BPM" },
        { ParameterIds::tempoOverrideBpm, 99.6f, "100 BPM" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id + " at " + juce::String (c.value));
        EXPECT_EQ (textFor (parameterFor (processor, c.id), c.value), c.text);
    }
}

// The percent steps whose single-precision product truncates one below the step.
TEST_F (ParameterLayoutTest, PercentStepsThatReadOneLess)
{
    // These are step numbers, not shown texts: 30 is listed because it reads "29%". The set
    // depends on float rounding and truncation together, so rounding to nearest in the formatter
    // would empty it.
    const std::set<int> oneLess {
        5, 10, 15, 20, 23, 27, 30, 40, 43, 46, 49, 53, 54, 59, 60, 67, 73, 80, 86, 92, 98, 99
    };
    auto& volume = parameterFor (processor, ParameterIds::delay1Volume);

    for (int step = 0; step <= 100; ++step)
    {
        SCOPED_TRACE (step);
        const int shown = oneLess.count (step) != 0 ? step - 1 : step;
        EXPECT_EQ (textFor (volume, 0.01f * (float) step), juce::String (shown) + "%");
    }
}

// The tone reads "Neutral" while the value is within 0.01 of the centre, both
// comparisons strict: the nearest floats on either side of each edge.
TEST (ValueTexts, ToneIsNeutralWithinOneHundredthOfTheCentre)
{
    struct Case
    {
        float value;
        const char* text;
    };

    // These values reach formatTone unsnapped, which is why 0.49f is "Neutral" here but "Dark 2%"
    // through the host: snapping gives 49 * 0.01f, the float just below 0.49f.
    const Case cases[] = {
        { std::nextafter (0.49f, 0.0f), "Dark 2%" },
        { 0.49f, "Neutral" },
        { 0.51f, "Neutral" },
        { std::nextafter (0.51f, 1.0f), "Bright 2%" },
    };

    for (const auto& c : cases)
    {
        // Nine significant digits tell neighbouring floats apart; the stream's default six would
        // print 0.49 for the first two cases alike.
        SCOPED_TRACE (testing::Message() << std::setprecision (9) << c.value);
        EXPECT_EQ (formatTone (c.value, 1024), c.text);
    }
}

// The second argument is the length limit a host passes. The whole text must come back even when
// it is longer, as with the seven letters of "Neutral" against a limit of 2.
TEST (ValueTexts, IgnoreTheMaximumLength)
{
    EXPECT_EQ (formatTone (0.5f, 2), "Neutral");
    EXPECT_EQ (formatBpm (120.0f, 2), "120 BPM");
    EXPECT_EQ (formatPercent (0.5f, 1), "50%");

    // The same must hold through the parameter's getText, not only for the direct calls. The
    // default tone of 0.5 supplies the text.
    VELLOTAPAudioProcessor processor;
    auto& tone = parameterFor (processor, ParameterIds::delay1Tone);
    EXPECT_EQ (tone.getText (tone.getValue(), 2), "Neutral");
}

// No float parameter has a text-to-value function of its own: the framework reads
// the leading number in the parameter's units, limits it and snaps it.
TEST_F (ParameterLayoutTest, TypedTextsUseTheFrameworkDefault)
{
    struct Case
    {
        const juce::String& id;
        const char* typed;
        float plain;
    };

    // Typed numbers are plain values, not percentages, so "30" for feedback is limited to 0.95
    // rather than read as 0.3. Text after the number is ignored, as in "150 BPM". "Bright 20%" has
    // no leading number and reads as 0, so a displayed tone text does not survive being typed
    // back.
    const Case cases[] = {
        { ParameterIds::delay1Feedback, "0.3", 0.3f },         { ParameterIds::delay1Feedback, "30", 0.95f },
        { ParameterIds::delay1Feedback, "-4", 0.0f },          { ParameterIds::mix, "0.456", 0.46f },
        { ParameterIds::tempoOverrideBpm, "150 BPM", 150.0f }, { ParameterIds::tempoOverrideBpm, "10", 40.0f },
        { ParameterIds::tempoOverrideBpm, "39", 40.0f },       { ParameterIds::tempoOverrideBpm, "40", 40.0f },
        { ParameterIds::tempoOverrideBpm, "41", 41.0f },       { ParameterIds::tempoOverrideBpm, "239", 239.0f },
        { ParameterIds::tempoOverrideBpm, "240", 240.0f },     { ParameterIds::tempoOverrideBpm, "241", 240.0f },
        { ParameterIds::delay1Feedback, "0.94", 0.94f },       { ParameterIds::delay1Feedback, "0.95", 0.95f },
        { ParameterIds::delay1Feedback, "0.96", 0.95f },       { ParameterIds::delay1Feedback, "-0.01", 0.0f },
        { ParameterIds::delay1Feedback, "0.01", 0.01f },       { ParameterIds::delay1Tone, "Bright 20%", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id + " typed " + c.typed);
        auto& parameter = parameterFor (processor, c.id);
        // The reference form of dynamic_cast throws on a wrong type, so no null check is needed.
        const auto& range = dynamic_cast<juce::RangedAudioParameter&> (parameter).getNormalisableRange();
        // getValueForText returns a normalised value, hence the conversion back. The tolerance
        // only gives room in the 0 to 1 ranges: floats of 40 and above lie more than 1.0e-6 apart,
        // so the tempo cases must match exactly.
        EXPECT_NEAR (range.convertFrom0to1 (parameter.getValueForText (c.typed)), c.plain, 1.0e-6f);
    }
}
