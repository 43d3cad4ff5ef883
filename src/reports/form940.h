// Form 940, the employer's annual federal unemployment (FUTA) tax return, from the journal's
// booked paychecks.
#pragma once

#include <array>

#include "reports/form_common.h"

namespace wl {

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
Form940 Compute940(const ReportInput& in, int year);
Report Report940(const ReportInput& in, const Form940& f);

}  // namespace wl
