#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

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

    // The renewal that process starts with, for a caller that filters the
    // samples itself (ToneFilterLanes).
    void updateCoefficientsIfMoved();

    // b0, b1, b2, a1, a2, divided by a0: the framework's second-order filter,
    // whose step these filters repeat operation for operation.
    using Biquad = std::array<float, 5>;

    struct BiquadState
    {
        float first = 0.0f, second = 0.0f;
    };

    // One second-order step in each lane of Sample: a float for one channel of
    // one filter, wider types for several side by side (ToneFilterLanes).
    template <typename Sample>
    struct Section
    {
        Sample b0, b1, b2, a1, a2;
        Sample first, second;

        // The framework's grouping: output = b0 x + s1; s1 = (b1 x - a1 output)
        // + s2; s2 = b2 x - a2 output.
        Sample process (Sample x) noexcept
        {
            const auto output = b0 * x + first;
            first = (b1 * x - a1 * output) + second;
            second = b2 * x - a2 * output;
            return output;
        }
    };

private:
    friend class ToneFilterLanes;

    void filterSamples (float* left, float* right, int numSamples) noexcept;

    // The framework's coefficient objects do the shelf design and the division
    // by a0; both are made once at construction and rewritten in place from then
    // on, since a renewal happens on the audio thread whenever the tone is
    // automated and must not allocate.
    juce::dsp::IIR::Coefficients<float>::Ptr lowDesign, highDesign;

    // Left and right of each shelf share one set of coefficients; each keeps its
    // own state.
    Biquad lowShelf { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    Biquad highShelf { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    BiquadState lowShelfLeft, lowShelfRight, highShelfLeft, highShelfRight;

    // The tone last set, and the one the coefficients were last renewed for.
    float targetTone = 0.5f;
    float lastTone = 0.5f;

    float lowFrequency = 250.0f;
    float lowGainDb = 0.0f;
    float highFrequency = 8000.0f;
    float highGainDb = 0.0f;

    double sampleRate = 44100.0;
};
