#pragma once

#include "lv2/Lv2Ports.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// Carries the parameters between the host's control ports and the processor.
//
// A port's value is applied only when it differs from what the port held at the
// last run: the editor's own changes reach the host through the window's port
// writes, and until the host has them its ports still hold the older values,
// which must not undo the editor's change. Every port starts as if it had held
// the parameter's default, so a restored state is not overwritten by ports the
// host never moved.
//
// The audio thread stores an applied value in the parameter and in the value
// the engine reads, both atomics, and marks it. The rest of the framework's
// bookkeeping (the parameter tree that is saved, the editor's controls and
// listeners) follows on the message thread, from a timer, and before every save.
// Writing the tree makes the parameter state compare the tree's value with its
// own and take the tree's when they differ, so the audio thread must not apply
// a port in between: while the message thread writes, the audio thread leaves
// the ports for its next run instead of waiting.
class Lv2ParameterPorts : private juce::Timer
{
public:
    explicit Lv2ParameterPorts (juce::AudioProcessorValueTreeState& state);
    ~Lv2ParameterPorts() override;

    void connect (std::uint32_t index, const float* port) noexcept;

    // Audio thread: applies each port whose value changed since the last run.
    void readPorts() noexcept;

    // The value a port held at the last run (any thread).
    float lastPortValue (std::uint32_t index) const noexcept;

    // The value the host's port should hold for a parameter now: the
    // parameter's own value, on its grid.
    float currentValue (std::uint32_t index) const noexcept;

    // Whether a port value would leave the parameter as it is.
    bool matchesParameter (std::uint32_t index, float portValue) const noexcept;

    // True while the message thread passes values that came from the host's
    // ports on to the processor's listeners; the window writes none of them
    // back to the host.
    bool isPassingOnHostValues() const noexcept { return passingOnHostValues; }

    // Brings the parameter tree up to date with every applied port value; from
    // any thread but the audio thread.
    void catchUp();

    juce::RangedAudioParameter& parameter (std::uint32_t index) const noexcept { return *parameters[index]; }

    // Port values are compared by their bits: a NaN that stays a NaN is no
    // change, and +0 and -0 are told apart.
    static bool sameBits (float a, float b) noexcept;

private:
    void timerCallback() override;
    void passOnAppliedValues();

    juce::AudioProcessorValueTreeState& state;
    std::array<juce::RangedAudioParameter*, Lv2Ports::numParameters> parameters {};
    std::array<std::atomic<float>*, Lv2Ports::numParameters> engineValues {};
    std::array<const float*, Lv2Ports::numParameters> ports {};
    std::array<std::atomic<float>, Lv2Ports::numParameters> lastPortValues;
    std::array<std::atomic<bool>, Lv2Ports::numParameters> applied {};
    std::atomic<bool> treeBeingWritten { false };
    bool passingOnHostValues = false;

    JUCE_DECLARE_NON_COPYABLE (Lv2ParameterPorts)
};
