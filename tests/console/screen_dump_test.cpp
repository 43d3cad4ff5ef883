#include "console/screen_dump.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/bios.h"
#include "support/test_machine.h"

namespace wl {
namespace {

using test::TestMachine;

void PutText(Machine& m, int row, int col, std::string_view text, uint8_t attr) {
  uint16_t seg = m.bios().VideoSegment();
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto off = static_cast<uint16_t>((row - 1) * 160 + (col - 1 + static_cast<int>(i)) * 2);
    m.mem().Poke8(seg, off, static_cast<uint8_t>(text[i]));
    m.mem().Poke8(seg, static_cast<uint16_t>(off + 1), attr);
  }
}

void SetCursor(Machine& m, int row, int col, uint16_t shape) {
  m.mem().Poke16(Bda::kSeg, Bda::kCursorPos, static_cast<uint16_t>(((row - 1) << 8) | (col - 1)));
  m.mem().Poke16(Bda::kSeg, Bda::kCursorShape, shape);
}

TEST(ScreenDump, FormatsRowsOfEightyCharactersThenAttributes) {
  ScreenDump d;
  d.rows = 2;
  d.chars = std::string(160, ' ');
  d.attrs = std::string(160, '\x07');
  d.chars[0] = '\xC9';
  d.chars[1] = 'A';
  d.chars[80] = '\0';
  d.chars[159] = '\xB3';
  d.attrs[1] = '\x1F';
  d.attrs[159] = '\xF0';
  std::string row1 = "\u2554A" + std::string(78, ' ');
  std::string row2 = std::string(79, ' ') + "\u2502";
  EXPECT_EQ(RowText(d, 1), row1);
  EXPECT_EQ(RowText(d, 2), row2);
  EXPECT_EQ(FormatDump(d, false), row1 + "\n" + row2 + "\n\n");
  std::string hex1 = "071F";
  for (int i = 2; i < 80; ++i) hex1 += "07";
  std::string hex2;
  for (int i = 0; i < 79; ++i) hex2 += "07";
  hex2 += "F0";
  EXPECT_EQ(FormatDump(d, true), row1 + "\n" + row2 + "\n\n" + hex1 + "\n" + hex2 + "\n\n");
}

TEST(ScreenDump, CapturesTheAdapterScreenAndItsRows) {
  const struct {
    Adapter adapter;
    int rows;
  } cases[] = {{Adapter::kVga, 25}, {Adapter::kVga, 50}, {Adapter::kMono, 25}};
  for (const auto& c : cases) {
    TestMachine t(c.adapter, c.rows);
    PutText(*t.m, 1, 1, "TOP", 0x1E);
    PutText(*t.m, c.rows, 78, "END", 0x70);
    ScreenDump d = CaptureScreen(*t.m);
    ASSERT_EQ(d.rows, c.rows);
    ASSERT_EQ(d.chars.size(), static_cast<std::size_t>(c.rows) * 80);
    EXPECT_EQ(RowText(d, 1).substr(0, 4), "TOP ");
    EXPECT_EQ(RowText(d, c.rows).substr(76), " END");
    EXPECT_EQ(d.attrs[0], '\x1E');
    EXPECT_EQ(d.attrs.back(), '\x70');
  }
}

TEST(ScreenDump, CursorPositionVisibilityAndShapeComeFromTheBiosData) {
  const struct {
    uint16_t shape;
    bool visible;
    bool block;
  } cases[] = {
      {0x0607, true, false},  // the colour adapter's underline
      {0x0B0C, true, false},  // the monochrome adapter's underline
      {0x0007, true, true},  {0x000D, true, true},   {0x0207, true, true},
      {0x0307, true, false}, {0x2607, false, false}, {0x2000, false, true},
  };
  TestMachine t;
  for (const auto& c : cases) {
    SetCursor(*t.m, 7, 17, c.shape);
    CursorState s = ReadCursor(*t.m);
    EXPECT_EQ(s.row, 7);
    EXPECT_EQ(s.col, 17);
    EXPECT_EQ(s.visible, c.visible) << std::hex << c.shape;
    if (c.visible) {
      EXPECT_EQ(s.block, c.block) << std::hex << c.shape;
    }
  }
  SetCursor(*t.m, 26, 1, 0x0607);  // below the last row: not shown
  EXPECT_FALSE(ReadCursor(*t.m).visible);
  // The position is the active page's.
  SetCursor(*t.m, 3, 4, 0x0607);
  t.m->mem().Poke16(Bda::kSeg, Bda::kCursorPos + 2, 0x0908);
  t.m->mem().Poke8(Bda::kSeg, Bda::kActivePage, 1);
  ScreenDump d = CaptureScreen(*t.m);
  EXPECT_EQ(d.cursor_row, 10);
  EXPECT_EQ(d.cursor_col, 9);
  EXPECT_TRUE(d.cursor_visible);
}

}  // namespace
}  // namespace wl
