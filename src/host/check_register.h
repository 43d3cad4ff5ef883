// TILLBOX.REG as the printing reads and numbers it. The register is a text of lines, each a kind
// letter, TAB and TAB-separated fields, ending CR LF:
//   C  date, payee, amount, memo, then the address lines that are not blank: a recorded check
//   S  category, memo, amount: a split line of the check above it
//   N  check number, date printed: the number the check got when it was first printed
// An N line follows its C line directly. A check without one has not been printed. Older
// registers have no N lines and read as checks not yet printed; lines of other kinds are kept as
// they are.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace wl::tillbox {

struct RegisterCheck {
  int Entry = 0;  // 1 for the register's first check, as the Check Register lists them
  std::string Date, Payee, Amount, Memo;
  std::vector<std::string> Address;
  struct Split {
    std::string Category, Memo, Amount;
  };
  std::vector<Split> Lines;
  int32_t Number = 0;  // 0: not yet printed
};

// Calls `each` for every check of the register, in order, reading it a piece at a time however
// long it has grown. False when the register exists but cannot be read; a missing register has
// no checks.
bool ForEachRegisterCheck(Dos& dos, const std::function<void(RegisterCheck&&)>& each);

// Rewrites the register whole with an N line after the C line of each check that `numbers`
// names (by entry), through a temporary file renamed over it: a failure leaves the register as
// it was. A check that already has a number keeps it. False when the register was not changed.
bool NumberRegisterChecks(Dos& dos, const std::map<int, int32_t>& numbers,
                          const std::string& printed_date);

// Writes all of `bytes` at the file's position, in DOS writes of at most 65535 bytes. False when a
// write fails or falls short (a full disk).
bool WriteChunks(Dos& dos, uint16_t handle, std::string_view bytes);

}  // namespace wl::tillbox
