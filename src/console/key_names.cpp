#include "console/key_names.h"

#include <vector>

#include "console/pc_keys.h"

namespace wl {

namespace {

std::vector<NamedKey> BuildTable() {
  std::vector<NamedKey> t;
  struct Prefix {
    const char* text;
    uint8_t mods;
  };
  constexpr Prefix kPrefixes[] = {{"", 0},
                                  {"Shift-", ShiftBits::kLeftShift},
                                  {"Ctrl-", ShiftBits::kCtrl},
                                  {"Alt-", ShiftBits::kAlt}};
  for (const Prefix& p : kPrefixes) {
    for (int n = 1; n <= 12; ++n)
      t.push_back({p.text + ("F" + std::to_string(n)), FunctionKey(n, p.mods)});
  }
  t.push_back({"Enter", {13, Scan::kEnter, 0}});
  t.push_back({"Ctrl-Enter", {10, Scan::kEnter, ShiftBits::kCtrl}});
  t.push_back({"Esc", {27, Scan::kEsc, 0}});
  t.push_back({"Tab", {9, Scan::kTab, 0}});
  t.push_back({"Shift-Tab", {0, Scan::kTab, ShiftBits::kLeftShift}});
  t.push_back({"Backspace", {8, Scan::kBackspace, 0}});
  t.push_back({"Ctrl-Backspace", {0x7F, Scan::kBackspace, ShiftBits::kCtrl}});
  struct Nav {
    const char* name;
    uint8_t scan;
  };
  constexpr Nav kNav[] = {{"Up", Scan::kUp},       {"Down", Scan::kDown}, {"Left", Scan::kLeft},
                          {"Right", Scan::kRight}, {"Home", Scan::kHome}, {"End", Scan::kEnd},
                          {"PgUp", Scan::kPgUp},   {"PgDn", Scan::kPgDn}, {"Ins", Scan::kIns},
                          {"Del", Scan::kDel}};
  for (const Nav& n : kNav) t.push_back({n.name, *NavigationKey(n.scan, 0)});
  t.push_back({"Space", *KeyForChar(' ')});
  for (char c = 'A'; c <= 'Z'; ++c) t.push_back({std::string("Ctrl-") + c, *CtrlKey(c)});
  for (char c = 'A'; c <= 'Z'; ++c)
    t.push_back({std::string("Alt-") + c, *AltKey(static_cast<char>(c - 'A' + 'a'))});
  return t;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const NamedKey> KeyNameTable() {
  static const std::vector<NamedKey> table = BuildTable();
  return table;
}

std::optional<KeyEvent> KeyByName(std::string_view name) {
  for (const NamedKey& k : KeyNameTable()) {
    if (EqualNoCase(k.name, name)) return k.key;
  }
  return std::nullopt;
}

std::optional<KeyEvent> KeyForTypedChar(uint8_t byte) { return KeyForChar(byte); }

}  // namespace wl
