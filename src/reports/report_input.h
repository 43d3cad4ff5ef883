// What the reports read: the journal's history, the company settings and the employee records of
// a data directory, and the periods a report covers. Reports never write the data files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/record_journal.h"
#include "data/records.h"
#include "journal/journal_history.h"
#include "reports/report_table.h"

namespace wl {

struct ReportInput {
  JournalHistory History;
  bool HasJournal = false;
  CompanySettings Settings{};
  bool HasSettings = false;
  std::vector<EmployeeRecord> Employees;  // records 2 to N of WAGELINE.TXT
  bool HasEmployeeFile = false;
  std::unordered_map<std::string, std::size_t>
      EmployeeIndex;  // the journal's key: the first record
  // Reports show the last four digits of a social security number unless asked for all.
  bool FullSsn = false;
};

// A social security number as the reports show it.
std::string ShownSsn(const ReportInput& in, std::string_view ssn);

// Reads the three files of a data directory. Returns an empty string on success, otherwise one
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
// The booked paychecks of a year (or of one quarter of it when `quarter` is 1 to 4), in pay-date
// order (journal order within a day).
std::vector<const JournalPaycheck*> BookedPaychecks(const JournalHistory& h, int year,
                                                    int quarter = 0);
// The booked paychecks paid from `from` to `to`, both days included, in the same order.
std::vector<const JournalPaycheck*> BookedPaychecks(const JournalHistory& h, const Date& from,
                                                    const Date& to);

// The employee's record in WAGELINE.TXT, by the journal's key; nullptr when there is none.
const EmployeeRecord* FindEmployeeRecord(const ReportInput& in, const std::string& key);

// The notes every report ends with: the journal lines that were skipped.
void AddSkippedNote(const ReportInput& in, Report& r);

}  // namespace wl
