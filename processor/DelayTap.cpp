#include "processor/DelayTap.h"

#include "processor/Float4.h"

#include <algorithm>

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
    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumChannels() < 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    if (processDelayNetwork (left, right, left, right, buffer.getNumSamples(), diffuserScale))
        toneFilter.process (buffer);
}

bool DelayTap::processDelayNetwork (const float* inLeft, const float* inRight, float* left, float* right,
                                    int numSamples, float diffuserScale) noexcept
{
    if (delaySamples < 1)
        return false;

    juce::ScopedNoDenormals noDenormals;

    // The line would limit the delay itself, but only after asserting; at the
    // longest delay the offset is cut off either way.
    const auto delay = juce::jmin ((float) delaySamples + randomOffset, (float) leftLine.getMaximumDelayInSamples());
    leftLine.setDelay (delay);
    rightLine.setDelay (delay);

    if (mode == DelayMode::pingPong)
    {
        processPingPong (inLeft, inRight, left, right, numSamples);
    }
    else if (mode == DelayMode::offset)
    {
        offsetLine.setDelay ((float) delaySamples / 3.0f);
        processOffset (inLeft, inRight, left, right, numSamples);
    }
    else
    {
        processStandard (inLeft, inRight, left, right, numSamples, diffuserScale);
    }

    return true;
}

// In every mode both main lines are read before anything is written for the same
// sample: that is what makes the echo land after exactly the delay. With a whole
// delay of four samples or more, no read of four consecutive samples reaches one
// written among them, so four reads and then four writes give the same samples
// as taking them one by one. The four-at-a-time loops run on the rings directly,
// between the points where a read or write meets a ring's end; a step there, and
// every step of a delay shorter than four samples, goes alone, slower but exact.

int DelayTap::contiguousSteps (int numSamples, bool withOffsetLine, bool withDiffuser) const noexcept
{
    auto steps = std::min ({ numSamples, leftLine.contiguousSteps(), rightLine.contiguousSteps() });

    if (withOffsetLine)
        steps = std::min (steps, offsetLine.contiguousSteps());

    if (withDiffuser)
        steps = std::min (steps, diffuser.contiguousSteps());

    return steps & ~3;
}

void DelayTap::processStandard (const float* inLeft, const float* inRight, float* left, float* right, int numSamples,
                                float diffuserScale) noexcept
{
    const auto diffuserGain = diffuserScale * 0.7f;
    const auto fourAtATime = leftLine.getWholeDelay() >= 4 && diffuser.canStepFourAtATime();
    const auto feedback4 = Float4::broadcast (feedback), half4 = Float4::broadcast (0.5f);
    const auto gain4 = Float4::broadcast (diffuserGain);

    for (int n = 0; n < numSamples;)
    {
        const auto steps = fourAtATime ? contiguousSteps (numSamples - n, false, true) : 0;

        if (steps == 0)
        {
            const auto w = leftLine.popSample();
            const auto a = rightLine.popSample();

            leftLine.pushSample (inLeft[n] + feedback * w);
            rightLine.pushSample (inRight[n] + feedback * a);

            const auto mid = (a + w) * 0.5f;
            const auto side = (w - a) * 0.5f;
            float diffusedLeft, diffusedRight;
            diffuser.process (mid, diffusedLeft, diffusedRight);

            left[n] = (diffusedLeft + diffusedLeft * 0.5f * 0.5f) * diffuserGain + (side + mid);
            right[n] = (diffusedRight + diffusedRight * 0.5f * 0.5f) * diffuserGain + (mid - side);
            ++n;
            continue;
        }

        const auto leftRun = leftLine.startRun();
        const auto rightRun = rightLine.startRun();
        const auto spread = diffuser.startRun();
        const auto* inL = inLeft + n;
        const auto* inR = inRight + n;
        auto* l = left + n;
        auto* r = right + n;

        for (int j = 0; j < steps; j += 4)
        {
            const auto dryLeft = Float4::load (inL + j), dryRight = Float4::load (inR + j);
            const auto w = leftRun.popFour (j);
            const auto a = rightRun.popFour (j);

            // Each side feeds back only into itself; the input enters its own line unmixed.
            leftRun.pushFour (j, dryLeft + feedback4 * w);
            rightRun.pushFour (j, dryRight + feedback4 * a);

            const auto mid = (a + w) * half4;
            const auto side = (w - a) * half4;
            Float4 diffusedLeft, diffusedRight;
            StereoDiffuser::stepFour (spread, j, mid, diffusedLeft, diffusedRight);

            ((diffusedLeft + diffusedLeft * half4 * half4) * gain4 + (side + mid)).store (l + j);
            ((diffusedRight + diffusedRight * half4 * half4) * gain4 + (mid - side)).store (r + j);
        }

        leftLine.moveOn (steps);
        rightLine.moveOn (steps);
        diffuser.finishRun (steps);
        n += steps;
    }
}

void DelayTap::processPingPong (const float* inLeft, const float* inRight, float* left, float* right,
                                int numSamples) noexcept
{
    const auto startsLeft = tapIndex % 2 == 0;
    const auto fourAtATime = leftLine.getWholeDelay() >= 4;
    const auto feedback4 = Float4::broadcast (feedback), half4 = Float4::broadcast (0.5f);
    const auto crossingGain4 = Float4::broadcast (0.98f);

    for (int n = 0; n < numSamples;)
    {
        const auto steps = fourAtATime ? contiguousSteps (numSamples - n, false, false) : 0;

        if (steps == 0)
        {
            const auto mono = (inLeft[n] + inRight[n]) * 0.5f;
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

            left[n] = w;
            right[n] = a;
            ++n;
            continue;
        }

        const auto leftRun = leftLine.startRun();
        const auto rightRun = rightLine.startRun();
        const auto& into = startsLeft ? leftRun : rightRun;
        const auto& across = startsLeft ? rightRun : leftRun;
        const auto* inL = inLeft + n;
        const auto* inR = inRight + n;
        auto* l = left + n;
        auto* r = right + n;

        for (int j = 0; j < steps; j += 4)
        {
            const auto mono = (Float4::load (inL + j) + Float4::load (inR + j)) * half4;
            const auto w = leftRun.popFour (j);
            const auto a = rightRun.popFour (j);

            into.pushFour (j, mono + feedback4 * (startsLeft ? a : w));
            across.pushFour (j, crossingGain4 * (startsLeft ? w : a));
            w.store (l + j);
            a.store (r + j);
        }

        leftLine.moveOn (steps);
        rightLine.moveOn (steps);
        n += steps;
    }
}

void DelayTap::processOffset (const float* inLeft, const float* inRight, float* left, float* right,
                              int numSamples) noexcept
{
    const auto startsLeft = tapIndex % 2 == 0;
    const auto fourAtATime = leftLine.getWholeDelay() >= 4;
    const auto feedback4 = Float4::broadcast (feedback), half4 = Float4::broadcast (0.5f);

    for (int n = 0; n < numSamples;)
    {
        const auto steps = fourAtATime ? contiguousSteps (numSamples - n, true, false) : 0;

        if (steps == 0)
        {
            const auto mono = (inLeft[n] + inRight[n]) * 0.5f;
            const auto w = leftLine.popSample();
            const auto a = rightLine.popSample();
            const auto x = mono + ((a + w) * 0.5f) * feedback;

            // The second side is fed through the offset line, pushed before it
            // is popped, so its echoes trail by exactly a third of the delay.
            offsetLine.pushSample (x);
            const auto y = offsetLine.popSample();

            (startsLeft ? leftLine : rightLine).pushSample (x);
            (startsLeft ? rightLine : leftLine).pushSample (y);

            left[n] = w;
            right[n] = a;
            ++n;
            continue;
        }

        const auto leftRun = leftLine.startRun();
        const auto rightRun = rightLine.startRun();
        const auto offsetRun = offsetLine.startRun();
        const auto& first = startsLeft ? leftRun : rightRun;
        const auto& second = startsLeft ? rightRun : leftRun;
        const auto* inL = inLeft + n;
        const auto* inR = inRight + n;
        auto* l = left + n;
        auto* r = right + n;

        for (int j = 0; j < steps; j += 4)
        {
            const auto mono = (Float4::load (inL + j) + Float4::load (inR + j)) * half4;
            const auto w = leftRun.popFour (j);
            const auto a = rightRun.popFour (j);
            const auto x = mono + ((a + w) * half4) * feedback4;

            // Written before it is read: a third of a short delay may round down
            // to no whole sample, and then the read takes the sample just written.
            offsetRun.pushFour (j, x);
            const auto y = offsetRun.popFour (j);

            first.pushFour (j, x);
            second.pushFour (j, y);
            w.store (l + j);
            a.store (r + j);
        }

        leftLine.moveOn (steps);
        rightLine.moveOn (steps);
        offsetLine.moveOn (steps);
        n += steps;
    }
}
