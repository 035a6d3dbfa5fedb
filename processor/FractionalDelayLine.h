#pragma once

#include "processor/Float4.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

#include <vector>

// A single-channel delay line with linear interpolation that gives, sample for
// sample, what the framework's DelayLine<float, Linear> gives on its channel 0:
// the same ring size, the same clamping and the same interpolation arithmetic.
// The framework's ring runs backwards; this one holds the same samples mirrored,
// so that consecutive samples sit at ascending addresses and a caller can read
// and write four of them at a time between wraps.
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

    // What a pop at another delay would give, without moving anything; lets
    // several reads share one history.
    float peek (int wholeDelay, float fraction) const noexcept
    {
        auto index1 = readPos - wholeDelay;

        if (index1 < 0)
            index1 += totalSize;

        const auto index2 = index1 == 0 ? totalSize - 1 : index1 - 1;
        return data[(size_t) index1] + fraction * (data[(size_t) index2] - data[(size_t) index1]);
    }

    // For a caller that works on the ring directly, four steps at a time: how
    // many steps (a pop at the current delay and a push each) can go from here
    // with the ring taken as one array, before a read or a write meets its end;
    // 0 when the next step must go alone through popSample and pushSample.
    int contiguousSteps() const noexcept { return contiguousSteps (delayInt); }
    int contiguousSteps (int wholeDelay) const noexcept
    {
        const auto newest = newestIndex (wholeDelay);
        return newest == 0 ? 0 : std::min (totalSize - newest, totalSize - writePos);
    }

    // Where the next pop at that delay finds its newer sample; the older one is
    // just before it.
    const float* nextRead (int wholeDelay) const noexcept { return data.data() + newestIndex (wholeDelay); }
    float* nextWrite() noexcept { return data.data() + writePos; }

    // The ring as one array from the current positions, for contiguousSteps()
    // steps at the most; moveOn afterwards.
    struct Run
    {
        const float* read;
        float* write;
        Float4 fraction;

        Float4 popFour (int offset) const noexcept { return readFour (read + offset, fraction); }
        void pushFour (int offset, Float4 samples) const noexcept { samples.store (write + offset); }
    };

    Run startRun() noexcept { return { nextRead (delayInt), nextWrite(), Float4::broadcast (delayFrac) }; }

    // Four pops in a row from a read pointer, with the scalar pop's arithmetic.
    static Float4 readFour (const float* newest, Float4 fraction) noexcept
    {
        const auto value1 = Float4::load (newest);
        const auto value2 = Float4::load (newest - 1);
        return value1 + fraction * (value2 - value1);
    }

    // Moves the read position on as numSamples pops would.
    void skipReads (int numSamples) noexcept { readPos = (readPos + numSamples) % totalSize; }

    // Moves both positions on as numSamples pops and pushes would, once the
    // caller has written the pushed samples into the ring itself.
    void moveOn (int numSamples) noexcept
    {
        readPos = (readPos + numSamples) % totalSize;
        writePos = (writePos + numSamples) % totalSize;
    }

private:
    std::vector<float> data;
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0, totalSize = 4;
    int writePos = 0, readPos = 0;
    bool prepared = false;

    int newestIndex (int wholeDelay) const noexcept
    {
        const auto index = readPos - wholeDelay;
        return index < 0 ? index + totalSize : index;
    }
};
