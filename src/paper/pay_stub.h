// Pay stubs on plain paper, two to a page of US Letter with a tear-off line between them: for
// employers who pay by direct deposit or have no pre-printed check stock. Each stub shows the
// company, the employee, the pay date and period, the hours and rates, the gross pay, every tax and
// deduction with this check's amount and the year to date, and the net pay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wl::paper {

struct StubEarning {
  std::string Name;   // "Rate 1", "Salary", "Commission", an adjustment's description
  std::string Hours;  // as entered ("40.00"), empty when the line has none
  std::string Rate;   // "15.00", a commission's percentage, or empty
  int64_t Amount = 0;
};

struct StubItem {
  std::string Name;
  int64_t ThisCheck = 0;
  int64_t YearToDate = 0;
};

struct PayStub {
  std::vector<std::string> Company;   // name first, then address lines
  std::vector<std::string> Employee;  // name first, then address lines
  std::string EmployeeId;             // such as the last four digits of the SSN
  std::string PayDate;
  std::string Period;  // "Weekly", ...
  std::vector<StubEarning> Earnings;
  StubItem Gross;
  std::vector<StubItem> Taxes;
  std::vector<StubItem> Deductions;
  std::vector<StubItem> NetAdjustments;  // added to the net pay as they are (signed)
  StubItem Net;
  std::string TotalHours;  // empty when none
};

// The PDF of the stubs, two to a page. Empty when no PDF could be made.
std::string RenderPayStubs(const std::vector<PayStub>& stubs);

}  // namespace wl::paper
