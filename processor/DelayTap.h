#pragma once

#include "processor/FractionalDelayLine.h"
#include "processor/SimdFloat.h"
#include "processor/StereoDiffuser.h"
#include "processor/ToneFilter.h"

#include <juce_dsp/juce_dsp.h>

// A tap's routing: the index of its mode choice. Any value other than pingPong
// and offset routes as standard.
namespace DelayMode
{
enum Value : int
{
    standard = 0,
    pingPong = 1,
    offset = 2
};
} // namespace DelayMode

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

    void setFeedback (float value);
    void setTone (float value);
    void setDelaySamples (int samples);

    // Runs the tap in place on channels 0 and 1. diffuserScale weighs the
    // diffuser's share of the standard-mode output and is unused otherwise.
    void process (juce::AudioBuffer<float>& buffer, float diffuserScale);

    // process without its tone stage, for a caller that runs the tone stages of
    // several taps together (ToneFilterLanes), from the input into the output
    // (which may be the input). Returns false when the tap does nothing to its
    // input, writes no output and its tone stage must not run either.
    bool processDelayNetwork (const float* inLeft, const float* inRight, float* left, float* right, int numSamples,
                              float diffuserScale) noexcept;

    ToneFilter& getToneFilter() noexcept { return toneFilter; }

private:
    // Each mode's step, written once for every sample type (DelayTap.cpp).
    struct Standard;
    struct PingPong;
    struct Offset;

    // The samples of one call.
    struct Block
    {
        const float* inLeft;
        const float* inRight;
        float* outLeft;
        float* outRight;
        int numSamples;
    };

    // The rings of the lines and the diffuser taken as arrays from their
    // current positions, and the block from one sample on: what a step reads
    // and writes at an offset.
    struct Runs
    {
        FractionalDelayLine::Run left, right, offset;
        StereoDiffuser::Run diffuser;
        const float* inLeft;
        const float* inRight;
        float* outLeft;
        float* outRight;
    };

    template <typename Mode>
    void runMode (const Mode& mode, const Block& block) noexcept;
    template <typename Mode>
    VELLOTAP_EIGHT_LANES void runEightLanes (const Mode& mode, const Block& block) noexcept;
    template <typename Wide, typename Mode>
    void run (const Mode& mode, const Block& block) noexcept;
    template <typename Sample, typename Mode>
    int stepsOf (const Mode& mode, const Runs& runs, int available) noexcept;
    template <typename Mode>
    Runs startRuns (const Block& block, int n) noexcept;
    template <typename Mode>
    int contiguousSteps (int numSamples) const noexcept;
    template <typename Mode>
    void moveOn (int numSteps) noexcept;

    FractionalDelayLine leftLine { maximumDelaySamples };
    FractionalDelayLine rightLine { maximumDelaySamples };
    FractionalDelayLine offsetLine;
    ToneFilter toneFilter;
    StereoDiffuser diffuser;
    float randomOffset = 0.0f;
    int delaySamples = 0;
    float feedback = 0.0f;

public:
    // Assigned directly by the processor before every process call.
    int mode = DelayMode::standard;
    int tapIndex = 0;
};
