#include "tests/processor/reference/ToneFilter.h"

namespace reference
{
namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

// A second-order pass-through, so that the shelves' coefficient objects already
// have their final order: a change of order makes the filter reallocate its
// state on the next sample, which would land on the audio thread.
Coefficients::Ptr makePassThrough()
{
    return new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

constexpr float shelfQ = 0.707f;
} // namespace

ToneFilter::ToneFilter()
    : lowShelfLeft (makePassThrough()), lowShelfRight (lowShelfLeft.coefficients), highShelfLeft (makePassThrough()),
      highShelfRight (highShelfLeft.coefficients)
{
}

void ToneFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    reset();
    tone.reset (sampleRate, 0.05);
    updateCoefficients();
}

void ToneFilter::reset()
{
    lowShelfLeft.reset();
    lowShelfRight.reset();
    highShelfLeft.reset();
    highShelfRight.reset();
}

void ToneFilter::setTone (float value)
{
    const auto t = value < 0.0f ? 0.0f : juce::jmin (value, 1.0f);
    tone.setTargetValue (t);

    const auto bias = (t - 0.5f) * 2.0f;
    highGainDb = 10.0f * bias;
    lowGainDb = -8.0f * bias;
}

void ToneFilter::updateCoefficients()
{
    // Assigning the framework's shelf arrays normalises them exactly as the
    // framework's own factory functions do, so the numbers are the same; only
    // the allocation of a new object per renewal is gone.
    *lowShelfLeft.coefficients =
        ArrayCoefficients::makeLowShelf (sampleRate, lowFrequency, shelfQ, juce::Decibels::decibelsToGain (lowGainDb));
    *highShelfLeft.coefficients = ArrayCoefficients::makeHighShelf (sampleRate, highFrequency, shelfQ,
                                                                    juce::Decibels::decibelsToGain (highGainDb));
}

void ToneFilter::process (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumChannels() < 2)
        return;

    const auto target = tone.getTargetValue();

    if (std::abs (target - lastTone) > 0.001f)
    {
        updateCoefficients();
        lastTone = target;
    }

    filterSamples (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
}

// The compiler keeps the framework's processSample out of line (its loop over
// the filter order makes it look large), and the calls cost more than the
// biquads. Flattening this loop inlines them, with the same arithmetic; it more
// than halves the cost of the tone stage.
[[gnu::flatten]] void ToneFilter::filterSamples (float* left, float* right, int numSamples) noexcept
{
    for (int n = 0; n < numSamples; ++n)
    {
        left[n] = highShelfLeft.processSample (lowShelfLeft.processSample (left[n]));
        right[n] = highShelfRight.processSample (lowShelfRight.processSample (right[n]));
    }
}
} // namespace reference
