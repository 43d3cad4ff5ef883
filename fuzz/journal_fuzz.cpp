// Fuzzes the payroll journal as the reports read it: the input is the whole WAGELINE.JNL. Every
// line is checked and decoded or skipped, the history is played, and every report of a year and
// its quarters is worked out and laid out as text and CSV, with the EFW2 file. Nothing may crash
// or read or write outside its buffers (the sanitizers check it), a skipped line is never an
// event, and the reports' pass settles every paycheck line exactly as the whole history does.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "journal/journal_history.h"
#include "reports/efw2.h"
#include "reports/payroll_reports.h"
#include "reports/reconcile.h"
#include "reports/tax_forms.h"

namespace {

// Counts the paychecks of each fate as the reports' pass settles them.
class Fates : public wl::ReportFold {
 public:
  void Paycheck(const wl::SettledPaycheck& p, const wl::JournalPlayer&) override {
    ++count[static_cast<int>(p.Fate)];
  }
  void Restart() override { count[0] = count[1] = count[2] = 0; }
  int count[3] = {0, 0, 0};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const wl::JournalHistory h = wl::BuildHistory(wl::ParseJournal(bytes));
  const auto& c = h.Contents;
  for (const wl::JournalWarning& w : c.Skipped)
    for (const wl::JournalEntry& e : c.Entries)
      if (e.Line == w.Line) std::abort();  // a skipped line read as an event

  wl::ReportInput in;
  wl::BuildReportInput(bytes, true, {}, false, {}, false, in);
  Fates fates;
  wl::RunJournalPass(in, {&fates});
  int want[3] = {0, 0, 0};
  for (const wl::JournalPaycheck& p : h.Paychecks) ++want[static_cast<int>(p.Fate)];
  for (int i = 0; i < 3; ++i)
    if (fates.count[i] != want[i]) std::abort();  // the pass and the history disagree
  if (in.Journal.Skipped.size() != c.Skipped.size() ||
      in.Journal.Employees.size() != h.Employees.size())
    std::abort();

  int year = 2026;
  for (const wl::JournalPaycheck& p : h.Paychecks) {
    year = p.Event->PayDate.year;
    break;
  }
  std::string out;
  out += wl::RenderText(wl::RegisterReport(in, {year, 1, 1}, {year, 12, 31}));
  std::ostringstream streamed;
  wl::WriteRegister(in, {year, 1, 1}, {year, 12, 31}, false, streamed);
  if (streamed.str() != out) std::abort();  // the streamed register differs from the held one
  for (int q = 1; q <= 4; ++q) {
    out += wl::RenderCsv(wl::Report941(in, wl::Compute941(in, {year, q})));
    out +=
        wl::RenderText(wl::ReportStateWages(in, {year, q}, wl::ComputeStateWages(in, {year, q})));
  }
  out += wl::RenderText(wl::Report940(in, wl::Compute940(in, year)));
  const wl::W2Year w2 = wl::ComputeW2(in, year);
  out += wl::RenderCsv(wl::ReportW2(in, w2));
  out += wl::RenderText(wl::ReportReconcile(in, wl::Reconcile(in, year)));
  for (const auto& [key, emp] : h.Employees) {
    out += wl::RenderText(wl::EmployeeReport(in, key, year));
    break;
  }
  wl::Efw2Options o;
  o.UserId = "AB12CD34";
  o.ContactName = "Pat";
  o.ContactPhone = "8145550100";
  in.Settings.Set(wl::SettingsField::CompanyName, "Fuzz Inc");
  in.Settings.Set(wl::SettingsField::FederalId, "123456789");
  const wl::Efw2File f = wl::MakeEfw2(in, w2, o);
  if (f.Bytes.size() % (wl::kEfw2RecordLength + 2) != 0) std::abort();
  return out.empty() ? 1 : 0;
}
