#include "tax/overtime_tips.h"

namespace wl {

namespace {

std::string_view Trim(std::string_view t) {
  t = TrimRight(t);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  return t;
}

bool AllDigits(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool ParseOvertimeRate(std::string_view text, int& rate) {
  const std::string_view t = Trim(text);
  rate = 0;
  if (t.empty()) return true;
  if (t.size() != 1 || t[0] < '1' || t[0] > '3') return false;
  rate = t[0] - '0';
  return true;
}

bool ParseOvertimeMultiple(std::string_view text, int32_t& multiple) {
  const std::string_view t = Trim(text);
  multiple = kDefaultOvertimeMultiple;
  if (t.empty()) return true;
  const std::size_t dot = t.find('.');
  const std::string_view whole = t.substr(0, dot);
  const std::string_view cents = dot == std::string_view::npos ? "" : t.substr(dot + 1);
  if (!AllDigits(whole) || whole.size() > 1 || (!cents.empty() && !AllDigits(cents)) ||
      cents.size() > 2)
    return false;
  multiple = ScaledValue(t, 2);
  return multiple >= kLeastOvertimeMultiple && multiple <= kLargestOvertimeMultiple;
}

bool ReadOvertime(const EmployeeExtras& extras, OvertimeSetting& out) {
  out = OvertimeSetting{};
  return ParseOvertimeRate(extras.Get(kOvertimeRateKey), out.Rate) &&
         ParseOvertimeMultiple(extras.Get(kOvertimeMultipleKey), out.Multiple);
}

Money QualifiedOvertime(int32_t hours, Money rate, int32_t multiple) {
  if (hours <= 0 || rate <= 0 || multiple <= 0) return 0;
  // hours/100 x rate x 100/multiple x 1/2 cents = hours x rate / (2 x multiple).
  const int64_t num = int64_t{hours} * rate;
  const int64_t den = int64_t{2} * multiple;
  const int64_t cents = (num * 2 + den) / (den * 2);
  return cents > INT32_MAX ? INT32_MAX : static_cast<Money>(cents);
}

bool IsTipOccupationCode(std::string_view text) {
  const std::string_view t = Trim(text);
  return t.size() == 3 && AllDigits(t);
}

bool ReadTipOccupations(const EmployeeExtras& extras, std::array<std::string, 2>& codes) {
  codes = {};
  std::string_view rest = extras.Get(kTipOccupationsKey);
  for (std::size_t i = 0; !rest.empty(); ++i) {
    const std::size_t comma = rest.find(',');
    const std::string_view code = Trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (i >= codes.size() || !IsTipOccupationCode(code)) return false;
    codes[i] = std::string(code);
  }
  return true;
}

}  // namespace wl
