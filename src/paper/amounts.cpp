#include "paper/amounts.h"

#include <array>
#include <cstdio>

namespace wl::paper {

namespace {

constexpr std::array<const char*, 20> kOnes = {
    "zero",     "one",     "two",     "three",     "four",     "five",    "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::array<const char*, 10> kTens = {"",      "",      "twenty",  "thirty", "forty",
                                               "fifty", "sixty", "seventy", "eighty", "ninety"};
// Groups of three digits, from the lowest: as far as a 64-bit count of cents reaches.
constexpr std::array<const char*, 6> kScales = {"",        "thousand", "million",
                                                "billion", "trillion", "quadrillion"};

// 1 to 999 in words.
std::string Hundreds(int n) {
  std::string out;
  if (n >= 100) {
    out = std::string(kOnes[static_cast<std::size_t>(n / 100)]) + " hundred";
    n %= 100;
    if (n == 0) return out;
    out += " ";
  }
  if (n < 20) return out + kOnes[static_cast<std::size_t>(n)];
  out += kTens[static_cast<std::size_t>(n / 10)];
  if (n % 10 != 0) out += std::string("-") + kOnes[static_cast<std::size_t>(n % 10)];
  return out;
}

}  // namespace

std::string MoneyText(int64_t cents, bool with_commas) {
  const bool negative = cents < 0;
  // The magnitude in unsigned arithmetic: the most negative count has no positive twin.
  const uint64_t v = negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string dollars = std::to_string(v / 100);
  if (with_commas)
    for (int i = static_cast<int>(dollars.size()) - 3; i > 0; i -= 3)
      dollars.insert(static_cast<std::size_t>(i), ",");
  char frac[4];
  std::snprintf(frac, sizeof frac, "%02u", static_cast<unsigned>(v % 100));
  return (negative ? "-" : "") + dollars + "." + frac;
}

std::string AmountInWords(int64_t cents) {
  if (cents < 0) return {};
  uint64_t dollars = static_cast<uint64_t>(cents) / 100;
  const unsigned rest = static_cast<unsigned>(static_cast<uint64_t>(cents) % 100);
  std::string words;
  if (dollars == 0) words = "zero";
  for (std::size_t scale = 0; dollars > 0; ++scale, dollars /= 1000) {
    const int group = static_cast<int>(dollars % 1000);
    if (group == 0) continue;
    std::string part = Hundreds(group);
    if (scale > 0) part += std::string(" ") + kScales[scale];
    words = words.empty() ? part : part + " " + words;
  }
  words[0] = static_cast<char>(words[0] - 'a' + 'A');
  char frac[32];
  std::snprintf(frac, sizeof frac, " and %02u/100 dollars", rest);
  return words + frac;
}

}  // namespace wl::paper
