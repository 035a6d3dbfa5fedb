#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// A single-channel delay line with linear interpolation that gives, sample for
// sample, what the framework's DelayLine<float, Linear> gives on its channel 0:
// the same ring size, the same clamping and the same interpolation arithmetic.
// The framework's ring runs backwards; this one holds the same samples mirrored,
// so that consecutive samples sit at ascending addresses and a block of reads or
// writes is one contiguous run between wraps, four samples at a time.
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
    int getWholeDelay() const noexcept { return delayInt; }

    void pushSample (float sample) noexcept
    {
        data[(size_t) writePos] = sample;
        writePos = writePos + 1 == totalSize ? 0 : writePos + 1;
    }

    // Reads at the current delay and advances the read position.
    float popSample() noexcept
    {
        auto index1 = readPos - delayInt;

        if (index1 < 0)
            index1 += totalSize;

        const auto index2 = index1 == 0 ? totalSize - 1 : index1 - 1;
        const auto value1 = data[(size_t) index1];
        const auto value2 = data[(size_t) index2];
        readPos = readPos + 1 == totalSize ? 0 : readPos + 1;

        return value1 + delayFrac * (value2 - value1);
    }

    // numSamples pops in a row, with no push between them. Interleaving them with
    // pushes gives the same values as long as no pop reads a sample pushed in the
    // same run: for pops before pushes, numSamples must not exceed the whole
    // delay; for pushes before pops, the run must not reach the oldest sample.
    void popBlock (float* destination, int numSamples) noexcept;

    // What numSamples pops at another delay would give, without moving anything;
    // lets several reads share one history.
    void readBlock (float* destination, int numSamples, int wholeDelay, float fraction) const noexcept;

    void pushBlock (const float* source, int numSamples) noexcept;

    // The ring itself, for a reader that takes several delays at once: the sample
    // pushed n pushes ago sits n places before the write position, wrapping at
    // getMaximumDelayInSamples() + 1.
    const float* getSamples() const noexcept { return data.data(); }
    int getReadPosition() const noexcept { return readPos; }

    // Moves the read position as numSamples pops would.
    void skipReads (int numSamples) noexcept { readPos = (readPos + numSamples) % totalSize; }

private:
    std::vector<float> data;
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0, totalSize = 4;
    int writePos = 0, readPos = 0;
    bool prepared = false;
};
