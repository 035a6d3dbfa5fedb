#pragma once

#include "processor/SimdFloat.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

#include <vector>

// A single-channel delay line with linear interpolation that gives, sample for
// sample, what the framework's DelayLine<float, Linear> gives on its channel 0:
// the same ring size, the same clamping and the same interpolation arithmetic.
// The framework's ring runs backwards; this one holds the same samples mirrored,
// so that consecutive samples sit at ascending addresses and a caller can read
// and write several of them at a time between wraps.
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
        const auto sample = readAt (delayInt, delayFrac).pop<float> (0);
        readPos = readPos + 1 == totalSize ? 0 : readPos + 1;
        return sample;
    }

    // For a caller that works on the ring directly: where the next pops at one
    // delay read, as pointers into the ring. Valid for one pop from anywhere,
    // or for contiguousSteps (wholeDelay) pops in a row, taken lanesOf<Sample>
    // at a time.
    struct Read
    {
        const float* newer;
        const float* older;
        float fraction;

        // Pops offset to offset + lanesOf<Sample> - 1 of the run, with the
        // framework's interpolation: between the newer and the older neighbour.
        // Several lanes are never popped at the ring's start, where the older
        // sample is at the far end; there it sits just before the newer one,
        // and the wide loops need one pointer per read instead of two.
        template <typename Sample>
        Sample pop (int offset) const noexcept
        {
            const auto value1 = load<Sample> (newer + offset);
            const auto value2 = load<Sample> ((lanesOf<Sample> == 1 ? older : newer - 1) + offset);
            return value1 + fraction * (value2 - value1);
        }
    };

    Read readAt (int wholeDelay, float fraction) const noexcept
    {
        const auto newest = newestIndex (wholeDelay);
        const auto* ring = data.data();
        return { ring + newest, newest == 0 ? ring + totalSize - 1 : ring + newest - 1, fraction };
    }

    // Reads at the current delay and writes, for as many steps as the read.
    struct Run
    {
        Read read;
        float* write;

        template <typename Sample>
        Sample pop (int offset) const noexcept
        {
            return read.pop<Sample> (offset);
        }

        template <typename Sample>
        void push (int offset, Sample samples) const noexcept
        {
            store (write + offset, samples);
        }
    };

    Run startRun() noexcept { return { readAt (delayInt, delayFrac), nextWrite() }; }
    float* nextWrite() noexcept { return data.data() + writePos; }

    // How many steps (a pop at that delay and a push each) can go from here
    // with the ring taken as one array, before a read or the write meets its
    // end; 0 when the next step's older sample is at the far end of the ring.
    int contiguousSteps() const noexcept { return contiguousSteps (delayInt); }
    int contiguousSteps (int wholeDelay) const noexcept
    {
        const auto newest = newestIndex (wholeDelay);
        return newest == 0 ? 0 : std::min (totalSize - newest, totalSize - writePos);
    }

    // Moves both positions on as numSamples pops and pushes would, once the
    // caller has written the pushed samples into the ring itself; numSamples
    // is at most what contiguousSteps allowed, or 1, so each position wraps at
    // most once.
    void moveOn (int numSamples) noexcept
    {
        readPos = wrapped (readPos + numSamples);
        writePos = wrapped (writePos + numSamples);
    }

private:
    std::vector<float> data;
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0, totalSize = 4;
    int writePos = 0, readPos = 0;
    bool prepared = false;

    int wrapped (int position) const noexcept { return position >= totalSize ? position - totalSize : position; }

    int newestIndex (int wholeDelay) const noexcept
    {
        const auto index = readPos - wholeDelay;
        return index < 0 ? index + totalSize : index;
    }
};
