/*
 * Feeds identical noise bursts to the processor and to a reference engine and fails at the first
 * block whose output bits differ. ProcessorAndReference drives whole patches: run() sets
 * parameters and tempo, cuts the signal into blocks, and process() sends each through the
 * processor first, then through the reference with settings read back from the processor. The last
 * test compares two bare taps without parameters or play head. LaneWidth is state shared by the
 * tests, so a LanesInUse guard has to be alive while a given width is being measured.
 */
#include "processor/DelayTap.h"
#include "processor/ParameterIds.h"
#include "processor/SimdFloat.h"
#include "processor/VELLOTAPAudioProcessor.h"
#include "tests/processor/reference/DelayTap.h"
#include "tests/processor/reference/Engine.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

// The fast signal path against the plain one it replaced, kept in
// tests/processor/reference: every sample the same, bit for bit (a sign of zero
// included), for every routing, feedback and tone, at every sample rate and
// block length the host may choose, on every width of the path this machine
// runs: the SSE2 baseline always, and the AVX2 path where the CPU has it.
namespace
{
// Width 4 comes first and is in the list on any CPU; 8 joins it only where the widest supported
// path has at least eight lanes.
std::vector<int> laneWidths()
{
    return LaneWidth::widest >= 8 ? std::vector<int> { 4, 8 } : std::vector<int> { 4 };
}

// Runs the path of that many lanes for as long as it lives.
struct LanesInUse
{
    // The limit is global, not tied to one processor. The destructor sets it to 8 whatever was in
    // force before, so two guards must not be nested: the inner one would end the outer one's
    // limit early.
    explicit LanesInUse (int lanes) { LaneWidth::limitTo (lanes); }
    ~LanesInUse() { LaneWidth::limitTo (8); }
};

// Note choice indices.
constexpr int off = 0, whole = 1, wholeDotted = 3, half = 4, quarter = 7, eighthDotted = 12, sixteenthTriplet = 14,
              thirtySecond = 16, thirtySecondTriplet = 17, thirtySecondDotted = 18;

// Bit patterns, not values: -0 and +0 compare equal as floats.
bool sameBits (const float* a, const float* b, int numSamples, int& firstDifference)
{
    // Equal buffers, the usual case, cost one comparison and leave firstDifference untouched,
    // which is why the caller initialises it.
    if (std::memcmp (a, b, (size_t) numSamples * sizeof (float)) == 0)
        return true;

    // The blocks are known to differ here, so the loop breaks at a sample inside the range and
    // firstDifference is a valid index for the message.
    for (firstDifference = 0; firstDifference < numSamples; ++firstDifference)
        if (std::memcmp (a + firstDifference, b + firstDifference, sizeof (float)) != 0)
            break;

    return false;
}

::testing::AssertionResult identical (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    // Takes the length from actual and reads two channels of both buffers, so expected must be
    // stereo and at least as long.
    for (int channel = 0; channel < 2; ++channel)
    {
        int n = 0;

        if (! sameBits (actual.getReadPointer (channel), expected.getReadPointer (channel), actual.getNumSamples(), n))
            return ::testing::AssertionFailure()
                   << "channel " << channel << ", sample " << n << ": " << actual.getSample (channel, n)
                   << " instead of " << expected.getSample (channel, n);
    }

    return ::testing::AssertionSuccess();
}

// A play head that reports a tempo and nothing else; the other position fields stay unset.
class FixedTempo : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }

    double bpm = 120.0;
};

// Note and mode are choice indices, the rest plain parameter values. The patches below fill this
// by position, so reordering the fields would silently change them.
struct TapPatch
{
    int note, mode;
    float feedback, tone, volume;
};

struct Phase
{
    std::array<TapPatch, 4> taps;
    float mix;
    double bpm;
};

// Both phases run through the same pair of engines without a new prepare, so the delay lines and
// filters still hold the first patch's sound when the second arrives.
struct Case
{
    const char* name;
    Phase first, second; // the patch changes half-way through
    bool monoInput = false;
    double seconds = 0.3;
};

// The high tempo fits long notes into a 0.3 second signal: at 480 bpm a quarter lasts 60 / 480 =
// 0.125 s and a half note 0.25 s, so even the slowest tap is heard.
const Phase defaults { { { { sixteenthTriplet - 1, 0, 0.3f, 0.5f, 0.5f },
                           { 10, 0, 0.3f, 0.5f, 0.5f },
                           { quarter, 0, 0.3f, 0.5f, 0.5f },
                           { half, 0, 0.3f, 0.5f, 0.5f } } },
                       1.0f,
                       480.0 };

// The last tap asks for mode 7, above the 0 to 2 that combinations() uses. The reference is given
// whatever value the parameter then holds, so both sides work from the same mode.
const Phase everyModeDark { { { { thirtySecond, DelayMode::standard, 0.95f, 0.0f, 1.0f },
                                { sixteenthTriplet, DelayMode::pingPong, 0.95f, 0.0f, 0.8f },
                                { eighthDotted, DelayMode::offset, 0.95f, 0.0f, 0.6f },
                                { quarter, 7, 0.95f, 0.0f, 0.4f } } },
                            0.7f,
                            480.0 };

const Phase everyModeBright { { { { quarter, DelayMode::offset, 0.95f, 1.0f, 0.3f },
                                  { thirtySecondTriplet, DelayMode::standard, 0.95f, 1.0f, 1.0f },
                                  { thirtySecondDotted, DelayMode::pingPong, 0.95f, 1.0f, 0.7f },
                                  { eighthDotted, DelayMode::pingPong, 0.95f, 1.0f, 0.5f } } },
                              0.5f,
                              480.0 };

const Phase noFeedback { { { { thirtySecond, DelayMode::offset, 0.0f, 0.2f, 1.0f },
                             { thirtySecondDotted, DelayMode::offset, 0.0f, 0.9f, 1.0f },
                             { sixteenthTriplet, DelayMode::standard, 0.0f, 0.5f, 1.0f },
                             { eighthDotted, DelayMode::pingPong, 0.0f, 0.7f, 1.0f } } },
                         1.0f,
                         480.0 };

// Two taps are off, one has zero volume and the mix is zero. Coming after noFeedback, it also
// drops the tempo from 480 to 300 bpm mid-stream.
const Phase sparse { { { { off, DelayMode::standard, 0.95f, 0.1f, 1.0f },
                         { thirtySecondDotted, DelayMode::offset, 0.95f, 0.8f, 0.0f },
                         { off, DelayMode::pingPong, 0.5f, 0.5f, 1.0f },
                         { thirtySecond, DelayMode::pingPong, 0.95f, 0.3f, 0.9f } } },
                     0.0f,
                     300.0 };

// At a host tempo this high the notes come to between one and four samples,
// where runs are shorter than the four-sample vectors, and then to less than one,
// where a tap passes its copy through untouched.
const Phase shortDelays { { { { thirtySecondTriplet, DelayMode::standard, 0.95f, 0.0f, 1.0f },
                              { thirtySecond, DelayMode::pingPong, 0.95f, 1.0f, 1.0f },
                              { thirtySecondDotted, DelayMode::offset, 0.95f, 0.3f, 1.0f },
                              { sixteenthTriplet, DelayMode::offset, 0.95f, 0.6f, 1.0f } } },
                          1.0f,
                          60000.0 };

// Works on its own copy, so the shared patch constants keep their tempo.
Phase withTempo (Phase phase, double bpm)
{
    phase.bpm = bpm;
    return phase;
}

// The entries copy the phases during initialisation, which follows the order of definition, so the
// phases must stay above this table.
const Case cases[] = {
    { "default patch", defaults, defaults },
    { "every mode, feedback 0.95, darkest then brightest tone", everyModeDark, everyModeBright },
    { "no feedback, then taps switched off and on, levels and mix at their ends", noFeedback, sparse },
    { "notes, modes and tones change mid-stream", everyModeBright, noFeedback },
    { "mono input", everyModeDark, withTempo (everyModeDark, 97.0), true },
    { "delays of a few samples, then of less than one", shortDelays, withTempo (shortDelays, 400000.0) },
};

class ProcessorAndReference
{
public:
    ProcessorAndReference (double sampleRate, int blockSize, bool monoInput) : rate (sampleRate), block (blockSize)
    {
        // The layout has to be set before prepareToPlay, which prepares for the buses then in
        // force.
        if (monoInput)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            EXPECT_TRUE (processor.setBusesLayout (layout));
        }

        processor.setPlayHead (&playHead);
        // prepareToPlay does not itself store the rate and block size in the base class, so they
        // are set first.
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
        reference.prepare (rate, block, 2);
    }

    ~ProcessorAndReference() { processor.setPlayHead (nullptr); }

    // Switches taps off through the note index and leaves the enabled parameters as they are.
    void apply (const Phase& phase)
    {
        for (size_t i = 0; i < 4; ++i)
        {
            const auto& ids = ParameterIds::taps[i];
            set (ids.note, (float) phase.taps[i].note);
            set (ids.mode, (float) phase.taps[i].mode);
            set (ids.feedback, phase.taps[i].feedback);
            set (ids.tone, phase.taps[i].tone);
            set (ids.volume, phase.taps[i].volume);
        }

        set (ParameterIds::mix, phase.mix);
        playHead.bpm = phase.bpm;
    }

    // One block through both; the reference reads the same raw parameter
    // values and the tempo the processor took from the play head.
    ::testing::AssertionResult process (const float* left, const float* right, int numSamples, bool monoInput)
    {
        // A new AudioBuffer's samples are uninitialised, so both channels of both buffers are
        // filled before use.
        juce::AudioBuffer<float> actual (2, numSamples), expected (2, numSamples);
        actual.copyFrom (0, 0, left, numSamples);
        actual.copyFrom (1, 0, right, numSamples);
        expected.copyFrom (0, 0, left, numSamples);
        // With mono input the processor still gets the right signal in its second channel, while
        // the reference gets left in both. They match only if the processor ignores what lies in
        // that channel.
        expected.copyFrom (1, 0, monoInput ? left : right, numSamples);

        juce::MidiBuffer midi;
        processor.processBlock (actual, midi);

        std::array<reference::TapSettings, 4> settings;

        for (size_t i = 0; i < 4; ++i)
        {
            const auto& ids = ParameterIds::taps[i];
            // Reading the values back matters: a plain value goes through the 0 to 1 range on its
            // way in and may come out rounded or snapped. Handing the patch's own floats to the
            // reference could break bit equality.
            settings[i] = { raw (ids.note), raw (ids.mode), raw (ids.feedback), raw (ids.tone), raw (ids.volume) };
        }

        // Has to follow processBlock, as currentBpm is the tempo the processor took for this
        // block.
        reference.process (expected, settings, raw (ParameterIds::mix), processor.currentBpm.load(), rate);
        return identical (actual, expected);
    }

    // The whole signal in blocks of the prepared size, the second phase from
    // half-way on.
    void run (const juce::AudioBuffer<float>& input, const Phase& first, const Phase& second, bool monoInput)
    {
        apply (first);
        const auto total = input.getNumSamples();

        for (int start = 0; start < total; start += block)
        {
            // True for one block only, the first to start at or past the middle. With 13230
            // samples in blocks of 4096 the middle is 6615, so the change comes at 8192, not at
            // 4096 or 12288.
            if (start >= total / 2 && start - block < total / 2)
                apply (second);

            // The last block may be shorter than the prepared size: 13230 - 12288 leaves 942
            // samples.
            const auto numSamples = juce::jmin (block, total - start);
            const auto result =
                process (input.getReadPointer (0, start), input.getReadPointer (1, start), numSamples, monoInput);
            // A failure leaves run() only; the calling test goes on with its next patch.
            ASSERT_TRUE (result) << "block starting at sample " << start;
        }
    }

private:
    void set (const juce::String& id, float plain)
    {
        // getParameter returns null for an unknown id, so the id must exist. The host-facing
        // setter takes 0 to 1, hence the conversion.
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    float raw (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }

    double rate;
    int block;
    // Declared before the processor, which keeps a pointer to it, so it is destroyed after the
    // processor.
    FixedTempo playHead;
    VELLOTAPAudioProcessor processor;
    reference::Engine reference;
};

// Bursts of noise with silence between them, so tails ring out with feedback
// down to where denormals would start.
juce::AudioBuffer<float> bursts (int numSamples, int burstLength)
{
    auto signal = noise (numSamples, 2, 11);

    // One part noise, three parts silence. A burst length of 1102 gives noise in samples 0 to
    // 1101, silence to 4407 and noise again from 4408. The length must be at least 1, or start
    // would never advance.
    for (int start = burstLength; start < numSamples; start += 4 * burstLength)
        for (int channel = 0; channel < 2; ++channel)
            signal.clear (channel, start, juce::jmin (3 * burstLength, numSamples - start));

    return signal;
}

using RateBlockAndLanes = std::tuple<double, int, int>;

class SignalPathMatchesReference : public ::testing::TestWithParam<RateBlockAndLanes>
{
};

TEST_P (SignalPathMatchesReference, ForEveryPatch)
{
    const auto [sampleRate, blockSize, lanes] = GetParam();

    if (lanes > LaneWidth::widest)
        GTEST_SKIP() << "this CPU has no AVX2";

    // Needs a name: an unnamed guard would be destroyed at once and lift the limit before any
    // block ran.
    const LanesInUse path (lanes);
    ASSERT_EQ (LaneWidth::current(), lanes);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto numSamples = (int) (c.seconds * sampleRate);
        // New engines for each patch, so no tail from one case reaches the next.
        ProcessorAndReference engines (sampleRate, blockSize, c.monoInput);
        engines.run (bursts (numSamples, numSamples / 12), c.first, c.second, c.monoInput);
    }
}

// Test names may hold only letters, digits and underscores, so the rate is cut to an integer, as
// in 44100Hz_97samples_avx2.
std::string nameOf (const ::testing::TestParamInfo<RateBlockAndLanes>& instance)
{
    return std::to_string ((int) std::get<0> (instance.param)) + "Hz_" + std::to_string (std::get<1> (instance.param))
           + "samples_" + (std::get<2> (instance.param) == 8 ? "avx2" : "sse2");
}

// 97 leaves a remainder of one sample for both four and eight lanes, and a block of 1 never fills
// a vector.
INSTANTIATE_TEST_SUITE_P (SampleRatesAndBlockSizes, SignalPathMatchesReference,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                                              ::testing::Values (1, 97, 4096), ::testing::Values (4, 8)),
                          nameOf);

// Longer than the lines hold (288001 samples), so every ring wraps, with the
// longest delay, where the line cuts the sub-sample offset off and reads its
// oldest sample, and a third of a whole bar on the offset line.
TEST (SignalPathMatchesReference, PastTheEndOfTheLongestLines)
{
    // At 60 bpm a dotted whole note lasts six seconds, 288000 samples at 48 kHz. The 312000-sample
    // signal leaves 24000 after that, just enough for the first burst to come back.
    const Phase longest { { { { wholeDotted, DelayMode::standard, 0.95f, 0.3f, 1.0f },
                              { whole, DelayMode::offset, 0.95f, 0.7f, 1.0f },
                              { wholeDotted, DelayMode::pingPong, 0.9f, 0.5f, 1.0f },
                              { half, DelayMode::offset, 0.95f, 0.0f, 1.0f } } },
                          0.5f,
                          60.0 };

    for (const int lanes : laneWidths())
    {
        const LanesInUse path (lanes);

        for (const int blockSize : { 512, 97 })
        {
            SCOPED_TRACE (testing::Message() << lanes << " lanes, blocks of " << blockSize);
            ProcessorAndReference engines (48000.0, blockSize, false);
            engines.run (bursts (312000, 24000), longest, longest, false);
        }
    }
}

std::vector<std::tuple<int, int, int>> combinations()
{
    std::vector<std::tuple<int, int, int>> all;

    for (const int lanes : laneWidths())
        for (const int mode : { 0, 1, 2 })
            for (const int tapIndex : { 0, 1 })
                all.emplace_back (lanes, mode, tapIndex);

    return all;
}

// The tap on its own, through its scalar tone stage, in blocks of changing
// length and with delays changing under it: runs that end anywhere, a ring
// position anywhere, delays from one sample up.
TEST (DelayTapMatchesReference, InBlocksOfAnyLength)
{
    // The values sit just below, on and just above 4, 8 and 256, with a few well away from them.
    // Each is held for about 5000 samples.
    const int delays[] = { 1, 2, 3, 4, 5, 7, 8, 9, 15, 255, 256, 257, 1000, 3001 };

    for (const auto& [lanes, mode, tapIndex] : combinations())
    {
        const LanesInUse path (lanes);
        SCOPED_TRACE (testing::Message() << lanes << " lanes, mode " << mode << ", position " << tapIndex);
        const juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
        DelayTap tap;
        reference::DelayTap expectedTap;
        // Both taps get the same seed, so anything they derive from it starts out equal.
        tap.prepare (spec, VELLOTAPAudioProcessor::getTapSeed (tapIndex));
        expectedTap.prepare (spec, VELLOTAPAudioProcessor::getTapSeed (tapIndex));

        const auto input = bursts (5000 * (int) std::size (delays), 2000);
        // The seed runs from 0 to 5, different for each mode and position but the same for both
        // lane widths, which therefore see identical block lengths.
        juce::Random blockLengths (mode * 2 + tapIndex);

        for (int start = 0; start < input.getNumSamples();)
        {
            // Lengths run from 1 to 600, so some blocks are longer than the 512 in the spec.
            const auto numSamples = juce::jmin (1 + blockLengths.nextInt (600), input.getNumSamples() - start);
            // Chosen by where the block starts: one starting at 4990 keeps the first delay to its
            // end, even past sample 5000.
            const auto delay = delays[(size_t) (start / 5000) % std::size (delays)];
            juce::AudioBuffer<float> actual (2, numSamples), expected (2, numSamples);

            for (int channel = 0; channel < 2; ++channel)
            {
                actual.copyFrom (channel, 0, input, channel, start, numSamples);
                expected.copyFrom (channel, 0, input, channel, start, numSamples);
            }

            tap.mode = expectedTap.mode = mode;
            tap.tapIndex = expectedTap.tapIndex = tapIndex;
            tap.setFeedback (0.95f);
            expectedTap.setFeedback (0.95f);
            tap.setTone (0.2f);
            expectedTap.setTone (0.2f);
            tap.setDelaySamples (delay);
            expectedTap.setDelaySamples (delay);
            expectedTap.activate();

            tap.process (actual, 0.9f);
            expectedTap.process (expected, 0.9f);
            // Ends the whole test on a mismatch, so later combinations do not run; the guard still
            // resets the lane limit on the way out.
            ASSERT_TRUE (identical (actual, expected)) << "block starting at sample " << start;
            start += numSamples;
        }
    }
}
} // namespace
