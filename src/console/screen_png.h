// A picture of the text screen as a PC shows it, for documentation: every cell is one 8x16 glyph
// of the screen font in the colours of its attribute byte, and the picture can be written as a
// PNG file (the script line `dump png FILE`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console/screen_dump.h"

namespace wl {

// 8-bit RGB pixels, row by row from the top.
struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  // 0xRRGGBB of the pixel at (x, y), 0-based from the top left.
  uint32_t Pixel(int x, int y) const;
};

// The colour (0xRRGGBB) of PC colour number 0 to 15: black, blue, green, cyan, red, magenta,
// brown, light grey, then their bright forms.
uint32_t PcColour(int number);

// Foreground and background colour of a cell's attribute. In colour: the low nibble is the
// foreground, the high nibble the background (bit 7 a bright background, as the terminal shows
// it, rather than blinking). On the monochrome adapter: 00h (and 80h, 08h, 88h) is invisible,
// 70h reverse, everything else light grey or, with bit 3, white on black; `underline` is set for
// a foreground of 1.
struct CellColours {
  uint32_t fg = 0;
  uint32_t bg = 0;
  bool underline = false;
};
CellColours AttributeColours(uint8_t attr, bool mono);

// 80 x 8 by rows x 16 pixels. A visible cursor is drawn over its cell in the cell's foreground
// colour: its two bottom pixel rows, or the whole cell for a block cursor.
ScreenImage RenderScreenImage(const ScreenDump& dump);

// Whether this build can write PNG files (it was built with libpng).
bool PngSupported();

// Writes the image as an 8-bit RGB PNG file. Returns an empty text on success, else the reason.
std::string WritePng(const ScreenImage& image, const std::filesystem::path& file);

}  // namespace wl
