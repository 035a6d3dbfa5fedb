#include "processor/ToneFilter.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

juce::AudioBuffer<float> filtered (ToneFilter& filter, juce::AudioBuffer<float> signal)
{
    filter.process (signal);
    return signal;
}

ToneFilter preparedAt (float tone, double sampleRate = 48000.0)
{
    ToneFilter filter;
    filter.setTone (tone);
    filter.prepare ({ sampleRate, 512, 2 });
    return filter;
}

// What the coefficients in force do: the filter's impulse response from a
// cleared state. Clearing keeps the coefficients.
juce::AudioBuffer<float> impulseResponse (ToneFilter& filter)
{
    filter.reset();
    return filtered (filter, impulse (2048, 1.0f, -0.5f));
}

// The tone stage built the straightforward way: fresh coefficient objects from
// the framework's shelf factories at every change, shared by left and right.
struct FactoryShelves
{
    double sampleRate;
    juce::dsp::IIR::Filter<float> lowLeft, lowRight, highLeft, highRight;

    void setGains (float lowGainDb, float highGainDb)
    {
        auto low = Coefficients::makeLowShelf (sampleRate, 250.0f, 0.707f, juce::Decibels::decibelsToGain (lowGainDb));
        auto high =
            Coefficients::makeHighShelf (sampleRate, 8000.0f, 0.707f, juce::Decibels::decibelsToGain (highGainDb));
        lowLeft.coefficients = lowRight.coefficients = low;
        highLeft.coefficients = highRight.coefficients = high;
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            buffer.setSample (0, n, highLeft.processSample (lowLeft.processSample (buffer.getSample (0, n))));
            buffer.setSample (1, n, highRight.processSample (lowRight.processSample (buffer.getSample (1, n))));
        }
    }
};

TEST (ToneFilter, APreparedFlatFilterPassesTheSignalWithinFloatPrecision)
{
    const auto input = noise (4096, 2, 3);

    for (auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        ToneFilter filter;
        filter.prepare ({ rate, 512, 2 });
        const auto output = filtered (filter, input);

        for (int channel = 0; channel < 2; ++channel)
            for (int n = 0; n < input.getNumSamples(); ++n)
                ASSERT_NEAR (output.getSample (channel, n), input.getSample (channel, n), 2.0e-7f) << n;
    }
}

TEST (ToneFilter, FollowsTheToneWithTheFrameworksShelvesSampleForSample)
{
    // Gains the tone gives each shelf, in dB; out-of-range tones are clamped.
    struct Step
    {
        float tone, lowGainDb, highGainDb;
    };

    const Step steps[] = {
        { 0.5f, 0.0f, 0.0f },   { 0.0f, 8.0f, -10.0f },  { 0.25f, 4.0f, -5.0f }, { 0.75f, -4.0f, 5.0f },
        { 1.0f, -8.0f, 10.0f }, { -1.0f, 8.0f, -10.0f }, { 2.0f, -8.0f, 10.0f }, { 0.5f, 0.0f, 0.0f },
    };

    for (auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        ToneFilter filter;
        filter.prepare ({ rate, 512, 2 });
        FactoryShelves reference { rate, {}, {}, {}, {} };
        reference.setGains (0.0f, 0.0f);

        // The tone moves between blocks of a running signal: the filter state
        // carries over each renewal exactly as it does across new objects.
        const auto input = noise (512 * (int) std::size (steps), 2, 3);

        for (size_t k = 0; k < std::size (steps); ++k)
        {
            SCOPED_TRACE (steps[k].tone);
            filter.setTone (steps[k].tone);
            reference.setGains (steps[k].lowGainDb, steps[k].highGainDb);

            juce::AudioBuffer<float> block (2, 512), expected (2, 512);
            for (int channel = 0; channel < 2; ++channel)
            {
                block.copyFrom (channel, 0, input, channel, (int) k * 512, 512);
                expected.copyFrom (channel, 0, input, channel, (int) k * 512, 512);
            }

            filter.process (block);
            reference.process (expected);
            expectIdentical (block, expected);
        }
    }
}

TEST (ToneFilter, RenewsOnlyWhenTheToneMovedMoreThanAThousandthSinceTheLastRenewal)
{
    // Each step sets a tone, processes a block and then looks at which tone's
    // coefficients are in force.
    struct Step
    {
        float tone, toneInForce;
    };

    const Step steps[] = {
        { 0.5005f, 0.5f }, // too small a move: the coefficients stay
        { 0.5012f, 0.5012f }, // more than 0.001 from the last renewal, though not from 0.5005
        { 0.502f, 0.5012f },  { 0.4995f, 0.4995f }, { 0.6f, 0.6f }, { 0.6f, 0.6f },
    };

    auto filter = preparedAt (0.5f);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.tone);
        filter.setTone (step.tone);
        filtered (filter, noise (256, 2, 3));

        auto inForce = preparedAt (step.toneInForce);
        expectIdentical (impulseResponse (filter), impulseResponse (inForce));
    }
}

TEST (ToneFilter, ASmallMoveStillReachesTheGainsThatPrepareBuildsFrom)
{
    auto filter = preparedAt (0.5f);
    filter.setTone (0.5005f);
    filtered (filter, noise (256, 2, 3));

    filter.prepare ({ 48000.0, 512, 2 });
    auto moved = preparedAt (0.5005f);
    auto flat = preparedAt (0.5f);
    const auto response = impulseResponse (filter);

    expectIdentical (response, impulseResponse (moved));
    EXPECT_NE (response.getSample (0, 0), impulseResponse (flat).getSample (0, 0));
}

TEST (ToneFilter, PrepareAtANewRateRebuildsTheToneAndClearsTheState)
{
    auto filter = preparedAt (0.8f, 44100.0);
    const auto at44k = impulseResponse (filter);
    filtered (filter, noise (1000, 2, 3));

    filter.prepare ({ 96000.0, 512, 2 });
    auto fresh = preparedAt (0.8f, 96000.0);

    // Straight after prepare, without a reset: the state must already be clear.
    const auto response = filtered (filter, impulse (2048, 1.0f, -0.5f));
    expectIdentical (response, filtered (fresh, impulse (2048, 1.0f, -0.5f)));
    EXPECT_NE (response.getSample (0, 1), at44k.getSample (0, 1));
}

TEST (ToneFilter, LeavesAOneChannelBufferAlone)
{
    auto filter = preparedAt (0.9f);
    const auto input = noise (512, 1, 3);
    expectIdentical (filtered (filter, input), input);
}

TEST (ToneFilter, RenewsWithoutAllocatingWhileTheToneIsAutomated)
{
    auto filter = preparedAt (0.5f);
    auto block = noise (512, 2, 3);
    ScopedAllocationCounter counter;

    for (int k = 0; k < 300; ++k)
    {
        filter.setTone ((float) (k % 101) * 0.01f);
        filter.process (block);
    }

    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_EQ (counter.locks(), 0u);
}
} // namespace

namespace
{
// The filter's gain in dB for a sine at the given frequency, from the RMS of
// both once the filter has settled.
double gainAtDb (ToneFilter& filter, double sampleRate, double frequency)
{
    const int length = (int) sampleRate;
    juce::AudioBuffer<float> signal (2, length);

    for (int n = 0; n < length; ++n)
    {
        const auto sample = (float) std::sin (juce::MathConstants<double>::twoPi * frequency * n / sampleRate);
        signal.setSample (0, n, sample);
        signal.setSample (1, n, sample);
    }

    const auto input = signal;

    for (int start = 0; start < length; start += 512)
    {
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, std::min (512, length - start));
        filter.process (block);
    }

    const int settled = length / 2;
    const auto rmsOut = signal.getRMSLevel (0, settled, length - settled);
    const auto rmsIn = input.getRMSLevel (0, settled, length - settled);
    return juce::Decibels::gainToDecibels ((double) rmsOut / (double) rmsIn);
}
} // namespace

// The shelves sit at 250 Hz and 8 kHz at every rate: a shelf passes half its
// gain in dB at its corner, all of it far below (low shelf) or near the top
// (high shelf). One filter, prepared again for each rate; the other shelf
// moves each figure by less than the tolerance, a corner at the wrong rate
// by decibels.
TEST (ToneFilter, ShelvesSitAtTheirCornersAtEverySampleRate)
{
    struct Case
    {
        float tone;
        double frequency;
        double gainDb;
    };

    const Case cases[] = {
        { 0.0f, 250.0, 4.0 },  { 0.0f, 8000.0, -5.0 }, { 1.0f, 250.0, -4.0 }, { 1.0f, 8000.0, 5.0 },
        { 0.25f, 250.0, 2.0 }, { 0.0f, 20.0, 8.0 },    { 1.0f, 20.0, -8.0 },  { 0.5f, 8000.0, 0.0 },
    };

    ToneFilter filter;

    for (auto rate : { 44100.0, 48000.0, 96000.0, 192000.0, 48000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, tone " << c.tone << " at " << c.frequency << " Hz");
            filter.setTone (c.tone);
            filter.prepare ({ rate, 512, 2 });
            EXPECT_NEAR (gainAtDb (filter, rate, c.frequency), c.gainDb, 0.05);
        }
    }
}
