// The program's bitmap resources by id: the splash picture, the logo of the status strip and the
// four trend pictures of the quote list, embedded as BMP files (resources/bitmaps/, drawn by
// make-bitmaps.py there; the bytes are in the generated Bitmaps.cpp).
#pragma once

#include <cstdint>
#include <span>

inline constexpr std::uint32_t IDB_SPLASH = 113;        // 232 × 225
inline constexpr std::uint32_t IDB_LOGO = 127;          // 79 × 12
inline constexpr std::uint32_t IDB_TREND_DOWN = 128;    // 9 × 8, red arrow
inline constexpr std::uint32_t IDB_TREND_UP = 129;      // 9 × 8, green arrow
inline constexpr std::uint32_t IDB_TREND_STABLE = 130;  // 9 × 8, grey "="
inline constexpr std::uint32_t IDB_TREND_BLANK = 131;   // 9 × 8, the list's white

// The BMP file of bitmap id; empty for an id that has none. The program's resource module
// (platform::ResourceInstance) is this function.
std::span<const std::uint8_t> FindBitmapResource(std::uint32_t id);
