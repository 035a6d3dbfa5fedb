#pragma once

#include "processor/ToneFilter.h"

#include <array>

// The tone stages of up to four taps, run side by side, one tap per SIMD lane.
// A biquad is a feedback chain that cannot be split along time, so a single tap's
// tone stage waits on its own additions sample after sample; four taps in lanes
// pay that wait once. Each lane does exactly what ToneFilter::process does to its
// tap's samples.
class ToneFilterLanes
{
public:
    struct Lane
    {
        ToneFilter* filter = nullptr; // null: no tap in this lane
        float* left = nullptr;
        float* right = nullptr;
    };

    // Renews each filter's coefficients as its own process would, then filters
    // numSamples samples of every lane in place. Empty lanes are not touched.
    static void process (const std::array<Lane, 4>& lanes, int numSamples) noexcept;
};
