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

    if (processDelayNetwork (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples(),
                             diffuserScale))
        toneFilter.process (buffer);
}

bool DelayTap::processDelayNetwork (float* left, float* right, int numSamples, float diffuserScale) noexcept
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
        processPingPong (left, right, numSamples);
    }
    else if (mode == DelayMode::offset)
    {
        offsetLine.setDelay ((float) delaySamples / 3.0f);
        processOffset (left, right, numSamples);
    }
    else
    {
        processStandard (left, right, numSamples, diffuserScale);
    }

    return true;
}

// In every mode both main lines are read before anything is written for the same
// sample: that is what makes the echo land after exactly the delay. Within a run
// no longer than the whole delay, no read reaches a sample written in the run, so
// reading the whole run first and writing it afterwards gives the same samples as
// taking them one by one. Delays shorter than four samples make short runs; they
// are slow but exact.

void DelayTap::processStandard (float* left, float* right, int numSamples, float diffuserScale) noexcept
{
    const auto diffuserGain = diffuserScale * 0.7f;
    const auto feedback4 = Float4::broadcast (feedback), half4 = Float4::broadcast (0.5f);
    const auto gain4 = Float4::broadcast (diffuserGain);
    const auto longestRun = std::min (maximumRun, leftLine.getWholeDelay());
    auto* w = leftEcho.data();
    auto* a = rightEcho.data();
    auto* m = mid.data();
    auto* dL = spreadLeft.data();
    auto* dR = spreadRight.data();

    for (int start = 0; start < numSamples;)
    {
        const auto run = std::min (longestRun, numSamples - start);
        auto* l = left + start;
        auto* r = right + start;

        leftLine.popBlock (w, run);
        rightLine.popBlock (a, run);

        // Each side feeds back only into itself; the input enters its own line unmixed.
        int j = 0;

        for (; j + 4 <= run; j += 4)
        {
            const auto wj = Float4::load (w + j), aj = Float4::load (a + j);
            (Float4::load (l + j) + feedback4 * wj).store (l + j);
            (Float4::load (r + j) + feedback4 * aj).store (r + j);
            ((aj + wj) * half4).store (m + j);
        }

        for (; j < run; ++j)
        {
            l[j] = l[j] + feedback * w[j];
            r[j] = r[j] + feedback * a[j];
            m[j] = (a[j] + w[j]) * 0.5f;
        }

        leftLine.pushBlock (l, run);
        rightLine.pushBlock (r, run);
        diffuser.process (m, dL, dR, run);

        for (j = 0; j + 4 <= run; j += 4)
        {
            const auto mj = Float4::load (m + j), dLj = Float4::load (dL + j), dRj = Float4::load (dR + j);
            const auto side = (Float4::load (w + j) - Float4::load (a + j)) * half4;
            ((dLj + dLj * half4 * half4) * gain4 + (side + mj)).store (l + j);
            ((dRj + dRj * half4 * half4) * gain4 + (mj - side)).store (r + j);
        }

        for (; j < run; ++j)
        {
            const auto side = (w[j] - a[j]) * 0.5f;
            l[j] = (dL[j] + dL[j] * 0.5f * 0.5f) * diffuserGain + (side + m[j]);
            r[j] = (dR[j] + dR[j] * 0.5f * 0.5f) * diffuserGain + (m[j] - side);
        }

        start += run;
    }
}

void DelayTap::processPingPong (float* left, float* right, int numSamples) noexcept
{
    const auto longestRun = std::min (maximumRun, leftLine.getWholeDelay());
    const auto startsLeft = tapIndex % 2 == 0;
    const auto feedback4 = Float4::broadcast (feedback), half4 = Float4::broadcast (0.5f);
    const auto crossingGain4 = Float4::broadcast (0.98f);
    auto* w = leftEcho.data();
    auto* a = rightEcho.data();

    for (int start = 0; start < numSamples;)
    {
        const auto run = std::min (longestRun, numSamples - start);
        auto* l = left + start;
        auto* r = right + start;

        leftLine.popBlock (w, run);
        rightLine.popBlock (a, run);

        // The crossing path's 0.98 is fixed; only the return to the starting
        // side carries the feedback. l and r take what goes into each line.
        // The starting side's line is fed from the other side's echo and the
        // other line from the starting side's.
        auto* into = startsLeft ? l : r;
        auto* across = startsLeft ? r : l;
        const auto* returning = startsLeft ? a : w;
        const auto* crossing = startsLeft ? w : a;
        int j = 0;

        for (; j + 4 <= run; j += 4)
        {
            const auto mono = (Float4::load (l + j) + Float4::load (r + j)) * half4;
            (mono + feedback4 * Float4::load (returning + j)).store (into + j);
            (crossingGain4 * Float4::load (crossing + j)).store (across + j);
        }

        for (; j < run; ++j)
        {
            const auto mono = (l[j] + r[j]) * 0.5f;
            into[j] = mono + feedback * returning[j];
            across[j] = 0.98f * crossing[j];
        }

        leftLine.pushBlock (l, run);
        rightLine.pushBlock (r, run);
        std::copy_n (w, run, l);
        std::copy_n (a, run, r);
        start += run;
    }
}

void DelayTap::processOffset (float* left, float* right, int numSamples) noexcept
{
    const auto longestRun = std::min (maximumRun, leftLine.getWholeDelay());
    const auto startsLeft = tapIndex % 2 == 0;
    auto* w = leftEcho.data();
    auto* a = rightEcho.data();
    auto* x = mid.data();
    auto* y = spreadLeft.data();
    const auto feedback4 = Float4::broadcast (feedback), half4 = Float4::broadcast (0.5f);

    for (int start = 0; start < numSamples;)
    {
        const auto run = std::min (longestRun, numSamples - start);
        auto* l = left + start;
        auto* r = right + start;

        leftLine.popBlock (w, run);
        rightLine.popBlock (a, run);

        int j = 0;

        for (; j + 4 <= run; j += 4)
        {
            const auto mono = (Float4::load (l + j) + Float4::load (r + j)) * half4;
            (mono + ((Float4::load (a + j) + Float4::load (w + j)) * half4) * feedback4).store (x + j);
        }

        for (; j < run; ++j)
        {
            const auto mono = (l[j] + r[j]) * 0.5f;
            x[j] = mono + ((a[j] + w[j]) * 0.5f) * feedback;
        }

        // The second side is fed through the offset line, written before it is
        // read, so its echoes trail by exactly a third of the delay. Its reads
        // may reach into the run (a third of a short delay rounds down to none),
        // which writing the whole run first keeps exact.
        offsetLine.pushBlock (x, run);
        offsetLine.popBlock (y, run);

        leftLine.pushBlock (startsLeft ? x : y, run);
        rightLine.pushBlock (startsLeft ? y : x, run);
        std::copy_n (w, run, l);
        std::copy_n (a, run, r);
        start += run;
    }
}
