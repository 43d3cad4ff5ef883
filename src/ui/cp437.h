// Code page 437 bytes that the screens draw. Screen texts are byte strings in this code page;
// only the console turns them into Unicode.
#pragma once

#include <string_view>

namespace wl::cp437 {

constexpr char kVertical = '\xB3';         // │
constexpr char kHorizontal = '\xC4';       // ─
constexpr char kUpperHalf = '\xDF';        // ▀
constexpr char kBottomLeft = '\xC0';       // └
constexpr char kBottomRight = '\xD9';      // ┘
constexpr char kTeeDown = '\xC2';          // ┬
constexpr char kTeeUp = '\xC1';            // ┴
constexpr char kPointerRight = '\x10';     // ►
constexpr char kPointerLeft = '\x11';      // ◄
constexpr char kShadeLight = '\xB0';       // ░
constexpr char kShadeMedium = '\xB1';      // ▒
constexpr char kShadeDark = '\xB2';        // ▓
constexpr char kGrave = '\x60';            // `
constexpr std::string_view kEnterSymbol = "\x11\xC4\xD9";  // ◄─┘

}  // namespace wl::cp437
