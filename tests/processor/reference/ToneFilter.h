#pragma once

#include <juce_dsp/juce_dsp.h>

// The tone stage as it was before it kept its own biquad state: the framework's
// filters, one sample after another. The reference for the fast path.
namespace reference
{
// A tilt equaliser: a low shelf at 250 Hz and a high shelf at 8 kHz per channel,
// their gains moved in opposite directions by one tone value in [0, 1] (0.5 is
// flat). A tone change reaches the filters as a step at the start of a block.
class ToneFilter
{
public:
    ToneFilter();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    // Stores the target and the two shelf gains; the filters follow at the
    // next process whose target moved by more than 0.001 since the last renewal.
    void setTone (float value);

    // Rewrites both shelves' coefficients from the stored gains and sample rate.
    void updateCoefficients();

    // Filters channels 0 and 1 in place; a buffer with fewer channels is left alone.
    void process (juce::AudioBuffer<float>& buffer);

private:
    using Filter = juce::dsp::IIR::Filter<float>;

    void filterSamples (float* left, float* right, int numSamples) noexcept;

    // Left and right of each shelf share one coefficient object, made once at
    // construction and rewritten in place from then on: a renewal happens on the
    // audio thread whenever the tone is automated, so it must not allocate.
    Filter lowShelfLeft, lowShelfRight, highShelfLeft, highShelfRight;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> tone { 0.5f };
    float lastTone = 0.5f;

    float lowFrequency = 250.0f;
    float lowGainDb = 0.0f;
    float highFrequency = 8000.0f;
    float highGainDb = 0.0f;

    double sampleRate = 44100.0;
};
} // namespace reference
