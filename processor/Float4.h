#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELLOTAP_FLOAT4_SSE2 1
#else
#include <utility>
#define VELLOTAP_FLOAT4_SSE2 0
#endif

// Four floats side by side, with exactly the rounding of four scalar operations:
// every operator is one IEEE single-precision operation per lane, nothing is
// fused or reordered, so a loop written with it gives the samples the scalar
// loop gives. The x86-64 baseline (SSE2) is all it needs; elsewhere it falls back
// to plain arrays with the same arithmetic.
struct Float4
{
#if VELLOTAP_FLOAT4_SSE2
    __m128 value;

    static Float4 load (const float* source) noexcept
    {
        return { _mm_loadu_ps (source) };
    }
    static Float4 broadcast (float x) noexcept
    {
        return { _mm_set1_ps (x) };
    }
    static Float4 fromLanes (float a, float b, float c, float d) noexcept
    {
        return { _mm_setr_ps (a, b, c, d) };
    }
    void store (float* destination) const noexcept
    {
        _mm_storeu_ps (destination, value);
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept
    {
        return { _mm_add_ps (a.value, b.value) };
    }
    friend Float4 operator- (Float4 a, Float4 b) noexcept
    {
        return { _mm_sub_ps (a.value, b.value) };
    }
    friend Float4 operator* (Float4 a, Float4 b) noexcept
    {
        return { _mm_mul_ps (a.value, b.value) };
    }

    // Rows become columns: afterwards a holds the first lane of all four, and so on.
    static void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
    {
        _MM_TRANSPOSE4_PS (a.value, b.value, c.value, d.value);
    }
#else
    float value[4];

    static Float4 load (const float* source) noexcept
    {
        return { { source[0], source[1], source[2], source[3] } };
    }
    static Float4 broadcast (float x) noexcept
    {
        return { { x, x, x, x } };
    }
    static Float4 fromLanes (float a, float b, float c, float d) noexcept
    {
        return { { a, b, c, d } };
    }

    void store (float* destination) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            destination[i] = value[i];
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept
    {
        return { { a.value[0] + b.value[0], a.value[1] + b.value[1], a.value[2] + b.value[2],
                   a.value[3] + b.value[3] } };
    }

    friend Float4 operator- (Float4 a, Float4 b) noexcept
    {
        return { { a.value[0] - b.value[0], a.value[1] - b.value[1], a.value[2] - b.value[2],
                   a.value[3] - b.value[3] } };
    }

    friend Float4 operator* (Float4 a, Float4 b) noexcept
    {
        return { { a.value[0] * b.value[0], a.value[1] * b.value[1], a.value[2] * b.value[2],
                   a.value[3] * b.value[3] } };
    }

    static void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
    {
        Float4* rows[] = { &a, &b, &c, &d };

        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                std::swap (rows[i]->value[j], rows[j]->value[i]);
    }
#endif
};
