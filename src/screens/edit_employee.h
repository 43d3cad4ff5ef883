// Edit Employee and its sub-screens, Edit SDI/LWH, Edit Year to Date, Form W-4 and Pre-tax
// Deductions. They edit the record buffer through form slots 0 to 33, 35 to 45, 47 to 55, 56 to
// 60 and 61 to 80.
#pragma once

#include <string_view>

#include "screens/screen_context.h"
#include "ui/keycodes.h"

namespace wl {

// What Edit Employee keeps while it is open; the sub-screens mark themselves visited.
struct EmployeeScreenState {
  bool Adding = false;      // "Add New Employee"
  bool IsTemplate = false;  // the record is the template (record 1): no checks
  bool SdiLwhVisited = false;
  bool YtdVisited = false;
};

// Runs the screen on ctx.record. Returns 10 when the values were checked and packed into the
// record buffer, 27 when the user left without saving (the buffer is then unchanged).
KeyCode EditEmployee(ScreenContext& ctx, std::string_view title, bool adding, bool is_template);

// The sub-screens, opened from Edit Employee with its slots filled; they change only their own
// slots and return on Esc or done.
void EditSdiLwh(ScreenContext& ctx, EmployeeScreenState& state);
void EditYtd(ScreenContext& ctx, EmployeeScreenState& state);
// Form W-4 (Ctrl-W): the kind of form and the Steps 2, 3, 4(a) and 4(b) of a 2020-or-later one.
void EditFormW4(ScreenContext& ctx);
// Pre-tax Deductions (Ctrl-D): for each employee deduction, the taxes it is taken out before and
// its Form W-2 box 12 code. The user starts on deduction `deduction` (1 or 2).
void EditPretaxDeductions(ScreenContext& ctx, int deduction);

}  // namespace wl
