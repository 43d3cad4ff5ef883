// What the reports read: the journal's history, the company settings and the employee records of
// a data directory, and the periods a report covers. Reports never write the data files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/record_journal.h"
#include "data/records.h"
#include "data/state_settings.h"
#include "journal/journal_history.h"
#include "reports/report_table.h"

namespace wl {

// What a pass over the journal found besides what its folds gathered: the lines it could not
// read, every employee the journal names (with the totals WAGELINE.TXT holds according to it,
// and the changes of those totals that were not paychecks), the lines of WLCLEAR.
struct JournalFacts {
  bool Read = false;          // a pass has run
  std::string Error;          // the journal could not be read (then nothing else is known)
  std::vector<JournalWarning> Skipped;
  std::vector<JournalEmployee> Employees;  // by the player's number (Paychecks left empty)
  std::unordered_map<std::string, std::size_t> ByKey;
  std::vector<int> ClearLines;
  std::vector<JournalNote> Notes;
  // Where the pass started (a line start and its number): a later read for the same period, such
  // as the register's rows, may start there too.
  uint64_t PassStart = 0;
  int PassStartLine = 1;

  // The employee of a key; nullptr when the journal does not name them.
  const JournalEmployee* Find(const std::string& key) const;
};

struct ReportInput {
  // The data directory (empty for an input held in memory): where TILLBOX.REG is looked for.
  std::filesystem::path DataDir;
  // The journal: a file of the host, or bytes held here (the tests' journals).
  std::filesystem::path JournalPath;
  std::string JournalBytes;
  bool JournalInMemory = false;
  bool HasJournal = false;
  // The journal's length when the input was loaded, read at the same moment as the employee
  // file: a report reads no further, so that a change made since is never half seen.
  uint64_t JournalLength = std::numeric_limits<uint64_t>::max();
  CompanySettings Settings{};
  bool HasSettings = false;
  bool HasEmployeeFile = false;
  // Records 2 to N of WAGELINE.TXT. From a data directory they are read when first asked for
  // (a report asks after its pass over the journal, so that the records and what the pass holds
  // are not in memory at once); empty when the file could not be read then.
  const std::vector<EmployeeRecord>& Employees() const;
  // Why the employee file could not be read when it was (empty when it could).
  const std::string& EmployeeFileError() const { return employee_error_; }
  // The records let go (a report done with them); read again when asked for after all.
  void ReleaseEmployees() const;
  // WAGELINE.STX, the company's settings per state (no entries when there is no such file).
  StateSettingsFile StateSettings;
  // Reports show the last four digits of a social security number unless asked for all.
  bool FullSsn = false;
  // The directory of the journal's index (journal_index.h); none when empty.
  std::filesystem::path CacheDir;
  // What the latest pass over the journal found (each pass finds the same).
  mutable JournalFacts Journal;

  // The employee file of the data directory, read by Employees(), with what said when the input
  // was loaded whether the file has been written since (its size and times of change); and what
  // it read.
  std::filesystem::path EmployeeFilePath;
  std::string EmployeeFileStamp;
  mutable std::vector<EmployeeRecord> employees_;
  mutable std::unordered_map<std::string, std::size_t> employee_index_;  // key: first record
  mutable bool employees_read_ = false;
  mutable std::string employee_error_;
};

// A social security number as the reports show it.
std::string ShownSsn(const ReportInput& in, std::string_view ssn);
// The same written into `room` (16 bytes) unless it is the whole number (then `ssn` itself).
std::string_view ShownSsnInto(const ReportInput& in, std::string_view ssn, char* room);
// Its length.
std::size_t ShownSsnWidth(const ReportInput& in, std::string_view ssn);

// Reads the settings and the employee file of a data directory and finds its journal (which the
// reports read as they go). Returns an empty string on success, otherwise one
// line saying what is wrong (the directory is missing, or a file exists but cannot be read).
std::string LoadReportInput(const std::filesystem::path& dir, ReportInput& out);
// The same over bytes already in memory (a missing file is an empty view with `has_*` false).
void BuildReportInput(std::string_view journal, bool has_journal, std::string_view settings,
                      bool has_settings, std::string_view employees, bool has_employees,
                      ReportInput& out);

// Periods.
struct Quarter {
  int Year = 0;
  int Number = 0;  // 1 to 4
};
// "2026Q1" (the Q in either case). False for anything else.
bool ParseQuarter(std::string_view text, Quarter& out);
// A year of four digits.
bool ParseYear(std::string_view text, int& out);
// YYYY-MM-DD, MM/DD/YYYY or MM/DD/YY.
bool ParseReportDate(std::string_view text, Date& out);

int QuarterOf(const Date& d);

// The employee's record in WAGELINE.TXT, by the journal's key; nullptr when there is none.
const EmployeeRecord* FindEmployeeRecord(const ReportInput& in, const std::string& key);

// The notes every report ends with: the journal lines that were skipped.
void AddSkippedNote(const ReportInput& in, Report& r);

}  // namespace wl
