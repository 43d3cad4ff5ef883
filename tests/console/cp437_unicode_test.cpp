#include "console/cp437_unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace wl {
namespace {

TEST(Cp437, GlyphsAtCodesTheScreensUse) {
  const struct {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0x00, U' '},      {0x10, U'\u25BA'}, {0x11, U'\u25C4'}, {0x18, U'\u2191'}, {0x41, U'A'},
      {0x7F, U'\u2302'}, {0x82, U'\u00E9'}, {0xB0, U'\u2591'}, {0xB1, U'\u2592'}, {0xB2, U'\u2593'},
      {0xB3, U'\u2502'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xD9, U'\u2518'}, {0xDB, U'\u2588'},
      {0xDF, U'\u2580'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << std::hex << int{c.byte};
  }
}

TEST(Cp437, ByteStringsBecomeUtf8) {
  EXPECT_EQ(Cp437ToUtf8(std::string("\x11\xC4\xD9", 3)), "\u25C4\u2500\u2518");
  EXPECT_EQ(Cp437ToUtf8(std::string("A\0B", 3)), "A B");
  EXPECT_EQ(Cp437ToUtf8("\xB3"
                        "1"),
            "\u2502"
            "1");
}

// Every printable byte has a glyph of its own, so the way back finds the same byte.
TEST(Cp437, PrintableBytesRoundTrip) {
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F) continue;
    auto byte = static_cast<uint8_t>(b);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(byte)), byte) << std::hex << b;
  }
  EXPECT_EQ(UnicodeToCp437(U'\u263A'), std::nullopt) << "control glyphs are not typed";
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt) << "not in the code page";
}

TEST(Utf8, DecodesOneCharacterOrSaysWhyNot) {
  using S = Utf8Char::Status;
  const struct {
    std::string text;
    S status;
    char32_t code;
    std::size_t length;
  } cases[] = {
      {"a", S::kOk, U'a', 1},
      {"\xC3\xA9!", S::kOk, U'\u00E9', 2},
      {"\xF0\x9F\x98\x80", S::kOk, U'\U0001F600', 4},
      {"\xE2\x94", S::kIncomplete, 0, 2},
      {"\xC0\x80", S::kInvalid, 0, 1},
      {"\xED\xA0\x80", S::kInvalid, 0, 3},
      {"\xC3"
       "a",
       S::kInvalid, 0, 1},
  };
  for (const auto& c : cases) {
    Utf8Char u = DecodeUtf8(c.text);
    EXPECT_EQ(u.status, c.status) << c.text;
    EXPECT_EQ(u.length, c.length) << c.text;
    if (c.status == S::kOk) {
      EXPECT_EQ(u.code, c.code) << c.text;
    }
  }
}

TEST(Cp437, AsciiStandInsForTerminalsWithoutUnicode) {
  EXPECT_EQ(Cp437ToAscii(0xC4), '-');
  EXPECT_EQ(Cp437ToAscii(0xB3), '|');
  EXPECT_EQ(Cp437ToAscii(0xC9), '+');
  EXPECT_EQ(Cp437ToAscii(0xB1), '#');
  EXPECT_EQ(Cp437ToAscii('x'), 'x');
}

}  // namespace
}  // namespace wl
