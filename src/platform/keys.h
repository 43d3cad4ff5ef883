// Key events as the keyboard controller and the BIOS see them: the ASCII byte and the scan code
// that the BIOS stores in its buffer, and the shift state that it keeps at 0040:0017.
#pragma once

#include <cstdint>

namespace wl {

struct KeyEvent {
  uint8_t ascii = 0;
  uint8_t scan = 0;
  uint8_t shift = 0;  // bits of the BIOS shift-flag byte (ShiftBits)
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
  // The word the BIOS puts into its buffer slot: scan code high, ASCII low.
  uint16_t Word() const { return static_cast<uint16_t>((scan << 8) | ascii); }
};

namespace ShiftBits {
constexpr uint8_t kRightShift = 0x01;
constexpr uint8_t kLeftShift = 0x02;
constexpr uint8_t kCtrl = 0x04;
constexpr uint8_t kAlt = 0x08;
constexpr uint8_t kAnyShift = kRightShift | kLeftShift;
constexpr uint8_t kShiftCtrlAlt = kAnyShift | kCtrl | kAlt;
}  // namespace ShiftBits

// PC scan codes of the keys the system and its host use.
namespace Scan {
constexpr uint8_t kEsc = 0x01;
constexpr uint8_t kBackspace = 0x0E;
constexpr uint8_t kTab = 0x0F;
constexpr uint8_t kEnter = 0x1C;
constexpr uint8_t kSpace = 0x39;
constexpr uint8_t kF1 = 0x3B;  // F1..F10 are 0x3B..0x44
constexpr uint8_t kF7 = 0x41;
constexpr uint8_t kF9 = 0x43;
constexpr uint8_t kF10 = 0x44;
constexpr uint8_t kHome = 0x47;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kPgUp = 0x49;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kEnd = 0x4F;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kPgDn = 0x51;
constexpr uint8_t kIns = 0x52;
constexpr uint8_t kDel = 0x53;
constexpr uint8_t kShiftF1 = 0x54;  // Shift-F1..F10 are 0x54..0x5D
constexpr uint8_t kCtrlF1 = 0x5E;   // Ctrl-F1..F10 are 0x5E..0x67
constexpr uint8_t kAltF1 = 0x68;    // Alt-F1..F10 are 0x68..0x71
constexpr uint8_t kF11 = 0x85;
constexpr uint8_t kF12 = 0x86;
constexpr uint8_t kShiftF11 = 0x87;
constexpr uint8_t kCtrlF11 = 0x89;
constexpr uint8_t kAltF11 = 0x8B;
}  // namespace Scan

}  // namespace wl
