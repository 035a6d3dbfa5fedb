/*
 * Sizes and clears a ring of samples and moves whole blocks through it. Pushes write at writePos,
 * pops read wholeDelay samples behind readPos, and both positions wrap to 0 at totalSize. prepare
 * has to come before the block calls, because until then the ring has no storage although
 * totalSize is already at least 4.
 */
#include "processor/FractionalDelayLine.h"

#include "processor/Float4.h"

#include <algorithm>
#include <cstring>

FractionalDelayLine::FractionalDelayLine() : FractionalDelayLine (0)
{
}

FractionalDelayLine::FractionalDelayLine (int maximumDelayInSamples)
{
    setMaximumDelayInSamples (maximumDelayInSamples);
}

void FractionalDelayLine::setMaximumDelayInSamples (int maximumDelayInSamples)
{
    jassert (maximumDelayInSamples >= 0);

    // Like the framework's line, a line holds no samples until it is prepared, so
    // a maximum given at construction costs no memory before then.
    totalSize = juce::jmax (4, maximumDelayInSamples + 1);

    if (prepared)
        data.resize ((size_t) totalSize);

    reset();
}

void FractionalDelayLine::prepare (const juce::dsp::ProcessSpec&)
{
    prepared = true;
    data.resize ((size_t) totalSize);
    reset();
}

void FractionalDelayLine::reset()
{
    // The delay set by setDelay is kept; only the samples and positions go back to zero.
    writePos = 0;
    readPos = 0;
    std::fill (data.begin(), data.end(), 0.0f);
}

void FractionalDelayLine::popBlock (float* destination, int numSamples) noexcept
{
    // The read starts from readPos, so the position may move on only afterwards.
    readBlock (destination, numSamples, delayInt, delayFrac);
    skipReads (numSamples);
}

void FractionalDelayLine::readBlock (float* destination, int numSamples, int wholeDelay, float fraction) const noexcept
{
    const auto* ring = data.data();
    // With totalSize 8, readPos 2 and wholeDelay 5 this gives -3, which wraps to 5. One addition
    // is enough because setDelay keeps a delay below totalSize.
    auto index1 = readPos - wholeDelay;

    if (index1 < 0)
        index1 += totalSize;

    const auto fraction4 = Float4::broadcast (fraction);

    for (int k = 0; k < numSamples;)
    {
        // The one read whose older neighbour sits at the other end of the ring.
        if (index1 == 0)
        {
            destination[k++] = ring[0] + fraction * (ring[totalSize - 1] - ring[0]);
            index1 = 1;
            continue;
        }

        // A run ends at the ring's end. With totalSize 8, index1 5 and ten samples, the runs are 3
        // samples, the single read at index 0, then 6.
        const auto run = std::min (numSamples - k, totalSize - index1);
        const auto* newer = ring + index1;
        const auto* older = newer - 1;
        auto* out = destination + k;
        int j = 0;

        for (; j + 4 <= run; j += 4)
        {
            const auto value1 = Float4::load (newer + j);
            const auto value2 = Float4::load (older + j);
            (value1 + fraction4 * (value2 - value1)).store (out + j);
        }

        for (; j < run; ++j)
            out[j] = newer[j] + fraction * (older[j] - newer[j]);

        k += run;
        index1 += run;

        if (index1 == totalSize)
            index1 = 0;
    }
}

void FractionalDelayLine::pushBlock (const float* source, int numSamples) noexcept
{
    for (int k = 0; k < numSamples;)
    {
        // A block that crosses the end is copied in two pieces, the second from index 0.
        const auto run = std::min (numSamples - k, totalSize - writePos);
        std::memcpy (data.data() + writePos, source + k, (size_t) run * sizeof (float));
        k += run;
        writePos += run;

        if (writePos == totalSize)
            writePos = 0;
    }
}
