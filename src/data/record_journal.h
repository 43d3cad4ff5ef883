// The journal lines of the changes the main menu and the utilities make to employee records:
// "Clear Last Payroll", a hand edit of the year-to-date amounts, and the day they are made on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"
#include "journal/journal_events.h"
#include "platform/dos.h"

namespace wl {

// The nine year-to-date amounts of a record (a damaged one counts as 0).
YtdAmounts RecordTotals(const EmployeeRecord& rec);

// The day a change is journaled on: the program's MM/DD/YY date, or DOS's date when the text is
// not a date.
Date JournalDay(Dos& dos, std::string_view today_text);

// "Clear Last Payroll" of `before`, giving `after`.
UndoEvent UndoFor(const EmployeeRecord& before, const EmployeeRecord& after, const Date& day);

// The hand edit that turned the totals of `before` into those of `after`; nothing when the
// totals did not change.
std::optional<YtdEditEvent> YtdEditFor(const EmployeeRecord& before, const EmployeeRecord& after,
                                       const Date& day);

// Opening balances of the employee of `rec`: each tax's wages changed from `before` to `after`
// with the totals unchanged. Nothing for a record that names no one.
std::optional<OpeningEvent> OpeningFor(const EmployeeRecord& rec, const TaxWages& before,
                                       const TaxWages& after, const Date& day);

// The delete of the employee of `rec`: their number, name and totals. Nothing for a record that
// names no one (no number and no name), whose lines the journal could not hold either.
std::optional<DeleteEvent> DeleteFor(const EmployeeRecord& rec, const Date& day);

// The change of social security number or name from `before` to `after` that changes how the
// journal names the employee; nothing when it stays the same.
std::optional<RenameEvent> RenameFor(const EmployeeRecord& before, const EmployeeRecord& after,
                                     const Date& day);

// The journal's last line may stand for a change whose record was never written: the program
// ended between the two, or could not even append the line that takes it back. At start-up
// such a line is taken back when the employee file clearly shows the state before the change
// (a paycheck, undo or hand edit whose employee holds the totals from before it, or a clearing
// after which totals remain). Nothing is done when the file is ambiguous or cannot be read.
enum class JournalRepair { kNothing, kTakenBack, kFailed };
JournalRepair RepairJournalTail(Dos& dos, const Date& day);

}  // namespace wl
