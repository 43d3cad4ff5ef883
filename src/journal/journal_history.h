// What the journal's lines add up to: every paycheck with its fate (booked, taken back by
// "Clear Last Payroll", or voided because its booking did not happen), and per employee the
// year-to-date totals that WAGELINE.TXT holds according to the journal, with every change of
// those totals that was not a paycheck.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "journal/journal_reader.h"

namespace wl {

enum class PaycheckFate {
  kBooked,
  kTakenBack,  // by a later "Clear Last Payroll"
  kVoided,     // the booking did not happen (its record could not be written)
};

struct JournalPaycheck {
  const PaycheckEvent* Event = nullptr;
  int Line = 0;
  uint32_t Id = 0;
  PaycheckFate Fate = PaycheckFate::kBooked;
  int UndoneAtLine = 0;  // the line of the undo or void, when not booked
  std::string Key;       // EmployeeKey of the paycheck
};

// A change of an employee's totals that is not a paycheck, and how much it changed each total.
enum class TotalsChange {
  kBeforeJournal,  // the totals the employee already had when the journal first named them
  kHandEdit,       // an edit of the year-to-date amounts
  kUndo,           // "Clear Last Payroll" restored totals other than those before the paycheck
  kCleared,        // WLCLEAR
  kUnexplained,    // a paycheck found totals other than the journal's (a change not journaled)
};

struct TotalsChangeLine {
  int Line = 0;
  Date Day;
  TotalsChange Kind = TotalsChange::kHandEdit;
  YtdAmounts Delta{};
};

struct JournalEmployee {
  std::string Key;
  std::string Ssn;      // as last written
  std::string Name;     // as last written
  YtdAmounts Totals{};  // what WAGELINE.TXT holds according to the journal
  bool Known = false;   // some line gave the totals (otherwise they are taken as blank)
  std::vector<std::size_t> Paychecks;  // indexes into JournalHistory::Paychecks
  std::vector<TotalsChangeLine> Changes;
};

// A line that the history could not match: it changes no report, but the reader should know.
struct JournalNote {
  int Line = 0;
  std::string Text;
};

struct JournalHistory {
  JournalContents Contents;                // owns the events the paychecks point to
  std::vector<JournalPaycheck> Paychecks;  // every paycheck line, in journal order
  std::map<std::string, JournalEmployee> Employees;
  std::vector<int> ClearLines;  // the lines of WLCLEAR, in order
  std::vector<JournalNote> Notes;

  JournalHistory() = default;
  JournalHistory(const JournalHistory&) = delete;
  JournalHistory& operator=(const JournalHistory&) = delete;
  JournalHistory(JournalHistory&&) = default;
  JournalHistory& operator=(JournalHistory&&) = default;
};

// Plays the journal's events in order:
// - a paycheck adds its amounts to the employee's totals;
// - a void line takes its paycheck out as if it had never been written;
// - an undo takes back the employee's last paycheck when that paycheck is still booked, was paid
//   on the date the undo clears and found the totals the undo restores (a second undo of the
//   same paycheck takes nothing back), and sets the totals to those it restored;
// - a hand edit sets the totals to its new amounts; WLCLEAR sets every employee's totals to 0;
// - a change of number or name moves the employee's paychecks and totals to the new name.
JournalHistory BuildHistory(JournalContents contents);

// Sum of two sets of totals, and their difference.
YtdAmounts AddYtd(const YtdAmounts& a, const YtdAmounts& b);
YtdAmounts SubtractYtd(const YtdAmounts& a, const YtdAmounts& b);
bool IsZero(const YtdAmounts& a);

}  // namespace wl
