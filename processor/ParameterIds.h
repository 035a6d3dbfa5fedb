/*
 * Defines each parameter id once as a shared string and groups the per-tap ids in a table, so that
 * a loop can reach a tap's six parameters by index. The table refers to the named strings and
 * copies none, so an id has one spelling whichever way it is reached.
 */
#pragma once

#include <juce_core/juce_core.h>

// The ids of the 26 parameters, shared by the processor and the editor. Saved
// states and host automation refer to these texts: never change one.
namespace ParameterIds
{
inline const juce::String delay1Enabled { "delay1_enabled" };
// The value behind a note id is an index into noteChoiceNames, so 13 means "1/16".
inline const juce::String delay1Note { "delay1_note" };
inline const juce::String delay1Mode { "delay1_mode" };
inline const juce::String delay1Feedback { "delay1_feedback" };
inline const juce::String delay1Tone { "delay1_tone" };
inline const juce::String delay1Volume { "delay1_volume" };

inline const juce::String delay2Enabled { "delay2_enabled" };
inline const juce::String delay2Note { "delay2_note" };
inline const juce::String delay2Mode { "delay2_mode" };
inline const juce::String delay2Feedback { "delay2_feedback" };
inline const juce::String delay2Tone { "delay2_tone" };
inline const juce::String delay2Volume { "delay2_volume" };

inline const juce::String delay3Enabled { "delay3_enabled" };
inline const juce::String delay3Note { "delay3_note" };
inline const juce::String delay3Mode { "delay3_mode" };
inline const juce::String delay3Feedback { "delay3_feedback" };
inline const juce::String delay3Tone { "delay3_tone" };
inline const juce::String delay3Volume { "delay3_volume" };

inline const juce::String delay4Enabled { "delay4_enabled" };
inline const juce::String delay4Note { "delay4_note" };
inline const juce::String delay4Mode { "delay4_mode" };
inline const juce::String delay4Feedback { "delay4_feedback" };
inline const juce::String delay4Tone { "delay4_tone" };
inline const juce::String delay4Volume { "delay4_volume" };

// These two belong to no tap, so a loop over taps misses them and code that needs all 26 has to
// name them itself.
inline const juce::String mix { "mix" };
inline const juce::String tempoOverrideBpm { "tempo_override_bpm" };

// The same ids grouped per tap (index 0 is delay 1), for code that walks the taps.
struct TapIds
{
    // The order of these fields is the order in which the table below fills them.
    const juce::String& enabled;
    const juce::String& note;
    const juce::String& mode;
    const juce::String& feedback;
    const juce::String& tone;
    const juce::String& volume;
};

// Filled by position, and all six fields have the same type, so two swapped entries would still
// compile and quietly exchange two parameters. For example, taps[2].tone must be delay3Tone.
inline const TapIds taps[4] {
    { delay1Enabled, delay1Note, delay1Mode, delay1Feedback, delay1Tone, delay1Volume },
    { delay2Enabled, delay2Note, delay2Mode, delay2Feedback, delay2Tone, delay2Volume },
    { delay3Enabled, delay3Note, delay3Mode, delay3Feedback, delay3Tone, delay3Volume },
    { delay4Enabled, delay4Note, delay4Mode, delay4Feedback, delay4Tone, delay4Volume },
};
} // namespace ParameterIds
