#pragma once

#include "processor/Float4.h"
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

    // For a tap that steps the diffuser inside its own loop, four steps at a
    // time: the four inputs go in, then the four copies are read. That is the
    // same as four single steps when no copy is shorter than four samples.
    bool canStepFourAtATime() const noexcept { return wholeDelays[0] >= 4; }

    // Steps that can go four at a time from here before a read or the write
    // meets the end of the history; 0 when the next must go alone.
    int contiguousSteps() const noexcept;

    struct Run
    {
        float* input;
        std::array<const float*, 4> newest;
        std::array<Float4, 4> fraction;
    };

    Run startRun() noexcept;

    // Steps offset to offset + 3 of a run.
    static void stepFour (const Run& run, int offset, Float4 input, Float4& left, Float4& right) noexcept
    {
        input.store (run.input + offset);

        const auto a = FractionalDelayLine::readFour (run.newest[0] + offset, run.fraction[0]);
        const auto b = FractionalDelayLine::readFour (run.newest[1] + offset, run.fraction[1]);
        const auto c = FractionalDelayLine::readFour (run.newest[2] + offset, run.fraction[2]);
        const auto d = FractionalDelayLine::readFour (run.newest[3] + offset, run.fraction[3]);
        const auto half = Float4::broadcast (0.5f);

        left = (((a + b) - c) - d) * half;
        right = (((a - b) + c) - d) * half;
    }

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
