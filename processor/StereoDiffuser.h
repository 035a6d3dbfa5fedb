#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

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

    // The four delays in samples, ascending: lines[0] has the shortest.
    const std::array<float, 4>& getDelayTimes() const noexcept { return delayTimes; }

private:
    using Line = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    double sampleRate = 44100.0;
    std::array<Line, 4> lines;
    std::array<float, 4> delayTimes {};
};
