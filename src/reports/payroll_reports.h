// The payroll register (every paycheck of a span of days, with totals) and an employee's
// earnings record for a year (by pay date and by quarter).
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "reports/report_input.h"

namespace wl {

// The register as a report (its rows held in memory).
Report RegisterReport(const ReportInput& in, const Date& from, const Date& to);
// The register written to `out` as it is made, text or CSV: one pass over the journal for the
// paychecks' fates, the totals and the columns' widths, a second over the days of the register
// for the rows. Memory does not grow with the rows unless the journal's paychecks of those days
// are out of pay-date order (then they are held and sorted). False when the journal cannot be
// read (in.Journal.Error); nothing is written then.
// `read` is called after the first pass, before anything is written. The text is fitted to
// `width` as RenderText fits the register held whole.
bool WriteRegister(const ReportInput& in, const Date& from, const Date& to, bool csv,
                   std::ostream& out, const std::function<void()>& read = {},
                   std::size_t width = kTextWidth);

// Finds the employee a report names: the digits of a social security number, or a name (in any
// case; a part of a name when only one employee's name holds it). Returns the journal's key, or
// an empty string with `error` set.
// FindEmployee reads the journal first when no pass has.
std::string FindEmployee(const ReportInput& in, std::string_view name_or_ssn, std::string& error);
Report EmployeeReport(const ReportInput& in, const std::string& key, int year);
// Both in one pass (two when the employee's name matched only late in the journal): the report
// of the employee that `name_or_ssn` names, or nullopt with `error` set.
std::optional<Report> EmployeeReportFor(const ReportInput& in, std::string_view name_or_ssn,
                                        int year, std::string& error);

// What a paycheck's lines add up to in the register and the earnings record.
struct PaycheckSums {
  Cents Hours = 0;  // hundredths
  Cents Gross = 0, Adjustments = 0, Fwh = 0, Swh = 0, Lwh = 0, Fica = 0, Mcare = 0, Sdi = 0,
        Sui = 0, Deductions = 0, Net = 0, Employer = 0;
  int Count = 0;
  void Add(const PaycheckEvent& p);
};

}  // namespace wl
