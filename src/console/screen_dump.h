// A copy of the text screen (characters, attributes, cursor) and its printable form, for scripted
// runs and scenario tests.
#pragma once

#include <string>

#include "platform/machine.h"

namespace wl {

// Where the hardware cursor is and how it looks, from the BIOS data area: the position of the
// active page (1-based here), hidden when bit 5 of the start line is set or when it is off the
// screen, a block when the start line is 0 (or at most 2 with end line 7), else an underline.
struct CursorState {
  int row = 1;
  int col = 1;
  bool visible = true;
  bool block = false;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};
CursorState ReadCursor(const Machine& m);

struct ScreenDump {
  int rows = 25;
  std::string chars;   // rows * 80 code page 437 bytes, row by row
  std::string attrs;   // rows * 80 attribute bytes
  int cursor_row = 1;  // 1-based
  int cursor_col = 1;
  bool cursor_visible = true;
  bool cursor_block = false;  // a block rather than an underline
  bool mono = false;          // the monochrome adapter's attributes (segment B000h)
};

// The screen the BIOS shows: its video segment, its number of rows, its cursor.
ScreenDump CaptureScreen(const Machine& m);

// One line of exactly 80 characters (UTF-8, trailing blanks kept) per row, then an empty line.
// With attributes, a second block follows: 160 hex digits per row (two per cell), then an empty
// line.
std::string FormatDump(const ScreenDump& dump, bool with_attrs);

// Row `row` (1-based) as UTF-8 text of 80 characters.
std::string RowText(const ScreenDump& dump, int row);

}  // namespace wl
