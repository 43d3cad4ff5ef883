#include "tax/certificate_lines.h"

#include "tax/tax_params.h"
#include "ui/number_text.h"

namespace wl {

namespace {

using K = CertificateKind;

// clang-format off
constexpr CertificateLine kLines[kCertificateLineCount] = {
    {"il.line2",       "il-line2",          "il-line2-given",          "IL-W-4 Line 2",  K::kCount,  4},
    {"in.dependents",  "in-dependents",     "in-dependents-given",     "WH-4 Line 6",    K::kCount,  99},
    {"in.firstyear",   "in-first-year",     "in-first-year-given",     "WH-4 Line 7",    K::kCount,  99},
    {"in.adopted",     "in-adopted",        "in-adopted-given",        "WH-4 Line 8",    K::kCount,  99},
    {"in.countyextra", "in-county-extra",   "in-county-extra-given",   "WH-4 Line 10",   K::kAmount, 0},
    {"ct.nocert",      "ct-no-certificate", "ct-no-certificate-given", "No CT-W4 Given", K::kYesNo,  0},
    {"ct.reduced",     "ct-reduction",      "ct-reduction-given",      "CT-W4 Line 3",   K::kAmount, 0},
    {"nyc.allowances", "nyc-allowances",    "nyc-allowances-given",    "IT-2104 Line 2", K::kCount,  99},
    {"nyc.extra",      "nyc-extra",         "nyc-extra-given",         "IT-2104 Line 4", K::kAmount, 0},
    {"yonkers.extra",  "yonkers-extra",     "yonkers-extra-given",     "IT-2104 Line 5", K::kAmount, 0},
};
// clang-format on

// The largest amount a line takes: what its seven characters hold.
constexpr int64_t kLargestAmount = 999999;  // 9999.99

bool Digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

static_assert(kCertificateLineCount == kCertificateLineSlots);

}  // namespace

std::span<const CertificateLine> CertificateLines() { return kLines; }

bool ParseCertificateValue(const CertificateLine& line, std::string_view text, int32_t& value,
                           bool& given) {
  std::string_view t = TrimRight(text);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  value = 0;
  given = false;
  if (t.empty()) return true;
  switch (line.Kind) {
    case K::kYesNo:
      if (t == "N") return true;
      if (t != "Y") return false;
      value = 1;
      given = true;
      return true;
    case K::kCount:
      if (!Digits(t) || t.size() > 4) return false;
      value = static_cast<int32_t>(TextToLong(t));
      given = true;
      return value <= line.Largest;
    case K::kAmount: {
      const std::size_t dot = t.find('.');
      const std::string_view whole = t.substr(0, dot);
      const std::string_view cents = dot == std::string_view::npos ? "" : t.substr(dot + 1);
      if ((!whole.empty() && !Digits(whole)) || (!cents.empty() && !Digits(cents)) ||
          cents.size() > 2 || (whole.empty() && cents.empty()) || whole.size() > 7)
        return false;
      const int64_t amount = int64_t{ScaledValue(t, 2)};
      if (amount > kLargestAmount) return false;
      value = static_cast<int32_t>(amount);
      given = true;
      return true;
    }
  }
  return false;
}

bool ReadCertificateValues(const EmployeeExtras& extras, CertificateValues& out, std::size_t* bad) {
  out = CertificateValues{};
  for (std::size_t i = 0; i < kCertificateLineCount; ++i) {
    bool given = false;
    if (!ParseCertificateValue(kLines[i], extras.Get(kLines[i].Key), out.Values[i], given)) {
      out.Values[i] = 0;
      if (bad) *bad = i;
      return false;
    }
    if (given) out.Given = static_cast<uint16_t>(out.Given | (1u << i));
  }
  return true;
}

}  // namespace wl
