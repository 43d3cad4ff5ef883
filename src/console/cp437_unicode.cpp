#include "console/cp437_unicode.h"

#include <algorithm>
#include <array>
#include <utility>

namespace wl {

namespace {

// Index: the code page 437 byte; value: its glyph.
constexpr std::array<char32_t, 256> kCp437 = [] {
  std::array<char32_t, 256> t{};
  constexpr char32_t kLow[32] = {
      U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
      U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
      U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
      U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
  constexpr char32_t kHigh[128] = {
      // 80h
      U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
      U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
      // 90h
      U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
      U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
      // A0h
      U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
      U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
      // B0h
      U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
      U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
      // C0h
      U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
      U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
      // D0h
      U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
      U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
      // E0h
      U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
      U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
      // F0h
      U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
      U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0'};
  for (int i = 0; i < 32; ++i) t[i] = kLow[i];
  for (int i = 0x20; i < 0x7F; ++i) t[i] = static_cast<char32_t>(i);
  t[0x7F] = U'\u2302';
  for (int i = 0; i < 128; ++i) t[0x80 + i] = kHigh[i];
  return t;
}();

// The printable bytes (20h-7Eh, 80h-FFh) sorted by glyph, for the reverse look-up.
const std::array<std::pair<char32_t, uint8_t>, 223>& ReverseTable() {
  static const auto table = [] {
    std::array<std::pair<char32_t, uint8_t>, 223> r{};
    std::size_t n = 0;
    for (int b = 0x20; b <= 0xFF; ++b) {
      if (b == 0x7F) continue;
      r[n++] = {kCp437[b], static_cast<uint8_t>(b)};
    }
    std::sort(r.begin(), r.end());
    return r;
  }();
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return kCp437[byte]; }

void AppendUtf8(std::string& out, char32_t c) {
  auto put = [&out](uint32_t v) { out.push_back(static_cast<char>(v)); };
  uint32_t v = static_cast<uint32_t>(c);
  if (v < 0x80) {
    put(v);
  } else if (v < 0x800) {
    put(0xC0 | (v >> 6));
    put(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    put(0xE0 | (v >> 12));
    put(0x80 | ((v >> 6) & 0x3F));
    put(0x80 | (v & 0x3F));
  } else {
    put(0xF0 | (v >> 18));
    put(0x80 | ((v >> 12) & 0x3F));
    put(0x80 | ((v >> 6) & 0x3F));
    put(0x80 | (v & 0x3F));
  }
}

Utf8Char DecodeUtf8(std::string_view text) {
  using S = Utf8Char::Status;
  if (text.empty()) return {S::kIncomplete, 0, 0};
  auto lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) return {S::kOk, lead, 1};
  std::size_t n;
  char32_t c;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    c = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    c = lead & 0x07u;
  } else {
    return {S::kInvalid, 0, 1};
  }
  for (std::size_t i = 1; i < n; ++i) {
    if (i == text.size()) return {S::kIncomplete, 0, i};
    auto b = static_cast<uint8_t>(text[i]);
    if ((b & 0xC0) != 0x80) return {S::kInvalid, 0, i};  // the next byte starts afresh
    c = (c << 6) | (b & 0x3Fu);
  }
  bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
  bool invalid = c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF);
  if (overlong || invalid) return {S::kInvalid, 0, n};
  return {S::kOk, c, n};
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) AppendUtf8(out, kCp437[static_cast<uint8_t>(ch)]);
  return out;
}

std::optional<uint8_t> UnicodeToCp437(char32_t c) {
  const auto& table = ReverseTable();
  auto it = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, uint8_t>{c, 0});
  if (it == table.end() || it->first != c) return std::nullopt;
  return it->second;
}

char Cp437ToAscii(uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0x00 || byte == 0xFF) return ' ';
  char32_t c = kCp437[byte];
  switch (c) {
    case U'\u2500':
      return '-';
    case U'\u2550':
      return '=';
    case U'\u2502':
    case U'\u2551':
      return '|';
    default:
      break;
  }
  if (c >= U'\u2500' && c <= U'\u257F') return '+';  // corners, tees and crosses
  if (c >= U'\u2580' && c <= U'\u2593') return '#';  // blocks and shades
  if (c == U'\u25BA') return '>';
  if (c == U'\u25C4') return '<';
  return '?';
}

}  // namespace wl
