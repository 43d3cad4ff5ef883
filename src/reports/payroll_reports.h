// The payroll register (every paycheck of a span of days, with totals) and an employee's
// earnings record for a year (by pay date and by quarter).
#pragma once

#include <string>
#include <string_view>

#include "reports/report_input.h"

namespace wl {

Report RegisterReport(const ReportInput& in, const Date& from, const Date& to);

// Finds the employee a report names: the digits of a social security number, or a name (in any
// case; a part of a name when only one employee's name holds it). Returns the journal's key, or
// an empty string with `error` set.
std::string FindEmployee(const ReportInput& in, std::string_view name_or_ssn, std::string& error);
Report EmployeeReport(const ReportInput& in, const std::string& key, int year);

// What a paycheck's lines add up to in the register and the earnings record.
struct PaycheckSums {
  Cents Hours = 0;  // hundredths
  Cents Gross = 0, Adjustments = 0, Fwh = 0, Swh = 0, Lwh = 0, Fica = 0, Mcare = 0, Sdi = 0,
        Sui = 0, Deductions = 0, Net = 0, Employer = 0;
  int Count = 0;
  void Add(const PaycheckEvent& p);
};

}  // namespace wl
