// The 8x16 glyphs of the code page 437 characters that the screen pictures are drawn with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace wl {

inline constexpr std::size_t kGlyphWidth = 8;
inline constexpr std::size_t kGlyphHeight = 16;

// One glyph: its pixel rows from the top, bit 7 the leftmost pixel.
using ScreenGlyph = std::array<uint8_t, kGlyphHeight>;

// Indexed by the code page 437 byte.
const std::array<ScreenGlyph, 256>& ScreenFont();

}  // namespace wl
