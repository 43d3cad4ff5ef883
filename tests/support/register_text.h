// Tillbox's register (TILLBOX.REG) as the tests read it back: each "C" line (date, payee, amount)
// with the "S" split lines after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_events.h"
#include "support/test_machine.h"
#include "ui/number_text.h"

namespace wl::test {

struct RegisterSplit {
  std::string category, memo;
  int64_t amount = 0;  // cents; 0 for a line without an amount
};

struct RegisterEntry {
  Date date;
  std::string payee;
  int64_t total = 0;
  std::vector<RegisterSplit> split;  // the lines with a category
  std::string raw;                   // the entry's lines as the register holds them

  // The sum of the lines booked to `category` whose memo starts with `memo_prefix`.
  int64_t Line(std::string_view category, std::string_view memo_prefix = {}) const {
    int64_t sum = 0;
    for (const RegisterSplit& s : split)
      if (s.category == category && s.memo.rfind(memo_prefix, 0) == 0) sum += s.amount;
    return sum;
  }
};

inline std::vector<std::string> TabFields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) out.push_back(f);
  return out;
}

inline std::vector<RegisterEntry> ReadRegisterText(const std::string& text) {
  std::vector<RegisterEntry> out;
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> f = TabFields(line);
    if (f.size() >= 4 && f[0] == "C") {
      RegisterEntry c;
      EXPECT_TRUE(ParseRecordDate(f[1], c.date)) << f[1];
      c.payee = f[2];
      c.total = ScaledValue(f[3], 2);
      out.push_back(c);
    } else if (f.size() >= 3 && f[0] == "S" && !out.empty() && !f[1].empty()) {
      out.back().split.push_back({f[1], f[2], f.size() > 3 ? ScaledValue(f[3], 2) : 0});
    }
    if (!out.empty()) out.back().raw += line + "\r\n";
  }
  return out;
}

}  // namespace wl::test
