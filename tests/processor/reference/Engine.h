#pragma once

#include "tests/processor/reference/DelayTap.h"

#include <array>

// The processor's per-block signal path as it was before the taps' tone stages
// ran side by side: from the dry copy to the wet/dry mix, each tap in turn run
// whole on its own copy of the dry signal. Parameters come in as the raw values
// the processor reads; tempo and sample rate as the processor has them.
namespace reference
{
struct TapSettings
{
    float note = 0.0f, mode = 0.0f, feedback = 0.0f, tone = 0.5f, volume = 1.0f;
};

class Engine
{
public:
    void prepare (double sampleRate, int samplesPerBlock, int channels);

    // buffer holds the block after the mono copy; it is processed in place.
    void process (juce::AudioBuffer<float>& buffer, const std::array<TapSettings, 4>& settings, float mix, double bpm,
                  double sampleRate);

private:
    std::array<DelayTap, 4> taps;
    juce::AudioBuffer<float> dryBuffer, wetBuffer, tapBuffer;
    int channels = 2;
};
} // namespace reference
