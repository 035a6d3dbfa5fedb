#include "processor/ParameterIds.h"
#include "processor/VELLOTAPAudioProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Note choice indices (0 is "off").
constexpr int noteOff = 0;
constexpr int note1D = 3;
constexpr int noteQuarter = 7;
constexpr int noteSixteenth = 13;

// The sub-sample offsets the four taps draw from their seeds 10000 + 7919 i,
// and the seeds, from which the diffuser delays are drawn as well.
constexpr float tapOffsets[4] = { 1.7916267f, 1.2104158f, 0.6292050f, 0.0479942f };
constexpr int tapSeeds[4] = { 10000, 17919, 25838, 33757 };

class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }

    bool hasPosition = true;
    juce::Optional<double> bpm;
};

// A processor set up the way the framework's wrapper does it: the sample rate
// reaches getSampleRate() before prepareToPlay is called.
struct Engine
{
    explicit Engine (int inputChannels = 2)
    {
        if (inputChannels == 1)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            EXPECT_TRUE (processor.setBusesLayout (layout));
        }

        prepare (sampleRate);
    }

    void prepare (double rate)
    {
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    // setValue alone would leave the raw values the engine reads untouched: the
    // parameter state copies a value over only when it hears of the change.
    void set (const juce::String& id, float plain)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    float get (const juce::String& id) const { return processor.parameters.getRawParameterValue (id)->load(); }

    void onlyTap (int tap, int note)
    {
        for (int other = 0; other < 4; ++other)
            set (ParameterIds::taps[other].note, other == tap ? (float) note : (float) noteOff);
    }

    void process (juce::AudioBuffer<float>& buffer, int start, int length)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }

    // The signal through the processor in blocks of the given length.
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int length = blockSize)
    {
        juce::AudioBuffer<float> output (input);

        for (int start = 0; start < output.getNumSamples(); start += length)
            process (output, start, std::min (length, output.getNumSamples() - start));

        return output;
    }

    VELLOTAPAudioProcessor processor;
    juce::MidiBuffer midi;
};

juce::AudioBuffer<float> silence (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    return buffer;
}

// Different noise on each channel for the first burstLength samples, silence after.
juce::AudioBuffer<float> noiseBurst (int numSamples, int burstLength, int seed = 1)
{
    auto buffer = silence (numSamples);
    juce::Random random (seed);

    for (int channel = 0; channel < 2; ++channel)
        for (int k = 0; k < std::min (burstLength, numSamples); ++k)
            buffer.setSample (channel, k, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

    return buffer;
}

float sum (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    float total = 0.0f;

    for (int k = start; k < start + length; ++k)
        total += buffer.getSample (channel, k);

    return total;
}

float sumOfMagnitudes (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    float total = 0.0f;

    for (int k = start; k < start + length; ++k)
        total += std::abs (buffer.getSample (channel, k));

    return total;
}

// The diffuser's four delays in samples, ascending, drawn the way a tap draws them.
std::array<float, 4> diffuserDelays (int seed, double rate)
{
    juce::Random random (seed);
    std::array<float, 4> delays {};

    for (auto& delay : delays)
        delay = (float) ((double) (random.nextFloat() * 5.0f + 15.0f) * rate / 1000.0);

    std::sort (delays.begin(), delays.end());
    return delays;
}
} // namespace

TEST (NoteDelay, TurnsNoteRowsIntoWholeSamplesAtTheTempo)
{
    struct Case
    {
        int row;
        double bpm;
        double rate;
        int expected;
    };

    const Case cases[] = {
        // The default notes of taps 1 to 4.
        { 12, 120.0, 48000.0, 6000 },
        { 9, 120.0, 48000.0, 12000 },
        { 6, 120.0, 48000.0, 24000 },
        { 3, 120.0, 48000.0, 48000 },
        // Every row at 120 BPM and 48 kHz, where a beat is 24000 samples; the
        // triplets come out a hair above the whole number and truncate onto it.
        { 0, 120.0, 48000.0, 96000 },
        { 1, 120.0, 48000.0, 64000 },
        { 2, 120.0, 48000.0, 144000 },
        { 4, 120.0, 48000.0, 32000 },
        { 5, 120.0, 48000.0, 72000 },
        { 7, 120.0, 48000.0, 16000 },
        { 8, 120.0, 48000.0, 36000 },
        { 10, 120.0, 48000.0, 8000 },
        { 11, 120.0, 48000.0, 18000 },
        { 13, 120.0, 48000.0, 4000 },
        { 14, 120.0, 48000.0, 9000 },
        { 15, 120.0, 48000.0, 3000 },
        { 16, 120.0, 48000.0, 2000 },
        { 17, 120.0, 48000.0, 4500 },
        // 1837.50005 and 58800.0019 truncated.
        { 16, 120.0, 44100.0, 1837 },
        { 1, 120.0, 44100.0, 58800 },
        { 2, 60.0, 48000.0, 288000 },
        // Beyond what a tap holds: the tap, not this function, limits it.
        { 2, 40.0, 48000.0, 432000 },
        { 0, 1.0e-6, 48000.0, std::numeric_limits<int>::max() },
        { -1, 120.0, 48000.0, 0 },
        { 18, 120.0, 48000.0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "row " << c.row << " at " << c.bpm << " BPM, " << c.rate << " Hz");
        EXPECT_EQ (VELLOTAPAudioProcessor::getDelaySamplesForNote (c.row, c.bpm, c.rate), c.expected);
    }
}

// Each tap alone at its default patch: its first echo lands at its note delay
// plus its seed's offset, split over two samples, at its level; then the
// diffuser's four copies follow at the tap's own diffuser delays, weighted by
// the tap's diffuser scale 1, 0.95, 0.9 and 0.85.
TEST (AudioEngine, EachTapEchoesAtItsNoteDelayAndSeedOffset)
{
    constexpr int defaultDelays[4] = { 6000, 12000, 24000, 48000 };
    constexpr float leftSigns[4] = { 1.0f, 1.0f, -1.0f, -1.0f };
    constexpr float rightSigns[4] = { 1.0f, -1.0f, 1.0f, -1.0f };

    for (int tap = 0; tap < 4; ++tap)
    {
        SCOPED_TRACE (testing::Message() << "tap " << tap);

        Engine engine;
        const auto& ids = ParameterIds::taps[tap];
        const int note = (int) engine.get (ids.note);
        engine.onlyTap (tap, note);

        const float level = engine.get (ids.volume);
        const float delay = (float) defaultDelays[tap] + tapOffsets[tap];
        const int first = (int) delay;
        const float fraction = delay - (float) first;

        const auto output = engine.run (impulse (first + 1200));

        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE (testing::Message() << "channel " << channel);
            EXPECT_EQ (sumOfMagnitudes (output, channel, 0, first), 0.0f);
            EXPECT_NEAR (output.getSample (channel, first), level * (1.0f - fraction), 1.0e-5f);
            EXPECT_NEAR (output.getSample (channel, first + 1), level * fraction, 1.0e-5f);
        }

        const float diffuserScale = 1.0f - 0.05f * (float) tap;
        const float copyHeight = 0.5f * 1.25f * 0.7f * diffuserScale * level;
        const auto copies = diffuserDelays (tapSeeds[tap], sampleRate);

        for (size_t k = 0; k < 4; ++k)
        {
            SCOPED_TRACE (testing::Message() << "diffuser copy " << k);
            const int start = first + (int) copies[k];
            EXPECT_NEAR (sum (output, 0, start, 3), leftSigns[k] * copyHeight, 1.0e-4f);
            EXPECT_NEAR (sum (output, 1, start, 3), rightSigns[k] * copyHeight, 1.0e-4f);
        }
    }
}

// The processor hands each tap its position: even taps start on the left,
// odd ones on the right. Windows are given as multiples of the whole delay,
// k echoes deep being spread over k + 1 samples by the interpolation.
TEST (AudioEngine, RoutesEachTapByItsModeAndPosition)
{
    struct Window
    {
        bool startingSide;
        int delays; // how many whole tap delays in
        int extra; // samples beyond them
        float gain; // relative to the tap level
    };

    struct Case
    {
        int mode;
        std::vector<Window> windows;
    };

    constexpr float feedback = 0.5f;
    constexpr int delay = 6000; // a sixteenth at 120 BPM, 48 kHz

    const Case cases[] = {
        { DelayMode::pingPong,
          { { true, 1, 0, 1.0f },
            { false, 1, 0, 0.0f },
            { false, 2, 0, 0.98f },
            { true, 2, 0, 0.0f },
            { true, 3, 0, 0.98f * feedback },
            { false, 4, 0, 0.98f * 0.98f * feedback } } },
        { DelayMode::offset,
          { { true, 1, 0, 1.0f },
            { false, 1, 0, 0.0f },
            { false, 1, delay / 3, 1.0f },
            { true, 1, delay / 3, 0.0f },
            // Both outputs come back into both sides at half the feedback each.
            { true, 2, 0, feedback * 0.5f } } },
    };

    for (const auto& c : cases)
    {
        for (int tap = 0; tap < 4; ++tap)
        {
            SCOPED_TRACE (testing::Message() << "mode " << c.mode << ", tap " << tap);

            Engine engine;
            const auto& ids = ParameterIds::taps[tap];
            engine.onlyTap (tap, noteSixteenth);
            engine.set (ids.mode, (float) c.mode);
            engine.set (ids.feedback, feedback);
            engine.set (ids.volume, 0.8f);

            const float level = engine.get (ids.volume);
            const int first = (int) ((float) delay + tapOffsets[tap]);
            const int startingChannel = tap % 2 == 0 ? 0 : 1;
            const auto output = engine.run (impulse (4 * first + 4000));

            for (const auto& window : c.windows)
            {
                const int channel = window.startingSide ? startingChannel : 1 - startingChannel;
                const int start = window.delays * first + window.extra;
                SCOPED_TRACE (testing::Message() << "channel " << channel << " from " << start);
                EXPECT_NEAR (sum (output, channel, start, window.delays + 1), window.gain * level, 2.0e-4f);
            }
        }
    }
}

// The tone stage's shelves meet at DC at the low shelf's gain, so the area of
// an echo shows the tone the tap was given.
TEST (AudioEngine, HandsEachTapItsTone)
{
    struct Case
    {
        float tone;
        float lowShelfDb;
    };

    const Case cases[] = { { 0.0f, 8.0f }, { 0.25f, 4.0f }, { 0.5f, 0.0f }, { 1.0f, -8.0f } };

    for (const auto& c : cases)
    {
        for (int tap : { 0, 3 })
        {
            SCOPED_TRACE (testing::Message() << "tone " << c.tone << ", tap " << tap);

            Engine engine;
            const auto& ids = ParameterIds::taps[tap];
            engine.onlyTap (tap, noteSixteenth);
            engine.set (ids.mode, (float) DelayMode::pingPong);
            engine.set (ids.feedback, 0.0f);
            engine.set (ids.tone, c.tone);

            const int startingChannel = tap % 2 == 0 ? 0 : 1;
            const auto output = engine.run (impulse (12000));
            const float area = sum (output, startingChannel, 6000, 5000);

            EXPECT_NEAR (area, engine.get (ids.volume) * juce::Decibels::decibelsToGain (c.lowShelfDb), 2.0e-3f);
        }
    }
}

TEST (AudioEngine, MixesDryAndWet)
{
    for (float mix : { 0.0f, 0.37f, 1.0f })
    {
        SCOPED_TRACE (testing::Message() << "mix " << mix);

        Engine engine;
        engine.set (ParameterIds::mix, mix);
        engine.onlyTap (0, noteSixteenth);
        const float actualMix = engine.get (ParameterIds::mix);
        const float level = engine.get (ParameterIds::delay1Volume);
        const float fraction = (6000.0f + tapOffsets[0]) - 6001.0f;

        const auto output = engine.run (impulse (7000, 0.5f, 0.5f));

        EXPECT_EQ (output.getSample (0, 0), 0.5f * (1.0f - actualMix));
        EXPECT_NEAR (output.getSample (0, 6001), 0.5f * level * (1.0f - fraction) * actualMix, 1.0e-4f);
    }
}

TEST (AudioEngine, WithEveryNoteOffTheOutputIsTheInputTimesOneMinusMix)
{
    for (float mix : { 0.0f, 0.37f, 0.99f, 1.0f })
    {
        SCOPED_TRACE (testing::Message() << "mix " << mix);

        Engine engine;
        engine.set (ParameterIds::mix, mix);

        for (const auto& ids : ParameterIds::taps)
            engine.set (ids.note, (float) noteOff);

        const float actualMix = engine.get (ParameterIds::mix);
        const auto input = noiseBurst (4096, 4096);
        const auto output = engine.run (input);

        for (int channel = 0; channel < 2; ++channel)
            for (int k = 0; k < input.getNumSamples(); ++k)
                ASSERT_EQ (output.getSample (channel, k), input.getSample (channel, k) * (1.0f - actualMix))
                    << "channel " << channel << " sample " << k;

        EXPECT_EQ (engine.processor.signalPresent.load(), actualMix < 1.0f);
    }
}

TEST (AudioEngine, AMonoInputFeedsBothSidesFromChannelZero)
{
    Engine mono (1);
    Engine stereo (2);

    for (auto* engine : { &mono, &stereo })
    {
        engine->set (ParameterIds::delay2Mode, (float) DelayMode::pingPong);
        engine->set (ParameterIds::delay3Mode, (float) DelayMode::offset);
        engine->set (ParameterIds::mix, 0.6f);
    }

    // Channel 1 of a mono host's buffer holds whatever was there before.
    const auto input = noiseBurst (30000, 2000, 7);
    juce::AudioBuffer<float> doubled (input);
    doubled.copyFrom (1, 0, input, 0, 0, input.getNumSamples());

    const auto output = mono.run (input);
    expectIdentical (output, stereo.run (doubled));
}

TEST (AudioEngine, SameOutputWhateverTheBlockLengths)
{
    auto makeEngine = []
    {
        auto engine = std::make_unique<Engine>();
        constexpr int notes[4] = { 13, 11, 15, 16 };

        for (int tap = 0; tap < 4; ++tap)
        {
            const auto& ids = ParameterIds::taps[tap];
            engine->set (ids.note, (float) notes[tap]);
            engine->set (ids.mode, (float) (tap % 3));
            engine->set (ids.feedback, 0.6f + 0.1f * (float) tap);
            engine->set (ids.tone, 0.2f + 0.2f * (float) tap);
        }

        engine->set (ParameterIds::mix, 0.7f);
        return engine;
    };

    const auto input = noiseBurst (40000, 5000, 3);
    const auto expected = makeEngine()->run (input, 512);

    for (int length : { 64, 1, 97, 500 })
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << length);
        expectIdentical (makeEngine()->run (input, length), expected);
    }
}

// A run cut in two by something that must not disturb the taps continues
// exactly as the same run without the cut.
TEST (AudioEngine, TapsResumeFromWhatTheirLinesHeld)
{
    struct Case
    {
        const char* what;
        std::function<void (Engine&)> interrupt;
    };

    const Case cases[] = {
        { "note off for a second, then back",
          [] (Engine& engine)
          {
              engine.set (ParameterIds::delay1Note, (float) noteOff);
              const auto during = engine.run (noiseBurst (48000, 48000, 9));
              EXPECT_EQ (sumOfMagnitudes (during, 0, 0, 48000) + sumOfMagnitudes (during, 1, 0, 48000), 0.0f);
              engine.set (ParameterIds::delay1Note, (float) noteSixteenth);
          } },
        { "releaseResources", [] (Engine& engine) { engine.processor.releaseResources(); } },
        { "a block of no samples",
          [] (Engine& engine)
          {
              auto empty = silence (0);
              engine.processor.processBlock (empty, engine.midi);
          } },
    };

    constexpr int cut = 3000;
    const auto input = noiseBurst (20000, cut, 5);
    const auto tail = silence (20000 - cut);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        Engine reference;
        reference.onlyTap (0, noteSixteenth);
        reference.set (ParameterIds::delay1Feedback, 0.5f);
        const auto expected = reference.run (input);

        Engine engine;
        engine.onlyTap (0, noteSixteenth);
        engine.set (ParameterIds::delay1Feedback, 0.5f);
        juce::AudioBuffer<float> head (2, cut);
        head.copyFrom (0, 0, input, 0, 0, cut);
        head.copyFrom (1, 0, input, 1, 0, cut);
        expectIdentical (engine.run (head), expected);

        c.interrupt (engine);
        expectIdentical (engine.run (tail), expected, cut);
    }
}

TEST (AudioEngine, PrepareToPlayStartsTheTapsAfresh)
{
    Engine engine;
    const auto input = noiseBurst (30000, 4000, 11);
    const auto first = engine.run (input);

    engine.prepare (sampleRate);
    expectIdentical (engine.run (input), first);
}

TEST (AudioEngine, EnableSwitchesAndTempoOverrideChangeNothing)
{
    const auto input = noiseBurst (50000, 3000, 13);
    const auto expected = Engine().run (input);

    Engine engine;

    for (const auto& ids : ParameterIds::taps)
        engine.set (ids.enabled, 0.0f);

    engine.set (ParameterIds::tempoOverrideBpm, 200.0f);
    expectIdentical (engine.run (input), expected);
}

TEST (AudioEngine, FollowsTheHostTempoAndKeepsTheLastOne)
{
    constexpr int noBlock = -1;

    struct Step
    {
        const char* what;
        std::function<void (TestPlayHead&, Engine&)> change;
        int blockLength;
        double expectedBpm;
    };

    const Step steps[] = {
        { "no play head", [] (TestPlayHead&, Engine&) {}, blockSize, 120.0 },
        { "a tempo of 90",
          [] (TestPlayHead& host, Engine& engine)
          {
              host.bpm = 90.0;
              engine.processor.setPlayHead (&host);
          },
          blockSize, 90.0 },
        { "a position without a tempo", [] (TestPlayHead& host, Engine&) { host.bpm = {}; }, blockSize, 90.0 },
        { "a tempo of 0", [] (TestPlayHead& host, Engine&) { host.bpm = 0.0; }, blockSize, 90.0 },
        { "a negative tempo", [] (TestPlayHead& host, Engine&) { host.bpm = -20.0; }, blockSize, 90.0 },
        { "a tempo of 133.7", [] (TestPlayHead& host, Engine&) { host.bpm = 133.7; }, blockSize, 133.7 },
        { "no position", [] (TestPlayHead& host, Engine&) { host.hasPosition = false; }, blockSize, 133.7 },
        { "the play head gone", [] (TestPlayHead&, Engine& engine) { engine.processor.setPlayHead (nullptr); },
          blockSize, 133.7 },
        { "a tempo of 75 in a block of no samples",
          [] (TestPlayHead& host, Engine& engine)
          {
              host.hasPosition = true;
              host.bpm = 75.0;
              engine.processor.setPlayHead (&host);
          },
          0, 75.0 },
        { "prepareToPlay", [] (TestPlayHead&, Engine& engine) { engine.prepare (sampleRate); }, noBlock, 120.0 },
        { "prepareToPlay with the host still at 75", [] (TestPlayHead&, Engine&) {}, blockSize, 75.0 },
    };

    TestPlayHead host;
    Engine engine;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change (host, engine);

        if (step.blockLength != noBlock)
        {
            auto block = silence (step.blockLength);
            engine.processor.processBlock (block, engine.midi);
        }

        EXPECT_EQ (engine.processor.currentBpm.load(), step.expectedBpm);
    }
}

// The delay is recomputed every block from the tempo; a whole-bar dotted note
// at 60 BPM or slower is past the six seconds a tap holds and lands exactly on
// them, its sub-sample offset cut off.
TEST (AudioEngine, DelaysFollowTheTempoUpToTheLongestTapDelay)
{
    struct Case
    {
        double bpm;
        int note;
        float delay; // in samples, offset included
    };

    const Case cases[] = {
        { 120.0, noteQuarter, 24000.0f + tapOffsets[0] },
        { 90.0, noteQuarter, 32000.0f + tapOffsets[0] },
        { 61.0, note1D, 283278.0f + tapOffsets[0] },
        { 60.0, note1D, 288000.0f },
        { 40.0, note1D, 288000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.bpm << " BPM, note " << c.note);

        TestPlayHead host;
        host.bpm = c.bpm;
        Engine engine;
        engine.processor.setPlayHead (&host);
        engine.onlyTap (0, c.note);
        engine.set (ParameterIds::delay1Feedback, 0.0f);

        const int first = (int) c.delay;
        const float fraction = c.delay - (float) first;
        const float level = engine.get (ParameterIds::delay1Volume);
        const auto output = engine.run (impulse (first + 2));

        EXPECT_EQ (sumOfMagnitudes (output, 0, 0, first), 0.0f);
        EXPECT_NEAR (output.getSample (0, first), level * (1.0f - fraction), 1.0e-5f);
        EXPECT_NEAR (output.getSample (0, first + 1), level * fraction, 1.0e-5f);
    }
}

TEST (AudioEngine, SignalPresentNeedsAnRmsAboveOneThousandth)
{
    struct Case
    {
        std::vector<float> samples;
        bool expected;
    };

    const float threshold = 0.001f;
    const float above = std::nextafter (threshold, 1.0f);

    const Case cases[] = {
        // The square root of the square of a float gives the float back, so
        // this block's RMS is the threshold itself.
        { { threshold }, false },
        { { -threshold }, false },
        { { above }, true },
        { { 0.0f, 0.0f, 0.0f, 0.0025f }, true },
        { { 0.0f, 0.0f, 0.0f, 0.0019f }, false },
        { std::vector<float> (512, 0.0f), false },
        { std::vector<float> (512, 0.5f), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.samples.size() << " samples from " << c.samples.front());

        Engine engine;
        engine.set (ParameterIds::mix, 0.0f);

        // Channel 1 is loud to show that only channel 0 counts.
        juce::AudioBuffer<float> block (2, (int) c.samples.size());
        block.copyFrom (0, 0, c.samples.data(), (int) c.samples.size());
        juce::FloatVectorOperations::fill (block.getWritePointer (1), 0.9f, block.getNumSamples());

        engine.processor.signalPresent.store (! c.expected);
        engine.processor.processBlock (block, engine.midi);
        EXPECT_EQ (engine.processor.signalPresent.load(), c.expected);
    }
}

TEST (AudioEngine, ABlockOfNoSamplesClearsSignalPresent)
{
    Engine engine;
    engine.set (ParameterIds::mix, 0.5f);
    engine.run (noiseBurst (blockSize, blockSize));
    ASSERT_TRUE (engine.processor.signalPresent.load());

    auto empty = silence (0);
    engine.processor.processBlock (empty, engine.midi);
    EXPECT_FALSE (engine.processor.signalPresent.load());
}

TEST (AudioEngine, ProcessBlockAllocatesLocksAndWaitsForNothing)
{
    Engine engine;
    TestPlayHead host;
    host.bpm = 100.0;
    engine.processor.setPlayHead (&host);

    juce::Random random (17);
    auto block = silence (blockSize);
    std::size_t allocations = 0, locks = 0, waits = 0;

    for (int b = 0; b < 600; ++b)
    {
        // Every parameter the engine reads moves between blocks, tone included,
        // so each block may renew a tap's shelves.
        for (int tap = 0; tap < 4; ++tap)
        {
            const auto& ids = ParameterIds::taps[tap];
            engine.set (ids.feedback, random.nextFloat() * 0.95f);
            engine.set (ids.volume, random.nextFloat());
            engine.set (ids.tone, random.nextFloat());
            engine.set (ids.mode, (float) random.nextInt (3));

            if (b % 10 == tap)
                engine.set (ids.note, (float) random.nextInt (19));
        }

        engine.set (ParameterIds::mix, random.nextFloat());
        host.bpm = 60.0 + 120.0 * random.nextDouble();

        for (int channel = 0; channel < 2; ++channel)
            for (int k = 0; k < blockSize; ++k)
                block.setSample (channel, k, b % 50 == 0 ? random.nextFloat() - 0.5f : 0.0f);

        ScopedAllocationCounter counter;
        engine.processor.processBlock (block, engine.midi);
        allocations += counter.allocations();
        locks += counter.locks();
        waits += counter.waits();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
    EXPECT_EQ (waits, 0u);
}

// A loud burst shows that nothing grows; a burst just above the smallest normal
// float decays through the denormal range within a few echoes, where an
// unflushed feedback path or filter would start producing subnormals.
TEST (AudioEngine, HighFeedbackStaysFiniteAndFreeOfDenormals)
{
    for (float height : { 0.5f, 1.0e-35f })
    {
        SCOPED_TRACE (testing::Message() << "burst of " << height);

        Engine engine;
        constexpr int shortNotes[4] = { 17, 16, 14, 18 };

        for (int tap = 0; tap < 4; ++tap)
        {
            const auto& ids = ParameterIds::taps[tap];
            engine.set (ids.note, (float) shortNotes[tap]);
            engine.set (ids.mode, (float) (tap % 3));
            engine.set (ids.feedback, 0.95f);
            engine.set (ids.tone, tap % 2 == 0 ? 0.0f : 1.0f);
            engine.set (ids.volume, 1.0f);
        }

        auto block = noiseBurst (blockSize, blockSize, 19);
        block.applyGain (height * 2.0f);
        int subnormals = 0, nonFinite = 0;
        float loudest = 0.0f;

        for (int b = 0; b < 20 * (int) sampleRate / blockSize; ++b)
        {
            engine.processor.processBlock (block, engine.midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int k = 0; k < blockSize; ++k)
                {
                    const float sample = block.getSample (channel, k);
                    subnormals += std::fpclassify (sample) == FP_SUBNORMAL ? 1 : 0;
                    nonFinite += std::isfinite (sample) ? 0 : 1;
                    loudest = std::max (loudest, std::abs (sample));
                }

            block.clear();
        }

        EXPECT_EQ (nonFinite, 0);
        EXPECT_EQ (subnormals, 0);
        EXPECT_LT (loudest, 100.0f * height);
    }
}
