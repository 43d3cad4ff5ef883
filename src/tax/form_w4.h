// The Form W-4 facts of an employee record, as the federal step hands them to the federal module:
// which kind of form the employee gave (2019 or earlier, with allowances, or 2020 or later), and
// for a 2020-or-later form its Step 2 box and its Step 3, 4(a) and 4(b) amounts. Step 4(c) is the
// record's FwhExtra, the extra withholding of either kind of form.
#pragma once

#include <optional>
#include <string_view>

#include "data/records.h"
#include "ui/number_text.h"

namespace wl {

struct FormW4 {
  bool From2020 = false;  // W4Form "2"
  bool Step2 = false;     // W4Step2 "Y": the multiple-jobs box is checked
  Money Step3 = 0;        // annual credits, cents
  Money Step4a = 0;       // annual other income, cents
  Money Step4b = 0;       // annual deductions, cents
};

// A Step amount as the record and the Form W-4 screen hold it: whole dollars, such as 2000 or
// 2000.00 (blanks around it allowed, no sign, no cents); a blank text is 0. Returns the cents,
// or nothing when the text is not such an amount.
std::optional<Money> W4DollarsToCents(std::string_view text);

// Reads the W-4 fields of the record. A blank or zero W4Form is a form from 2019 or earlier,
// whose Step fields are not read. False, with `out` left as a 2019-or-earlier form, when a field
// that counts holds something no screen writes (W4Form other than "2", a Step 2 box other than
// Y or N, a Step amount that is not whole dollars): such a record must not be paid.
bool ReadFormW4(const EmployeeRecord& rec, FormW4& out);

}  // namespace wl
