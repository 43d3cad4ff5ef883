// The employer's returns from the journal's booked paychecks: Form 941 for a quarter, Form 940
// for a year, the W-2 of each employee with the W-3 totals, and the state's quarterly wage list.
// Each is worked out as a plain struct of the form's lines (what the tests check) and then laid
// out as a report.
#pragma once

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "reports/report_input.h"
#include "reports/report_pass.h"
#include "reports/w2_forms.h"

namespace wl {

struct FormCheck;  // form_check.h

// Each Compute function reads the journal once with the form's fold behind the check of the
// form's period (form_check.h), which leaves a paycheck written twice out; with `check`, the
// check's result goes there (whether the form may be printed is the caller's to decide).

// Rates and bases fixed by federal law for these forms (tenths of a percent, cents).
inline constexpr int64_t kSocialSecurityCombinedPerMille = 124;  // 12.4 %
inline constexpr int64_t kMedicareCombinedPerMille = 29;         // 2.9 %
inline constexpr int64_t kAdditionalMedicarePerMille = 9;        // 0.9 %
inline constexpr Cents kAdditionalMedicareThreshold = 20000000;  // 200,000.00 in a year
inline constexpr Cents kFutaWageBase = 700000;                   // 7,000.00 per employee
inline constexpr int64_t kFutaNetPerMille = 6;                   // 0.6 % after the state credit

// Rate in tenths of a percent applied to cents, rounded to the cent (half up).
Cents PerMille(Cents base, int64_t per_mille);

struct Form941 {
  Quarter Period;
  int64_t Line1 = 0;  // employees paid for the pay period that includes the 12th of the last month
  Cents Line2 = 0;    // wages, tips and other compensation
  Cents Line3 = 0;    // federal income tax withheld
  Cents Line5aWages = 0, Line5aTax = 0;  // taxable social security wages
  Cents Line5bTips = 0, Line5bTax = 0;   // taxable social security tips (none)
  Cents Line5cWages = 0, Line5cTax = 0;  // taxable Medicare wages and tips
  Cents Line5dWages = 0, Line5dTax = 0;  // wages subject to Additional Medicare Tax withholding
  Cents Line5e = 0;
  Cents Line6 = 0;
  Cents Line7 = 0;  // fractions of cents: what was withheld and owed less line 5e
  Cents Line10 = 0;
  Cents Line12 = 0;
  std::array<Cents, 3> Month{};  // line 16: the tax liability of each month
  // What the paychecks booked: employee and employer shares of social security and Medicare.
  Cents BookedFica = 0, BookedMcare = 0, BookedCompanyFica = 0, BookedCompanyMcare = 0;
};
// Form 941 of a quarter as a fold. Additional Medicare Tax is figured on each employee's
// Medicare wages of the year in pay-date order; the part above 200,000.00 that falls in the
// quarter is what the year's wages reach by its end above what they had reached before it, so
// the fold keeps two sums per employee.
class Form941Fold : public ReportFold {
 public:
  explicit Form941Fold(const Quarter& q);
  void Paycheck(const SettledPaycheck& p, const JournalPlayer& journal) override;
  void Restart() override { *this = Form941Fold(form_.Period); }
  Form941 Result() const;

 private:
  struct Employee {
    Cents before = 0;  // Medicare wages of the year's earlier quarters
    Cents during = 0;  // and of this one
    bool twelfth = false;
  };
  Form941 form_;
  int64_t twelfth_ = 0;
  std::vector<Employee> employees_;
};
Form941 Compute941(const ReportInput& in, const Quarter& q, FormCheck* check = nullptr);
Report Report941(const ReportInput& in, const Form941& f);

struct Form940 {
  int Year = 0;
  Cents Line3 = 0;                 // total payments to all employees
  Cents Line4 = 0;                 // payments exempt from FUTA tax
  Cents Line5 = 0;                 // payments made to each employee in excess of 7,000.00
  Cents Line6 = 0;                 // lines 4 + 5
  Cents Line7 = 0;                 // total taxable FUTA wages
  Cents Line8 = 0;                 // FUTA tax before adjustments
  std::array<Cents, 4> Quarter{};  // line 16: the FUTA liability of each quarter
  Cents Line17 = 0;
  Cents BookedFuta = 0;  // what the paychecks booked
};
Form940 Compute940(const ReportInput& in, int year, FormCheck* check = nullptr);
Report Report940(const ReportInput& in, const Form940& f);

struct StateWageLine {
  std::string Key, Ssn, Name;
  Cents Gross = 0;     // wages subject to SUI
  Cents OverBase = 0;  // the part above the SUI wage base
  Cents Taxable = 0;
  Cents EmployeeSui = 0, EmployerSui = 0;
};
struct StateWageList {
  std::string State;  // the state table code of the paychecks; empty when they have none
  std::vector<StateWageLine> Lines;
  StateWageLine Total;
};
std::vector<StateWageList> ComputeStateWages(const ReportInput& in, const Quarter& q,
                                             FormCheck* check = nullptr);
Report ReportStateWages(const ReportInput& in, const Quarter& q,
                        const std::vector<StateWageList>& lists);

}  // namespace wl
