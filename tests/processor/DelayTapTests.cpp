/*
 * Feeds impulses and noise through DelayTap and checks where the echoes land, how high they are,
 * and that equal setups give bit-identical output. makeTap prepares a tap with a fixed seed, run
 * applies the Settings before each block and returns the processed copy, and the result goes to
 * expectEchoes, which measures echoes, or to expectIdentical, which compares samples. The expected
 * positions rest on offsetOfSeed, the fraction that the seed adds to the requested delay. A tap
 * keeps its lines between runs, so comparisons start from a new or freshly prepared one.
 */
#include "processor/DelayTap.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestSignals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int seed = 10000;

// The sub-sample offset that seed 10000 draws: twice the first nextFloat of
// the framework's Random with that seed.
constexpr double offsetOfSeed = 1.7916267;

// The tests fill this by position, so the order of the fields is part of their tables. Fields left
// out at the end keep their defaults: { DelayMode::pingPong, 0, 0.5f, 0.5f, 500 } runs with a
// diffuserScale of 1.0.
struct Settings
{
    int mode = DelayMode::standard;
    int tapIndex = 0;
    float feedback = 0.0f;
    float tone = 0.5f;
    int delaySamples = 500;
    float diffuserScale = 1.0f;
};

DelayTap makeTap (int tapSeed = seed)
{
    DelayTap tap;
    // The fractional offset is drawn from tapSeed, so two taps made with the same seed have the
    // same delays and can be compared bit for bit.
    tap.prepare ({ sampleRate, (juce::uint32) blockSize, 2 }, tapSeed);
    return tap;
}

// Runs the signal through the tap in blocks, setting the tap up before every
// block in the order the processor does.
juce::AudioBuffer<float> run (DelayTap& tap, const Settings& settings, juce::AudioBuffer<float> signal,
                              int block = blockSize)
{
    // The last block is shorter when the length is no multiple of the block size: 1600 samples go
    // through as 512, 512, 512 and 64.
    for (int start = 0; start < signal.getNumSamples(); start += block)
    {
        tap.mode = settings.mode;
        tap.tapIndex = settings.tapIndex;
        tap.setFeedback (settings.feedback);
        tap.setTone (settings.tone);
        tap.setDelaySamples (settings.delaySamples);

        // The view refers to the memory of signal instead of copying it, so process writes
        // straight into the buffer returned below. Because signal came in by value, the caller's
        // input stays as it was for a later comparison.
        juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start,
                                       juce::jmin (block, signal.getNumSamples() - start));
        tap.process (view, settings.diffuserScale);
    }

    return signal;
}

// The position is in samples from the start of the buffer and has a fraction. The height keeps its
// sign, which is how inverted diffuser copies are told from upright ones.
struct Echo
{
    double position;
    double height;
};

// An echo that went through lines with fractional delays is spread over a few
// neighbouring samples: its centroid is where it lands and its sum is its
// height. The flat tone stage leaves a residue far below the threshold.
std::vector<Echo> findEchoes (const float* samples, int numSamples)
{
    constexpr float threshold = 1.0e-6f;
    std::vector<Echo> echoes;

    for (int n = 0; n < numSamples;)
    {
        if (std::abs (samples[n]) <= threshold)
        {
            ++n;
            continue;
        }

        double sum = 0.0, weighted = 0.0;

        // Two echoes count as separate only with a sample at or below the threshold between them.
        // An impulse delayed by 501.7916 samples leaves about 0.2084 at 501 and 0.7916 at 502: the
        // sum is 1.0 and the centroid 501 * 0.2084 + 502 * 0.7916 = 501.7916.
        for (; n < numSamples && std::abs (samples[n]) > threshold; ++n)
        {
            sum += (double) samples[n];
            weighted += (double) samples[n] * n;
        }

        echoes.push_back ({ weighted / sum, sum });
    }

    return echoes;
}

void expectEchoes (const juce::AudioBuffer<float>& output, int channel, const std::vector<Echo>& expected)
{
    SCOPED_TRACE (channel == 0 ? "left" : "right");
    const auto found = findEchoes (output.getReadPointer (channel), output.getNumSamples());
    // The loop below indexes both lists with k, so a different count has to end the function here.
    // An empty expected list means that the channel must stay silent.
    ASSERT_EQ (found.size(), expected.size());

    for (size_t k = 0; k < expected.size(); ++k)
    {
        EXPECT_NEAR (found[k].position, expected[k].position, 0.005) << "echo " << k;
        EXPECT_NEAR (found[k].height, expected[k].height, 1.0e-5) << "echo " << k;
    }
}

// Pins the constant that the expected positions are built on. If the framework's generator gave
// another sequence, this test would name the cause, while the echo tests would only report shifted
// positions.
TEST (DelayTap, SeedDrawsTheOffsetFromTheFrameworksRandom)
{
    EXPECT_NEAR ((double) (2.0f * juce::Random (seed).nextFloat()), offsetOfSeed, 1.0e-7);
}

TEST (DelayTap, AnImpulseComesOutWhereEachRoutingSendsIt)
{
    struct Case
    {
        const char* name;
        Settings settings;
        float inputLeft, inputRight;
        int length;
        std::vector<Echo> left, right;
    };

    const auto d = 500 + offsetOfSeed;
    const auto d3000 = 3000 + offsetOfSeed;
    // Ping-pong starts from the mean of both inputs, (1.0 + 0.6) / 2 = 0.8. The step to the second
    // side costs cross and the step back costs f: 0.8 at d, 0.784 at 2 * d, 0.392 at 3 * d. In the
    // odd offset case an output of 1.0 on one side returns as 1.0 / 2 * 0.5 = 0.25 on both.
    const double f = 0.5, cross = 0.98;

    // With feedback, each length ends between the last listed echo and the next one, so the lists
    // are complete. Standard has echoes at 3 * d = 1505.4 and 4 * d = 2007.2, around 1600.
    // Ping-pong has them at 5 * d = 2509.0 and 6 * d = 3010.7, around 2600. In offset mode the
    // last listed echo is at 8003.6 and the third round begins at 3 * d3000 = 9005.4, just past
    // 9000.
    const Case cases[] = {
        { "standard without diffuser: each side feeds back into itself",
          { DelayMode::standard, 0, 0.5f, 0.5f, 500, 0.0f },
          1.0f,
          0.6f,
          1600,
          { { d, 1.0 }, { 2 * d, f }, { 3 * d, f * f } },
          { { d, 0.6 }, { 2 * d, 0.6 * f }, { 3 * d, 0.6 * f * f } } },
        { "standard keeps an input on one side on that side",
          { DelayMode::standard, 1, 0.5f, 0.5f, 500, 0.0f },
          1.0f,
          0.0f,
          1600,
          { { d, 1.0 }, { 2 * d, f }, { 3 * d, f * f } },
          {} },
        { "ping-pong from an even position starts on the left",
          { DelayMode::pingPong, 0, 0.5f, 0.5f, 500 },
          1.0f,
          0.6f,
          2600,
          { { d, 0.8 }, { 3 * d, 0.8 * cross * f }, { 5 * d, 0.8 * cross * cross * f * f } },
          { { 2 * d, 0.8 * cross }, { 4 * d, 0.8 * cross * cross * f } } },
        { "ping-pong from an odd position starts on the right",
          { DelayMode::pingPong, 3, 0.5f, 0.5f, 500 },
          1.0f,
          0.6f,
          2600,
          { { 2 * d, 0.8 * cross }, { 4 * d, 0.8 * cross * cross * f } },
          { { d, 0.8 }, { 3 * d, 0.8 * cross * f }, { 5 * d, 0.8 * cross * cross * f * f } } },
        { "offset from an even position trails on the right by a third of the delay",
          { DelayMode::offset, 2, 0.0f, 0.5f, 3000 },
          1.0f,
          1.0f,
          9000,
          { { d3000, 1.0 } },
          { { d3000 + 1000, 1.0 } } },
        { "offset from an odd position feeds both sides the mean of both outputs",
          { DelayMode::offset, 1, 0.5f, 0.5f, 3000 },
          1.0f,
          1.0f,
          9000,
          { { d3000 + 1000, 1.0 }, { 2 * d3000 + 1000, 0.25 }, { 2 * d3000 + 2000, 0.25 } },
          { { d3000, 1.0 }, { 2 * d3000, 0.25 }, { 2 * d3000 + 1000, 0.25 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The lines of a used tap still hold echoes of the case before, so each case gets a new
        // one.
        auto tap = makeTap();
        const auto output = run (tap, c.settings, impulse (c.length, c.inputLeft, c.inputRight));
        expectEchoes (output, 0, c.left);
        expectEchoes (output, 1, c.right);
    }
}

// The tap's own delay is in samples whatever the rate; the diffuser's copies
// are in time, so they move with the rate. One tap, prepared again per rate.
TEST (DelayTap, StandardAddsFourSignedDiffuserCopiesOfTheEcho)
{
    struct Case
    {
        double rate;
        double copies[4]; // seed 10000's diffuser delays in samples
    };

    // The rows are the 48000 row scaled by the rate: 775.399 * 44100 / 48000 = 712.398. Copies
    // stand in rising order because findEchoes reports echoes in the order of time.
    const Case cases[] = {
        { 48000.0, { 775.399, 863.440, 882.914, 934.995 } },
        { 44100.0, { 712.398, 793.286, 811.178, 859.027 } },
        { 96000.0, { 1550.798, 1726.880, 1765.828, 1869.990 } },
        { 192000.0, { 3101.596, 3453.760, 3531.656, 3739.980 } },
    };

    // Copy 0 is upright on both sides and copy 3 inverted on both, while copies 1 and 2 differ
    // between the sides. Swapping the sides or the two middle copies therefore fails the test.
    const double leftSigns[] = { 1, 1, -1, -1 };
    const double rightSigns[] = { 1, -1, 1, -1 };

    const Settings settings { DelayMode::standard, 0, 0.0f, 0.5f, 1000, 0.9f };
    const auto d = 1000 + offsetOfSeed;
    // This comes to 0.39375. The last factor is the diffuserScale in settings above, so the two
    // have to change together.
    const auto copyHeight = 0.5 * 1.25 * 0.7 * 0.9;

    DelayTap tap;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        std::vector<Echo> left { { d, 1.0 } }, right { { d, 1.0 } };

        for (size_t k = 0; k < 4; ++k)
        {
            left.push_back ({ d + c.copies[k], leftSigns[k] * copyHeight });
            right.push_back ({ d + c.copies[k], rightSigns[k] * copyHeight });
        }

        tap.prepare ({ c.rate, (juce::uint32) blockSize, 2 }, seed);
        // Feedback is 0, so no later round follows the copies. At 48000 the last one lands at
        // 1001.79 + 934.995 = 1936.8, inside the 1100 + 934 = 2034 samples.
        const auto output = run (tap, settings, impulse (1100 + (int) c.copies[3], 1.0f, 1.0f));
        expectEchoes (output, 0, left);
        expectEchoes (output, 1, right);
    }
}

TEST (DelayTap, SettingsThatMustRouteTheSameGiveTheSameSamples)
{
    struct Case
    {
        const char* name;
        Settings settings, equivalent;
    };

    // Both runs of a row must match bit for bit. The negative positions are here because -1 % 2 is
    // -1 in C++: a parity test written as == 1 would take them for even and start on the wrong
    // side.
    const Case cases[] = {
        { "mode 7 is standard", { 7, 0, 0.6f, 0.3f, 700 }, { DelayMode::standard, 0, 0.6f, 0.3f, 700 } },
        { "mode -1 is standard", { -1, 1, 0.6f, 0.3f, 700 }, { DelayMode::standard, 1, 0.6f, 0.3f, 700 } },
        { "position 2 starts where 0 does",
          { DelayMode::pingPong, 2, 0.6f, 0.3f, 700 },
          { DelayMode::pingPong, 0, 0.6f, 0.3f, 700 } },
        { "position -1 is odd",
          { DelayMode::pingPong, -1, 0.6f, 0.3f, 700 },
          { DelayMode::pingPong, 1, 0.6f, 0.3f, 700 } },
        { "position -3 is odd in offset",
          { DelayMode::offset, -3, 0.6f, 0.3f, 700 },
          { DelayMode::offset, 1, 0.6f, 0.3f, 700 } },
        { "feedback above 0.95 is 0.95",
          { DelayMode::standard, 0, 1.0f, 0.5f, 700 },
          { DelayMode::standard, 0, 0.95f, 0.5f, 700 } },
        { "negative feedback is 0",
          { DelayMode::pingPong, 0, -0.2f, 0.5f, 700 },
          { DelayMode::pingPong, 0, 0.0f, 0.5f, 700 } },
        { "ping-pong ignores the diffuser scale",
          { DelayMode::pingPong, 0, 0.6f, 0.3f, 700, 0.3f },
          { DelayMode::pingPong, 0, 0.6f, 0.3f, 700, 1.0f } },
        { "offset ignores the diffuser scale",
          { DelayMode::offset, 0, 0.6f, 0.3f, 700, 0.3f },
          { DelayMode::offset, 0, 0.6f, 0.3f, 700, 1.0f } },
    };

    // At a delay of 700 this is long enough for about eight rounds of feedback, so a small
    // difference in routing or gain has time to show.
    const auto input = noise (6000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto tap = makeTap();
        auto reference = makeTap();
        expectIdentical (run (tap, c.settings, input), run (reference, c.equivalent, input));
    }
}

TEST (DelayTap, LeavesTheBufferAloneWhenItCannotRun)
{
    struct Case
    {
        const char* name;
        int delaySamples;
        int numChannels;
    };

    const Case cases[] = {
        { "no delay", 0, 2 },
        { "negative delay", -5, 2 },
        { "one channel", 700, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto tap = makeTap();
        const auto input = noise (2000, c.numChannels);
        // Feedback and tone are set so that a tap that did run would change the noise. run gets a
        // copy, which leaves input as the reference.
        expectIdentical (run (tap, { DelayMode::standard, 0, 0.5f, 0.8f, c.delaySamples }, input), input);
    }
}

TEST (DelayTap, ChannelsAfterTheSecondAreNotTouched)
{
    auto tap = makeTap();
    const auto input = noise (2000, 3);
    const auto output = run (tap, { DelayMode::pingPong, 0, 0.5f, 0.8f, 300 }, input);

    for (int n = 0; n < input.getNumSamples(); ++n)
        ASSERT_EQ (output.getSample (2, n), input.getSample (2, n)) << "sample " << n;
}

TEST (DelayTap, TheLongestDelayLandsOnTheLineMaximumWithoutAnAssertion)
{
    constexpr int longest = DelayTap::maximumDelaySamples;
    // Without feedback and diffuser a single echo is left per side, so its position alone shows
    // the limit.
    const Settings settings { DelayMode::standard, 0, 0.0f, 0.5f, longest, 0.0f };
    auto beyond = settings;
    beyond.delaySamples = 300000;

    auto tap = makeTap();
    auto reference = makeTap();

    // Debug builds report a failed jassert on stderr, debugger or not.
    testing::internal::CaptureStderr();
    const auto output = run (tap, settings, impulse (longest + 16, 1.0f, 1.0f));
    EXPECT_THAT (testing::internal::GetCapturedStderr(), testing::Not (testing::HasSubstr ("JUCE Assertion failure")));

    // The offset of up to two samples is cut off by the line's maximum.
    expectEchoes (output, 0, { { (double) longest, 1.0 } });
    expectEchoes (output, 1, { { (double) longest, 1.0 } });
    // A request above the maximum must act like the maximum itself. The 16 extra samples matter
    // too: an echo whose offset was not cut off would land near 288001.8, still inside the buffer,
    // and fail the position check.
    expectIdentical (run (reference, beyond, impulse (longest + 16, 1.0f, 1.0f)), output);
}

TEST (DelayTap, TheSameSeedGivesTheSameTapAgain)
{
    const Settings settings { DelayMode::standard, 0, 0.7f, 0.3f, 900 };
    const auto input = noise (8000);

    auto tap = makeTap();
    const auto first = run (tap, settings, input);

    // The first run leaves the lines full of noise. The second can only match it if prepare clears
    // that state and draws the same offset again.
    tap.prepare ({ sampleRate, (juce::uint32) blockSize, 2 }, seed);
    expectIdentical (run (tap, settings, input), first);

    tap.prepare ({ sampleRate, (juce::uint32) blockSize, 2 }, seed + 7919);
    const auto other = run (tap, settings, input);
    // Sample 1000 lies after the first echo, which starts at 900 plus at most two samples of
    // offset. Before that point both outputs would be silent and equal whatever the seed.
    EXPECT_NE (other.getSample (0, 1000), first.getSample (0, 1000));
}

TEST (DelayTap, BlocksOf64And512GiveTheSameSamples)
{
    const auto input = noise (12000);

    for (auto mode : { DelayMode::standard, DelayMode::pingPong, DelayMode::offset })
    {
        SCOPED_TRACE (mode);
        const Settings settings { mode, 1, 0.7f, 0.3f, 700, 0.9f };
        auto small = makeTap();
        auto large = makeTap();
        // The small run sets the same values eight times as often, so setting a value again must
        // not disturb the sound. The 12000 samples also end in a partial block for both sizes, 32
        // and 224 samples.
        expectIdentical (run (small, settings, input, 64), run (large, settings, input, 512));
    }
}

TEST (DelayTap, ProcessAllocatesNothingWhileEverySettingMoves)
{
    auto tap = makeTap();
    auto signal = noise (blockSize);
    // Counting starts after the tap and the signal exist, because building them allocates.
    ScopedAllocationCounter counter;

    for (int block = 0; block < 400; ++block)
    {
        tap.mode = block % 3;
        tap.tapIndex = block % 4;
        tap.setFeedback ((float) (block % 20) * 0.05f);
        tap.setTone ((float) (block % 101) * 0.01f);
        // Jumps across 1 to 20000 instead of gliding: block 20 asks for 19941 samples and block 21
        // for 938. The cycles of 3 modes and 4 positions meet in all 12 pairs.
        tap.setDelaySamples (1 + (block * 997) % 20000);
        tap.process (signal, 1.0f - 0.05f * (float) (block % 4));
    }

    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_EQ (counter.locks(), 0u);
    EXPECT_EQ (counter.waits(), 0u);
}

TEST (DelayTap, HighFeedbackDecaysWithoutDenormalsOrOverflow)
{
    constexpr int tenSeconds = 480000;

    for (auto mode : { DelayMode::standard, DelayMode::pingPong, DelayMode::offset })
    {
        SCOPED_TRACE (mode);
        auto tap = makeTap();

        // Half a second of noise fills the network, then ten seconds of silence
        // let the echoes decay through the subnormal range.
        auto signal = noise (tenSeconds + 24000);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::clear (signal.getWritePointer (channel, 24000), tenSeconds);

        // With a delay of 37 the standard loop is about 38.8 samples long, so 0.95 applies some
        // 1237 times a second. That alone is a fall of about 27 decades per second, enough to
        // cross the subnormal range well before the end.
        const auto output = run (tap, { mode, 0, 0.95f, 0.8f, 37 }, signal);
        float lastSecondPeak = 0.0f;

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int n = 0; n < output.getNumSamples(); ++n)
            {
                const auto sample = output.getSample (channel, n);
                ASSERT_TRUE (std::isfinite (sample)) << "sample " << n;
                // Exact zero has a class of its own, so a tail flushed to zero passes.
                ASSERT_NE (std::fpclassify (sample), FP_SUBNORMAL) << "sample " << n;
                ASSERT_LT (std::abs (sample), 20.0f) << "sample " << n;

                if (n >= output.getNumSamples() - 48000)
                    lastSecondPeak = juce::jmax (lastSecondPeak, std::abs (sample));
            }
        }

        EXPECT_LT (lastSecondPeak, 1.0e-20f);
    }
}

TEST (DelayTap, APreparedTapHoldsOneChannelPerLine)
{
    // Three lines of 288001 samples; preparing them with the block's two
    // channels would double that.
    constexpr double lineBytes = 3.0 * (DelayTap::maximumDelaySamples + 1) * sizeof (float);

    const auto before = heapBytesInUse();
    auto tap = makeTap();
    const auto held = (double) (heapBytesInUse() - before);

    // The lower bound shows that the lines are already held when makeTap returns. The upper one
    // leaves about 172800 bytes for everything else in the tap.
    EXPECT_GE (held, lineBytes);
    EXPECT_LT (held, lineBytes * 1.05);
}
} // namespace
