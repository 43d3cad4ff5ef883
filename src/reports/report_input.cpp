#include "reports/report_input.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "journal/journal_reader.h"
#include "journal/journal_scan.h"

namespace wl {

namespace {

constexpr const char* kEmployeeFile = "WAGELINE.TXT";
constexpr const char* kSettingsFile = "WAGELINE.SET";

bool ReadDataFile(const std::filesystem::path& dir, const char* name, std::string& bytes,
                  bool& present, std::string& error) {
  present = false;
  auto path = FindDataFile(dir, name);
  if (!path) return true;
  auto text = ReadHostFile(*path);
  if (!text) {
    error = path->string() + ": cannot be read";
    return false;
  }
  bytes = std::move(*text);
  present = true;
  return true;
}

}  // namespace

namespace {

void TakeSettings(std::string_view settings, bool has_settings, ReportInput& out) {
  out.HasSettings = has_settings;
  out.Settings = CompanySettings{};
  out.Settings.bytes.fill(' ');
  if (has_settings)
    std::copy_n(settings.begin(), std::min(settings.size(), out.Settings.bytes.size()),
                out.Settings.bytes.begin());
}

// Record `number` (0 the template, which is skipped) of WAGELINE.TXT.
void TakeRecord(const char* bytes, std::size_t number, ReportInput& out) {
  if (number == 0) return;
  EmployeeRecord& rec = out.Employees.emplace_back();
  std::copy_n(bytes, kEmployeeRecordSize, rec.bytes.begin());
  out.EmployeeIndex.try_emplace(
      EmployeeKey(rec.Trimmed(EmployeeField::Ssn), rec.Trimmed(EmployeeField::FullName)),
      out.Employees.size() - 1);
}

void TakeFiles(std::string_view settings, bool has_settings, std::string_view employees,
               bool has_employees, ReportInput& out) {
  TakeSettings(settings, has_settings, out);
  out.HasEmployeeFile = has_employees;
  out.Employees.clear();
  out.EmployeeIndex.clear();
  const std::size_t count = employees.size() / kEmployeeRecordSize;
  out.Employees.reserve(count);
  for (std::size_t k = 0; k < count; ++k)
    TakeRecord(employees.data() + k * kEmployeeRecordSize, k, out);
}

// The employee file straight into the records, a block at a time (a large file is not held
// twice).
bool ReadEmployeeFile(const std::filesystem::path& path, ReportInput& out) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || !in) return false;
  out.Employees.clear();
  out.EmployeeIndex.clear();
  out.Employees.reserve(static_cast<std::size_t>(size / kEmployeeRecordSize));
  std::vector<char> block(kEmployeeRecordSize * 64);
  std::size_t number = 0;
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    for (std::size_t at = 0; at + kEmployeeRecordSize <= got; at += kEmployeeRecordSize)
      TakeRecord(block.data() + at, number++, out);
    if (got < block.size()) break;
  }
  return !in.bad();
}

}  // namespace

const JournalEmployee* JournalFacts::Find(const std::string& key) const {
  auto it = ByKey.find(key);
  return it == ByKey.end() ? nullptr : &Employees[it->second];
}

void BuildReportInput(std::string_view journal, bool has_journal, std::string_view settings,
                      bool has_settings, std::string_view employees, bool has_employees,
                      ReportInput& out) {
  out.HasJournal = has_journal;
  out.JournalInMemory = true;
  out.JournalPath.clear();
  out.JournalBytes.assign(journal);
  out.Journal = JournalFacts{};
  TakeFiles(settings, has_settings, employees, has_employees, out);
}

std::string LoadReportInput(const std::filesystem::path& dir, ReportInput& out) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return dir.string() + ": no such data directory";
  out.DataDir = dir;
  std::string settings, error;
  bool has_settings = false;
  if (!ReadDataFile(dir, kSettingsFile, settings, has_settings, error)) return error;
  TakeSettings(settings, has_settings, out);
  out.HasEmployeeFile = false;
  out.Employees.clear();
  out.EmployeeIndex.clear();
  if (auto path = FindDataFile(dir, kEmployeeFile)) {
    if (!ReadEmployeeFile(*path, out)) return path->string() + ": cannot be read";
    out.HasEmployeeFile = true;
  }
  out.StateSettings = StateSettingsFile{};
  if (auto path = FindDataFile(dir, kStateSettingsFileName)) {
    std::optional<std::string> text = ReadHostFile(*path);
    if (!text) return path->string() + ": cannot be read";
    out.StateSettings = ParseStateSettings(*text);
  }
  out.JournalInMemory = false;
  out.JournalBytes.clear();
  out.Journal = JournalFacts{};
  out.HasJournal = false;
  out.JournalPath.clear();
  out.JournalLength = std::numeric_limits<uint64_t>::max();
  if (auto path = FindDataFile(dir, kJournalFileName)) {
    // Read as the reports go; here only whether it can be, and how long it is now.
    const auto source = FileJournalSource::Open(*path);
    const std::optional<uint64_t> length = source ? source->Length() : std::nullopt;
    if (!length) return path->string() + ": cannot be read";
    out.JournalPath = *path;
    out.JournalLength = *length;
    out.HasJournal = true;
  }
  return {};
}

bool ParseQuarter(std::string_view text, Quarter& out) {
  if (text.size() != 6 || (text[4] != 'Q' && text[4] != 'q')) return false;
  int y = 0;
  if (!ParseYear(text.substr(0, 4), y) || text[5] < '1' || text[5] > '4') return false;
  out = Quarter{y, text[5] - '0'};
  return true;
}

bool ParseYear(std::string_view text, int& out) {
  int y = 0;
  if (text.size() != 4 || !ParseDigits(text, y) || y < 1900) return false;
  out = y;
  return true;
}

bool ParseReportDate(std::string_view text, Date& out) {
  if (ParseIsoDate(text, out)) return true;
  if (text.size() == 8) return ParseRecordDate(text, out);
  if (text.size() != 10 || text[2] != '/' || text[5] != '/') return false;
  // MM/DD/YYYY: checked as the ISO form of the same date.
  std::string iso = std::string(text.substr(6, 4)) + "-" + std::string(text.substr(0, 2)) + "-" +
                    std::string(text.substr(3, 2));
  return ParseIsoDate(iso, out);
}

int QuarterOf(const Date& d) { return (d.month - 1) / 3 + 1; }

const EmployeeRecord* FindEmployeeRecord(const ReportInput& in, const std::string& key) {
  auto it = in.EmployeeIndex.find(key);
  return it == in.EmployeeIndex.end() ? nullptr : &in.Employees[it->second];
}

std::string ShownSsn(const ReportInput& in, std::string_view ssn) {
  return in.FullSsn ? std::string(ssn) : MaskedSsn(ssn);
}

void AddSkippedNote(const ReportInput& in, Report& r) {
  const std::size_t n = in.Journal.Skipped.size();
  if (n == 0) return;
  r.Notes.push_back("Skipped " + std::to_string(n) + " damaged journal line" + (n == 1 ? "" : "s") +
                    " (see the warnings).");
}

}  // namespace wl
