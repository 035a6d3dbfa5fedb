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

    // For a tap that steps the diffuser inside its own loop, several steps at
    // a time: the inputs go in, then the copies are read. That is the same as
    // single steps when no copy is shorter than the steps taken together.
    int shortestWholeDelay() const noexcept { return wholeDelays[0]; }

    // Steps that can go together from here before a read or the write meets
    // the end of the history; 0 when the next must go alone.
    int contiguousSteps() const noexcept;

    // Valid for one step from anywhere, or for contiguousSteps() steps.
    struct Run
    {
        float* input;
        std::array<FractionalDelayLine::Read, 4> copies;

        // Steps offset to offset + lanesOf<Sample> - 1 of the run.
        template <typename Sample>
        void step (int offset, Sample samples, Sample& left, Sample& right) const noexcept
        {
            store (input + offset, samples);

            const auto a = copies[0].pop<Sample> (offset);
            const auto b = copies[1].pop<Sample> (offset);
            const auto c = copies[2].pop<Sample> (offset);
            const auto d = copies[3].pop<Sample> (offset);

            left = (((a + b) - c) - d) * 0.5f;
            right = (((a - b) + c) - d) * 0.5f;
        }
    };

    Run startRun() noexcept;
    void finishRun (int numSteps) noexcept { history.moveOn (numSteps); }

private:
    double sampleRate = 44100.0;

    // The four copies are all fed the same samples, so one history serves all
    // four reads; each keeps its own delay.
    FractionalDelayLine history;

    // In samples and ascending, so copy 0 has the shortest delay.
    std::array<float, 4> delayTimes {};
    std::array<int, 4> wholeDelays {};
    std::array<float, 4> fractions {};
};
