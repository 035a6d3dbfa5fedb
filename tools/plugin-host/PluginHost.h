#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What every program that hosts the built bundles shares: the loader, the
// message pump, the commands that drive the pointer and read the windows, and
// the main (in PluginHost.cpp), which runs the program's tests with the
// framework up. Its command line: gtest's flags, --vst3 <VELLOTAP.vst3> and
// --lv2 <VELLOTAP.lv2> where the tests load that format, and any flag of the
// program's own (argument()).
namespace PluginHost
{
enum class Format
{
    vst3,
    lv2
};

juce::String nameOf (Format format);

// The value of a flag on the command line (empty when it was not given).
juce::String argument (const juce::String& flag);

// The bundle path of a format, as given on the command line.
juce::File bundleFor (Format format);

// A fresh instance from the bundle (by default the one given on the command
// line), or null with the reason in error.
std::unique_ptr<juce::AudioPluginInstance> load (Format format, const juce::File& bundle, double sampleRate,
                                                 int blockSize, juce::String& error);
std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate, int blockSize, juce::String& error);

// Runs the message loop until done() holds; false when timeoutMs passed first.
// The default is a deadline for what a test waits on (a window to show, a
// value to change, an opener to run), which normally takes a fraction of it.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 10000);
void pumpFor (int milliseconds);

// Runs a command (xdotool, xwininfo) to its end and returns what it printed.
juce::String run (const juce::StringArray& command);

// The plug-in's own X window embedded in a host window, viewable at the given
// size: the id xwininfo gives it ("0x..."), or empty while there is none other
// than `notThisOne`. The plug-in draws through an X connection of its own, so
// its window is told apart from the host's by the client part of its id (the
// server's default id mask, 0x1fffff, leaves the bits above it to the client).
juce::String pluginWindowIn (juce::Component& hostWindow, int width, int height, const juce::String& notThisOne = {});

// Work for after the framework has shut down, which is when it unloads the
// modules it loaded: each step gets how long the shut-down took.
void whenUnloaded (std::function<void (double shutDownMs)> step);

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
