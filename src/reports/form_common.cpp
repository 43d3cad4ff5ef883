/*
 * Holds the cent arithmetic behind the returns and the small builders of their text lines. The
 * amounts are whole cents, so each rate is applied as an integer product and rounded in one
 * division.
 */
#include "reports/form_common.h"

#include <algorithm>

namespace wl {

// Negative amounts are rounded as mirror images, so a reversed amount cancels exactly: 12345 at
// 124 gives 1530780, then 1531, and -12345 gives -1531.
Cents PerMille(Cents base, int64_t per_mille) {
  const Cents p = base * per_mille;
  return p >= 0 ? (p + 500) / 1000 : -((-p + 500) / 1000);
}

// Clamps the running wages to 0..base before and after the change and returns the difference. With
// a base of 700000, wages of 650000 and a change of 100000, it returns 50000 and leaves `subject`
// at 750000; taking the 100000 back returns -50000.
Cents UnderBaseChange(Cents& subject, Cents change, Cents base) {
  if (base == 0) {
    subject += change;
    return change;
  }
  auto under = [base](Cents w) { return std::clamp<Cents>(w, 0, base); };
  const Cents before = under(subject);
  subject += change;
  return under(subject) - before;
}

Cents EnteredEmployerMedicare(const EnteredAmounts& a) {
  const Cents p = Cents{a.Wages[static_cast<std::size_t>(TaxItem::kMcare)]} * 145;
  return p >= 0 ? (p + 5000) / 10000 : -((-p + 5000) / 10000);
}

Cents EnteredLiability(const EnteredAmounts& a) {
  auto total = [&](YtdItem item) { return Cents{a.Totals[static_cast<std::size_t>(item)]}; };
  return total(YtdItem::kFwh) + 2 * total(YtdItem::kFica) + total(YtdItem::kMcare) +
         EnteredEmployerMedicare(a);
}

namespace forms {

// `q` must be 0 to 4, as it indexes the table directly; 0 gives an empty name.
const char* QuarterName(int q) {
  static const char* kNames[] = {"", "January, February, March", "April, May, June",
                                 "July, August, September", "October, November, December"};
  return kNames[q];
}

std::string Year(int y) { return std::to_string(y); }

std::vector<Cell> Line(std::string number, std::string text, Cents amount) {
  return {TextCell(std::move(number)), TextCell(std::move(text)), TextCell(""), MoneyCell(amount)};
}
std::vector<Cell> Line2(std::string number, std::string text, Cents col1, Cents col2) {
  return {TextCell(std::move(number)), TextCell(std::move(text)), MoneyCell(col1), MoneyCell(col2)};
}

std::string CompanyLine(const ReportInput& in) {
  std::string name(in.Settings.Trimmed(SettingsField::CompanyName));
  std::string ein(in.Settings.Trimmed(SettingsField::FederalId));
  if (name.empty() && ein.empty()) return "Employer: (Set Up Company holds no name)";
  return "Employer: " + name + (ein.empty() ? "" : "   EIN " + ein);
}

}  // namespace forms

}  // namespace wl
