// Form 940, the employer's annual federal unemployment (FUTA) tax return, with its Schedule A
// (the states where state unemployment tax was paid, and the credit reduction), from the
// journal's booked paychecks, the deposits ledger and the year's credit reduction rates.
//
// The state of a paycheck is the state table code it was paid with; its wages excluded from
// state unemployment tax are the FUTA wages above its SUI wages (all of them for an employee
// left out of SUI).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "reports/credit_reduction.h"
#include "reports/form_common.h"

namespace wl {

struct DepositLedger;
struct FormCheck;  // form_check.h

// Schedule A: one state where the employer paid wages subject to state unemployment tax.
struct ScheduleAState {
  std::string State;
  Cents FutaWages = 0;  // the taxable FUTA wages paid in it that were subject to its SUI
  int Rate = 0;         // the credit reduction, hundredths of a percent (0: none)
  Cents Reduction = 0;  // FutaWages x Rate
};

// The kinds of line 4's payments exempt from FUTA tax (its boxes 4a to 4e).
enum class FutaExempt { kFringe, kGroupTermLife, kRetirement, kDependentCare, kOther };

struct Form940 {
  int Year = 0;
  // Part 1.
  std::string Line1a;   // the one state where state unemployment tax was paid
  bool Line1b = false;  // more than one: a multi-state employer (Schedule A)
  bool Line2 = false;   // wages paid in a credit reduction state (Schedule A)
  // Part 2.
  Cents Line3 = 0;                // total payments to all employees
  Cents Line4 = 0;                // payments exempt from FUTA tax
  std::array<Cents, 5> Exempt{};  // line 4 by kind (FutaExempt): its boxes 4a to 4e
  Cents Line5 = 0;                // payments made to each employee in excess of 7,000.00
  Cents Line6 = 0;                // lines 4 + 5
  Cents Line7 = 0;                // total taxable FUTA wages
  Cents Line8 = 0;                // FUTA tax before adjustments
  // Part 3.
  Cents Excluded = 0;  // taxable FUTA wages excluded from state unemployment tax
  Cents Line9 = 0;     // all of them excluded: line 7 x 0.054
  Cents Line10 = 0;    // some: the worksheet's line 7 (every SUI payment taken as on time)
  Cents Worksheet1 = 0, WorksheetCredit = 0;  // the worksheet's lines 1 and 4
  Cents Line11 = 0;                           // the credit reduction (Schedule A)
  // Part 4.
  Cents Line12 = 0;
  Cents Line13 = 0;  // FUTA deposits of the year in the ledger
  Cents Line14 = 0, Line15 = 0;
  // Part 5 (filled when line 12 is more than 500.00): the liability of each quarter, the fourth
  // the rest of line 12 (with the credit reduction), and line 17 = line 12.
  std::array<Cents, 4> Quarter{};
  Cents Line17 = 0;
  bool Part5 = false;
  // Schedule A, by state code; whether the year's credit reduction rates are known (from this
  // program's table or the command line).
  std::vector<ScheduleAState> ScheduleA;
  bool RatesKnown = false;
  bool RatesGiven = false;  // from the command line
  Cents NoStateWages = 0;   // SUI wages of paychecks without a state table (in no state)
  bool LedgerRead = false;
  Cents BookedFuta = 0;  // what the paychecks booked
};
// The journal read behind the check of the year (form_check.h); with `check`, its result goes
// there. `ledger` (may be null) gives line 13; `rates` (may be null) the year's credit reduction
// rates when they are not this program's own.
Form940 Compute940(const ReportInput& in, int year, FormCheck* check = nullptr,
                   const DepositLedger* ledger = nullptr,
                   const CreditReductionRates* rates = nullptr);
Report Report940(const ReportInput& in, const Form940& f);
// Schedule A (Form 940) as a report of its own.
Report ReportScheduleA(const ReportInput& in, const Form940& f);
// The caption of a line-4 box: "4a Fringe benefits", ...
const char* FutaExemptBox(FutaExempt k);

}  // namespace wl
