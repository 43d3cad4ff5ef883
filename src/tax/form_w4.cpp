#include "tax/form_w4.h"

#include <cstdint>
#include <limits>

namespace wl {

namespace {

using F = EmployeeField;

// One character of a one-byte field: a blank or a zero byte is "not set".
char Letter(std::string_view field) {
  char c = field.empty() ? '\0' : field[0];
  return c == ' ' ? '\0' : c;
}

}  // namespace

std::optional<Money> W4DollarsToCents(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && text[begin] == ' ') ++begin;
  std::string_view t = TrimRight(text.substr(begin));
  std::size_t point = t.find('.');
  std::string_view dollars = t.substr(0, point);
  if (point != std::string_view::npos) {
    if (dollars.empty()) return std::nullopt;
    for (char c : t.substr(point + 1))
      if (c != '0') return std::nullopt;
  }
  int64_t cents = 0;
  for (char c : dollars) {
    if (c < '0' || c > '9') return std::nullopt;
    cents = cents * 10 + (c - '0') * 100;
    if (cents > std::numeric_limits<Money>::max()) return std::nullopt;  // not a Money any more
  }
  return static_cast<Money>(cents);
}

bool ReadFormW4(const EmployeeRecord& rec, FormW4& out) {
  out = FormW4{};
  const char form = Letter(rec.Get(F::W4Form));
  if (form == '\0') return true;
  if (form != '2') return false;

  FormW4 w4;
  w4.From2020 = true;
  const char step2 = Letter(rec.Get(F::W4Step2));
  if (step2 != '\0' && step2 != 'Y' && step2 != 'N') return false;
  w4.Step2 = step2 == 'Y';
  std::optional<Money> step3 = W4DollarsToCents(rec.Get(F::W4Step3));
  std::optional<Money> step4a = W4DollarsToCents(rec.Get(F::W4Step4a));
  std::optional<Money> step4b = W4DollarsToCents(rec.Get(F::W4Step4b));
  if (!step3 || !step4a || !step4b) return false;
  w4.Step3 = *step3;
  w4.Step4a = *step4a;
  w4.Step4b = *step4b;
  out = w4;
  return true;
}

}  // namespace wl
