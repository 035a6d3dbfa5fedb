#include "processor/StereoDiffuser.h"

#include "processor/Float4.h"

#include <algorithm>

void StereoDiffuser::prepare (double newSampleRate, int seed)
{
    sampleRate = newSampleRate;

    // The product and sum stay in float and only the conversion to samples is
    // in double: that rounding is part of where the copies land.
    juce::Random random (seed);

    for (auto& time : delayTimes)
        time = (float) ((double) (random.nextFloat() * 5.0f + 15.0f) * sampleRate / 1000.0);

    std::sort (delayTimes.begin(), delayTimes.end());

    const auto maximumDelay = (int) (sampleRate * 0.025);
    history.setMaximumDelayInSamples (maximumDelay);
    history.prepare ({ sampleRate, 512, 1 });

    // Limited and split exactly as a line's own setDelay does it.
    for (size_t k = 0; k < delayTimes.size(); ++k)
    {
        const auto limited = juce::jlimit (0.0f, (float) maximumDelay, delayTimes[k]);
        wholeDelays[k] = (int) std::floor (limited);
        fractions[k] = limited - (float) wholeDelays[k];
    }

    reset();
}

void StereoDiffuser::reset()
{
    history.reset();
}

void StereoDiffuser::process (float input, float& left, float& right)
{
    history.pushSample (input);

    float copy[4];

    for (size_t k = 0; k < 4; ++k)
        history.readBlock (&copy[k], 1, wholeDelays[k], fractions[k]);

    history.skipReads (1);

    const auto a = copy[0], b = copy[1], c = copy[2], d = copy[3];
    left = (((a + b) - c) - d) * 0.5f;
    right = (((a - b) + c) - d) * 0.5f;
}

void StereoDiffuser::process (const float* input, float* left, float* right, int numSamples) noexcept
{
    // Reading a run of copies before the run's input goes in is the same as the
    // step above as long as the run is no longer than the shortest delay: none
    // of the reads can reach a sample of the run itself.
    const auto longestRun = wholeDelays[0];

    if (longestRun < 1)
    {
        for (int n = 0; n < numSamples; ++n)
            process (input[n], left[n], right[n]);

        return;
    }

    for (int start = 0; start < numSamples;)
    {
        const auto run = std::min (longestRun, numSamples - start);
        readAndMix (left + start, right + start, run);
        history.pushBlock (input + start, run);
        history.skipReads (run);
        start += run;
    }
}

void StereoDiffuser::readAndMix (float* left, float* right, int numSamples) const noexcept
{
    const auto* ring = history.getSamples();
    const auto size = history.getMaximumDelayInSamples() + 1;
    const auto position = history.getReadPosition();
    std::array<int, 4> newest {};

    for (size_t k = 0; k < 4; ++k)
        newest[k] = position - wholeDelays[k] < 0 ? position - wholeDelays[k] + size : position - wholeDelays[k];

    const auto half4 = Float4::broadcast (0.5f);
    const Float4 fraction4[] = { Float4::broadcast (fractions[0]), Float4::broadcast (fractions[1]),
                                 Float4::broadcast (fractions[2]), Float4::broadcast (fractions[3]) };

    // All four copies are read in one pass, cut where any of them meets the end
    // of the ring; a read whose older neighbour is at the other end goes alone.
    for (int n = 0; n < numSamples;)
    {
        auto run = numSamples - n;

        for (size_t k = 0; k < 4; ++k)
            run = std::min (run, newest[k] == 0 ? 0 : size - newest[k]);

        if (run == 0)
        {
            float copy[4];

            for (size_t k = 0; k < 4; ++k)
            {
                const auto newer = ring[newest[k]];
                const auto older = ring[newest[k] == 0 ? size - 1 : newest[k] - 1];
                copy[k] = newer + fractions[k] * (older - newer);
            }

            left[n] = (((copy[0] + copy[1]) - copy[2]) - copy[3]) * 0.5f;
            right[n] = (((copy[0] - copy[1]) + copy[2]) - copy[3]) * 0.5f;

            for (auto& index : newest)
                index = index + 1 == size ? 0 : index + 1;

            ++n;
            continue;
        }

        const float* newer[] = { ring + newest[0], ring + newest[1], ring + newest[2], ring + newest[3] };
        auto* outLeft = left + n;
        auto* outRight = right + n;
        int j = 0;

        for (; j + 4 <= run; j += 4)
        {
            Float4 copy[4];

            for (size_t k = 0; k < 4; ++k)
            {
                const auto value1 = Float4::load (newer[k] + j);
                const auto value2 = Float4::load (newer[k] + j - 1);
                copy[k] = value1 + fraction4[k] * (value2 - value1);
            }

            ((((copy[0] + copy[1]) - copy[2]) - copy[3]) * half4).store (outLeft + j);
            ((((copy[0] - copy[1]) + copy[2]) - copy[3]) * half4).store (outRight + j);
        }

        for (; j < run; ++j)
        {
            float copy[4];

            for (size_t k = 0; k < 4; ++k)
                copy[k] = newer[k][j] + fractions[k] * (newer[k][j - 1] - newer[k][j]);

            outLeft[j] = (((copy[0] + copy[1]) - copy[2]) - copy[3]) * 0.5f;
            outRight[j] = (((copy[0] - copy[1]) + copy[2]) - copy[3]) * 0.5f;
        }

        n += run;

        for (auto& index : newest)
            index = index + run == size ? 0 : index + run;
    }
}
