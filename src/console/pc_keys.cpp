#include "console/pc_keys.h"

#include <array>

namespace wl {

namespace {

// Scan code of the US-layout key that types each ASCII character 20h-7Eh. Index: character - 20h.
struct CharKey {
  uint8_t scan;
};
constexpr std::array<CharKey, 95> kCharKeys = [] {
  std::array<CharKey, 95> t{};
  auto set = [&t](char c, uint8_t scan) { t[static_cast<uint8_t>(c) - 0x20] = {scan}; };
  // Rows of the keyboard: unshifted and shifted characters, then the first key's scan code.
  struct Row {
    const char* plain;
    const char* shifted;
    uint8_t first_scan;
  };
  constexpr Row kRows[] = {
      {"1234567890-=", "!@#$%^&*()_+", 0x02},
      {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
  };
  for (const Row& row : kRows) {
    for (int i = 0; row.plain[i] != '\0'; ++i) {
      set(row.plain[i], static_cast<uint8_t>(row.first_scan + i));
      set(row.shifted[i], static_cast<uint8_t>(row.first_scan + i));
    }
  }
  set(' ', Scan::kSpace);
  return t;
}();

struct NavCodes {
  uint8_t plain, ctrl, alt;
};
constexpr NavCodes kNavCodes[] = {
    {Scan::kHome, 0x77, 0x97}, {Scan::kUp, 0x8D, 0x98},    {Scan::kPgUp, 0x84, 0x99},
    {Scan::kLeft, 0x73, 0x9B}, {Scan::kRight, 0x74, 0x9D}, {Scan::kEnd, 0x75, 0x9F},
    {Scan::kDown, 0x91, 0xA0}, {Scan::kPgDn, 0x76, 0xA1},  {Scan::kIns, 0x92, 0xA2},
    {Scan::kDel, 0x93, 0xA3},
};

}  // namespace

std::optional<KeyEvent> KeyForChar(uint8_t byte) {
  if (byte >= 0x20 && byte <= 0x7E) {
    CharKey k = kCharKeys[byte - 0x20];
    return KeyEvent{byte, k.scan, 0};
  }
  if (byte >= 0x80) return KeyEvent{byte, 0, 0};
  return std::nullopt;
}

std::optional<KeyEvent> CtrlKey(char c) {
  constexpr uint8_t kCtrl = ShiftBits::kCtrl;
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') {
    uint8_t scan = kCharKeys[static_cast<uint8_t>(c) - 0x20].scan;
    return KeyEvent{static_cast<uint8_t>(c - 'a' + 1), scan, kCtrl};
  }
  switch (c) {
    case '[':
      return KeyEvent{0x1B, 0x1A, kCtrl};
    case ']':
      return KeyEvent{0x1D, 0x1B, kCtrl};
    case '\\':
      return KeyEvent{0x1C, 0x2B, kCtrl};
    case '6':
    case '^':
      return KeyEvent{0x1E, 0x07, kCtrl};
    case '-':
    case '_':
      return KeyEvent{0x1F, 0x0C, kCtrl};
    case '2':
    case '@':
      return KeyEvent{0x00, 0x03, kCtrl};
    case ' ':
      return KeyEvent{0x20, Scan::kSpace, kCtrl};
    default:
      return std::nullopt;
  }
}

std::optional<KeyEvent> AltKey(char c) {
  auto u = static_cast<uint8_t>(c);
  if (u < 0x20 || u > 0x7E) return std::nullopt;
  CharKey k = kCharKeys[u - 0x20];
  constexpr uint8_t shift = ShiftBits::kAlt;
  if (c == ' ') return KeyEvent{0x20, Scan::kSpace, shift};
  // The digit row 1..0, '-' and '=' (keys 02h-0Dh) report 78h-83h with Alt.
  if (k.scan >= 0x02 && k.scan <= 0x0D)
    return KeyEvent{0, static_cast<uint8_t>(k.scan + 0x76), shift};
  return KeyEvent{0, k.scan, shift};
}

KeyEvent FunctionKey(int n, uint8_t mods) {
  mods &= ShiftBits::kShiftCtrlAlt;
  if (n >= 11) {
    int i = n - 11;
    uint8_t base = (mods & ShiftBits::kAlt)        ? Scan::kAltF11
                   : (mods & ShiftBits::kCtrl)     ? Scan::kCtrlF11
                   : (mods & ShiftBits::kAnyShift) ? Scan::kShiftF11
                                                   : Scan::kF11;
    return KeyEvent{0, static_cast<uint8_t>(base + i), mods};
  }
  int i = n - 1;
  uint8_t base = (mods & ShiftBits::kAlt)        ? Scan::kAltF1
                 : (mods & ShiftBits::kCtrl)     ? Scan::kCtrlF1
                 : (mods & ShiftBits::kAnyShift) ? Scan::kShiftF1
                                                 : Scan::kF1;
  return KeyEvent{0, static_cast<uint8_t>(base + i), mods};
}

std::optional<KeyEvent> NavigationKey(uint8_t scan, uint8_t mods) {
  mods &= ShiftBits::kShiftCtrlAlt;
  for (const NavCodes& n : kNavCodes) {
    if (n.plain != scan) continue;
    uint8_t code = (mods & ShiftBits::kAlt) ? n.alt : (mods & ShiftBits::kCtrl) ? n.ctrl : n.plain;
    return KeyEvent{0, code, mods};
  }
  return std::nullopt;
}

}  // namespace wl
