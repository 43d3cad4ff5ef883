#include "reports/credit_reduction.h"

#include <cctype>

namespace wl {

std::optional<CreditReductionRates> KnownCreditReductions(int year) {
  switch (year) {
    case 2025:
      return CreditReductionRates{{"CA", 120}, {"VI", 450}};
    default:
      return std::nullopt;
  }
}

std::string ParseCreditReductions(std::string_view text, CreditReductionRates& out) {
  out.clear();
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t comma = text.find(',', pos);
    const std::string_view item =
        text.substr(pos, comma == std::string_view::npos ? text.npos : comma - pos);
    pos = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
    const std::size_t eq = item.find('=');
    if (eq != 2 || !std::isalpha(static_cast<unsigned char>(item[0])) ||
        !std::isalpha(static_cast<unsigned char>(item[1])))
      return "a credit reduction is STATE=RATE, such as CA=1.5 (not \"" + std::string(item) + "\")";
    std::string state{static_cast<char>(std::toupper(static_cast<unsigned char>(item[0]))),
                      static_cast<char>(std::toupper(static_cast<unsigned char>(item[1])))};
    // A percentage with at most two decimals, below 6 (the whole FUTA rate).
    const std::string_view rate = item.substr(3);
    int whole = 0, hundredths = 0, decimals = -1;
    bool digits = false;
    for (char c : rate) {
      if (c == '.' && decimals < 0) {
        decimals = 0;
        continue;
      }
      if (c < '0' || c > '9' || decimals >= 2) return "malformed rate in " + std::string(item);
      digits = true;
      if (decimals < 0) {
        whole = whole * 10 + (c - '0');
        if (whole > 5) return "a credit reduction rate is below 6 (" + std::string(item) + ")";
      } else {
        hundredths = hundredths * 10 + (c - '0');
        ++decimals;
      }
    }
    if (!digits || decimals == 0) return "malformed rate in " + std::string(item);
    if (decimals == 1) hundredths *= 10;
    if (out.count(state) != 0) return "the state " + state + " is named twice";
    out[state] = whole * 100 + hundredths;
  }
  return {};
}

std::string RateText(int hundredths) {
  std::string s = std::to_string(hundredths / 100);
  const int rest = hundredths % 100;
  if (rest != 0) {
    s += '.';
    s += static_cast<char>('0' + rest / 10);
    if (rest % 10 != 0) s += static_cast<char>('0' + rest % 10);
  }
  return s + "%";
}

}  // namespace wl
