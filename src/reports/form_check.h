// The check every form runs over the journal for its period before it prints or writes anything
// (Form 941, Schedule B, Form 940, the W-2s with the W-3 and the EFW2 file, the state wage list):
//
//   - journal lines that cannot be read (damaged in place, a malformed value, a kind or format
//     of a later Wageline) and that may hold a change of the period's year: whatever they held
//     is missing from the form. A line torn by an interruption while it was written is no
//     problem: its change never happened (the journal's line is flushed before the record is
//     written), and should the record hold it after all, the totals say so below;
//   - a paycheck written twice (the same line again: the same employee, pay date, amounts and
//     totals before it) with its pay date in the period: the form would count it twice;
//   - totals that the journal does not explain: a paycheck of the year that found other totals
//     than the journal's before it (a paycheck missing from the journal, or a change made without
//     one), and, while WAGELINE.TXT holds the year's totals, an employee whose totals there are
//     not the journal's;
//   - the host's register TILLBOX.REG against the year's paychecks (when the data directory has
//     one), read with the host's own reader and matched by the rule of WAGELINE's start-up check
//     (a check to the same payee for the same amount, a booked paycheck served first): a paycheck
//     booked whose check is not in the register, a check whose paycheck was taken back by Clear
//     Last Payroll, and a payroll check (one with a "Payroll:Gross" line) that no paycheck of the
//     journal stands for. A check written by hand outside Wageline and booked afterwards is not
//     one Wageline typed: it need not be in the register, and it stands for a payroll check of
//     its payee and amount that the user recorded there.
//
// Each of these is a problem, stated with its true amount, and refuses the form; printed anyway
// (--force), every page of it says what it leaves out. The check is a fold in front of the
// forms' own folds (one pass of the journal for both): every paycheck reaches them except the
// second copy of a paycheck written twice, which a forced form leaves out.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "paper/form_worksheet.h"
#include "reports/report_pass.h"
#include "reports/report_table.h"

namespace wl {

// The period a form covers: a year, or one quarter of it.
struct FormPeriod {
  int Year = 0;
  int QuarterNumber = 0;  // 1 to 4; 0: the whole year
  static FormPeriod OfYear(int year) { return {year, 0}; }
  static FormPeriod OfQuarter(const Quarter& q) { return {q.Year, q.Number}; }
  bool Holds(const Date& d) const;
  // "2026", "the 2nd quarter of 2026".
  std::string Name() const;
};

enum class FormProblemKind {
  kUnreadableLine,  // a journal line that cannot be read
  kDuplicate,       // a paycheck line written twice
  kUnexplained,     // totals before a paycheck that the journal does not explain
  kFileDiffers,     // WAGELINE.TXT holds other totals than the journal
  kRegister,        // the host's register and the journal disagree
};

struct FormProblem {
  FormProblemKind Kind = FormProblemKind::kUnreadableLine;
  int Line = 0;      // the journal line it is about (0: none)
  std::string Text;  // one sentence: what, whose, and how much
};

// What the journal says besides the paychecks that a form still shows without refusing: the
// changes of the totals it explains (a hand edit, the totals before the journal, opening
// balances, an employee deleted) and a torn line.
struct FormNote {
  int Line = 0;
  std::string Text;
};

struct FormCheck {
  FormPeriod Period;
  std::vector<FormProblem> Problems;  // each one refuses the form
  std::vector<FormNote> Notes;
  bool RegisterCompared = false;  // the data directory has a register that was read
  bool Refuses() const { return !Problems.empty(); }
  // The lines a form printed over its problems carries on every page: what it leaves out.
  std::vector<std::string> LeavesOut() const;
  // One line for the top of each printed page and for the CSV's column.
  std::string PageNotice() const;
};

// The check as a fold, in front of the forms' folds: give it to RunJournalPass instead of them.
class FormCheckFold : public ReportFold {
 public:
  FormCheckFold(const FormPeriod& period, std::initializer_list<ReportFold*> forms);
  void Paycheck(const SettledPaycheck& p, const JournalPlayer& journal) override;
  void Played(const JournalEntry& entry) override;
  void Entered(const EnteredAmounts& a, const JournalPlayer& journal) override;
  void Restart() override;
  // The check's year with what its forms read.
  PassPeriod Period() const override {
    PassPeriod p = PassPeriod::Year(period_.Year);
    for (const ReportFold* f : forms_) p = p | f->Period();
    return p;
  }
  void Prefetch(std::size_t employee) const override {
    for (const ReportFold* f : forms_) f->Prefetch(employee);
  }
  void Keepers(std::vector<ReportFold*>& out) override {
    for (ReportFold* f : forms_) f->Keepers(out);
  }
  // Keep the year's paychecks for the comparison with the host's register (RunFormPass asks for
  // it when the data directory holds one).
  void KeepForRegister(bool keep) { keep_for_register_ = keep; }
  // After a pass: whether it must be played again, because a paycheck may be the copy of one
  // far before it (the next pass knows which to look at). Call Restart() for the next pass.
  bool WantsAnotherPass() const { return !unresolved_.empty() && !looking_; }
  // After the pass: the lines that were not read (in.Journal.Skipped, looked at again in the
  // journal's text) and the totals (in.Journal's employees against WAGELINE.TXT).
  FormCheck Result(const ReportInput& in) const;

 private:
  // TILLBOX.REG of in.DataDir against the year's paychecks.
  void CompareRegister(const ReportInput& in, FormCheck& c) const;
  // Whether the employee's paycheck of this line found other totals than the journal's.
  static bool Unexplained(const SettledPaycheck& p, const JournalPlayer& journal);
  // A paycheck of the year, for the register: booked or taken back.
  struct Booked {
    uint64_t Key = 0;  // the hash of its register key (payee and net pay)
    int Line = 0;
    int UndoneAt = 0;  // the undo's line, for one taken back
    int32_t Date = 0;
    uint32_t Employee = 0;
    Money Net = 0;
    bool TakenBack = false;
    bool ByHand = false;  // a check written by hand: not typed into the register by Wageline
  };
  // The line of a paycheck: its checksum and pay date, with its line number.
  struct Seen {
    uint32_t Id = 0;
    int32_t Date = 0;
    int Line = 0;
  };
  struct Copy {
    int Line = 0, FirstLine = 0;
    Date PayDate;
    std::string Name, Ssn;
    Money Gross = 0, Net = 0;
    bool InPeriod = false;
  };
  FormPeriod period_;
  std::vector<ReportFold*> forms_;
  bool keep_for_register_ = false;
  std::vector<Booked> booked_;
  // A copy of a paycheck line found other totals than the journal's before it (the journal had
  // already added the first): only such a paycheck is looked at. Each employee's last booked
  // paycheck of the year is kept, for a copy right after its line; a copy further on (rare) is
  // found in a second pass, which keeps the paychecks of those employees alone.
  std::vector<Seen> last_;                               // by employee
  std::vector<std::pair<std::size_t, int>> unresolved_;  // employee, line: a copy of an older one?
  bool looking_ = false;                                 // the second pass
  std::unordered_map<std::size_t, std::vector<Seen>> watched_;  // by employee, in the second pass
  std::vector<Copy> copies_;
  int first_line_ = 0;  // the first and last booked paycheck of the year
  int last_line_ = 0;
};

// One pass of the journal with `forms` behind the check of `period`. False when the journal could
// not be read (in.Journal.Error says why; `check` is then empty).
bool RunFormPass(const ReportInput& in, const FormPeriod& period,
                 std::initializer_list<ReportFold*> forms, FormCheck& check);
// The same where the caller may not want the check (`check` null).
bool RunFormPass(const ReportInput& in, const FormPeriod& period,
                 std::initializer_list<ReportFold*> forms, FormCheck* check);

// The nine year-to-date amounts as "Gross wages +1,140.00, Federal income tax +110.80" (the ones
// that are not 0); the names of the totals.
std::string YtdAmountsText(const YtdAmounts& a, bool signs = true);
const char* YtdItemName(YtdItem item);
// "Ann Able (XXX-XX-0001)".
std::string WhoText(const std::string& name, const std::string& ssn);

// A form's report printed over its problems: the title says so, the heading lists what it leaves
// out, and every table gets a last column with the notice, so a spreadsheet keeps it with each
// row.
void MarkForced(const FormCheck& check, Report& report);
// A form's worksheet printed over its problems: the title says so, the heading lists them (each
// page carries the notice through RenderWorksheets' `page_notice`).
void MarkForced(const FormCheck& check, paper::FormWorksheet& sheet);

}  // namespace wl
