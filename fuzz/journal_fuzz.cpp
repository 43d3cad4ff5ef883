// Fuzzes the payroll journal as the reports read it: the input is the whole WAGELINE.JNL. Every
// line is checked and decoded or skipped, the history is played, and every report of a year and
// its quarters is worked out and laid out as text and CSV, with the EFW2 file. Nothing may crash
// or read or write outside its buffers (the sanitizers check it), a skipped line is never an
// event, a line read straight reads as the line split into fields, the reports' pass settles
// every paycheck line exactly as the whole history does, and the journal's index (made over the
// first part of the journal, then used and extended over the whole) changes no report.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A year's reports of a data directory with the journal `bytes`, with the journal's index in
// `cache` (none when empty).
std::string YearReports(const std::filesystem::path& dir, const std::string& bytes,
                        const std::filesystem::path& cache, int year) {
  std::ofstream(dir / "WAGELINE.JNL", std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  wl::ReportInput in;
  if (!wl::LoadReportInput(dir, in).empty()) std::abort();
  in.CacheDir = cache;
  std::string out;
  std::ostringstream reg;
  wl::WriteRegister(in, {year, 1, 1}, {year, 12, 31}, false, reg);
  out += reg.str();
  out += wl::RenderCsv(wl::Report941(in, wl::Compute941(in, {year, 2})));
  out += wl::RenderText(wl::ReportW2(in, wl::ComputeW2(in, year)));
  out += wl::RenderText(wl::ReportReconcile(in, wl::Reconcile(in, year)));
  for (const wl::JournalWarning& w : in.Journal.Skipped) out += std::to_string(w.Line) + w.Reason;
  for (const wl::JournalEmployee& e : in.Journal.Employees)
    out += e.Key + std::to_string(e.Changes.size());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Each line read straight reads as the same line split into its fields.
  {
    wl::JournalFields split, room;
    wl::JournalEntry entry;
    for (std::size_t pos = 0; pos < bytes.size();) {
      std::size_t end = bytes.find('\n', pos);
      if (end == std::string_view::npos) end = bytes.size();
      const std::string_view line = bytes.substr(pos, end - pos);
      pos = end + 1;
      wl::JournalEvent event;
      std::string want = wl::ParseJournalLine(line, split);
      if (want.empty()) want = wl::DecodeJournalEvent(split, event);
      if (wl::ReadJournalLine(line, entry, room) != want) std::abort();
      if (want.empty() && (!(entry.Event == event) || entry.Id != split.Checksum)) std::abort();
    }
  }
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

  // The same reports with the journal's index: made over the journal's first half (cut at a line
  // end), used and extended over the whole, then used as it is.
  namespace fs = std::filesystem;
  static const fs::path root =
      fs::temp_directory_path() / ("wl_journal_fuzz_" + std::to_string(::getpid()));
  const fs::path dir = root / "data", cache = root / "cache";
  fs::create_directories(dir);
  fs::remove_all(cache);
  fs::create_directories(cache);
  fs::permissions(cache, fs::perms::owner_all);
  const std::string whole(bytes);
  const std::string plain = YearReports(dir, whole, {}, year);
  const std::size_t half = whole.rfind('\n', whole.size() / 2);
  if (half != std::string::npos) YearReports(dir, whole.substr(0, half + 1), cache, year);
  if (YearReports(dir, whole, cache, year) != plain) std::abort();  // extended
  if (YearReports(dir, whole, cache, year) != plain) std::abort();  // used
  return out.empty() ? 1 : 0;
}
