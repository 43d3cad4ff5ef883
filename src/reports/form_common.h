// What the employer's returns share: the rates and bases fixed by federal law, rounding to the
// cent, and the text lines a return is laid out in.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "reports/report_input.h"
#include "reports/report_pass.h"

namespace wl {

// Rates and bases fixed by federal law for these forms (tenths of a percent, cents).
inline constexpr int64_t kSocialSecurityCombinedPerMille = 124;  // 12.4 %
inline constexpr int64_t kMedicareCombinedPerMille = 29;         // 2.9 %
inline constexpr int64_t kAdditionalMedicarePerMille = 9;        // 0.9 %
inline constexpr Cents kAdditionalMedicareThreshold = 20000000;  // 200,000.00 in a year
inline constexpr Cents kFutaWageBase = 700000;                   // 7,000.00 per employee
inline constexpr int64_t kFutaNetPerMille = 6;                   // 0.6 % after the state credit

// Rate in tenths of a percent applied to cents, rounded to the cent (half up).
Cents PerMille(Cents base, int64_t per_mille);

// The part of a change of an employee's wages of a tax that lies under a yearly base, given the
// wages of the year before the change (`subject`, raised by the change): what the change does to
// the wages under the base. A base of 0 is none.
Cents UnderBaseChange(Cents& subject, Cents change, Cents base);

// Amounts entered by hand (a hand edit with each tax's wages, opening balances) as the returns
// count them: the employer's Medicare is 1.45 % of the Medicare wages (the Additional Medicare
// Tax is the employee's alone) and its social security equals the employee's; the liability is
// the federal income tax with both shares of each.
Cents EnteredEmployerMedicare(const EnteredAmounts& a);
Cents EnteredLiability(const EnteredAmounts& a);

namespace forms {

constexpr std::size_t Tax(TaxItem t) { return static_cast<std::size_t>(t); }

// The employee's slot of a fold's table, grown as the journal names more employees.
template <class T>
T& Slot(std::vector<T>& table, std::size_t id) {
  if (id >= table.size()) table.resize(id + 1);
  return table[id];
}
// The same for a table of large slots, which grows without moving the ones it has (nor holding
// twice their room while it grows).
template <class T>
T& Slot(std::deque<T>& table, std::size_t id) {
  if (id >= table.size()) table.resize(id + 1);
  return table[id];
}

// "January, February, March" for quarter 1, and so on.
const char* QuarterName(int q);
std::string Year(int y);
// A line of a return: its number, its text and its amount (or the amounts of its two columns).
std::vector<Cell> Line(std::string number, std::string text, Cents amount);
std::vector<Cell> Line2(std::string number, std::string text, Cents col1, Cents col2);
// "Employer: NAME   EIN ..." from the company settings.
std::string CompanyLine(const ReportInput& in);

}  // namespace forms

}  // namespace wl
