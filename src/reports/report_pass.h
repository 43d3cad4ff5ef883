// One pass over the journal for every report: the journal read as a stream (journal_scan.h),
// played one event at a time (JournalPlayer), and each paycheck, once its fate is settled,
// folded into the running state of each report asked for. A fold is a small state object of
// one report; a pass feeds any number of them, so that a report made of others (the
// reconciliation) reads the journal once.
//
// Void lines: a void line takes back the line it names as if it had never been written, so that
// line must not be played before its void line is seen. The pass plays each line a few lines
// late and looks for a void line's line among those not yet played; a void line almost always
// follows its line at once. When one names a line further back (or a line that is not there),
// the pass is played again from the start with every void line worked out first.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "journal/journal_history.h"
#include "journal/journal_scan.h"
#include "reports/report_input.h"

namespace wl {

class ReportFold {
 public:
  virtual ~ReportFold() = default;
  // A paycheck whose fate is settled (booked, taken back or voided), with the journal as
  // played so far (its employees, by the paycheck's `Employee`).
  virtual void Paycheck(const SettledPaycheck& p, const JournalPlayer& journal) = 0;
  // Every line as it is played, in journal order, before its paycheck (if it is one) is
  // settled. The entry is not to be kept.
  virtual void Played(const JournalEntry& entry) { (void)entry; }
  // A hand edit with each tax's wages, or opening balances (never one that a void line takes
  // back): what it adds to the forms on its day. It comes as its line is played, but after the
  // employee's paycheck before it is settled when the journal still held that one back, so that
  // every fold sees the employee's lines in journal order.
  virtual void Entered(const EnteredAmounts& a, const JournalPlayer& journal) {
    (void)a;
    (void)journal;
  }
  // Back to the state before the first paycheck, for a pass played again.
  virtual void Restart() = 0;
};

// The journal of `in` as a source; nullptr with `error` set when it cannot be opened (an input
// without a journal reads as an empty one).
std::unique_ptr<JournalSource> OpenJournal(const ReportInput& in, std::string* error);

// One pass with the folds; fills in.Journal. False when the journal could not be read
// (in.Journal.Error says why).
bool RunJournalPass(const ReportInput& in, std::initializer_list<ReportFold*> folds);

}  // namespace wl
