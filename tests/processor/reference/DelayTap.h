#pragma once

#include "tests/processor/reference/FractionalDelayLine.h"
#include "tests/processor/reference/StereoDiffuser.h"
#include "tests/processor/reference/ToneFilter.h"

#include <juce_dsp/juce_dsp.h>

// The delay tap as it was before its delay network ran a run of samples at a
// time: one sample after another, the tone stage on its own. Kept unchanged, in
// its own namespace, as the reference the fast path must match bit for bit.
namespace reference
{
// A tap's routing: the index of its mode choice. Any value other than pingPong
// and offset routes as standard.
enum DelayMode
{
    standard = 0,
    pingPong = 1,
    offset = 2
};

// One delayed voice: a stereo delay network with feedback, routed by the tap's
// mode, followed by its tone stage. It knows nothing of notes, tempo or level;
// it turns one block of dry signal into one block of wet signal in place.
class DelayTap
{
public:
    static constexpr int maximumDelaySamples = 288000;

    // Clears all history and draws the tap's sub-sample offset and diffuser
    // delays from the seed; the same seed always gives the same tap.
    void prepare (const juce::dsp::ProcessSpec& spec, int seed);

    // Clears the two main lines, the tone stage and the diffuser; the offset
    // line and all settings stay.
    void reset();

    void activate();
    void setFeedback (float value);
    void setTone (float value);
    void setDelaySamples (int samples);

    // Runs the tap in place on channels 0 and 1. diffuserScale weighs the
    // diffuser's share of the standard-mode output and is unused otherwise.
    void process (juce::AudioBuffer<float>& buffer, float diffuserScale);

private:
    FractionalDelayLine leftLine { maximumDelaySamples };
    FractionalDelayLine rightLine { maximumDelaySamples };
    FractionalDelayLine offsetLine;
    ToneFilter toneFilter;
    StereoDiffuser diffuser;
    float randomOffset = 0.0f;
    int delaySamples = 0;
    float feedback = 0.0f;
    bool active = true;

public:
    // Assigned directly by the processor before every process call.
    int mode = standard;
    int tapIndex = 0;
};
} // namespace reference
