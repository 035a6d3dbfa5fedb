/*
 * Sends the same dry block through up to four taps and blends their sum back into the input. The
 * taps do not feed one another: each works on a fresh copy of the saved input. Preparation must
 * come first, as it seeds the taps and sizes the scratch buffers, which process never resizes, so
 * a block may not be longer than the prepared length.
 */
#include "tests/processor/reference/Engine.h"

#include "processor/VELLOTAPAudioProcessor.h"

namespace reference
{
void Engine::prepare (double sampleRate, int samplesPerBlock, int numChannels)
{
    channels = numChannels;
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlock, (juce::uint32) channels };

    for (size_t i = 0; i < taps.size(); ++i)
        taps[i].prepare (spec, VELLOTAPAudioProcessor::getTapSeed ((int) i));

    dryBuffer.setSize (channels, samplesPerBlock);
    wetBuffer.setSize (channels, samplesPerBlock);
    tapBuffer.setSize (channels, samplesPerBlock);
}

void Engine::process (juce::AudioBuffer<float>& buffer, const std::array<TapSettings, 4>& settings, float mix,
                      double bpm, double sampleRate)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();

    for (int channel = 0; channel < channels; ++channel)
        dryBuffer.copyFrom (channel, 0, buffer, channel, 0, numSamples);

    wetBuffer.clear();

    for (size_t i = 0; i < taps.size(); ++i)
    {
        const int note = (int) settings[i].note;

        // Note 0 switches a tap off; its delay history stands still meanwhile. Other values shift
        // down by one, so note 1 looks up index 0.
        if (note == 0)
            continue;

        auto& tap = taps[i];
        tap.activate();
        tap.mode = (int) settings[i].mode;
        tap.tapIndex = (int) i;
        tap.setFeedback (settings[i].feedback);
        tap.setTone (settings[i].tone);
        tap.setDelaySamples (VELLOTAPAudioProcessor::getDelaySamplesForNote (note - 1, bpm, sampleRate));

        for (int channel = 0; channel < channels; ++channel)
            tapBuffer.copyFrom (channel, 0, dryBuffer, channel, 0, numSamples);

        // A view onto tapBuffer, not a copy: it keeps the tap to numSamples when the block is
        // shorter than the prepared length.
        juce::AudioBuffer<float> block (tapBuffer.getArrayOfWritePointers(), channels, numSamples);
        // The diffuser weights fall from 1.0 through 0.95 and 0.9 to 0.85.
        tap.process (block, 1.0f - 0.05f * (float) i);

        for (int channel = 0; channel < channels; ++channel)
            wetBuffer.addFrom (channel, 0, tapBuffer, channel, 0, numSamples, settings[i].volume);
    }

    for (int channel = 0; channel < channels; ++channel)
    {
        buffer.applyGain (channel, 0, numSamples, 1.0f - mix);
        buffer.addFrom (channel, 0, wetBuffer, channel, 0, numSamples, mix);
    }
}
} // namespace reference
