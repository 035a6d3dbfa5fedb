/*
 * Builds stereo impulses and seeded noise, and compares a buffer with a stretch of a reference
 * that may be longer.
 */
#include "TestSignals.h"

#include <gtest/gtest.h>

juce::AudioBuffer<float> impulse (int numSamples, float left, float right)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    // A new AudioBuffer's samples are uninitialised, so the silence has to be written.
    buffer.clear();
    buffer.setSample (0, 0, left);
    buffer.setSample (1, 0, right);
    return buffer;
}

juce::AudioBuffer<float> noise (int numSamples, int numChannels, int seed)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (seed);

    // One generator runs through the channels in turn, so channel 1 continues where channel 0
    // stopped and its samples depend on numSamples.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (channel, n, random.nextFloat() * 2.0f - 1.0f);

    return buffer;
}

void expectIdentical (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected,
                      int expectedStart)
{
    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
    // ASSERT leaves the function on failure, which keeps the loop inside both buffers: 64 samples
    // from 100 on need at least 164 expected ones.
    ASSERT_LE (expectedStart + actual.getNumSamples(), expected.getNumSamples());

    for (int channel = 0; channel < actual.getNumChannels(); ++channel)
        for (int n = 0; n < actual.getNumSamples(); ++n)
            if (actual.getSample (channel, n) != expected.getSample (channel, expectedStart + n))
            {
                ADD_FAILURE() << "channel " << channel << ", sample " << expectedStart + n << ": "
                              << actual.getSample (channel, n) << " instead of "
                              << expected.getSample (channel, expectedStart + n);
                return;
            }
}
