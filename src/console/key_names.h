// The names of keys in scripts ("key Shift-F7") and in the README's key table. One table holds
// every name; the README table is checked against it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace wl {

struct NamedKey {
  std::string name;  // as the README writes it: "Shift-F7", "Ctrl-Enter", "PgDn"
  KeyEvent key;
};

// Every named key: F1-F12 plain and with Shift, Ctrl and Alt; Enter, Ctrl-Enter, Esc, Tab,
// Shift-Tab, Backspace, Ctrl-Backspace; Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del;
// Space; Ctrl-A..Ctrl-Z; Alt-A..Alt-Z.
std::span<const NamedKey> KeyNameTable();

// The key of a name, matched case-insensitively; nullopt for an unknown name.
std::optional<KeyEvent> KeyByName(std::string_view name);

// The key that types a character of a script's `type` line (a code page 437 byte): the
// printable ASCII characters and the upper half of the code page.
std::optional<KeyEvent> KeyForTypedChar(uint8_t byte);

}  // namespace wl
