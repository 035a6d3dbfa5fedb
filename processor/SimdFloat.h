#pragma once

#include <atomic>
#include <cstring>
#include <type_traits>

// Floats side by side with exactly the rounding of scalar operations: every
// operator is one IEEE single-precision operation per lane, nothing is fused or
// reordered, so a step written once as a template over its sample type gives
// the same samples for a float, a Float4 and a Float8. A float operand is taken
// as that value in every lane.
//
// The lanes are the compiler's generic vectors, not instruction-set intrinsics:
// code using them compiles for any target, and the instructions are chosen for
// the function the code ends up in. A Float8 step inlined into a function built
// for AVX2 runs as one 8-lane instruction; the same template anywhere else runs
// as two SSE2 halves, slower but the same samples.

template <typename Native>
struct SimdFloat
{
    static constexpr int size = (int) (sizeof (Native) / sizeof (float));

    Native value;

    static SimdFloat load (const float* source) noexcept
    {
        SimdFloat result;
        std::memcpy (&result.value, source, sizeof (Native));
        return result;
    }

    void store (float* destination) const noexcept { std::memcpy (destination, &value, sizeof (Native)); }

    friend SimdFloat operator+ (SimdFloat a, SimdFloat b) noexcept { return { a.value + b.value }; }
    friend SimdFloat operator- (SimdFloat a, SimdFloat b) noexcept { return { a.value - b.value }; }
    friend SimdFloat operator* (SimdFloat a, SimdFloat b) noexcept { return { a.value * b.value }; }
    friend SimdFloat operator+ (SimdFloat a, float b) noexcept { return { a.value + b }; }
    friend SimdFloat operator- (SimdFloat a, float b) noexcept { return { a.value - b }; }
    friend SimdFloat operator* (SimdFloat a, float b) noexcept { return { a.value * b }; }
    friend SimdFloat operator+ (float a, SimdFloat b) noexcept { return { a + b.value }; }
    friend SimdFloat operator- (float a, SimdFloat b) noexcept { return { a - b.value }; }
    friend SimdFloat operator* (float a, SimdFloat b) noexcept { return { a * b.value }; }
};

using Float4 = SimdFloat<float __attribute__ ((vector_size (16)))>;
using Float8 = SimdFloat<float __attribute__ ((vector_size (32)))>;

// The lanes of a sample type: 1 for a plain float.
template <typename Sample>
constexpr int lanesOf = 1;
template <typename Native>
constexpr int lanesOf<SimdFloat<Native>> = SimdFloat<Native>::size;

// The next narrower sample type: Float8, Float4, float.
template <typename Sample>
struct Narrower
{
    using Type = float;
};
template <>
struct Narrower<Float8>
{
    using Type = Float4;
};
template <typename Sample>
using NarrowerThan = typename Narrower<Sample>::Type;

// Loads and stores that a template over the sample type can use for a float too.
template <typename Sample>
Sample load (const float* source) noexcept
{
    if constexpr (std::is_same_v<Sample, float>)
        return *source;
    else
        return Sample::load (source);
}

inline void store (float* destination, float sample) noexcept
{
    *destination = sample;
}

template <typename Native>
void store (float* destination, SimdFloat<Native> samples) noexcept
{
    samples.store (destination);
}

// Rows become columns: afterwards rows[k] holds lane k of every row before, in
// row order.
inline void transpose (Float4 (&rows)[4]) noexcept
{
    using Index = int __attribute__ ((vector_size (16)));
    const auto low01 = __builtin_shuffle (rows[0].value, rows[1].value, Index { 0, 4, 1, 5 });
    const auto high01 = __builtin_shuffle (rows[0].value, rows[1].value, Index { 2, 6, 3, 7 });
    const auto low23 = __builtin_shuffle (rows[2].value, rows[3].value, Index { 0, 4, 1, 5 });
    const auto high23 = __builtin_shuffle (rows[2].value, rows[3].value, Index { 2, 6, 3, 7 });
    rows[0].value = __builtin_shuffle (low01, low23, Index { 0, 1, 4, 5 });
    rows[1].value = __builtin_shuffle (low01, low23, Index { 2, 3, 6, 7 });
    rows[2].value = __builtin_shuffle (high01, high23, Index { 0, 1, 4, 5 });
    rows[3].value = __builtin_shuffle (high01, high23, Index { 2, 3, 6, 7 });
}

// The same for eight rows: the 4 x 4 steps within each 128-bit half, which AVX
// shuffles do in one instruction, then the halves exchanged.
inline void transpose (Float8 (&rows)[8]) noexcept
{
    using Index = int __attribute__ ((vector_size (32)));
    decltype (rows[0].value) pairs[8], quads[8];

    for (int i = 0; i < 8; i += 2)
    {
        pairs[i] = __builtin_shuffle (rows[i].value, rows[i + 1].value, Index { 0, 8, 1, 9, 4, 12, 5, 13 });
        pairs[i + 1] = __builtin_shuffle (rows[i].value, rows[i + 1].value, Index { 2, 10, 3, 11, 6, 14, 7, 15 });
    }

    for (int i = 0; i < 8; i += 4)
    {
        for (int k = 0; k < 2; ++k)
        {
            quads[i + 2 * k] = __builtin_shuffle (pairs[i + k], pairs[i + k + 2], Index { 0, 1, 8, 9, 4, 5, 12, 13 });
            quads[i + 2 * k + 1] =
                __builtin_shuffle (pairs[i + k], pairs[i + k + 2], Index { 2, 3, 10, 11, 6, 7, 14, 15 });
        }
    }

    for (int k = 0; k < 4; ++k)
    {
        rows[k].value = __builtin_shuffle (quads[k], quads[k + 4], Index { 0, 1, 2, 3, 8, 9, 10, 11 });
        rows[k + 4].value = __builtin_shuffle (quads[k], quads[k + 4], Index { 4, 5, 6, 7, 12, 13, 14, 15 });
    }
}

// How wide the signal path runs. The widest the processor allows is found once,
// when the module loads: 8 lanes where it has AVX2 (and the system saves its
// registers), otherwise 4, the x86-64 baseline. The path in use may be narrowed,
// so that the narrower path can be run and compared on a wider machine; it is
// read once per block.
namespace LaneWidth
{
inline int detectWidest() noexcept
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") ? 8 : 4;
#else
    return 4;
#endif
}

inline const int widest = detectWidest();
inline std::atomic<int> inUse { widest };

inline int current() noexcept
{
    return inUse.load (std::memory_order_relaxed);
}

// Runs the path of at most maximumLanes (4 or 8) lanes from the next block on,
// or the widest the machine has if that is narrower.
inline void limitTo (int maximumLanes) noexcept
{
    inUse.store (maximumLanes >= 8 ? widest : 4, std::memory_order_relaxed);
}
} // namespace LaneWidth

// A function built for AVX2, to be called only when LaneWidth::current() is 8.
// Everything it calls is inlined into it, so the Float8 steps become 8-lane
// instructions; no global compiler switch is involved and the rest of the
// module stays on the baseline. Contraction into fused multiply-adds is off for
// these files and FMA is not among the enabled extensions in any case.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VELLOTAP_EIGHT_LANES __attribute__ ((target ("avx2"), flatten))
#else
#define VELLOTAP_EIGHT_LANES
#endif
