// A check written by hand outside the program (a bonus paid on a check of the company's own
// book), booked afterwards: Ctrl-K on the main menu opens its window for the selected employee,
// where the user types its date, its gross and each tax as written on it, and each tax's wages
// (blank: the gross, for the taxes the employee pays). Booking raises the year-to-date totals
// (and the copies "Clear Last Payroll" restores, so that it never takes the check back) and
// journals it as a paycheck of its own kind, with the employer's shares figured as for a paycheck.
// Nothing is typed into Tillbox: the check was written there, or by hand, already.
#pragma once

#include "journal/journal_events.h"
#include "payrun/payroll_context.h"

namespace wl {

// What the user typed: the day, the gross and each tax withheld (in the order of the totals:
// gross, FWH, SWH, LWH 1, LWH 2, SDI, SUI, FICA, MCARE), and each tax's wages in the bit order
// of the tax masks, with which of them were typed.
struct HandCheckEntry {
  Date Day;
  YtdAmounts Amounts{};
  TaxWageSums Wages{};
  std::array<bool, 8> WagesTyped{};
};

// The check of the employee of ctx.record as its journal line holds it: each tax's wages (the
// gross for one not typed, 0 for a tax the employee does not pay), the part under each yearly
// ceiling, the employer's shares and the totals before it. ctx.settings and ctx.YtdWages are
// those of the booking.
PaycheckEvent HandCheckFor(PayrollContext& ctx, const HandCheckEntry& entry);

// Raises the year-to-date totals of `rec` and their copies by the check; false (and `rec`
// unchanged) when an amount is damaged or a sum does not fit its field.
bool BookHandCheck(EmployeeRecord& rec, const PaycheckEvent& check);

// The window, over the main menu. Returns 10 when the check was booked, 27 when it was left.
KeyCode HandCheck(PayrollContext& ctx);

}  // namespace wl
