#pragma once

#include "processor/FractionalDelayLine.h"

#include <array>

// Turns one mono signal into a decorrelated left/right pair: four short delayed
// copies (15 to 20 ms, drawn from a seed) summed with fixed signs. The same seed
// and sample rate always give the same four delays.
class StereoDiffuser
{
public:
    void prepare (double newSampleRate, int seed);
    void reset();

    // One sample step: the input goes in before any copy is read, so each copy
    // comes out delayed by exactly its delay time.
    void process (float input, float& left, float& right);

    // numSamples steps of the above. The input must not share storage with
    // either output.
    void process (const float* input, float* left, float* right, int numSamples) noexcept;

private:
    // The four copies of the next numSamples steps, mixed into the outputs,
    // without moving the history.
    void readAndMix (float* left, float* right, int numSamples) const noexcept;

    double sampleRate = 44100.0;

    // The four copies are all fed the same samples, so one history serves all
    // four reads; each keeps its own delay.
    FractionalDelayLine history;

    // In samples and ascending, so copy 0 has the shortest delay.
    std::array<float, 4> delayTimes {};
    std::array<int, 4> wholeDelays {};
    std::array<float, 4> fractions {};
};
