#include "reports/report_input.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "journal/journal_reader.h"
#include "journal/journal_scan.h"

namespace wl {

namespace {

constexpr const char* kEmployeeFile = "WAGELINE.TXT";

// What changes with every write of a file: its inode, size and times of change.
std::string FileStamp(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "none";
  return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
         std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}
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
void TakeRecord(const char* bytes, std::size_t number, const ReportInput& out) {
  if (number == 0) return;
  EmployeeRecord& rec = out.employees_.emplace_back();
  std::copy_n(bytes, kEmployeeRecordSize, rec.bytes.begin());
  out.employee_index_.try_emplace(
      EmployeeKey(rec.Trimmed(EmployeeField::Ssn), rec.Trimmed(EmployeeField::FullName)),
      out.employees_.size() - 1);
}

void TakeFiles(std::string_view settings, bool has_settings, std::string_view employees,
               bool has_employees, ReportInput& out) {
  TakeSettings(settings, has_settings, out);
  out.HasEmployeeFile = has_employees;
  out.EmployeeFilePath.clear();
  out.employees_.clear();
  out.employee_index_.clear();
  out.employee_error_.clear();
  out.employees_read_ = true;
  const std::size_t count = employees.size() / kEmployeeRecordSize;
  out.employees_.reserve(count);
  for (std::size_t k = 0; k < count; ++k)
    TakeRecord(employees.data() + k * kEmployeeRecordSize, k, out);
}

// The employee file straight into the records, a block at a time (a large file is not held
// twice).
bool ReadEmployeeFile(const std::filesystem::path& path, const ReportInput& out) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || !in) return false;
  out.employees_.clear();
  out.employee_index_.clear();
  out.employees_.reserve(static_cast<std::size_t>(size / kEmployeeRecordSize));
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

const std::vector<EmployeeRecord>& ReportInput::Employees() const {
  if (!employees_read_) {
    employees_read_ = true;
    if (EmployeeFilePath.empty()) return employees_;
    if (!ReadEmployeeFile(EmployeeFilePath, *this)) {
      employee_error_ = EmployeeFilePath.string() + ": cannot be read";
    } else if (FileStamp(EmployeeFilePath) != EmployeeFileStamp) {
      // The records must be those of the moment the journal's length was taken: a paycheck
      // booked since is in them but not in the part of the journal the report reads.
      employee_error_ = EmployeeFilePath.string() +
                        ": changed while the report was made (a paycheck was booked?); run the "
                        "report again";
    }
    if (!employee_error_.empty()) {
      employees_.clear();
      employee_index_.clear();
    }
  }
  return employees_;
}

void ReportInput::ReleaseEmployees() const {
  if (EmployeeFilePath.empty() || !employee_error_.empty()) return;  // held in memory, or failed
  std::vector<EmployeeRecord>().swap(employees_);
  std::unordered_map<std::string, std::size_t>().swap(employee_index_);
  employees_read_ = false;
}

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
  out.EmployeeFilePath.clear();
  out.employees_.clear();
  out.employee_index_.clear();
  out.employee_error_.clear();
  out.employees_read_ = false;
  if (auto path = FindDataFile(dir, kEmployeeFile)) {
    // Read when a report asks for the records; here only whether it can be, and what tells a
    // change of it since.
    if (!std::ifstream(*path, std::ios::binary)) return path->string() + ": cannot be read";
    out.EmployeeFilePath = *path;
    out.EmployeeFileStamp = FileStamp(*path);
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
  const std::vector<EmployeeRecord>& records = in.Employees();
  auto it = in.employee_index_.find(key);
  return it == in.employee_index_.end() ? nullptr : &records[it->second];
}

std::string ShownSsn(const ReportInput& in, std::string_view ssn) {
  return in.FullSsn ? std::string(ssn) : MaskedSsn(ssn);
}

std::string_view ShownSsnInto(const ReportInput& in, std::string_view ssn, char* room) {
  if (in.FullSsn) return ssn;
  const std::string masked = MaskedSsn(ssn);  // short enough to stay in the string itself
  std::copy(masked.begin(), masked.end(), room);
  return {room, masked.size()};
}

std::size_t ShownSsnWidth(const ReportInput& in, std::string_view ssn) {
  if (in.FullSsn) return ssn.size();
  char room[16];
  return ShownSsnInto(in, ssn, room).size();
}

void AddSkippedNote(const ReportInput& in, Report& r) {
  const std::size_t n = in.Journal.Skipped.size();
  if (n == 0) return;
  r.Notes.push_back("Skipped " + std::to_string(n) + " damaged journal line" + (n == 1 ? "" : "s") +
                    " (see the warnings).");
}

}  // namespace wl
