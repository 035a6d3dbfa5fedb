#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// The delay line as it was before it held its samples mirrored: the framework's
// layout, one push and one pop at a time. The reference for the fast path.
namespace reference
{
// A single-channel delay line with linear interpolation that gives, sample for
// sample, what the framework's DelayLine<float, Linear> gives on its channel 0:
// the same ring size, the same read and write positions running backwards, the
// same clamping and the same interpolation arithmetic. The framework's line
// wraps its positions with an integer division on every push and pop and is
// compiled out of line; a standard-mode tap makes twelve such calls per sample,
// which made them the larger part of its cost. This one wraps by comparison and
// is inlined.
class FractionalDelayLine
{
public:
    FractionalDelayLine();
    explicit FractionalDelayLine (int maximumDelayInSamples);

    // Sizes the line for delays up to maximumDelayInSamples and clears it.
    // Allocates: never on the audio thread.
    void setMaximumDelayInSamples (int maximumDelayInSamples);
    int getMaximumDelayInSamples() const noexcept { return totalSize - 1; }

    // Allocates the ring on first use and clears it; the channel count of the
    // spec is ignored, there is only one.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Clears the contents and both positions.
    void reset();

    // Limited to [0, getMaximumDelayInSamples()]; asking for more is a caller's
    // mistake, caught in Debug builds as the framework's line does.
    void setDelay (float newDelayInSamples) noexcept
    {
        jassert (juce::isPositiveAndNotGreaterThan (newDelayInSamples, (float) getMaximumDelayInSamples()));
        delay = juce::jlimit (0.0f, (float) getMaximumDelayInSamples(), newDelayInSamples);
        delayInt = static_cast<int> (std::floor (delay));
        delayFrac = delay - (float) delayInt;
    }

    float getDelay() const noexcept { return delay; }

    void pushSample (float sample) noexcept
    {
        data[(size_t) writePos] = sample;
        writePos = writePos == 0 ? totalSize - 1 : writePos - 1;
    }

    // Reads at the current delay and advances the read position.
    float popSample() noexcept
    {
        auto index1 = readPos + delayInt;

        if (index1 >= totalSize)
            index1 -= totalSize;

        auto index2 = index1 + 1;

        if (index2 >= totalSize)
            index2 -= totalSize;

        const auto value1 = data[(size_t) index1];
        const auto value2 = data[(size_t) index2];
        readPos = readPos == 0 ? totalSize - 1 : readPos - 1;

        return value1 + delayFrac * (value2 - value1);
    }

private:
    std::vector<float> data;
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0, totalSize = 4;
    int writePos = 0, readPos = 0;
    bool prepared = false;
};
} // namespace reference
