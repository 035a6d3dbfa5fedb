#include "processor/StereoDiffuser.h"

#include <algorithm>

void StereoDiffuser::prepare (double newSampleRate, int seed)
{
    sampleRate = newSampleRate;

    // The product and sum stay in float and only the conversion to samples is
    // in double: that rounding is part of where the copies land.
    juce::Random random (seed);

    for (auto& time : delayTimes)
        time = (float) ((double) (random.nextFloat() * 5.0f + 15.0f) * sampleRate / 1000.0);

    // canStepFourAtATime tests only the first delay, which therefore has to be the shortest.
    std::sort (delayTimes.begin(), delayTimes.end());

    // 25 ms leaves room above the longest draw of 20 ms.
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
    startRun().step (0, input, left, right);
    finishRun (1);
}

int StereoDiffuser::contiguousSteps() const noexcept
{
    // The copy that meets the end of the ring first limits the run for all four.
    auto steps = history.contiguousSteps (wholeDelays[0]);

    for (size_t k = 1; k < 4; ++k)
        steps = std::min (steps, history.contiguousSteps (wholeDelays[k]));

    return steps;
}

StereoDiffuser::Run StereoDiffuser::startRun() noexcept
{
    Run run { history.nextWrite(), {} };

    for (size_t k = 0; k < 4; ++k)
        run.copies[k] = history.readAt (wholeDelays[k], fractions[k]);

    return run;
}
