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
//
// The period: a fold says which pay dates it reads. With an index of the journal in the user's
// cache (journal_index.h), the pass starts at the first line of the earliest year of the folds'
// periods (or at the last WLCLEAR), with what the lines before it left restored from the index,
// and reads on to the end of the journal: a report of one year of a journal of many reads that
// year and what follows it. A fold that needs the years before (the deposit schedule's
// liabilities) keeps what it found in the index too, and starts there with the rest. Without an
// index, or when a line read names one before the start, the pass reads the whole journal. Every
// pass leaves the index matching the journal (written anew, or extended over what was added since).
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_history.h"
#include "journal/journal_scan.h"
#include "reports/report_input.h"

namespace wl {

// Which paychecks a fold reads: those of the pay dates from `From` to `To` (DateKey), and with
// `SinceLastClear` every paycheck from the last WLCLEAR line on as well; or, `Whole`, every
// paycheck of the journal.
struct PassPeriod {
  bool Whole = true;
  int32_t From = std::numeric_limits<int32_t>::min();
  int32_t To = std::numeric_limits<int32_t>::max();
  bool SinceLastClear = false;
  static PassPeriod Days(const Date& from, const Date& to) {
    return {false, DateKey(from), DateKey(to), false};
  }
  static PassPeriod Year(int year) {
    return {false, year * 10000 + 101, year * 10000 + 1231, false};
  }
  // The paychecks of both.
  friend PassPeriod operator|(const PassPeriod& a, const PassPeriod& b) {
    if (a.Whole || b.Whole) return {};
    return {false, std::min(a.From, b.From), std::max(a.To, b.To),
            a.SinceLastClear || b.SinceLastClear};
  }
};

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
  // A hint that a paycheck of this employee (by the player's number) is likely settled soon: a
  // fold with a table of employees may fetch the employee's place in it into the cache.
  virtual void Prefetch(std::size_t employee) const { (void)employee; }
  // The paychecks the fold reads. A pass gives a fold of a period every paycheck of it (and
  // perhaps others), and may leave out paychecks, and lines to Played, that come before the
  // first line of the period's earliest year; a fold of the whole journal (as by default) gets
  // every line.
  virtual PassPeriod Period() const { return {}; }

  // A fold that needs what came before its period (a whole history) may keep what it found in
  // the journal's index instead, beside the player's state, to be started with it there: its
  // kind of state names it (empty: it keeps none). Its Period is then what it reads after such a
  // state; a pass that has no state of its kind where it would start reads the whole journal
  // (and makes the index anew, with states of the kind). The state is what the paychecks
  // settled so far gave (those still held are settled after it).
  virtual std::string_view StateKind() const { return {}; }
  virtual void SaveState(std::string& out) const { (void)out; }
  // On a fold as Restart() leaves it; false when the bytes are not a state of its kind.
  virtual bool RestoreState(std::string_view bytes) {
    (void)bytes;
    return false;
  }
  // The folds that keep a state: this one when it does, or those it hands paychecks on to.
  virtual void Keepers(std::vector<ReportFold*>& out) {
    if (!StateKind().empty()) out.push_back(this);
  }
};

// The journal of `in` as a source; nullptr with `error` set when it cannot be opened (an input
// without a journal reads as an empty one).
std::unique_ptr<JournalSource> OpenJournal(const ReportInput& in, std::string* error);

// One pass with the folds; fills in.Journal. False when the journal could not be read
// (in.Journal.Error says why).
bool RunJournalPass(const ReportInput& in, std::initializer_list<ReportFold*> folds);

// Lines of a journal read again by where they start (for a fold that kept only that of some
// lines), a window of the file at a time: lines asked for in their order cost one read a window.
class JournalLineReader {
 public:
  explicit JournalLineReader(JournalSource& source) : source_(source) {}
  // The line that starts at `offset`, as its entry; false when it cannot be read as one.
  bool operator()(uint64_t offset, JournalEntry& entry);

 private:
  bool Load(uint64_t offset, std::size_t n);
  bool Find(uint64_t offset, std::string_view& line);
  JournalSource& source_;
  std::string buf_;
  uint64_t at_ = 0;
  JournalFields fields_;
};

}  // namespace wl
