// The employer's returns from the journal's booked paychecks: Form 941 for a quarter and Form 940
// for a year (form941.h, form940.h), the W-2 of each employee with the W-3 totals (w2_forms.h),
// and the state's quarterly wage list.
// Each is worked out as a plain struct of the form's lines (what the tests check) and then laid
// out as a report.
#pragma once

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "reports/form940.h"
#include "reports/form941.h"
#include "reports/report_input.h"
#include "reports/report_pass.h"
#include "reports/w2_forms.h"

namespace wl {

struct FormCheck;  // form_check.h

// Each Compute function reads the journal once with the form's fold behind the check of the
// form's period (form_check.h), which leaves a paycheck written twice out; with `check`, the
// check's result goes there (whether the form may be printed is the caller's to decide).

struct StateWageLine {
  std::string Key, Ssn, Name;
  Cents Gross = 0;     // wages subject to SUI
  Cents OverBase = 0;  // the part above the SUI wage base
  Cents Taxable = 0;
  // The employee's SUI: Set Up Company's employee SUI, or the state's unemployment program
  // (New Jersey's UI/WF/SWF, Pennsylvania's UC) for a state with settings of its own.
  Cents EmployeeSui = 0, EmployerSui = 0;
};
struct StateWageList {
  std::string State;  // the state table code of the paychecks; empty when they have none
  // The state's unemployment account number, the employer's SUI rate (percent, as typed) and the
  // state's SUI wage base (0: none): from its line in WAGELINE.STX, else from Set Up Company
  // (whose State ID stands for the account of the company's own state, or of its only state).
  std::string Account;
  std::string Rate;
  Cents Base = 0;
  std::vector<StateWageLine> Lines;
  StateWageLine Total;
};
std::vector<StateWageList> ComputeStateWages(const ReportInput& in, const Quarter& q,
                                             FormCheck* check = nullptr);
Report ReportStateWages(const ReportInput& in, const Quarter& q,
                        const std::vector<StateWageList>& lists);

}  // namespace wl
