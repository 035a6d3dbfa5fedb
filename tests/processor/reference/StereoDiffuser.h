#pragma once

#include "tests/processor/reference/FractionalDelayLine.h"

#include <array>

// The diffuser as it was before its four copies shared one history: four lines
// stepped one sample at a time. The reference for the fast path.
namespace reference
{
// Turns one mono signal into a decorrelated left/right pair: four short delayed
// copies (15 to 20 ms, drawn from a seed) summed with fixed signs. The same seed
// and sample rate always give the same four delays.
class StereoDiffuser
{
public:
    void prepare (double newSampleRate, int seed);
    void reset();

    // One sample step: every line is pushed before any is popped, so each copy
    // comes out delayed by exactly its delay time.
    void process (float input, float& left, float& right);

private:
    double sampleRate = 44100.0;
    std::array<FractionalDelayLine, 4> lines;

    // In samples and ascending, so lines[0] has the shortest delay.
    std::array<float, 4> delayTimes {};
};
} // namespace reference
