#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Loads one plug-in bundle through the framework's hosting, as a DAW would.
namespace PluginHost
{
enum class Format
{
    vst3,
    lv2
};

juce::String nameOf (Format format);

// The bundle path of a format, as given on the command line.
juce::File bundleFor (Format format);
void setBundle (Format format, const juce::File& bundle);

// A fresh instance from the bundle, or null with the reason in error.
std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate, int blockSize, juce::String& error);

// A play head that reports a fixed tempo and a running transport.
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    explicit FixedTempoPlayHead (double bpmToReport) : bpm (bpmToReport) {}

    juce::Optional<PositionInfo> getPosition() const override;

    juce::int64 samplePosition = 0;

private:
    double bpm;
};

// Renders an impulse at sample 0 of both channels followed by silence through a
// prepared instance, in host-sized blocks, and returns the stereo output.
juce::AudioBuffer<float> renderImpulse (juce::AudioPluginInstance& instance, double bpm, int numSamples, int blockSize);
} // namespace PluginHost
