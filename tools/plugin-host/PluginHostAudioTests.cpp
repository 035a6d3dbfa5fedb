#include "HostedPlugin.h"

using namespace HostedTest;

namespace
{
// Each tap adds a fixed fraction of a sample to its lines (1.79, 1.21, 0.63 and
// 0.05 for taps 1 to 4), which moves its first echo onto the next sample or not.
constexpr int fractionCarry[4] = { 1, 1, 0, 0 };

int firstAudibleSample (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (std::abs (a.getSample (channel, i) - b.getSample (channel, i)) > 1.0e-6f)
            return i;

    return -1;
}

int firstAudibleSample (const juce::AudioBuffer<float>& buffer, int channel)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) > 1.0e-6f)
            return i;

    return -1;
}

float energy (const juce::AudioBuffer<float>& buffer, int channel, int centre, int halfWidth)
{
    float sum = 0.0f;
    for (int i = juce::jmax (0, centre - halfWidth); i <= juce::jmin (buffer.getNumSamples() - 1, centre + halfWidth);
         ++i)
        sum += buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return sum;
}

std::unique_ptr<juce::AudioPluginInstance> loadAt (Format format, double rate)
{
    juce::String error;
    auto plugin = PluginHost::load (format, rate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// As a host does it: the instance takes the rate from prepareToPlay. (Setting
// the rate first would make the framework's VST3 host take the call for one
// that changes nothing, and skip it.) The tests set parameters after it: the
// framework's LV2 host makes a new instance here, from a state that holds only
// what it has already handed to the ports.
void prepareAt (juce::AudioPluginInstance& plugin, double rate)
{
    plugin.prepareToPlay (rate, blockSize);
}

// Every tap but one off; the one left on the given note choice, without feedback.
void soloTap (juce::AudioPluginInstance& plugin, Format format, int tap, int note)
{
    for (int other = 0; other < 4; ++other)
        withId (plugin, format, noteId (other))
            .setValueNotifyingHost (other == tap ? (float) note / (float) (noteChoices - 1) : 0.0f);

    withId (plugin, format, "delay" + juce::String (tap + 1) + "_feedback").setValueNotifyingHost (0.0f);
}
} // namespace

TEST_P (HostedPlugin, EchoesLandOnTheNoteGridAtTheHostTempo)
{
    // Every render gets an instance of its own: a host's re-prepare does not
    // always reach the plug-in, and echoes left in the lines would leak across.
    const auto render = [this] (double bpm, int length, int silencedTap)
    {
        auto plugin = loadAt (GetParam(), sampleRate);
        prepareAt (*plugin, sampleRate);

        if (silencedTap >= 0)
            withId (*plugin, GetParam(), noteId (silencedTap)).setValueNotifyingHost (0.0f);

        return PluginHost::renderImpulse (*plugin, bpm, length, blockSize);
    };

    struct Case
    {
        double bpm;
        int delays[4]; // the default notes 1/16, 1/8, 1/4, 1/2 in whole samples at 48 kHz
    };

    const Case cases[] = {
        { 90.0, { 8000, 16000, 32000, 64000 } },
        { 140.0, { 5142, 10285, 20571, 41142 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        const int length = c.delays[3] + 2 * blockSize;
        const auto all = render (c.bpm, length, -1);

        // Each tap's share of the output is what disappears when its note is off.
        for (int tap = 0; tap < 4; ++tap)
        {
            SCOPED_TRACE (tap + 1);
            const auto without = render (c.bpm, length, tap);
            const int expected = c.delays[tap] + fractionCarry[tap];
            EXPECT_EQ (firstAudibleSample (all, without, 0), expected);
            EXPECT_EQ (firstAudibleSample (all, without, 1), expected);
        }
    }
}

// A note lasts the same time at every sample rate, so its delay in samples
// follows the host's rate, up to the 288000 samples a tap holds.
TEST_P (HostedPlugin, EchoesFollowTheHostSampleRate)
{
    struct Case
    {
        double rate;
        int quarterNote; // tap 1, "1/4" at 120 BPM
        int wholeBar; // tap 4, "1" at 120 BPM
    };

    const Case cases[] = {
        { 44100.0, 22050, 88200 },
        { 48000.0, 24000, 96000 },
        { 96000.0, 48000, 192000 },
        { 192000.0, 96000, 288000 }, // two seconds would be 384000
    };

    constexpr int quarter = 7, bar = 1;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);

        auto plugin = loadAt (GetParam(), c.rate);
        prepareAt (*plugin, c.rate);
        soloTap (*plugin, GetParam(), 0, quarter);
        auto output = PluginHost::renderImpulse (*plugin, 120.0, c.quarterNote + blockSize, blockSize);
        EXPECT_EQ (firstAudibleSample (output, 0), c.quarterNote + fractionCarry[0]);

        plugin = loadAt (GetParam(), c.rate);
        prepareAt (*plugin, c.rate);
        soloTap (*plugin, GetParam(), 3, bar);
        output = PluginHost::renderImpulse (*plugin, 120.0, c.wholeBar + blockSize, blockSize);
        EXPECT_EQ (firstAudibleSample (output, 0), c.wholeBar + fractionCarry[3]);
    }
}

// A host that moves the same instance to another rate prepares it again; the
// echoes must move with it.
TEST_P (HostedPlugin, PreparingAgainAtANewRateMovesTheEchoes)
{
    struct Step
    {
        double rate;
        int quarterNote;
    };

    const Step steps[] = { { 48000.0, 24000 }, { 96000.0, 48000 }, { 44100.0, 22050 }, { 192000.0, 96000 } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.rate);
        prepareAt (*instance, step.rate);

        // Set once: the parameters must survive every new preparation.
        if (&step == steps)
            soloTap (*instance, GetParam(), 0, 7);

        const auto output = PluginHost::renderImpulse (*instance, 120.0, step.quarterNote + blockSize, blockSize);
        EXPECT_EQ (firstAudibleSample (output, 0), step.quarterNote + fractionCarry[0]);
    }
}

TEST_P (HostedPlugin, PingPongEchoesAlternateSides)
{
    // Tap 1 alone, on an eighth-note triplet, bouncing.
    prepare();
    for (int tap = 1; tap < 4; ++tap)
        setChoice (noteId (tap), 0, noteChoices);
    setChoice (noteId (0), 11, noteChoices);
    setChoice (modeId (0), 1, modeChoices);

    // An eighth-note triplet at 90 BPM is 10666 samples, plus tap 1's fraction.
    const double period = 10666.0 + 1.7916267;
    const auto output = PluginHost::renderImpulse (*instance, 90.0, (int) (period * 5.0) + blockSize, blockSize);

    for (int echo = 1; echo <= 4; ++echo)
    {
        SCOPED_TRACE (echo);
        const int at = (int) (period * echo);
        const int loud = echo % 2 == 1 ? 0 : 1;
        EXPECT_GT (energy (output, loud, at, 3), 1.0e-4f);
        EXPECT_LT (energy (output, 1 - loud, at, 3), 1.0e-9f);
    }
}

// A host that offers the choices as a menu sets the value it has for an entry
// (for LV2, the entry's value in the bundle's description). Every entry must
// select its own choice: its name reads back, and the plug-in plays it.
TEST_P (HostedPlugin, EveryMenuEntrySelectsItsOwnChoice)
{
    struct Note
    {
        const char* name;
        int delay; // in whole samples at 120 BPM and 48 kHz; 0 for no echo
    };

    const Note notes[] = {
        { "off", 0 },      { "1", 96000 },    { "1T", 64000 },   { "1D", 144000 },  { "1/2", 48000 },
        { "1/2T", 32000 }, { "1/2D", 72000 }, { "1/4", 24000 },  { "1/4T", 16000 }, { "1/4D", 36000 },
        { "1/8", 12000 },  { "1/8T", 8000 },  { "1/8D", 18000 }, { "1/16", 6000 },  { "1/16T", 4000 },
        { "1/16D", 9000 }, { "1/32", 3000 },  { "1/32T", 2000 }, { "1/32D", 4500 },
    };

    for (const auto& note : notes)
    {
        SCOPED_TRACE (note.name);
        auto plugin = loadAt (GetParam(), sampleRate);
        prepareAt (*plugin, sampleRate);
        soloTap (*plugin, GetParam(), 0, 0);

        auto& p = withId (*plugin, GetParam(), noteId (0));
        p.setValueNotifyingHost (p.getValueForText (note.name));
        EXPECT_EQ (p.getText (p.getValue(), 100), juce::String (note.name));

        const auto output = PluginHost::renderImpulse (*plugin, 120.0, juce::jmax (note.delay, 6000) + 4, blockSize);
        EXPECT_EQ (firstAudibleSample (output, 0), note.delay == 0 ? -1 : note.delay + fractionCarry[0]);
    }

    // Tap 1 starts on the left: standard echoes on both sides at once, ping-pong
    // crosses to the right one delay later (two interpolations spread it from
    // 12002 on), offset reaches the right a third of a delay later.
    struct Mode
    {
        const char* name;
        int rightEcho;
    };

    const Mode modes[] = { { "Standard", 6001 }, { "Ping-Pong", 12002 }, { "Offset", 8001 } };

    for (const auto& mode : modes)
    {
        SCOPED_TRACE (mode.name);
        auto plugin = loadAt (GetParam(), sampleRate);
        prepareAt (*plugin, sampleRate);
        soloTap (*plugin, GetParam(), 0, 13);

        auto& p = withId (*plugin, GetParam(), modeId (0));
        p.setValueNotifyingHost (p.getValueForText (mode.name));
        EXPECT_EQ (p.getText (p.getValue(), 100), juce::String (mode.name));

        const auto output = PluginHost::renderImpulse (*plugin, 120.0, 13000, blockSize);
        EXPECT_EQ (firstAudibleSample (output, 0), 6001);
        EXPECT_EQ (firstAudibleSample (output, 1), mode.rightEcho);
    }
}
