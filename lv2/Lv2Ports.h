#pragma once

#include <cstdint>

// Where each port of the LV2 plug-in sits. The parameters come first, each at
// its host index, so a parameter's index is its port's; the description, the
// plug-in and its window all read these numbers.
namespace Lv2Ports
{
inline constexpr std::uint32_t numParameters = 26;

inline constexpr std::uint32_t audioInLeft = numParameters;
inline constexpr std::uint32_t audioInRight = audioInLeft + 1;
inline constexpr std::uint32_t audioOutLeft = audioInLeft + 2;
inline constexpr std::uint32_t audioOutRight = audioInLeft + 3;

// Atom sequence in: the host's transport (time:Position), for the tempo.
inline constexpr std::uint32_t control = audioInLeft + 4;

// The host's bypass switch (lv2:enabled): off runs the processor's bypassed path.
inline constexpr std::uint32_t enabled = control + 1;

inline constexpr std::uint32_t count = enabled + 1;
} // namespace Lv2Ports
