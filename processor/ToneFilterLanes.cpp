#include "processor/ToneFilterLanes.h"

#include "processor/SimdFloat.h"

namespace
{
using Lanes = std::array<ToneFilterLanes::Lane, 4>;

// The tone stages of four taps are eight filter chains, one per tap and
// channel: stream s is channel s / 4 (left, then right) of tap s % 4. A Float8
// holds one sample of all eight streams; with Float4 the left and the right
// streams take one each.
constexpr int streams = 8;

struct Streams
{
    // Where each stream's samples are read: a filtered tap's own, or, for an
    // empty lane, any samples in bounds, which its pass-through filters
    // through for nothing.
    std::array<const float*, streams> source {};

    // Per tap: whether its tone stage runs, and whether it has a share in the
    // wet sum (its own samples when its tone stage does not run).
    std::array<bool, 4> filtered {}, summed {};
    std::array<const float*, streams> unfiltered {};
    std::array<float, 4> levels {};
};

// The coefficients and states of all eight streams of one shelf, in lanes.
struct ShelfStreams
{
    float coefficients[5][streams];
    float state[2][streams];
};

template <typename GetState>
ShelfStreams gather (const Lanes& lanes, const ToneFilter::Biquad& (*biquadOf) (const ToneFilter&), GetState stateOf)
{
    static const ToneFilter::Biquad passThrough { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    ShelfStreams shelf {};

    for (int s = 0; s < streams; ++s)
    {
        auto* filter = lanes[(size_t) (s % 4)].filter;
        const auto& biquad = filter != nullptr ? biquadOf (*filter) : passThrough;

        for (size_t k = 0; k < 5; ++k)
            shelf.coefficients[k][s] = biquad[k];

        if (filter != nullptr)
        {
            const auto state = stateOf (*filter, s >= 4);
            shelf.state[0][s] = state.first;
            shelf.state[1][s] = state.second;
        }
    }

    return shelf;
}

template <typename GetState>
void scatter (const Lanes& lanes, const ShelfStreams& shelf, GetState stateOf)
{
    for (int s = 0; s < streams; ++s)
        if (auto* filter = lanes[(size_t) (s % 4)].filter)
            stateOf (*filter, s >= 4) = { shelf.state[0][s], shelf.state[1][s] };
}

// The streams' filters in the lanes of Wide, as groups of lanesOf<Wide> streams.
template <typename Wide>
struct StreamSections
{
    static constexpr int lanes = lanesOf<Wide>, groups = streams / lanes;

    ToneFilter::Section<Wide> low[groups], high[groups];

    static ToneFilter::Section<Wide> section (const ShelfStreams& shelf, int group)
    {
        const auto at = [&] (const float* row) { return load<Wide> (row + group * lanes); };
        return { at (shelf.coefficients[0]), at (shelf.coefficients[1]), at (shelf.coefficients[2]),
                 at (shelf.coefficients[3]), at (shelf.coefficients[4]), at (shelf.state[0]),
                 at (shelf.state[1]) };
    }

    StreamSections (const ShelfStreams& lowShelf, const ShelfStreams& highShelf)
    {
        for (int g = 0; g < groups; ++g)
        {
            low[g] = section (lowShelf, g);
            high[g] = section (highShelf, g);
        }
    }

    void keepStates (ShelfStreams& lowShelf, ShelfStreams& highShelf) const
    {
        for (int g = 0; g < groups; ++g)
        {
            store (lowShelf.state[0] + g * lanes, low[g].first);
            store (lowShelf.state[1] + g * lanes, low[g].second);
            store (highShelf.state[0] + g * lanes, high[g].first);
            store (highShelf.state[1] + g * lanes, high[g].second);
        }
    }

    // The tone stage's step: low shelf, then high shelf, on one sample of a
    // group of streams.
    Wide filter (int group, Wide x) noexcept { return high[group].process (low[group].process (x)); }
};

// Whether every tap is filtered and has a share in the sum, as in most blocks:
// known when the loops are built, their per-tap choices fold away.
enum class Taps
{
    any,
    allFilteredAndSummed
};

// The taps' shares of one channel in tap order, the first one alone: the same
// roundings as clearing the sum, scaling the first tap into it and adding the
// rest. shares[i] is what tap i gives, filtered or not.
template <Taps taps, typename Sample>
Sample sumShares (const Sample (&shares)[4], const Streams& plan) noexcept
{
    Sample sum {};
    bool first = true;

    for (size_t i = 0; i < 4; ++i)
    {
        if (taps == Taps::any && ! plan.summed[i])
            continue;

        sum = first ? shares[i] * plan.levels[i] : sum + shares[i] * plan.levels[i];
        first = false;
    }

    return sum;
}

// What each tap with a share gives on one channel at sample n, for Sample's
// lanes of samples from n on: its filtered stream, or its own samples as they are.
template <Taps taps, typename Sample, typename Filtered>
void sharesAt (const Streams& plan, int channel, int n, Filtered filteredStream, Sample (&shares)[4]) noexcept
{
    for (size_t i = 0; i < 4; ++i)
    {
        const auto s = channel * 4 + (int) i;

        if (taps == Taps::allFilteredAndSummed)
            shares[i] = filteredStream (s);
        else if (plan.summed[i])
            shares[i] = plan.filtered[i] ? filteredStream (s) : load<Sample> (plan.unfiltered[(size_t) s] + n);
    }
}

// What becomes of the wet sum: written to the wet signal as it is, or mixed with
// the dry signal straight into the output (see ToneFilterLanes::Mix).
struct WriteWet
{
    float* left;
    float* right;

    template <typename Sample>
    void operator() (int n, Sample wetLeft, Sample wetRight) noexcept
    {
        store (left + n, wetLeft);
        store (right + n, wetRight);
    }
};

// The dry gain and the wet gain applied as a separate mix pass would apply them
// (a dry gain of 0 gives 0 plus the wet part), and the squares of the left output
// added to the running sum one sample after another, lanes in sample order.
// Here that sum's serial chain of additions runs alongside the tone stages'
// own recursion, which leaves room for it, instead of after them.
struct MixIntoOutput
{
    ToneFilterLanes::Mix mix;
    bool clearDry;
    float squares;

    template <typename Sample>
    Sample mixed (const float* dry, Sample wet) const noexcept
    {
        const Sample scaledDry = clearDry ? Sample {} : load<Sample> (dry) * mix.dryGain;
        return scaledDry + wet * mix.wetGain;
    }

    template <typename Sample>
    void operator() (int n, Sample wetLeft, Sample wetRight) noexcept
    {
        const auto left = mixed (mix.dryLeft + n, wetLeft);
        store (mix.outLeft + n, left);
        store (mix.outRight + n, mixed (mix.dryRight + n, wetRight));

        float leftSquares[lanesOf<Sample>];
        store (leftSquares, left * left);

        for (const auto square : leftSquares)
            squares += square;
    }
};

template <Taps taps, typename Wide, typename Emit>
void run (const Streams& plan, StreamSections<Wide>& sections, int numSamples, Emit* sumInto)
{
    constexpr int lanes = lanesOf<Wide>, groups = StreamSections<Wide>::groups;
    const auto summing = sumInto != nullptr;

    // A copy the loops can keep in registers, the running sum of squares above all.
    Emit emit = summing ? *sumInto : Emit {};
    int n = 0;

    // lanes samples of all the streams at a time: loaded along time, turned so
    // that each vector holds one sample of a group of streams, filtered, and
    // turned back.
    for (; n + lanes <= numSamples; n += lanes)
    {
        Wide x[groups][lanes];

        for (int s = 0; s < streams; ++s)
            x[s / lanes][s % lanes] = load<Wide> (plan.source[(size_t) s] + n);

        for (auto& group : x)
            transpose (group);

        for (int t = 0; t < lanes; ++t)
            for (int g = 0; g < groups; ++g)
                x[g][t] = sections.filter (g, x[g][t]);

        if (! summing)
            continue;

        for (auto& group : x)
            transpose (group);

        const auto stream = [&x] (int s) { return x[s / lanes][s % lanes]; };
        Wide left[4], right[4];
        sharesAt<taps> (plan, 0, n, stream, left);
        sharesAt<taps> (plan, 1, n, stream, right);
        emit (n, sumShares<taps> (left, plan), sumShares<taps> (right, plan));
    }

    // The last few samples one at a time, each sample's streams gathered into
    // the lanes.
    for (; n < numSamples; ++n)
    {
        float x[streams];

        for (int s = 0; s < streams; ++s)
            x[s] = plan.source[(size_t) s][n];

        for (int g = 0; g < groups; ++g)
            store (x + g * lanes, sections.filter (g, load<Wide> (x + g * lanes)));

        if (! summing)
            continue;

        const auto stream = [&x] (int s) { return x[s]; };
        float left[4], right[4];
        sharesAt<taps> (plan, 0, n, stream, left);
        sharesAt<taps> (plan, 1, n, stream, right);
        emit (n, sumShares<taps> (left, plan), sumShares<taps> (right, plan));
    }

    if (summing)
        *sumInto = emit;
}

template <typename Wide, typename Emit>
void runAll (const Streams& plan, ShelfStreams& lowShelf, ShelfStreams& highShelf, int numSamples, Emit* sumInto)
{
    StreamSections<Wide> sections (lowShelf, highShelf);
    const auto everyTap = sumInto != nullptr && plan.filtered == std::array<bool, 4> { true, true, true, true }
                          && plan.summed == std::array<bool, 4> { true, true, true, true };

    if (everyTap)
        run<Taps::allFilteredAndSummed> (plan, sections, numSamples, sumInto);
    else
        run<Taps::any> (plan, sections, numSamples, sumInto);

    sections.keepStates (lowShelf, highShelf);
}

template <typename Emit>
VELLOTAP_EIGHT_LANES void runEightLanes (const Streams& plan, ShelfStreams& lowShelf, ShelfStreams& highShelf,
                                         int numSamples, Emit* sumInto)
{
    runAll<Float8> (plan, lowShelf, highShelf, numSamples, sumInto);
}

} // namespace

// Renews the coefficients, plans the streams and runs them; the wet sum, when
// any tap has a share in it, goes to sumInto.
template <typename Emit>
void ToneFilterLanes::processLanes (const std::array<Lane, 4>& lanes, int numSamples, Emit* sumInto) noexcept
{
    const auto summing = sumInto != nullptr;
    Streams plan;
    bool anyFiltered = false, anySummed = false;

    for (size_t i = 0; i < 4; ++i)
    {
        plan.filtered[i] = lanes[i].filter != nullptr;
        plan.summed[i] = summing && lanes[i].left != nullptr && lanes[i].level != 0.0f;
        plan.levels[i] = lanes[i].level;
        plan.unfiltered[i] = lanes[i].left;
        plan.unfiltered[i + 4] = lanes[i].right;

        if (plan.filtered[i])
            lanes[i].filter->updateCoefficientsIfMoved();

        anyFiltered = anyFiltered || plan.filtered[i];
        anySummed = anySummed || plan.summed[i];
    }

    if (! anyFiltered && ! anySummed)
        return;

    // Every stream reads samples in bounds: its own, or those of any lane that
    // has some (a filtered or summed lane always has).
    const float* anyLeft = nullptr;
    const float* anyRight = nullptr;

    for (const auto& lane : lanes)
    {
        if (lane.left != nullptr)
        {
            anyLeft = lane.left;
            anyRight = lane.right;
            break;
        }
    }

    for (size_t i = 0; i < 4; ++i)
    {
        plan.source[i] = lanes[i].left != nullptr ? lanes[i].left : anyLeft;
        plan.source[i + 4] = lanes[i].right != nullptr ? lanes[i].right : anyRight;
    }

    using Filter = ToneFilter;
    const auto lowOf = [] (Filter& f, bool right) -> Filter::BiquadState&
    { return right ? f.lowShelfRight : f.lowShelfLeft; };
    const auto highOf = [] (Filter& f, bool right) -> Filter::BiquadState&
    { return right ? f.highShelfRight : f.highShelfLeft; };

    auto lowShelf = gather (
        lanes, [] (const Filter& f) -> const Filter::Biquad& { return f.lowShelf; }, lowOf);
    auto highShelf = gather (
        lanes, [] (const Filter& f) -> const Filter::Biquad& { return f.highShelf; }, highOf);

    Emit* sum = anySummed ? sumInto : nullptr;

    if (LaneWidth::current() == 8)
        runEightLanes (plan, lowShelf, highShelf, numSamples, sum);
    else
        runAll<Float4> (plan, lowShelf, highShelf, numSamples, sum);

    scatter (lanes, lowShelf, lowOf);
    scatter (lanes, highShelf, highOf);
}
void ToneFilterLanes::process (const std::array<Lane, 4>& lanes, int numSamples, float* wetLeft,
                               float* wetRight) noexcept
{
    WriteWet wet { wetLeft, wetRight };
    processLanes (lanes, numSamples, wetLeft != nullptr && wetRight != nullptr ? &wet : nullptr);
}

float ToneFilterLanes::processAndMix (const std::array<Lane, 4>& lanes, int numSamples, const Mix& mix,
                                      float squares) noexcept
{
    MixIntoOutput output { mix, mix.dryGain == 0.0f, squares };
    processLanes (lanes, numSamples, &output);
    return output.squares;
}
