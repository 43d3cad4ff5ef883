// Form 941, the employer's quarterly federal tax return, with its Schedule B (the liability of
// each day, for a semiweekly schedule depositor), from the journal's booked paychecks, the
// deposits ledger (lines 13 to 15) and the deposit schedule of the year (line 16).
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "reports/deposit_schedule.h"
#include "reports/form_common.h"

namespace wl {

struct Form941 {
  Quarter Period;
  int64_t Line1 = 0;  // employees paid for the pay period that includes the 12th of the last month
  Cents Line2 = 0;    // wages, tips and other compensation
  Cents Line3 = 0;    // federal income tax withheld
  Cents Line5aWages = 0, Line5aTax = 0;  // taxable social security wages (without the tips)
  Cents Line5bTips = 0, Line5bTax = 0;   // taxable social security tips
  Cents Line5cWages = 0, Line5cTax = 0;  // taxable Medicare wages and tips
  Cents Line5dWages = 0, Line5dTax = 0;  // wages subject to Additional Medicare Tax withholding
  Cents Line5e = 0;
  Cents Line6 = 0;
  Cents Line7 = 0;  // fractions of cents: what was withheld (or left uncollected) and owed less 5e
  Cents Line9 = 0;  // the employee's social security and Medicare on tips the pay could not cover
  Cents Line10 = 0;
  Cents Line12 = 0;
  std::array<Cents, 3> Month{};  // line 16: the tax liability of each month
  // Schedule B: the tax liability of each day of each month (by the pay date).
  std::array<std::array<Cents, 31>, 3> Days{};
  // What the paychecks booked: employee and employer shares of social security and Medicare.
  Cents BookedFica = 0, BookedMcare = 0, BookedCompanyFica = 0, BookedCompanyMcare = 0;
  Cents UncollectedFica = 0, UncollectedMcare = 0;  // of the tips, not withheld
  // The amounts entered by hand (year-to-date totals with each tax's wages, opening balances)
  // that the quarter's lines hold, one line of text each in journal order: they count on the
  // day they were entered, whatever quarter they were paid in.
  std::vector<std::string> Entered;

  // Filled by Compute941: lines 13 to 15 from the deposits ledger (when one was given), line 16
  // from the deposit schedule of the year.
  Cents Line13 = 0, Line14 = 0, Line15 = 0;
  bool LedgerRead = false;
  DepositSchedule Schedule;
  QuarterDeposits Deposits;
  // Line 4: no wages, tips and other compensation subject to social security or Medicare tax.
  bool Line4() const { return Line2 != 0 && Line5aWages == 0 && Line5cWages == 0; }
  // Line 16's box: 1 (the $2,500 rule), 2 (monthly for the whole quarter) or 3 (semiweekly for
  // any part of it).
  int Line16Box() const { return Deposits.DeMinimis ? 1 : Deposits.Semiweekly ? 3 : 2; }
  // The liability by month on line 16, or by day on Schedule B (also under the $2,500 rule of the
  // prior quarter when line 12 is 100,000.00 or more).
  bool MonthsShown() const {
    return !Deposits.Semiweekly && (!Deposits.DeMinimis || Deposits.RecordAnyway);
  }
  bool ScheduleB() const {
    return Deposits.Semiweekly && (!Deposits.DeMinimis || Deposits.RecordAnyway);
  }
};
// Form 941 of a quarter as a fold. Additional Medicare Tax is figured on each employee's
// Medicare wages of the year in pay-date order; the part above 200,000.00 that falls in the
// quarter is what the year's wages reach by its end above what they had reached before it, so
// the fold keeps two sums per employee.
class Form941Fold : public ReportFold {
 public:
  explicit Form941Fold(const Quarter& q);
  void Paycheck(const SettledPaycheck& p, const JournalPlayer& journal) override;
  void Entered(const EnteredAmounts& a, const JournalPlayer& journal) override;
  void Restart() override { *this = Form941Fold(form_.Period); }
  // The year up to the quarter's end (the quarters before it count for Additional Medicare).
  PassPeriod Period() const override {
    return {false, form_.Period.Year * 10000 + 101,
            form_.Period.Year * 10000 + form_.Period.Number * 300 + 31, false};
  }
  void Prefetch(std::size_t employee) const override {
    if (employee < employees_.size()) __builtin_prefetch(&employees_[employee]);
  }
  Form941 Result() const;

 private:
  struct Employee {
    Cents before = 0;  // Medicare wages of the year's earlier quarters
    Cents during = 0;  // and of this one
    Cents social = 0;  // social security wages of the year so far, for the base
    bool twelfth = false;
  };
  Form941 form_;
  int64_t twelfth_ = 0;
  std::vector<Employee> employees_;
  std::vector<std::pair<int, std::string>> notes_;
};
struct DepositLedger;
struct FormCheck;  // form_check.h
// The journal read once behind the check of the quarter (form_check.h); with `check`, its result
// goes there. `ledger` (may be null) gives lines 13 to 15 and line 12 of returns the journal does
// not hold.
Form941 Compute941(const ReportInput& in, const Quarter& q, FormCheck* check = nullptr,
                   const DepositLedger* ledger = nullptr);
// The return, followed by its Schedule B when the employer files one.
Report Report941(const ReportInput& in, const Form941& f);
Report ReportScheduleB(const ReportInput& in, const Form941& f);
// A month's (or a day's) liability as line 16 and Schedule B show it: a negative amount as 0,
// its rest carried to the next, the last one keeping what is left.
template <std::size_t N>
std::array<Cents, N> CarriedForward(const std::array<Cents, N>& amounts);
// Schedule B's days of the quarter, month by month (31 a month), carried forward.
std::array<Cents, 93> ScheduleBDays(const Form941& f);
// What line 7 is made of, in a sentence (amounts with thousands separators or without).
std::string Line7Note(const Form941& f, bool separators = true);
// The amounts entered by hand that the lines hold, with the warning that goes with them (none
// when there are none).
std::vector<std::string> EnteredNotes(const Form941& f);
// What the deposit schedule rests on, in sentences.
std::vector<std::string> ScheduleNotes(const DepositSchedule& s);

}  // namespace wl
