#include "processor/ParameterIds.h"
#include "processor/SimdFloat.h"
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

// The sub-sample offsets the four taps draw from their seeds 10000 + 7919 i.
constexpr float tapOffsets[4] = { 1.7916267f, 1.2104158f, 0.6292050f, 0.0479942f };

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
    enum Preparation
    {
        prepared,
        unprepared
    };

    explicit Engine (int inputChannels = 2, Preparation preparation = prepared)
    {
        if (inputChannels == 1)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            EXPECT_TRUE (processor.setBusesLayout (layout));
        }

        if (preparation == prepared)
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

// The diffuser delays each tap's seed draws, in ms, ascending.
constexpr double diffuserDelaysMs[4][4] = {
    { 16.1541, 17.9883, 18.3940, 19.4791 },
    { 16.0634, 16.8142, 18.0260, 19.8780 },
    { 16.5730, 16.7676, 17.4743, 18.7327 },
    { 15.1200, 16.4021, 18.1343, 18.6572 },
};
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
        // Around the largest int: a bar at 60 BPM is exactly four times the rate.
        { 0, 60.0, 536870911.5, std::numeric_limits<int>::max() - 1 },
        { 0, 60.0, 536870911.75, std::numeric_limits<int>::max() },
        { 0, 60.0, 536870912.0, std::numeric_limits<int>::max() },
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
        for (size_t k = 0; k < 4; ++k)
        {
            SCOPED_TRACE (testing::Message() << "diffuser copy " << k);
            const int start = first + (int) (diffuserDelaysMs[tap][k] * sampleRate / 1000.0);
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
        { "the smallest normal tempo above 0",
          [] (TestPlayHead& host, Engine&) { host.bpm = std::numeric_limits<double>::min(); }, blockSize,
          std::numeric_limits<double>::min() },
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

// A note lasts the same time at every rate, so its delay in samples follows
// the rate the host prepared; one processor, prepared again for each rate.
TEST (AudioEngine, NoteDelaysFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        int tap;
        int note;
        float delay; // in samples at 120 BPM, offset included
    };

    const Case cases[] = {
        { 44100.0, 0, noteSixteenth, 5512.0f + tapOffsets[0] }, // 5512.5 truncated
        { 44100.0, 2, 17, 1837.0f + tapOffsets[2] }, // "1/32T": 1837.50005
        { 44100.0, 1, 2, 58800.0f + tapOffsets[1] }, // "1T"
        { 48000.0, 3, noteQuarter, 24000.0f + tapOffsets[3] },
        { 96000.0, 0, noteQuarter, 48000.0f + tapOffsets[0] },
        { 96000.0, 1, note1D, 288000.0f }, // 576000 is past what a tap holds
        { 192000.0, 2, noteSixteenth, 24000.0f + tapOffsets[2] },
        { 192000.0, 3, 4, 192000.0f + tapOffsets[3] }, // "1/2"
        { 192000.0, 0, 1, 288000.0f }, // "1": two seconds would be 384000
        { 48000.0, 0, noteSixteenth, 6000.0f + tapOffsets[0] },
    };

    Engine engine;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, tap " << c.tap << ", note " << c.note);

        engine.prepare (c.rate);
        engine.onlyTap (c.tap, c.note);
        engine.set (ParameterIds::taps[c.tap].feedback, 0.0f);

        const int first = (int) c.delay;
        const float fraction = c.delay - (float) first;
        const float level = engine.get (ParameterIds::taps[c.tap].volume);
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

// With a wet part the squares are summed where the taps' sum is mixed in: the
// flag must still follow the RMS of output channel 0, on both lane widths and
// for blocks that run in pieces, while the echoes fade out through the threshold.
TEST (AudioEngine, SignalPresentFollowsTheOutputWithAWetPart)
{
    for (const int lanes : { 8, 4 })
    {
        for (const int length : { blockSize, 3 * blockSize + 5 })
        {
            SCOPED_TRACE (testing::Message() << lanes << " lanes, blocks of " << length);
            LaneWidth::limitTo (lanes);

            Engine engine;
            engine.set (ParameterIds::mix, 0.6f);
            auto signal = noiseBurst (96000, 2000, 23);
            int present = 0, absent = 0;

            for (int start = 0; start + length <= signal.getNumSamples(); start += length)
            {
                engine.process (signal, start, length);

                float squares = 0.0f;

                for (int k = start; k < start + length; ++k)
                    squares += signal.getSample (0, k) * signal.getSample (0, k);

                const bool expected = std::sqrt (squares / (float) length) > 0.001f;
                ASSERT_EQ (engine.processor.signalPresent.load(), expected) << "block at " << start;
                ++(expected ? present : absent);
            }

            EXPECT_GT (present, 0);
            EXPECT_GT (absent, 0);
        }
    }

    LaneWidth::limitTo (8);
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

namespace
{
// A patch that keeps every tap, mode and feedback path busy.
void setBusyPatch (Engine& engine)
{
    constexpr int notes[4] = { 13, 11, 15, 16 };

    for (int tap = 0; tap < 4; ++tap)
    {
        const auto& ids = ParameterIds::taps[tap];
        engine.set (ids.note, (float) notes[tap]);
        engine.set (ids.mode, (float) (tap % 3));
        engine.set (ids.feedback, 0.6f + 0.1f * (float) tap);
        engine.set (ids.tone, 0.2f + 0.2f * (float) tap);
    }

    engine.set (ParameterIds::mix, 0.7f);
}

float rmsOfChannelZero (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    float sumOfSquares = 0.0f;

    for (int k = start; k < start + length; ++k)
        sumOfSquares += buffer.getSample (0, k) * buffer.getSample (0, k);

    return std::sqrt (sumOfSquares / (float) length);
}
} // namespace

// Hosts send longer blocks than they prepared for; the engine runs them in
// pieces of the prepared size, so the samples are those of the same audio in
// prepared-size blocks.
TEST (HostBoundary, ABlockLongerThanPreparedGivesTheSameSamplesAsShortBlocks)
{
    const auto input = noiseBurst (70000, 6000, 21);

    Engine reference;
    setBusyPatch (reference);
    const auto expected = reference.run (input, blockSize);

    for (int length : { 1500, 65536, 70000 })
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << length);
        Engine engine;
        setBusyPatch (engine);
        expectIdentical (engine.run (input, length), expected);
    }
}

// The flag answers for the block the host sent, not for its last piece: here
// the last piece is silent and the whole block is not, and the other way round.
TEST (HostBoundary, SignalPresentReflectsTheWholeOfALongBlock)
{
    struct Case
    {
        const char* what;
        int loudFrom, loudTo;
    };

    const Case cases[] = {
        { "sound only in the first piece", 0, 300 },
        { "sound only in the last piece", 1400, 1500 },
        { "a whisper in the last piece", 1490, 1500 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Engine engine;
        engine.set (ParameterIds::mix, 0.0f);

        auto block = silence (1500);
        for (int k = c.loudFrom; k < c.loudTo; ++k)
            block.setSample (0, k, 0.01f);

        const float rms = rmsOfChannelZero (block, 0, 1500);
        engine.processor.processBlock (block, engine.midi);
        EXPECT_EQ (engine.processor.signalPresent.load(), rms > 0.001f) << "RMS " << rms;
    }
}

// Blocks the engine has nothing to work on come back exactly as they went in,
// a mono layout's copy into channel 1 included.
TEST (HostBoundary, BlocksItCannotProcessComeBackUntouched)
{
    struct Case
    {
        const char* what;
        std::function<void (Engine&)> setUp;
        int channels;
    };

    const Case cases[] = {
        { "before prepareToPlay", [] (Engine&) {}, 2 },
        { "after releaseResources",
          [] (Engine& engine)
          {
              engine.prepare (sampleRate);
              engine.processor.releaseResources();
          },
          2 },
        { "one channel", [] (Engine& engine) { engine.prepare (sampleRate); }, 1 },
        { "prepared for blocks of no samples", [] (Engine& engine) { engine.processor.prepareToPlay (sampleRate, 0); },
          2 },
    };

    for (const auto& c : cases)
    {
        for (int inputs : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << c.what << ", " << inputs << " input channel(s)");

            Engine engine (inputs, Engine::unprepared);
            c.setUp (engine);

            auto block = noise (blockSize, c.channels, 23);
            const juce::AudioBuffer<float> before (block);
            engine.processor.processBlock (block, engine.midi);
            expectIdentical (block, before);
        }
    }
}

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

float loudestFrom (const juce::AudioBuffer<float>& buffer, int start)
{
    float loudest = 0.0f;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int k = start; k < buffer.getNumSamples(); ++k)
            loudest = std::max (loudest, std::abs (buffer.getSample (channel, k)));

    return loudest;
}

// Twenty seconds: long enough for the default patch's echoes to die away.
constexpr int tailLength = 20 * (int) sampleRate;
} // namespace

// A non-finite input sample is silence: the run matches one where that sample
// was zero from the start, so the output is finite at once and dies away.
TEST (HostBoundary, NonFiniteInputSamplesAreTakenAsSilence)
{
    struct Case
    {
        const char* what;
        float value;
        int from, to; // the poisoned samples, on both channels
    };

    const Case cases[] = {
        { "one NaN", notANumber, 100, 101 },
        { "one infinity", infinity, 100, 101 },
        { "one minus infinity", -infinity, 2000, 2001 },
        { "a whole block of NaN", notANumber, 512, 1024 },
    };

    const auto input = noiseBurst (tailLength, 3000, 25);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto poisoned = input, silenced = input;

        for (int channel = 0; channel < 2; ++channel)
            for (int k = c.from; k < c.to; ++k)
            {
                poisoned.setSample (channel, k, c.value);
                silenced.setSample (channel, k, 0.0f);
            }

        const auto output = Engine().run (poisoned);
        expectIdentical (output, Engine().run (silenced));
        EXPECT_LT (loudestFrom (output, tailLength - (int) sampleRate), 1.0e-4f);
    }
}

// A host that sets a float parameter to NaN gets that parameter's default,
// not a poisoned line. The framework's choice parameters turn NaN into their
// first choice before the engine sees it, and every parameter limits infinity
// to its range, so those arrive finite.
TEST (HostBoundary, ANaNParameterValueIsTakenAsItsDefault)
{
    struct Case
    {
        const juce::String& id;
        bool firstChoice; // what the framework makes of NaN, else the default
    };

    const Case cases[] = {
        { ParameterIds::delay1Feedback, false },
        { ParameterIds::delay1Tone, false },
        { ParameterIds::delay1Volume, false },
        { ParameterIds::delay3Volume, false },
        { ParameterIds::mix, false },
        { ParameterIds::delay1Note, true },
        { ParameterIds::delay4Mode, true },
    };

    const auto input = noiseBurst (tailLength, 3000, 27);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        Engine reference;
        if (c.firstChoice)
            reference.set (c.id, 0.0f);

        Engine engine;
        engine.processor.parameters.getParameter (c.id)->setValueNotifyingHost (notANumber);

        const auto output = engine.run (input);
        expectIdentical (output, reference.run (input));
        EXPECT_LT (loudestFrom (output, tailLength - (int) sampleRate), 1.0e-4f);
    }
}

// A saved state whose values read "nan", "inf" or words restores those
// parameters at their defaults and every other one as saved.
TEST (HostBoundary, NonFiniteStoredValuesRestoreAsTheDefaults)
{
    struct Poison
    {
        const juce::String& id;
        const char* text;
    };

    const Poison poisons[] = {
        { ParameterIds::delay1Feedback, "nan" }, { ParameterIds::mix, "inf" },
        { ParameterIds::delay2Note, "-inf" },    { ParameterIds::delay3Tone, "loud" },
        { ParameterIds::delay4Volume, "1e999" }, { ParameterIds::delay1Mode, "" },
    };

    // The patch being restored, and the same patch with the poisoned values at
    // their defaults, set the way a host would.
    const auto patch = [] (Engine& engine)
    {
        for (int tap = 0; tap < 4; ++tap)
        {
            const auto& ids = ParameterIds::taps[tap];
            engine.set (ids.mode, (float) ((tap + 1) % 3));
            engine.set (ids.feedback, 0.3f);
            engine.set (ids.tone, 0.3f);
            engine.set (ids.volume, 0.8f);
        }

        engine.set (ParameterIds::delay2Note, 11.0f);
        engine.set (ParameterIds::mix, 0.6f);
    };

    Engine source;
    patch (source);
    auto xml = source.processor.parameters.copyState().createXml();

    Engine reference;
    patch (reference);

    for (const auto& poison : poisons)
    {
        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id") == poison.id)
                child->setAttribute ("value", poison.text);

        auto* parameter = reference.processor.parameters.getParameter (poison.id);
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*xml, state);

    Engine engine;
    engine.processor.setStateInformation (state.getData(), (int) state.getSize());

    for (auto* parameter : engine.processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        SCOPED_TRACE (id);
        EXPECT_EQ (engine.get (id), reference.get (id));
    }

    const auto input = noiseBurst (tailLength, 3000, 31);
    const auto output = engine.run (input);
    expectIdentical (output, reference.run (input));
    EXPECT_LT (loudestFrom (output, tailLength - (int) sampleRate), 1.0e-4f);
}
