/*
 * Runs the tone stages of four taps in step, one tap per vector lane, and can sum the results at
 * their levels into a stereo wet signal. Coefficients are renewed first, then copied with the
 * filter states into four vector biquads, one per shelf and channel. Samples pass through the low
 * shelf and then the high shelf, four at a time with a single-sample tail. The advanced states are
 * copied back at the end, so what carries over to the next block lives in the filters themselves.
 */
#include "processor/ToneFilterLanes.h"

#include "processor/Float4.h"

namespace
{
struct LaneBiquad
{
    Float4 b0, b1, b2, a1, a2;
    Float4 first, second;

    // The framework's second-order step, in its grouping, in every lane.
    Float4 step (Float4 x) noexcept
    {
        // The output takes the old first, and first then takes the old second, so these three
        // lines cannot be reordered. With b0 = 0.5, x = 1 and first = 0.25 the output is 0.75.
        // Regrouping the additions would change the float rounding.
        const auto output = b0 * x + first;
        first = (b1 * x - a1 * output) + second;
        second = b2 * x - a2 * output;
        return output;
    }
};

// Turns per-filter values into per-lane vectors: row k of c holds coefficient k of all four taps.
// The states are copies, so the filters' own are out of date until scatter runs.
template <typename GetBiquad, typename GetState>
LaneBiquad gather (const std::array<ToneFilterLanes::Lane, 4>& lanes, GetBiquad biquadOf, GetState stateOf)
{
    // An empty lane runs a pass-through on whatever it is fed and is never
    // written back.
    float c[5][4], s[2][4];

    for (size_t i = 0; i < 4; ++i)
    {
        static const std::array<float, 5> passThrough { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
        const auto& biquad = lanes[i].filter != nullptr ? biquadOf (*lanes[i].filter) : passThrough;

        for (size_t k = 0; k < 5; ++k)
            c[k][i] = biquad[k];

        s[0][i] = lanes[i].filter != nullptr ? stateOf (*lanes[i].filter).first : 0.0f;
        s[1][i] = lanes[i].filter != nullptr ? stateOf (*lanes[i].filter).second : 0.0f;
    }

    // The order must match the member order of LaneBiquad, since this is aggregate initialisation.
    return { Float4::load (c[0]), Float4::load (c[1]), Float4::load (c[2]), Float4::load (c[3]),
             Float4::load (c[4]), Float4::load (s[0]), Float4::load (s[1]) };
}

template <typename GetState>
void scatter (const std::array<ToneFilterLanes::Lane, 4>& lanes, const LaneBiquad& biquad, GetState stateOf)
{
    float first[4], second[4];
    biquad.first.store (first);
    biquad.second.store (second);

    for (size_t i = 0; i < 4; ++i)
        if (lanes[i].filter != nullptr)
            stateOf (*lanes[i].filter) = { first[i], second[i] };
}
} // namespace

void ToneFilterLanes::process (const std::array<Lane, 4>& lanes, int numSamples, float* wetLeft,
                               float* wetRight) noexcept
{
    // Both pointers are needed for a sum; with just one given, the filters run and nothing is
    // written.
    const auto summing = wetLeft != nullptr && wetRight != nullptr;
    bool filtered[4] {}, summed[4] {};
    int full = -1;

    for (size_t i = 0; i < 4; ++i)
    {
        filtered[i] = lanes[i].filter != nullptr;
        // This tests left alone, so a lane that gives left must give right as well.
        summed[i] = summing && lanes[i].left != nullptr && lanes[i].level != 0.0f;

        if (filtered[i])
        {
            // Has to come before gather, which copies the coefficients.
            lanes[i].filter->updateCoefficientsIfMoved();
            // Ends as the highest filtered lane: with filters in lanes 0 and 2 it is 2, and lanes
            // 1 and 3 then read lane 2's samples.
            full = (int) i;
        }
    }

    // With a sum wanted the work goes on even without filters, because unfiltered taps can still
    // have a share.
    if (full < 0 && ! summing)
        return;

    // Empty lanes read the samples of a full one (or of the sum's own samples,
    // with none full), so every load stays in bounds.
    std::array<const float*, 4> left {}, right {};

    for (size_t i = 0; i < 4; ++i)
    {
        // A lane with a filter must bring its samples; the wet pointers can stand in for an empty
        // lane because its filter output is never used.
        const auto& source = filtered[i] ? lanes[i] : lanes[(size_t) juce::jmax (full, 0)];
        left[i] = source.left != nullptr ? source.left : wetLeft;
        right[i] = source.right != nullptr ? source.right : wetRight;
    }

    using Filter = ToneFilter;
    // Left and right load the same coefficients but separate states.
    auto lowLeft = gather (
        lanes, [] (const Filter& f) -> const Filter::Biquad& { return f.lowShelf; },
        [] (Filter& f) -> Filter::BiquadState& { return f.lowShelfLeft; });
    auto lowRight = gather (
        lanes, [] (const Filter& f) -> const Filter::Biquad& { return f.lowShelf; },
        [] (Filter& f) -> Filter::BiquadState& { return f.lowShelfRight; });
    auto highLeft = gather (
        lanes, [] (const Filter& f) -> const Filter::Biquad& { return f.highShelf; },
        [] (Filter& f) -> Filter::BiquadState& { return f.highShelfLeft; });
    auto highRight = gather (
        lanes, [] (const Filter& f) -> const Filter::Biquad& { return f.highShelf; },
        [] (Filter& f) -> Filter::BiquadState& { return f.highShelfRight; });

    const Float4 levels[] = { Float4::broadcast (lanes[0].level), Float4::broadcast (lanes[1].level),
                              Float4::broadcast (lanes[2].level), Float4::broadcast (lanes[3].level) };

    // The taps' shares in order, the first one alone: the same roundings as
    // clearing the sum, then scaling the first tap into it and adding the rest.
    auto sumInto = [&] (float* wet, const Float4* taps, const std::array<const float*, 4>& unfiltered, int n)
    {
        // The flag, rather than adding to zero, keeps a first share of -0.0f negative, since 0.0f
        // + -0.0f gives +0.0f.
        Float4 sum {};
        bool first = true;

        for (size_t i = 0; i < 4; ++i)
        {
            if (! summed[i])
                continue;

            // An unfiltered tap's lane may have run on another tap's samples, so its share is
            // loaded from its own.
            const auto samples = filtered[i] ? taps[i] : Float4::load (unfiltered[i] + n);
            sum = first ? samples * levels[i] : sum + samples * levels[i];
            first = false;
        }

        // With no share at all, the wet samples keep what they held.
        if (! first)
            sum.store (wet + n);
    };

    const auto allFour =
        filtered[0] && filtered[1] && filtered[2] && filtered[3] && summed[0] && summed[1] && summed[2] && summed[3];
    // These may be null for lanes without samples; they are read just where summed is true.
    const std::array<const float*, 4> ownLeft { lanes[0].left, lanes[1].left, lanes[2].left, lanes[3].left };
    const std::array<const float*, 4> ownRight { lanes[0].right, lanes[1].right, lanes[2].right, lanes[3].right };
    // Shared by both loops: for 10 samples the vector loop handles 0 to 7 and the tail 8 and 9.
    int n = 0;

    // Four samples of four taps at a time: loaded along time, turned so that each
    // vector holds one sample of all four taps, filtered, turned back.
    for (; n + 4 <= numSamples; n += 4)
    {
        Float4 l0 = Float4::load (left[0] + n), l1 = Float4::load (left[1] + n), l2 = Float4::load (left[2] + n),
               l3 = Float4::load (left[3] + n);
        Float4 r0 = Float4::load (right[0] + n), r1 = Float4::load (right[1] + n), r2 = Float4::load (right[2] + n),
               r3 = Float4::load (right[3] + n);
        // Afterwards l0 holds sample n of taps 0 to 3, l1 sample n + 1, and so on.
        Float4::transpose (l0, l1, l2, l3);
        Float4::transpose (r0, r1, r2, r3);

        // Within a channel the steps must follow time order, as each leaves the state the next one
        // needs. Left and right share no state, so they can interleave.
        l0 = highLeft.step (lowLeft.step (l0));
        r0 = highRight.step (lowRight.step (r0));
        l1 = highLeft.step (lowLeft.step (l1));
        r1 = highRight.step (lowRight.step (r1));
        l2 = highLeft.step (lowLeft.step (l2));
        r2 = highRight.step (lowRight.step (r2));
        l3 = highLeft.step (lowLeft.step (l3));
        r3 = highRight.step (lowRight.step (r3));

        if (summing)
        {
            Float4::transpose (l0, l1, l2, l3);
            Float4::transpose (r0, r1, r2, r3);

            // The usual case, all four taps filtered and heard, without the
            // per-tap choices.
            if (allFour)
            {
                (((l0 * levels[0] + l1 * levels[1]) + l2 * levels[2]) + l3 * levels[3]).store (wetLeft + n);
                (((r0 * levels[0] + r1 * levels[1]) + r2 * levels[2]) + r3 * levels[3]).store (wetRight + n);
                continue;
            }

            const Float4 outLeft[] = { l0, l1, l2, l3 };
            const Float4 outRight[] = { r0, r1, r2, r3 };
            sumInto (wetLeft, outLeft, ownLeft, n);
            sumInto (wetRight, outRight, ownRight, n);
        }
    }

    // Each vector is built across the taps directly, so no transpose is needed, and the states
    // continue from the vector loop.
    for (; n < numSamples; ++n)
    {
        const auto l =
            highLeft.step (lowLeft.step (Float4::fromLanes (left[0][n], left[1][n], left[2][n], left[3][n])));
        const auto r =
            highRight.step (lowRight.step (Float4::fromLanes (right[0][n], right[1][n], right[2][n], right[3][n])));
        float outLeft[4], outRight[4];
        l.store (outLeft);
        r.store (outRight);

        if (summing)
        {
            float sumLeft = 0.0f, sumRight = 0.0f;
            bool first = true;

            for (size_t i = 0; i < 4; ++i)
            {
                if (! summed[i])
                    continue;

                // Same choice and order as sumInto, so tail samples round like the rest: samples
                // 0.5 and 1 at levels 0.5 and 0.25 give 0.25 + 0.25 = 0.5.
                const auto tapLeft = filtered[i] ? outLeft[i] : ownLeft[i][n];
                const auto tapRight = filtered[i] ? outRight[i] : ownRight[i][n];
                sumLeft = first ? tapLeft * lanes[i].level : sumLeft + tapLeft * lanes[i].level;
                sumRight = first ? tapRight * lanes[i].level : sumRight + tapRight * lanes[i].level;
                first = false;
            }

            if (! first)
            {
                wetLeft[n] = sumLeft;
                wetRight[n] = sumRight;
            }
        }
    }

    // Without this the next block would start from the states of the previous one. Coefficients
    // need no copying back, since stepping leaves them unchanged.
    scatter (lanes, lowLeft, [] (Filter& f) -> Filter::BiquadState& { return f.lowShelfLeft; });
    scatter (lanes, lowRight, [] (Filter& f) -> Filter::BiquadState& { return f.lowShelfRight; });
    scatter (lanes, highLeft, [] (Filter& f) -> Filter::BiquadState& { return f.highShelfLeft; });
    scatter (lanes, highRight, [] (Filter& f) -> Filter::BiquadState& { return f.highShelfRight; });
}
