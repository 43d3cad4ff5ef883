// Form 941, the employer's quarterly federal tax return, from the journal's booked paychecks.
#pragma once

#include <array>
#include <vector>

#include "reports/form_common.h"

namespace wl {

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
Form941 Compute941(const ReportInput& in, const Quarter& q);
Report Report941(const ReportInput& in, const Form941& f);

}  // namespace wl
