#pragma once

#include "processor/ToneFilter.h"

#include <array>

// The tone stages of up to four taps, run side by side, each tap's left and
// right channel in a SIMD lane of its own, and the taps' outputs summed at their
// levels. A biquad is a feedback chain that cannot be split along time, so a
// single tap's tone stage waits on its own additions sample after sample; eight
// chains in lanes pay that wait once. Each lane does exactly what
// ToneFilter::process does to its tap's samples, and the sum rounds exactly as
// adding the taps one after another at their levels does.
class ToneFilterLanes
{
public:
    struct Lane
    {
        // Null when the tap's tone stage does not run this block (the tap left
        // its samples as they were, or did not run at all).
        ToneFilter* filter = nullptr;

        // The tap's samples; null when the tap did not run and has no share in
        // the sum.
        const float* left = nullptr;
        const float* right = nullptr;

        float level = 0.0f;
    };

    // Renews each filter's coefficients as its own process would and runs it
    // over its lane's samples; empty lanes are not touched. With wetLeft and
    // wetRight given, the wet sum, in tap order, of every lane that has samples
    // and a level other than 0 is written there (the first such lane scaled, the
    // others scaled and added); the filtered samples themselves are not kept.
    static void process (const std::array<Lane, 4>& lanes, int numSamples, float* wetLeft = nullptr,
                         float* wetRight = nullptr) noexcept;

    // Where the wet sum goes when it is mixed straight into the output.
    struct Mix
    {
        const float* dryLeft;
        const float* dryRight;
        float* outLeft;
        float* outRight;
        float dryGain;
        float wetGain;
    };

    // process with the wet sum mixed into the output in the same pass, each
    // output sample rounded as scaling the dry signal by dryGain (0 clears it)
    // and then adding the wet sum scaled by wetGain would round it. Returns
    // squares plus the squares of the left output, added in sample order. At
    // least one lane must have samples and a level other than 0.
    static float processAndMix (const std::array<Lane, 4>& lanes, int numSamples, const Mix& mix,
                                float squares) noexcept;

private:
    // Both of the above; Emit takes the wet sum (ToneFilterLanes.cpp).
    template <typename Emit>
    static void processLanes (const std::array<Lane, 4>& lanes, int numSamples, Emit* sumInto) noexcept;
};
