// Edit Employee and its sub-screens, Edit SDI/LWH, Edit Year to Date, Form W-4, Pre-tax
// Deductions, State Certificate, Overtime and Tips and Opening Balances. They edit the record
// buffer through form slots 0 to 33, 35 to 45, 47 to 55, 56 to 60 and 61 to 80, the employee's
// values of WAGELINE.EMX (ScreenContext::extras) through slots 81 to 94, and each tax's wages of
// the year (ScreenContext::wages) through slots 95 to 102.
#pragma once

#include <string_view>

#include "data/employee_extras.h"
#include "screens/screen_context.h"
#include "ui/form_slots.h"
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

// The slots of the values kept in WAGELINE.EMX: the certificate lines in the order of
// CertificateLines() (certificate_lines.h), then the overtime pay rate, its multiple and the two
// tipped occupation codes.
inline constexpr int kCertificateFirstSlot = 81;
inline constexpr int kCertificateLastSlot = 90;
inline constexpr int kOvertimeFirstSlot = 91;
inline constexpr int kOvertimeLastSlot = 94;
// The employee's values into their slots and back (a key this program does not know stays in
// `extras` as it was; a value left blank removes its key).
void UnpackExtras(const EmployeeExtras& extras, FormSlots& slots);
void PackExtras(const FormSlots& slots, EmployeeExtras& extras);
// State Certificate (Ctrl-T): the certificate lines; the user starts on slot `start` (the first
// line when it is not one of them).
void EditStateCertificate(ScreenContext& ctx, int start = kCertificateFirstSlot);
// Overtime and Tips (Ctrl-O): the overtime pay rate, its multiple, the tipped occupation codes.
void EditOvertimeTips(ScreenContext& ctx);

// Each tax's wages of the year, in the tax masks' bit order (FWH, SWH, LWH, SDI, SUI, FUTA, FICA,
// MCARE), one slot each; their window stands right of Edit Year to Date's.
inline constexpr int kWagesFirstSlot = 95;
inline constexpr int kWagesLastSlot = 102;
void UnpackWages(const EmployeeWages& wages, FormSlots& slots);
void PackWages(const FormSlots& slots, EmployeeWages& wages);
// Opening Balances (Ctrl-B): each tax's wages of the year, which the employee's totals stand
// with (a start in mid-year, totals from before the journal). Edit Year to Date opens the same
// window after it when its totals were changed, each wage moved first by the change of the
// gross.
void EditOpeningBalances(ScreenContext& ctx);

}  // namespace wl
