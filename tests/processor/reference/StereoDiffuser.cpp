#include "tests/processor/reference/StereoDiffuser.h"

#include <algorithm>

namespace reference
{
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

    for (size_t k = 0; k < lines.size(); ++k)
    {
        lines[k].setMaximumDelayInSamples (maximumDelay);
        lines[k].prepare ({ sampleRate, 512, 1 });
        lines[k].setDelay (delayTimes[k]);
    }

    reset();
}

void StereoDiffuser::reset()
{
    for (auto& line : lines)
        line.reset();
}

void StereoDiffuser::process (float input, float& left, float& right)
{
    for (auto& line : lines)
        line.pushSample (input);

    const auto a = lines[0].popSample();
    const auto b = lines[1].popSample();
    const auto c = lines[2].popSample();
    const auto d = lines[3].popSample();

    left = (((a + b) - c) - d) * 0.5f;
    right = (((a - b) + c) - d) * 0.5f;
}
} // namespace reference
