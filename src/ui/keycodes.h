// KeyCode: the ASCII code of an ordinary key, minus the BIOS scan code of an extended key, 0 when
// no key is waiting.
#pragma once

#include <cstdint>

namespace wl {

using KeyCode = int16_t;

namespace Key {
constexpr KeyCode kNone = 0;
constexpr KeyCode kCtrlB = 2;
constexpr KeyCode kCtrlC = 3;
constexpr KeyCode kCtrlD = 4;
constexpr KeyCode kCtrlE = 5;
constexpr KeyCode kBackspace = 8;
constexpr KeyCode kTab = 9;
constexpr KeyCode kCtrlEnter = 10;
constexpr KeyCode kCtrlK = 11;
constexpr KeyCode kCtrlL = 12;
constexpr KeyCode kEnter = 13;
constexpr KeyCode kCtrlO = 15;
constexpr KeyCode kCtrlP = 16;
constexpr KeyCode kCtrlS = 19;
constexpr KeyCode kCtrlT = 20;
constexpr KeyCode kCtrlU = 21;
constexpr KeyCode kCtrlW = 23;
constexpr KeyCode kCtrlY = 25;
constexpr KeyCode kEsc = 27;
constexpr KeyCode kCtrlBackspace = 127;
constexpr KeyCode kShiftTab = -15;
constexpr KeyCode kF7 = -65;
constexpr KeyCode kF9 = -67;
constexpr KeyCode kF10 = -68;
constexpr KeyCode kHome = -71;
constexpr KeyCode kUp = -72;
constexpr KeyCode kPgUp = -73;
constexpr KeyCode kLeft = -75;
constexpr KeyCode kRight = -77;
constexpr KeyCode kEnd = -79;
constexpr KeyCode kDown = -80;
constexpr KeyCode kPgDn = -81;
constexpr KeyCode kIns = -82;
constexpr KeyCode kDel = -83;
}  // namespace Key

}  // namespace wl
