// The PC keyboard as the BIOS reports it: which key event (ASCII byte, scan code, shift state) a
// key produces with Shift, Ctrl or Alt held. The terminal decoder and the script key names both
// build their events here, so a key has the same code whichever way it arrives.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keys.h"

namespace wl {

// A printable character as typed on a US keyboard: ASCII 20h-7Eh with its key's scan code, or a
// code page 437 byte 80h-FFh as the keypad's Alt-number entry delivers it (scan code 0). The
// shift state is left empty, as for all typed characters (a terminal does not tell Shift from
// Caps Lock). Other bytes are no single key.
std::optional<KeyEvent> KeyForChar(uint8_t byte);

// Ctrl with a key: letters (either case) give ASCII 1-26; also Ctrl-[ ] \ 6 - 2 and Space.
std::optional<KeyEvent> CtrlKey(char c);

// Alt with a printable key: ASCII 0 and the key's scan code (the digit row, '-' and '=' have
// scan codes of their own with Alt, 78h-83h).
std::optional<KeyEvent> AltKey(char c);

// F1-F12 with the modifiers in `mods` (ShiftBits). The BIOS picks the scan code by the first of
// Alt, Ctrl, Shift that is held; the shift state reports all of them. ASCII is always 0.
KeyEvent FunctionKey(int n, uint8_t mods);

// The grey cursor-block keys (Scan::kUp .. Scan::kDel) with modifiers: Ctrl and Alt have scan
// codes of their own, Shift keeps the plain one.
std::optional<KeyEvent> NavigationKey(uint8_t scan, uint8_t mods);

}  // namespace wl
