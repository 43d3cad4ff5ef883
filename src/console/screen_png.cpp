#include "console/screen_png.h"

#include <array>
#include <cstddef>

#include "console/screen_font.h"

#ifdef WL_HAVE_PNG
#include <png.h>
#endif

namespace wl {

namespace {

constexpr int kColumns = 80;

// The VGA's text palette.
constexpr std::array<uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The pixel rows of the underline and of the underline cursor.
constexpr std::size_t kUnderlineRow = 13;
constexpr std::size_t kCursorFirstRow = 14;

void SetPixel(ScreenImage& img, int x, int y, uint32_t colour) {
  std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                   static_cast<std::size_t>(x)) *
                  3;
  img.rgb[i] = static_cast<uint8_t>(colour >> 16);
  img.rgb[i + 1] = static_cast<uint8_t>(colour >> 8);
  img.rgb[i + 2] = static_cast<uint8_t>(colour);
}

}  // namespace

uint32_t ScreenImage::Pixel(int x, int y) const {
  std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)) *
                  3;
  return static_cast<uint32_t>(rgb[i]) << 16 | static_cast<uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2];
}

uint32_t PcColour(int number) { return kPalette[static_cast<std::size_t>(number & 0x0F)]; }

CellColours AttributeColours(uint8_t attr, bool mono) {
  if (!mono) return {PcColour(attr & 0x0F), PcColour(attr >> 4), false};
  const int plain = attr & 0x77;
  if (plain == 0x00) return {PcColour(0), PcColour(0), false};
  if (plain == 0x70) return {PcColour(0), PcColour(7), false};
  return {PcColour((attr & 0x08) ? 15 : 7), PcColour(0), (attr & 0x07) == 0x01};
}

ScreenImage RenderScreenImage(const ScreenDump& dump) {
  ScreenImage img;
  img.width = kColumns * static_cast<int>(kGlyphWidth);
  img.height = dump.rows * static_cast<int>(kGlyphHeight);
  img.rgb.assign(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 3, 0);
  const auto& font = ScreenFont();
  for (int row = 0; row < dump.rows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const std::size_t cell = static_cast<std::size_t>(row * kColumns + col);
      if (cell >= dump.chars.size() || cell >= dump.attrs.size()) continue;
      const ScreenGlyph& glyph = font[static_cast<uint8_t>(dump.chars[cell])];
      const CellColours c = AttributeColours(static_cast<uint8_t>(dump.attrs[cell]), dump.mono);
      const bool cursor =
          dump.cursor_visible && dump.cursor_row == row + 1 && dump.cursor_col == col + 1;
      for (std::size_t y = 0; y < kGlyphHeight; ++y) {
        uint8_t bits = glyph[y];
        if (c.underline && y == kUnderlineRow) bits = 0xFF;
        if (cursor && (dump.cursor_block || y >= kCursorFirstRow)) bits = 0xFF;
        for (std::size_t x = 0; x < kGlyphWidth; ++x) {
          bool on = (bits >> (7 - x)) & 1;
          SetPixel(img, col * static_cast<int>(kGlyphWidth) + static_cast<int>(x),
                   row * static_cast<int>(kGlyphHeight) + static_cast<int>(y), on ? c.fg : c.bg);
        }
      }
    }
  }
  return img;
}

#ifdef WL_HAVE_PNG

bool PngSupported() { return true; }

std::string WritePng(const ScreenImage& image, const std::filesystem::path& file) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&png, file.c_str(), 0, image.rgb.data(), 0, nullptr) != 0) return {};
  std::string reason = png.message[0] != '\0' ? png.message : "the file cannot be written";
  png_image_free(&png);
  return reason;
}

#else

bool PngSupported() { return false; }

std::string WritePng(const ScreenImage&, const std::filesystem::path&) {
  return "this build cannot write PNG files (it was built without libpng)";
}

#endif

}  // namespace wl
