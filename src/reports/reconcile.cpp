#include "reports/reconcile.h"

#include <algorithm>
#include <map>
#include <set>

#include "data/record_journal.h"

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

Reconciliation Reconcile(const ReportInput& in, int year) {
  Reconciliation r;
  r.Year = year;

  // The four quarters of Form 941 against the W-3.
  std::array<Form941, 4> q;
  for (int i = 0; i < 4; ++i) q[static_cast<std::size_t>(i)] = Compute941(in, Quarter{year, i + 1});
  const W2Year w2 = ComputeW2(in, year);
  auto form_row = [&](std::string item, Cents Form941::*line, Cents W3Totals::*box) {
    ReconcileFormRow row;
    row.Item = std::move(item);
    for (std::size_t i = 0; i < 4; ++i) {
      row.Quarters[i] = q[i].*line;
      row.QuarterSum += row.Quarters[i];
    }
    row.W3 = w2.Totals.*box;
    row.Difference = row.QuarterSum - row.W3;
    if (row.Difference != 0)
      r.Differences.push_back("Form 941 " + row.Item + ": the quarters come to " +
                              MoneyText(row.QuarterSum) + ", the W-3 to " + MoneyText(row.W3));
    r.Forms.push_back(std::move(row));
  };
  form_row("wages (line 2, W-3 box 1)", &Form941::Line2, &W3Totals::Box1);
  form_row("federal income tax (line 3, box 2)", &Form941::Line3, &W3Totals::Box2);
  form_row("social security wages (line 5a, box 3)", &Form941::Line5aWages, &W3Totals::Box3);
  form_row("Medicare wages (line 5c, box 5)", &Form941::Line5cWages, &W3Totals::Box5);
  form_row("social security withheld (box 4)", &Form941::BookedFica, &W3Totals::Box4);
  form_row("Medicare withheld (box 6)", &Form941::BookedMcare, &W3Totals::Box6);

  // The year's paychecks against WAGELINE.TXT: only while the file still holds this year's totals.
  const auto paychecks = BookedPaychecks(in.History, year);
  int last_line = 0;
  for (const JournalPaycheck* p : paychecks) last_line = std::max(last_line, p->Line);
  const auto& clears = in.History.ClearLines;
  const int last_clear = clears.empty() ? 0 : clears.back();
  if (!in.HasEmployeeFile) {
    r.FileNote = "There is no WAGELINE.TXT to compare with.";
    return r;
  }
  if (paychecks.empty()) {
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
  YtdAmounts year_sum{}, journal_sum{}, file_sum{};
  for (const JournalPaycheck* p : paychecks) year_sum = AddYtd(year_sum, p->Event->YtdAdded());

  // Every employee either the journal or the file knows.
  std::set<std::string> keys;
  for (const auto& [key, emp] : in.History.Employees) keys.insert(key);
  std::map<std::string, const EmployeeRecord*> records;
  for (const EmployeeRecord& rec : in.Employees) {
    const std::string key =
        EmployeeKey(rec.Trimmed(EmployeeField::Ssn), rec.Trimmed(EmployeeField::FullName));
    if (records.count(key) != 0) {
      r.Differences.push_back("WAGELINE.TXT holds two employees named " +
                              Who(std::string(rec.Trimmed(EmployeeField::FullName)),
                                  std::string(rec.Trimmed(EmployeeField::Ssn))) +
                              ": the journal cannot tell them apart");
      continue;
    }
    records[key] = &rec;
    keys.insert(key);
  }
  for (const std::string& key : keys) {
    auto e = in.History.Employees.find(key);
    auto f = records.find(key);
    const YtdAmounts journal = e != in.History.Employees.end() ? e->second.Totals : YtdAmounts{};
    const YtdAmounts file = f != records.end() ? RecordTotals(*f->second) : YtdAmounts{};
    journal_sum = AddYtd(journal_sum, journal);
    file_sum = AddYtd(file_sum, file);
    if (journal == file) continue;
    const std::string who = e != in.History.Employees.end()
                                ? Who(e->second.Name, e->second.Ssn)
                                : Who(std::string(f->second->Trimmed(EmployeeField::FullName)),
                                      std::string(f->second->Trimmed(EmployeeField::Ssn)));
    std::string text = who + ": ";
    if (f == records.end()) text += "not in WAGELINE.TXT; ";
    if (e == in.History.Employees.end()) text += "not in the journal; ";
    text += "WAGELINE.TXT less the journal: " + Amounts(SubtractYtd(file, journal));
    r.Differences.push_back(text);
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

  // What the journal says besides the year's paychecks, since the totals were last cleared.
  std::multimap<int, std::string> explained;
  auto line_text = [](int line, const Date& day, const std::string& who) {
    return "Line " + std::to_string(line) + " (" + IsoDate(day) + "), " + who + ": ";
  };
  for (const auto& [key, emp] : in.History.Employees) {
    for (const TotalsChangeLine& c : emp.Changes) {
      if (c.Line < last_clear) continue;
      std::string text = line_text(c.Line, c.Day, Who(emp.Name, emp.Ssn)) + ChangeText(c.Kind) +
                         ": " + Amounts(c.Delta);
      if (c.Kind == TotalsChange::kUnexplained) {
        r.Differences.push_back(std::move(text));
      } else {
        explained.emplace(c.Line, std::move(text));
      }
    }
  }
  for (const JournalPaycheck& p : in.History.Paychecks) {
    if (p.Fate != PaycheckFate::kBooked || p.Line < last_clear || p.Event->PayDate.year == year)
      continue;
    explained.emplace(p.Line,
                      line_text(p.Line, p.Event->PayDate, Who(p.Event->Name, p.Event->Ssn)) +
                          "a paycheck of another year: " + Amounts(p.Event->YtdAdded()));
  }
  for (const JournalPaycheck* p : paychecks)
    if (p->Line < last_clear)
      explained.emplace(p->Line,
                        line_text(p->Line, p->Event->PayDate, Who(p->Event->Name, p->Event->Ssn)) +
                            "a paycheck before WLCLEAR on line " + std::to_string(last_clear));
  for (auto& [line, text] : explained) r.Explained.push_back(std::move(text));
  return r;
}

Report ReportReconcile(const ReportInput& in, const Reconciliation& r) {
  Report out;
  out.Title = "Reconciliation " + std::to_string(r.Year);
  Table forms;
  forms.Title = "Form 941 quarters against the W-3";
  forms.Headers = {"Item", "Q1", "Q2", "Q3", "Q4", "Quarters", "W-3", "Difference"};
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
