#include "console/screen_png.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console/screen_font.h"
#include "console/script_frontend.h"
#include "platform/bios.h"
#include "support/test_machine.h"

#ifdef WL_HAVE_PNG
#include <png.h>
#endif

namespace wl {
namespace {

constexpr int kCellW = 8;
constexpr int kCellH = 16;

// A 25-row screen of blanks in light grey on black, the cursor hidden.
ScreenDump BlankScreen(int rows = 25) {
  ScreenDump d;
  d.rows = rows;
  d.chars.assign(static_cast<std::size_t>(rows) * 80, ' ');
  d.attrs.assign(static_cast<std::size_t>(rows) * 80, '\x07');
  d.cursor_visible = false;
  return d;
}

void Put(ScreenDump& d, int row, int col, char ch, uint8_t attr) {
  std::size_t i = static_cast<std::size_t>((row - 1) * 80 + col - 1);
  d.chars[i] = ch;
  d.attrs[i] = static_cast<char>(attr);
}

// Whether the cell at (row, col) shows `ch`'s glyph exactly, in fg on bg.
::testing::AssertionResult ShowsGlyph(const ScreenImage& img, int row, int col, uint8_t ch,
                                      uint32_t fg, uint32_t bg) {
  const ScreenGlyph& glyph = ScreenFont()[ch];
  for (int y = 0; y < kCellH; ++y) {
    for (int x = 0; x < kCellW; ++x) {
      bool on = (glyph[static_cast<std::size_t>(y)] >> (7 - x)) & 1;
      uint32_t got = img.Pixel((col - 1) * kCellW + x, (row - 1) * kCellH + y);
      if (got != (on ? fg : bg)) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") of the cell is " << std::hex << got;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

struct AttrCase {
  const char* name;
  uint8_t attr;
  bool mono;
  uint32_t fg;
  uint32_t bg;
  bool underline;
};

class Attribute : public ::testing::TestWithParam<AttrCase> {};

TEST_P(Attribute, GivesThePcColours) {
  const AttrCase& c = GetParam();
  CellColours got = AttributeColours(c.attr, c.mono);
  EXPECT_EQ(got.fg, c.fg);
  EXPECT_EQ(got.bg, c.bg);
  EXPECT_EQ(got.underline, c.underline);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Attribute,
    ::testing::Values(AttrCase{"GreyOnBlack", 0x07, false, 0xAAAAAA, 0x000000, false},
                      AttrCase{"YellowOnBlue", 0x1E, false, 0xFFFF55, 0x0000AA, false},
                      AttrCase{"BrownIsNotDarkYellow", 0x06, false, 0xAA5500, 0x000000, false},
                      AttrCase{"Bit7IsABrightBackground", 0xCF, false, 0xFFFFFF, 0xFF5555, false},
                      AttrCase{"MonoNormal", 0x07, true, 0xAAAAAA, 0x000000, false},
                      AttrCase{"MonoBright", 0x0F, true, 0xFFFFFF, 0x000000, false},
                      AttrCase{"MonoUnderline", 0x01, true, 0xAAAAAA, 0x000000, true},
                      AttrCase{"MonoReverse", 0x70, true, 0x000000, 0xAAAAAA, false},
                      AttrCase{"MonoInvisible", 0x08, true, 0x000000, 0x000000, false},
                      AttrCase{"MonoIgnoresColours", 0x1E, true, 0xFFFFFF, 0x000000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenImage, EveryCellIsItsGlyphInItsColours) {
  ScreenDump d = BlankScreen(50);
  Put(d, 1, 1, 'A', 0x1E);
  Put(d, 50, 80, '\xC9', 0x4F);  // ╔, white on red, in the last cell of a 50-row screen
  Put(d, 7, 40, '\x10', 0x70);   // ►
  ScreenImage img = RenderScreenImage(d);
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 800);
  ASSERT_EQ(img.rgb.size(), 640u * 800u * 3u);
  EXPECT_TRUE(ShowsGlyph(img, 1, 1, 'A', 0xFFFF55, 0x0000AA));
  EXPECT_TRUE(ShowsGlyph(img, 50, 80, 0xC9, 0xFFFFFF, 0xAA0000));
  EXPECT_TRUE(ShowsGlyph(img, 7, 40, 0x10, 0x000000, 0xAAAAAA));
  EXPECT_TRUE(ShowsGlyph(img, 1, 2, ' ', 0xAAAAAA, 0x000000));
}

TEST(ScreenImage, TheFontDrawsTheLineAndBlockCharactersEdgeToEdge) {
  // Frames and shades must join from cell to cell: ─ fills a whole pixel row, █ the whole cell,
  // │ a whole pixel column; the blank is empty.
  const auto& font = ScreenFont();
  auto rows_with = [](const ScreenGlyph& g, uint8_t bits) {
    int n = 0;
    for (uint8_t r : g) n += r == bits;
    return n;
  };
  EXPECT_GE(rows_with(font[0xC4], 0xFF), 1);
  EXPECT_EQ(rows_with(font[0xDB], 0xFF), 16);
  EXPECT_EQ(rows_with(font[' '], 0x00), 16);
  EXPECT_EQ(rows_with(font[0x00], 0x00), 16);
  uint8_t column = 0xFF;
  for (uint8_t r : font[0xB3]) column &= r;
  EXPECT_NE(column, 0) << "│ leaves a gap";
  for (int ch = 0x21; ch < 0x7F; ++ch) EXPECT_LT(rows_with(font[ch], 0x00), 16) << ch;
}

TEST(ScreenImage, TheVisibleCursorIsDrawnInTheForegroundColour) {
  ScreenDump d = BlankScreen();
  d.cursor_visible = true;
  d.cursor_row = 3;
  d.cursor_col = 5;
  Put(d, 3, 5, ' ', 0x1F);
  ScreenImage img = RenderScreenImage(d);
  int x = 4 * kCellW, y = 2 * kCellH;
  EXPECT_EQ(img.Pixel(x, y + 13), 0x0000AAu) << "above the underline cursor";
  EXPECT_EQ(img.Pixel(x, y + 14), 0xFFFFFFu);
  EXPECT_EQ(img.Pixel(x + 7, y + 15), 0xFFFFFFu);
  d.cursor_block = true;
  img = RenderScreenImage(d);
  EXPECT_EQ(img.Pixel(x + 3, y), 0xFFFFFFu) << "a block cursor fills the cell";
}

#ifdef WL_HAVE_PNG

// The PNG file read back as 8-bit RGB.
ScreenImage ReadPng(const std::filesystem::path& file) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  ScreenImage img;
  if (png_image_begin_read_from_file(&png, file.c_str()) == 0) return img;
  png.format = PNG_FORMAT_RGB;
  img.width = static_cast<int>(png.width);
  img.height = static_cast<int>(png.height);
  img.rgb.resize(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr) == 0) img = {};
  return img;
}

void Write(Machine& m, int row, int col, std::string_view text, uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    uint16_t at = static_cast<uint16_t>((row - 1) * 160 + (col - 1 + static_cast<int>(i)) * 2);
    m.mem().Poke8(kColourVideoSeg, at, static_cast<uint8_t>(text[i]));
    m.mem().Poke8(kColourVideoSeg, static_cast<uint16_t>(at + 1), attr);
  }
}

// Runs `script` on a machine whose screen shows a yellow-on-blue "Pay" at row 2, column 3.
struct PictureRun {
  explicit PictureRun(const std::string& script) : frontend(script, out) {
    MachineConfig cfg;
    cfg.drive_c = dir.path();
    Machine m(cfg, &frontend);
    Write(m, 2, 3, "Pay", 0x1E);
    try {
      for (;;) {
        Regs r;
        r.set_ah(0x00);
        m.Int(0x16, r);
      }
    } catch (const MachineHalt&) {
    }
    screen = CaptureScreen(m);
  }
  test::TempDir dir;
  std::ostringstream out;
  ScriptFrontend frontend;
  ScreenDump screen;
};

TEST(DumpPng, WritesThePictureOfTheScreenItSaw) {
  test::TempDir pictures;
  std::filesystem::path file = pictures / "a screen.png";
  PictureRun run("dump png " + file.string() + "\n");
  EXPECT_TRUE(run.frontend.failures().empty());
  EXPECT_EQ(run.frontend.dumps().size(), 1u) << "only the final text dump; the picture prints none";

  ScreenImage img = ReadPng(file);
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 400);
  EXPECT_TRUE(ShowsGlyph(img, 2, 4, 'a', 0xFFFF55, 0x0000AA));
  EXPECT_TRUE(ShowsGlyph(img, 2, 6, ' ', 0xAAAAAA, 0x000000)) << "the cell after the text";
  EXPECT_EQ(img.rgb, RenderScreenImage(run.screen).rgb) << "the file holds the whole picture";
}

TEST(DumpPng, AFileThatCannotBeWrittenIsReportedWithItsLine) {
  test::TempDir pictures;
  std::filesystem::path file = pictures / "no such folder" / "x.png";
  PictureRun run("wait 1\ndump png " + file.string() + "\n");
  ASSERT_EQ(run.frontend.failures().size(), 1u);
  EXPECT_EQ(run.frontend.failures()[0].rfind("script line 2: cannot write " + file.string(), 0), 0u)
      << run.frontend.failures()[0];
  EXPECT_FALSE(std::filesystem::exists(file));
}

#endif

TEST(DumpPng, NeedsAFileName) {
  std::ostringstream out;
  try {
    ScriptFrontend f("dump png   \n", out);
    FAIL() << "accepted";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.line(), 1);
    EXPECT_NE(std::string(e.what()).find("file name"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace wl
