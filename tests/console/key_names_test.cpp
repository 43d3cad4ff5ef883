#include "console/key_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace wl {
namespace {

constexpr uint8_t kShift = ShiftBits::kLeftShift;
constexpr uint8_t kCtrl = ShiftBits::kCtrl;
constexpr uint8_t kAlt = ShiftBits::kAlt;

TEST(KeyNames, NamesGiveThePcKeys) {
  const struct {
    const char* name;
    KeyEvent key;
  } cases[] = {
      {"F1", {0, 0x3B, 0}},
      {"F10", {0, 0x44, 0}},
      {"F12", {0, 0x86, 0}},
      {"Shift-F7", {0, 0x5A, kShift}},
      {"Ctrl-F10", {0, 0x67, kCtrl}},
      {"Alt-F1", {0, 0x68, kAlt}},
      {"Shift-F11", {0, 0x87, kShift}},
      {"Enter", {13, 0x1C, 0}},
      {"Ctrl-Enter", {10, 0x1C, kCtrl}},
      {"Esc", {27, 0x01, 0}},
      {"Shift-Tab", {0, 0x0F, kShift}},
      {"Backspace", {8, 0x0E, 0}},
      {"Ctrl-Backspace", {0x7F, 0x0E, kCtrl}},
      {"PgDn", {0, 0x51, 0}},
      {"Del", {0, 0x53, 0}},
      {"Space", {' ', 0x39, 0}},
      {"Ctrl-S", {0x13, 0x1F, kCtrl}},
      {"Alt-X", {0, 0x2D, kAlt}},
      // Any case.
      {"shift-f7", {0, 0x5A, kShift}},
      {"CTRL-ENTER", {10, 0x1C, kCtrl}},
      {"pgup", {0, 0x49, 0}},
      {"ctrl-a", {1, 0x1E, kCtrl}},
  };
  for (const auto& c : cases) {
    std::optional<KeyEvent> k = KeyByName(c.name);
    ASSERT_TRUE(k.has_value()) << c.name;
    EXPECT_EQ(*k, c.key) << c.name;
  }
}

TEST(KeyNames, UnknownNamesAreRefused) {
  for (const char* name : {"", "F13", "F0", "Ctrl-", "Shift-A", "Enter ", "Escape", "Ctrl-1"}) {
    EXPECT_EQ(KeyByName(name), std::nullopt) << '"' << name << '"';
  }
}

// The README's key table is checked against this one: it must hold every name once and no two
// names for one key.
TEST(KeyNames, TableHasEachNameAndKeyOnce) {
  std::set<std::string> names;
  std::set<uint32_t> keys;
  for (const NamedKey& k : KeyNameTable()) {
    std::string lower;
    for (char c : k.name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(names.insert(lower).second) << k.name;
    EXPECT_TRUE(keys.insert(k.key.Word() | (uint32_t{k.key.shift} << 16)).second) << k.name;
  }
  EXPECT_EQ(names.size(), 48u + 7u + 10u + 1u + 26u + 26u);
}

TEST(KeyNames, TypedCharactersUseTheUsLayout) {
  const struct {
    uint8_t ch;
    KeyEvent key;
  } cases[] = {
      {'a', {'a', 0x1E, 0}}, {'A', {'A', 0x1E, 0}}, {'!', {'!', 0x02, 0}}, {'~', {'~', 0x29, 0}},
      {'/', {'/', 0x35, 0}}, {'|', {'|', 0x2B, 0}}, {' ', {' ', 0x39, 0}}, {0x82, {0x82, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyForTypedChar(c.ch), c.key) << c.ch;
  EXPECT_EQ(KeyForTypedChar('\n'), std::nullopt);
  EXPECT_EQ(KeyForTypedChar(0x7F), std::nullopt);
}

}  // namespace
}  // namespace wl
