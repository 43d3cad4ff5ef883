#include "console/screen_dump.h"

#include <string_view>

#include "console/cp437_unicode.h"
#include "platform/bios.h"

namespace wl {

namespace {
constexpr int kColumns = 80;
}

CursorState ReadCursor(const Machine& m) {
  const Memory& mem = m.mem();
  uint8_t page = mem.Peek8(Bda::kSeg, Bda::kActivePage) & 7;
  uint16_t pos = mem.Peek16(Bda::kSeg, static_cast<uint16_t>(Bda::kCursorPos + 2 * page));
  uint16_t shape = mem.Peek16(Bda::kSeg, Bda::kCursorShape);
  uint8_t start = static_cast<uint8_t>(shape >> 8);
  uint8_t end = static_cast<uint8_t>(shape);
  CursorState c;
  c.row = (pos >> 8) + 1;
  c.col = (pos & 0xFF) + 1;
  c.visible = (start & 0x20) == 0 && c.row <= m.bios().Rows() && c.col <= kColumns;
  start &= 0x1F;
  c.block = start == 0 || (start <= 2 && end == 7);
  return c;
}

ScreenDump CaptureScreen(const Machine& m) {
  ScreenDump d;
  d.rows = m.bios().Rows();
  uint32_t base = Linear(m.bios().VideoSegment(), 0);
  std::size_t cells = static_cast<std::size_t>(d.rows) * kColumns;
  d.chars.resize(cells);
  d.attrs.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    d.chars[i] = static_cast<char>(m.mem().Read8(base + static_cast<uint32_t>(2 * i)));
    d.attrs[i] = static_cast<char>(m.mem().Read8(base + static_cast<uint32_t>(2 * i + 1)));
  }
  CursorState c = ReadCursor(m);
  d.cursor_row = c.row;
  d.cursor_col = c.col;
  d.cursor_visible = c.visible;
  d.cursor_block = c.block;
  d.mono = m.bios().VideoSegment() == kMonoVideoSeg;
  return d;
}

std::string RowText(const ScreenDump& dump, int row) {
  if (row < 1 || row > dump.rows) return {};
  return Cp437ToUtf8(std::string_view(dump.chars).substr((row - 1) * kColumns, kColumns));
}

std::string FormatDump(const ScreenDump& dump, bool with_attrs) {
  std::string out;
  for (int row = 1; row <= dump.rows; ++row) {
    out += RowText(dump, row);
    out += '\n';
  }
  out += '\n';
  if (with_attrs) {
    constexpr char kHex[] = "0123456789ABCDEF";
    for (int row = 0; row < dump.rows; ++row) {
      for (int col = 0; col < kColumns; ++col) {
        auto a = static_cast<uint8_t>(dump.attrs[static_cast<std::size_t>(row * kColumns + col)]);
        out += kHex[a >> 4];
        out += kHex[a & 0x0F];
      }
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

}  // namespace wl
