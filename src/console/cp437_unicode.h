// Code page 437, the character set of the PC's text screen, and Unicode: the console draws video
// memory with it, and the input side turns typed Unicode characters back into screen bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wl {

// The glyph a PC shows for a byte of video memory. Byte 00h is shown as a blank.
char32_t Cp437ToUnicode(uint8_t byte);

// A byte string of code page 437 as UTF-8 text (one character per byte).
std::string Cp437ToUtf8(std::string_view bytes);

// The byte of code page 437 whose glyph is `c`, for the printable characters: ASCII 20h-7Eh and
// the upper half 80h-FFh. Control glyphs (01h-1Fh, 7Fh) and characters outside the code page have
// no byte: they are not something a keyboard types.
std::optional<uint8_t> UnicodeToCp437(char32_t c);

// Appends `c` to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// The first character of UTF-8 text: its code and length, or that the bytes break off inside a
// character (kIncomplete) or are no UTF-8 (kInvalid: drop `length` bytes). Overlong forms and
// surrogates are invalid.
struct Utf8Char {
  enum class Status { kOk, kIncomplete, kInvalid };
  Status status = Status::kIncomplete;
  char32_t code = 0;
  std::size_t length = 0;
};
Utf8Char DecodeUtf8(std::string_view text);

// A plain-ASCII stand-in for a byte, for terminals that cannot show Unicode: box drawing becomes
// '+', '-', '|' or '=', blocks and shades '#', other non-ASCII glyphs '?'.
char Cp437ToAscii(uint8_t byte);

}  // namespace wl
