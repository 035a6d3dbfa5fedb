#include "HostedPlugin.h"

using namespace HostedTest;

namespace
{
// The delay of a note in whole samples at a tempo, and the fixed fraction each
// tap adds to its lines, which moves its first echo onto the next sample or not.
int delayInSamples (double beats, double bpm)
{
    return (int) (beats * (60000.0 / bpm) * sampleRate / 1000.0);
}

constexpr int fractionCarry[4] = { 1, 1, 0, 0 };
constexpr double defaultBeats[4] = { 0.25, 0.5, 1.0, 2.0 };

int firstAudibleSample (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (std::abs (a.getSample (channel, i) - b.getSample (channel, i)) > 1.0e-6f)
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
} // namespace

TEST_P (HostedPlugin, EchoesLandOnTheNoteGridAtTheHostTempo)
{
    // Every render gets an instance of its own: a host's re-prepare does not
    // always reach the plug-in, and echoes left in the lines would leak across.
    const auto render = [this] (double bpm, int length, int silencedTap)
    {
        juce::String error;
        auto plugin = PluginHost::load (GetParam(), sampleRate, blockSize, error);
        EXPECT_NE (plugin, nullptr) << error;

        if (silencedTap >= 0)
            named (*plugin, noteName (silencedTap)).setValueNotifyingHost (0.0f);

        plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
        plugin->prepareToPlay (sampleRate, blockSize);
        return PluginHost::renderImpulse (*plugin, bpm, length, blockSize);
    };

    for (const double bpm : { 90.0, 140.0 })
    {
        SCOPED_TRACE (bpm);
        const int length = delayInSamples (defaultBeats[3], bpm) + 2 * blockSize;
        const auto all = render (bpm, length, -1);

        // Each tap's share of the output is what disappears when its note is off.
        for (int tap = 0; tap < 4; ++tap)
        {
            SCOPED_TRACE (tap + 1);
            const auto without = render (bpm, length, tap);
            const int expected = delayInSamples (defaultBeats[tap], bpm) + fractionCarry[tap];
            EXPECT_EQ (firstAudibleSample (all, without, 0), expected);
            EXPECT_EQ (firstAudibleSample (all, without, 1), expected);
        }
    }
}

TEST_P (HostedPlugin, PingPongEchoesAlternateSides)
{
    // Tap 1 alone, on an eighth-note triplet, bouncing.
    for (int tap = 1; tap < 4; ++tap)
        setChoice (noteName (tap), 0, noteChoices);
    setChoice (noteName (0), 11, noteChoices);
    setChoice (modeName (0), 1, modeChoices);
    prepare();

    constexpr double bpm = 90.0;
    const double period = delayInSamples (1.0 / 3.0, bpm) + 1.7916267;
    const auto output = PluginHost::renderImpulse (*instance, bpm, (int) (period * 5.0) + blockSize, blockSize);

    for (int echo = 1; echo <= 4; ++echo)
    {
        SCOPED_TRACE (echo);
        const int at = (int) (period * echo);
        const int loud = echo % 2 == 1 ? 0 : 1;
        EXPECT_GT (energy (output, loud, at, 3), 1.0e-4f);
        EXPECT_LT (energy (output, 1 - loud, at, 3), 1.0e-9f);
    }
}
