// Amounts as the printed pages write them.
#pragma once

#include <cstdint>
#include <string>

namespace wl::paper {

// 1234.56 as "1,234.56" (with_commas) or "1234.56"; negative amounts with a leading "-".
std::string MoneyText(int64_t cents, bool with_commas = true);

// The amount of a check in words, as its dollars line writes it: "One thousand two hundred
// thirty-four and 56/100 dollars"; "Zero and 00/100 dollars". Negative amounts have no words (a
// check is never for less than 0): the result is empty.
std::string AmountInWords(int64_t cents);

}  // namespace wl::paper
