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
        const auto output = b0 * x + first;
        first = (b1 * x - a1 * output) + second;
        second = b2 * x - a2 * output;
        return output;
    }
};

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

void ToneFilterLanes::process (const std::array<Lane, 4>& lanes, int numSamples) noexcept
{
    // Empty lanes read the samples of a full one, so every load stays in bounds.
    std::array<float*, 4> left {}, right {};
    bool store[4] {};
    int full = -1;

    for (size_t i = 0; i < 4; ++i)
    {
        if (lanes[i].filter != nullptr)
        {
            lanes[i].filter->updateCoefficientsIfMoved();
            full = (int) i;
        }
    }

    if (full < 0)
        return;

    for (size_t i = 0; i < 4; ++i)
    {
        store[i] = lanes[i].filter != nullptr;
        left[i] = store[i] ? lanes[i].left : lanes[(size_t) full].left;
        right[i] = store[i] ? lanes[i].right : lanes[(size_t) full].right;
    }

    using Filter = ToneFilter;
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

    int n = 0;

    // Four samples of four taps at a time: loaded along time, turned so that each
    // vector holds one sample of all four taps, filtered, turned back.
    for (; n + 4 <= numSamples; n += 4)
    {
        Float4 l0 = Float4::load (left[0] + n), l1 = Float4::load (left[1] + n), l2 = Float4::load (left[2] + n),
               l3 = Float4::load (left[3] + n);
        Float4 r0 = Float4::load (right[0] + n), r1 = Float4::load (right[1] + n), r2 = Float4::load (right[2] + n),
               r3 = Float4::load (right[3] + n);
        Float4::transpose (l0, l1, l2, l3);
        Float4::transpose (r0, r1, r2, r3);

        l0 = highLeft.step (lowLeft.step (l0));
        r0 = highRight.step (lowRight.step (r0));
        l1 = highLeft.step (lowLeft.step (l1));
        r1 = highRight.step (lowRight.step (r1));
        l2 = highLeft.step (lowLeft.step (l2));
        r2 = highRight.step (lowRight.step (r2));
        l3 = highLeft.step (lowLeft.step (l3));
        r3 = highRight.step (lowRight.step (r3));

        Float4::transpose (l0, l1, l2, l3);
        Float4::transpose (r0, r1, r2, r3);
        const Float4 outLeft[] = { l0, l1, l2, l3 };
        const Float4 outRight[] = { r0, r1, r2, r3 };

        for (size_t i = 0; i < 4; ++i)
        {
            if (store[i])
            {
                outLeft[i].store (left[i] + n);
                outRight[i].store (right[i] + n);
            }
        }
    }

    for (; n < numSamples; ++n)
    {
        const auto l =
            highLeft.step (lowLeft.step (Float4::fromLanes (left[0][n], left[1][n], left[2][n], left[3][n])));
        const auto r =
            highRight.step (lowRight.step (Float4::fromLanes (right[0][n], right[1][n], right[2][n], right[3][n])));
        float outLeft[4], outRight[4];
        l.store (outLeft);
        r.store (outRight);

        for (size_t i = 0; i < 4; ++i)
        {
            if (store[i])
            {
                left[i][n] = outLeft[i];
                right[i][n] = outRight[i];
            }
        }
    }

    scatter (lanes, lowLeft, [] (Filter& f) -> Filter::BiquadState& { return f.lowShelfLeft; });
    scatter (lanes, lowRight, [] (Filter& f) -> Filter::BiquadState& { return f.lowShelfRight; });
    scatter (lanes, highLeft, [] (Filter& f) -> Filter::BiquadState& { return f.highShelfLeft; });
    scatter (lanes, highRight, [] (Filter& f) -> Filter::BiquadState& { return f.highShelfRight; });
}
