#include "tests/processor/reference/DelayTap.h"

namespace reference
{
void DelayTap::prepare (const juce::dsp::ProcessSpec& spec, int seed)
{
    leftLine.prepare (spec);
    rightLine.prepare (spec);
    offsetLine.prepare (spec);
    offsetLine.setMaximumDelayInSamples (maximumDelaySamples);

    toneFilter.prepare (spec);
    diffuser.prepare (spec.sampleRate, seed);

    randomOffset = 2.0f * juce::Random (seed).nextFloat();
}

void DelayTap::reset()
{
    leftLine.reset();
    rightLine.reset();
    toneFilter.reset();
    diffuser.reset();
}

void DelayTap::activate()
{
    active = true;
}

void DelayTap::setFeedback (float value)
{
    feedback = value < 0.0f ? 0.0f : juce::jmin (value, 0.95f);
}

void DelayTap::setTone (float value)
{
    toneFilter.setTone (value);
}

void DelayTap::setDelaySamples (int samples)
{
    delaySamples = juce::jlimit (0, maximumDelaySamples, samples);
}

void DelayTap::process (juce::AudioBuffer<float>& buffer, float diffuserScale)
{
    if (! active || delaySamples < 1)
        return;

    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumChannels() < 2)
        return;

    // The line would limit the delay itself, but only after asserting; at the
    // longest delay the offset is cut off either way.
    const auto delay = juce::jmin ((float) delaySamples + randomOffset, (float) leftLine.getMaximumDelayInSamples());
    leftLine.setDelay (delay);
    rightLine.setDelay (delay);

    if (mode == offset)
        offsetLine.setDelay ((float) delaySamples / 3.0f);

    const auto numSamples = buffer.getNumSamples();
    auto* leftChannel = buffer.getWritePointer (0);
    auto* rightChannel = buffer.getWritePointer (1);
    const auto startsLeft = tapIndex % 2 == 0;

    // Both lines are popped before anything is pushed for the same sample, in
    // every mode: that is what makes the echo land after exactly the delay.
    if (mode == pingPong)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const auto mono = (leftChannel[n] + rightChannel[n]) * 0.5f;
            const auto w = leftLine.popSample();
            const auto a = rightLine.popSample();

            // The crossing path's 0.98 is fixed; only the return to the
            // starting side carries the feedback.
            if (startsLeft)
            {
                leftLine.pushSample (mono + feedback * a);
                rightLine.pushSample (0.98f * w);
            }
            else
            {
                rightLine.pushSample (mono + feedback * w);
                leftLine.pushSample (0.98f * a);
            }

            leftChannel[n] = w;
            rightChannel[n] = a;
        }
    }
    else if (mode == offset)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const auto mono = (leftChannel[n] + rightChannel[n]) * 0.5f;
            const auto w = leftLine.popSample();
            const auto a = rightLine.popSample();
            const auto x = mono + ((a + w) * 0.5f) * feedback;

            // The second side is fed through the offset line, pushed before it
            // is popped, so its echoes trail by exactly a third of the delay.
            offsetLine.pushSample (x);
            const auto y = offsetLine.popSample();

            if (startsLeft)
            {
                leftLine.pushSample (x);
                rightLine.pushSample (y);
            }
            else
            {
                rightLine.pushSample (x);
                leftLine.pushSample (y);
            }

            leftChannel[n] = w;
            rightChannel[n] = a;
        }
    }
    else
    {
        const auto diffuserGain = diffuserScale * 0.7f;

        for (int n = 0; n < numSamples; ++n)
        {
            const auto inLeft = leftChannel[n];
            const auto inRight = rightChannel[n];
            const auto w = leftLine.popSample();
            const auto a = rightLine.popSample();

            leftLine.pushSample (inLeft + feedback * w);
            rightLine.pushSample (inRight + feedback * a);

            const auto mid = (a + w) * 0.5f;
            const auto side = (w - a) * 0.5f;
            float diffusedLeft, diffusedRight;
            diffuser.process (mid, diffusedLeft, diffusedRight);

            leftChannel[n] = (diffusedLeft + diffusedLeft * 0.5f * 0.5f) * diffuserGain + (side + mid);
            rightChannel[n] = (diffusedRight + diffusedRight * 0.5f * 0.5f) * diffuserGain + (mid - side);
        }
    }

    toneFilter.process (buffer);
}
} // namespace reference
