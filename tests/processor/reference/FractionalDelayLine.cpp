#include "tests/processor/reference/FractionalDelayLine.h"

#include <algorithm>

namespace reference
{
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
    writePos = 0;
    readPos = 0;
    std::fill (data.begin(), data.end(), 0.0f);
}
} // namespace reference
