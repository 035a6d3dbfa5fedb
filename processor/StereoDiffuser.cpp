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
    const auto longestRun = std::min (maximumRun, wholeDelays[0]);

    if (longestRun < 1)
    {
        for (int n = 0; n < numSamples; ++n)
            process (input[n], left[n], right[n]);

        return;
    }

    const auto half4 = Float4::broadcast (0.5f);

    for (int start = 0; start < numSamples;)
    {
        const auto run = std::min (longestRun, numSamples - start);

        for (size_t k = 0; k < 4; ++k)
            history.readBlock (copies[k].data(), run, wholeDelays[k], fractions[k]);

        const auto* a = copies[0].data();
        const auto* b = copies[1].data();
        const auto* c = copies[2].data();
        const auto* d = copies[3].data();
        auto* outLeft = left + start;
        auto* outRight = right + start;

        int j = 0;

        for (; j + 4 <= run; j += 4)
        {
            const auto aj = Float4::load (a + j), bj = Float4::load (b + j);
            const auto cj = Float4::load (c + j), dj = Float4::load (d + j);
            ((((aj + bj) - cj) - dj) * half4).store (outLeft + j);
            ((((aj - bj) + cj) - dj) * half4).store (outRight + j);
        }

        for (; j < run; ++j)
        {
            outLeft[j] = (((a[j] + b[j]) - c[j]) - d[j]) * 0.5f;
            outRight[j] = (((a[j] - b[j]) + c[j]) - d[j]) * 0.5f;
        }

        history.pushBlock (input + start, run);
        history.skipReads (run);
        start += run;
    }
}
