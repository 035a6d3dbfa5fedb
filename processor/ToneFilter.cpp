#include "processor/ToneFilter.h"

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

// A second-order pass-through, so that the coefficient objects hold storage for
// the shelves' five numbers from the start.
Coefficients::Ptr makePassThrough()
{
    return new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

constexpr float shelfQ = 0.707f;
} // namespace

ToneFilter::ToneFilter() : lowDesign (makePassThrough()), highDesign (makePassThrough())
{
}

void ToneFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    reset();
    updateCoefficients();
}

void ToneFilter::reset()
{
    lowShelfLeft = lowShelfRight = highShelfLeft = highShelfRight = {};
}

void ToneFilter::setTone (float value)
{
    const auto t = value < 0.0f ? 0.0f : juce::jmin (value, 1.0f);
    targetTone = t;

    const auto bias = (t - 0.5f) * 2.0f;
    highGainDb = 10.0f * bias;
    lowGainDb = -8.0f * bias;
}

void ToneFilter::updateCoefficients()
{
    // Assigning the framework's shelf arrays normalises them exactly as the
    // framework's own factory functions do, so the numbers are the same.
    *lowDesign =
        ArrayCoefficients::makeLowShelf (sampleRate, lowFrequency, shelfQ, juce::Decibels::decibelsToGain (lowGainDb));
    *highDesign = ArrayCoefficients::makeHighShelf (sampleRate, highFrequency, shelfQ,
                                                    juce::Decibels::decibelsToGain (highGainDb));

    std::copy_n (lowDesign->getRawCoefficients(), lowShelf.size(), lowShelf.begin());
    std::copy_n (highDesign->getRawCoefficients(), highShelf.size(), highShelf.begin());
}

void ToneFilter::updateCoefficientsIfMoved()
{
    const auto target = targetTone;

    if (std::abs (target - lastTone) > 0.001f)
    {
        updateCoefficients();
        lastTone = target;
    }
}

void ToneFilter::process (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumChannels() < 2)
        return;

    updateCoefficientsIfMoved();
    filterSamples (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
}

void ToneFilter::filterSamples (float* left, float* right, int numSamples) noexcept
{
    // Coefficients and state in locals: as members the compiler must assume each
    // sample store may change them and reloads them from memory every sample.
    const auto section = [] (const Biquad& c, BiquadState state)
    { return Section<float> { c[0], c[1], c[2], c[3], c[4], state.first, state.second }; };

    auto lowLeft = section (lowShelf, lowShelfLeft), lowRight = section (lowShelf, lowShelfRight);
    auto highLeft = section (highShelf, highShelfLeft), highRight = section (highShelf, highShelfRight);

    for (int n = 0; n < numSamples; ++n)
    {
        left[n] = highLeft.process (lowLeft.process (left[n]));
        right[n] = highRight.process (lowRight.process (right[n]));
    }

    lowShelfLeft = { lowLeft.first, lowLeft.second };
    lowShelfRight = { lowRight.first, lowRight.second };
    highShelfLeft = { highLeft.first, highLeft.second };
    highShelfRight = { highRight.first, highRight.second };
}
