#include "reports/reconcile.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "data/record_journal.h"
#include "reports/form_check.h"

namespace wl {

namespace {

constexpr const char* kItemNames[kYtdItemCount] = {
    "Gross wages", "Federal income tax", "State income tax", "Local tax 1", "Local tax 2", "SDI",
    "SUI",         "Social security",    "Medicare"};

const char* ChangeText(TotalsChange k) {
  switch (k) {
    case TotalsChange::kBeforeJournal:
      return "totals before the journal named the employee";
    case TotalsChange::kHandEdit:
      return "year-to-date amounts edited by hand";
    case TotalsChange::kUndo:
      return "totals restored by Clear Last Payroll";
    case TotalsChange::kCleared:
      return "cleared by WLCLEAR";
    case TotalsChange::kUnexplained:
      return "totals changed outside the journal";
    case TotalsChange::kDeleted:
      return "employee deleted from WAGELINE.TXT with these totals";
  }
  return "";
}

std::string Amounts(const YtdAmounts& delta) {
  std::string text;
  for (std::size_t i = 0; i < kYtdItemCount; ++i)
    if (delta[i] != 0)
      text += std::string(text.empty() ? "" : ", ") + kItemNames[i] + " " +
              (delta[i] > 0 ? "+" : "") + MoneyText(delta[i]);
  return text;
}

std::string Who(const std::string& name, const std::string& ssn) {
  std::string masked = MaskedSsn(ssn);
  return masked.empty() ? name : name + " (" + masked + ")";
}

}  // namespace

namespace {

std::string LineText(int line, const Date& day, const std::string& who) {
  return "Line " + std::to_string(line) + " (" + IsoDate(day) + "), " + who + ": ";
}

// What the reconciliation needs of the paychecks besides the forms: the year's booked paychecks
// (how many, where the last is, what they added), and the booked paychecks of other years since
// the totals were last cleared (pruned at each clearing).
class ReconcileFold : public ReportFold {
 public:
  explicit ReconcileFold(int year) : year_(year) {}
  void Paycheck(const SettledPaycheck& p, const JournalPlayer& journal) override {
    if (p.Fate != PaycheckFate::kBooked) return;
    const PaycheckEvent& e = *p.Event;
    if (e.PayDate.year == year_) {
      ++count_;
      first_line_ = std::min(first_line_, p.Line);
      last_line_ = std::max(last_line_, p.Line);
      sum_ = AddYtd(sum_, e.YtdAdded());
      return;
    }
    const std::vector<int>& clears = journal.ClearLines();
    const int last_clear = clears.empty() ? 0 : clears.back();
    if (clears.size() != clears_seen_) {
      clears_seen_ = clears.size();
      std::erase_if(other_, [&](const auto& o) { return o.first < last_clear; });
    }
    if (p.Line < last_clear) return;
    // Where its line is: its text is made at the end, for those still wanted then.
    other_.emplace_back(p.Line, p.Offset);
  }
  void Restart() override { *this = ReconcileFold(year_); }
  // The year's paychecks, and those of other years since the totals were last cleared.
  PassPeriod Period() const override {
    PassPeriod p = PassPeriod::Year(year_);
    p.SinceLastClear = true;
    return p;
  }

  int year_;
  int64_t count_ = 0;
  int first_line_ = std::numeric_limits<int>::max();
  int last_line_ = 0;
  YtdAmounts sum_{};
  std::size_t clears_seen_ = 0;
  std::vector<std::pair<int, uint64_t>> other_;  // line, where it starts
};

// The year's booked paychecks before a line (the last WLCLEAR).
class BeforeClearFold : public ReportFold {
 public:
  BeforeClearFold(int year, int clear) : year_(year), clear_(clear) {}
  void Paycheck(const SettledPaycheck& p, const JournalPlayer&) override {
    if (p.Fate != PaycheckFate::kBooked || p.Event->PayDate.year != year_ || p.Line >= clear_)
      return;
    lines_.emplace_back(p.Line,
                        LineText(p.Line, p.Event->PayDate, Who(p.Event->Name, p.Event->Ssn)) +
                            "a paycheck before WLCLEAR on line " + std::to_string(clear_));
  }
  void Restart() override { lines_.clear(); }
  PassPeriod Period() const override { return PassPeriod::Year(year_); }
  int year_, clear_;
  std::vector<std::pair<int, std::string>> lines_;
};

}  // namespace

Reconciliation Reconcile(const ReportInput& in, int year) {
  Reconciliation r;
  r.Year = year;

  // The four quarters of Form 941 against the W-3, in one pass with the rest, behind the check
  // every form runs (whose problems are differences here).
  std::array<Form941Fold, 4> quarters = {Form941Fold({year, 1}), Form941Fold({year, 2}),
                                         Form941Fold({year, 3}), Form941Fold({year, 4})};
  W2Fold w2_fold(year);
  ReconcileFold fold(year);
  RunFormPass(in, FormPeriod::OfYear(year),
              {&quarters[0], &quarters[1], &quarters[2], &quarters[3], &w2_fold, &fold}, r.Check);
  for (const FormProblem& p : r.Check.Problems) r.Differences.push_back(p.Text);
  std::array<Form941, 4> q;
  for (std::size_t i = 0; i < 4; ++i) q[i] = quarters[i].Result();
  const W3Totals w3 = w2_fold.TakeTotals(in);
  auto form_row = [&](std::string item, std::array<Cents, 4> quarter, Cents w3) {
    ReconcileFormRow row;
    row.Item = std::move(item);
    row.Quarters = quarter;
    for (Cents v : quarter) row.QuarterSum += v;
    row.W3 = w3;
    row.Difference = row.QuarterSum - row.W3;
    if (row.Difference != 0)
      r.Differences.push_back("Form 941 " + row.Item + ": the quarters come to " +
                              MoneyText(row.QuarterSum) + ", the W-3 to " + MoneyText(row.W3) +
                              ", a difference of " + MoneyText(row.Difference));
    r.Forms.push_back(std::move(row));
  };
  auto quarters_of = [&](auto line) {
    std::array<Cents, 4> v{};
    for (std::size_t i = 0; i < 4; ++i) v[i] = line(q[i]);
    return v;
  };
  const W3Totals& t = w3;
  form_row("wages (line 2, W-3 box 1)", quarters_of([](const Form941& f) { return f.Line2; }),
           t.Box1);
  form_row("federal income tax (line 3, box 2)",
           quarters_of([](const Form941& f) { return f.Line3; }), t.Box2);
  // Lines 5a and 5b together against boxes 3 and 7: the split of the wage base between wages
  // and tips is the same on both, and their sum is what each paycheck taxed.
  form_row("social security wages and tips (lines 5a + 5b, boxes 3 + 7)",
           quarters_of([](const Form941& f) { return f.Line5aWages + f.Line5bTips; }),
           t.Box3 + t.Box7);
  form_row("Medicare wages (line 5c, box 5)",
           quarters_of([](const Form941& f) { return f.Line5cWages; }), t.Box5);
  form_row("social security withheld (box 4)",
           quarters_of([](const Form941& f) { return f.BookedFica; }), t.Box4);
  form_row("Medicare withheld (box 6)", quarters_of([](const Form941& f) { return f.BookedMcare; }),
           t.Box6);
  if (!in.DataDir.empty() && !r.Check.RegisterCompared)
    r.RegisterNote = "There is no TILLBOX.REG to compare with.";

  // The year's paychecks against WAGELINE.TXT: only while the file still holds this year's totals.
  const int last_line = fold.last_line_;
  const auto& clears = in.Journal.ClearLines;
  const int last_clear = clears.empty() ? 0 : clears.back();
  if (!in.HasEmployeeFile) {
    r.FileNote = "There is no WAGELINE.TXT to compare with.";
    return r;
  }
  if (fold.count_ == 0) {
    r.FileNote = "The journal holds no paychecks of " + std::to_string(year) + ".";
    return r;
  }
  if (last_clear > last_line) {
    r.FileNote = "WLCLEAR cleared the year-to-date totals after the last paycheck of " +
                 std::to_string(year) + " (journal line " + std::to_string(last_clear) +
                 "): WAGELINE.TXT holds a later year's totals.";
    return r;
  }
  r.FileCompared = true;
  const YtdAmounts year_sum = fold.sum_;
  YtdAmounts journal_sum{}, file_sum{};

  // Every employee either the journal or the file knows; the differences between them are the
  // check's (above).
  std::set<std::string> keys;
  for (const JournalEmployee& emp : in.Journal.Employees) keys.insert(emp.Key);
  std::map<std::string, const EmployeeRecord*> records;
  for (const EmployeeRecord& rec : in.Employees()) {
    const std::string key =
        EmployeeKey(rec.Trimmed(EmployeeField::Ssn), rec.Trimmed(EmployeeField::FullName));
    if (records.emplace(key, &rec).second) keys.insert(key);
  }
  std::vector<std::string> gone;
  for (const std::string& key : keys) {
    const JournalEmployee* e = in.Journal.Find(key);
    auto f = records.find(key);
    const YtdAmounts journal = e != nullptr ? e->Totals : YtdAmounts{};
    const YtdAmounts file = f != records.end() ? RecordTotals(*f->second) : YtdAmounts{};
    if (f != records.end()) {
      journal_sum = AddYtd(journal_sum, journal);
      file_sum = AddYtd(file_sum, file);
    } else if (e != nullptr && !IsZero(journal)) {
      // An employee deleted from the file: their paychecks stay in the forms.
      gone.push_back(Who(e->Name, e->Ssn) + " is not in WAGELINE.TXT any more (deleted?): the " +
                     "journal's totals " + Amounts(journal) + " are left out of the comparison");
    }
  }
  for (std::size_t i = 0; i < kYtdItemCount; ++i) {
    ReconcileTotalsRow row;
    row.Item = static_cast<YtdItem>(i);
    row.YearPaychecks = year_sum[i];
    row.Journal = journal_sum[i];
    row.OtherChanges = row.Journal - row.YearPaychecks;
    row.File = file_sum[i];
    row.Difference = row.File - row.Journal;
    r.Totals.push_back(row);
  }

  // What the journal says besides the year's paychecks, since the totals were last cleared: by
  // line, and on one line the employees' changes (by key) before the paychecks.
  std::multimap<int, std::string> explained;
  std::vector<const JournalEmployee*> by_key;
  for (const JournalEmployee& emp : in.Journal.Employees) by_key.push_back(&emp);
  std::sort(by_key.begin(), by_key.end(),
            [](const JournalEmployee* a, const JournalEmployee* b) { return a->Key < b->Key; });
  for (const JournalEmployee* emp : by_key) {
    for (const TotalsChangeLine& c : emp->Changes) {
      if (c.Line < last_clear || c.Kind == TotalsChange::kUnexplained) continue;
      explained.emplace(c.Line, LineText(c.Line, c.Day, Who(emp->Name, emp->Ssn)) +
                                    ChangeText(c.Kind) + ": " + Amounts(c.Delta));
    }
  }
  std::sort(fold.other_.begin(), fold.other_.end());
  if (!fold.other_.empty()) {
    std::string error;
    if (std::unique_ptr<JournalSource> source = OpenJournal(in, &error)) {
      JournalLineReader read(*source);
      JournalEntry entry;
      for (const auto& [line, offset] : fold.other_) {
        if (line < last_clear || !read(offset, entry)) continue;
        const auto* e = std::get_if<PaycheckEvent>(&entry.Event);
        if (e == nullptr) continue;
        explained.emplace(line, LineText(line, e->PayDate, Who(e->Name, e->Ssn)) +
                                    "a paycheck of another year: " + Amounts(e->YtdAdded()));
      }
    }
  }
  if (last_clear > fold.first_line_) {
    BeforeClearFold before(year, last_clear);
    RunJournalPass(in, {&before});
    std::sort(before.lines_.begin(), before.lines_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [line, text] : before.lines_) explained.emplace(line, std::move(text));
  }
  for (auto& [line, text] : explained) r.Explained.push_back(std::move(text));
  for (std::string& g : gone) r.Explained.push_back(std::move(g));
  return r;
}

Report ReportReconcile(const ReportInput& in, const Reconciliation& r) {
  Report out;
  out.Title = "Reconciliation " + std::to_string(r.Year);
  Table forms;
  forms.Title = "Form 941 quarters against the W-3";
  forms.Headers = {"Item", "Q1", "Q2", "Q3", "Q4", "Quarters", "W-3", "Difference"};
  forms.Wrap = 0;  // the items' long names wrap before the amounts leave the line
  for (const ReconcileFormRow& row : r.Forms)
    forms.Add({TextCell(row.Item), MoneyCell(row.Quarters[0]), MoneyCell(row.Quarters[1]),
               MoneyCell(row.Quarters[2]), MoneyCell(row.Quarters[3]), MoneyCell(row.QuarterSum),
               MoneyCell(row.W3), MoneyCell(row.Difference)});
  out.Tables.push_back(std::move(forms));
  if (r.FileCompared) {
    Table totals;
    totals.Title = "The year's paychecks against the year-to-date totals in WAGELINE.TXT";
    totals.Headers = {"Total",         "Paychecks " + std::to_string(r.Year),
                      "Other changes", "Journal",
                      "WAGELINE.TXT",  "Difference"};
    for (const ReconcileTotalsRow& row : r.Totals)
      totals.Add({TextCell(kItemNames[static_cast<std::size_t>(row.Item)]),
                  MoneyCell(row.YearPaychecks), MoneyCell(row.OtherChanges), MoneyCell(row.Journal),
                  MoneyCell(row.File), MoneyCell(row.Difference)});
    out.Tables.push_back(std::move(totals));
  } else {
    out.Notes.push_back(r.FileNote);
  }
  if (!r.Explained.empty()) {
    out.Notes.push_back("Other changes, from the journal:");
    for (const std::string& line : r.Explained) out.Notes.push_back("  " + line);
  }
  if (!r.RegisterNote.empty()) out.Notes.push_back(r.RegisterNote);
  if (r.Differences.empty()) {
    out.Notes.push_back("No differences.");
  } else {
    out.Notes.push_back("Differences:");
    for (const std::string& line : r.Differences) out.Notes.push_back("  " + line);
  }
  AddSkippedNote(in, out);
  return out;
}

}  // namespace wl
