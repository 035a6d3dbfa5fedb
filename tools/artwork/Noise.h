#pragma once

#include <cstdint>

// Position-keyed noise: the same pixel always gets the same value, whatever is
// drawn before it, so textures and dither stay put when the artwork changes
// elsewhere.
namespace Noise
{
inline float hash (int x, int y, int seed)
{
    auto h = (uint32_t) x * 0x8da6b343u ^ (uint32_t) y * 0xd8163841u ^ (uint32_t) seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (float) (h & 0xffffffu) / (float) 0xffffff; // 0..1
}

// Signed, -1..1.
inline float signedHash (int x, int y, int seed)
{
    return hash (x, y, seed) * 2.0f - 1.0f;
}
} // namespace Noise
