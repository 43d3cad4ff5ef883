// What a data directory must hold after a payroll run ended at any moment (a killed process, a
// power cut) and WAGELINE started again: every paycheck that stands booked in the journal has its
// check in Tillbox's register or is named by the start's notice, no check is in the register
// more often than its paycheck is booked, and the journal agrees with the employee file.
#pragma once

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/record_journal.h"
#include "journal/journal_history.h"
#include "journal/journal_reader.h"
#include "payrun/check_watch.h"
#include "platform/dos.h"
#include "reports/report_command.h"

namespace wl::test {

// Runs what a start of WAGELINE runs on the journal (the repair of a last line whose change never
// reached the employee file, then the comparison with the register) on drive C: of `dos`, which
// is `dir`, and returns what is wrong; empty when nothing is. `missing` gets the start's list.
inline std::vector<std::string> BookedCheckProblems(Dos& dos, const std::filesystem::path& dir,
                                                    const Date& day, int year,
                                                    std::vector<MissingCheck>* missing = nullptr) {
  std::vector<std::string> problems;
  RepairJournalTail(dos, day);
  const std::vector<MissingCheck> named = FindMissingChecks(dos);
  if (missing != nullptr) *missing = named;

  // How many paychecks stand booked, how many checks the register holds, and how many the
  // start names, for each payee and amount.
  struct Counts {
    int booked = 0, recorded = 0, named = 0;
  };
  std::map<std::string, Counts> counts;
  const auto journal = FindDataFile(dir, kJournalFileName);
  const JournalHistory history =
      BuildHistory(ParseJournal(journal ? ReadHostFile(*journal).value_or("") : ""));
  for (const JournalPaycheck& p : history.Paychecks)
    if (p.Fate == PaycheckFate::kBooked)
      ++counts[RegisterCheckKey(p.Event->Name, p.Event->NetPay)].booked;
  const auto reg = FindDataFile(dir, kHostRegisterFileName);
  std::istringstream lines(reg ? ReadHostFile(*reg).value_or("") : "");
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("C\t", 0) != 0) continue;
    std::vector<std::string> parts;
    std::istringstream fields(line.substr(2));
    for (std::string f; std::getline(fields, f, '\t');) parts.push_back(f);
    int64_t cents = 0;
    if (parts.size() < 3 || !ParseAmount(parts[2], cents)) continue;
    ++counts[RegisterCheckKey(parts[1], static_cast<Money>(cents))].recorded;
  }
  for (const MissingCheck& m : named) ++counts[RegisterCheckKey(m.Name, m.NetPay)].named;
  for (const auto& [key, c] : counts) {
    if (c.recorded > c.booked) {
      problems.push_back(key + ": " + std::to_string(c.recorded) + " checks for " +
                         std::to_string(c.booked) + " booked paychecks");
    } else if (c.booked != c.recorded + c.named) {
      problems.push_back(key + ": " + std::to_string(c.booked) + " booked, " +
                         std::to_string(c.recorded) + " in the register, " +
                         std::to_string(c.named) + " named at the start");
    }
  }

  // The reconciliation finds nothing but the paychecks the start names, each as a paycheck
  // whose check is not in the register (when there is a register to compare with).
  std::ostringstream out, err;
  // --wide: each difference on one line of its own.
  RunReportCommand({"--dir", dir.string(), "--wide", "reconcile", "--year", std::to_string(year)},
                   out, err);
  const std::string text = out.str();
  std::size_t differences = 0, unrecorded = 0;
  if (const std::size_t at = text.find("\nDifferences:\n"); at != std::string::npos)
    for (std::size_t pos = text.find('\n', at + 1);
         pos != std::string::npos && text.compare(pos + 1, 2, "  ") == 0;
         pos = text.find('\n', pos + 1)) {
      ++differences;
      if (text.compare(text.find(") has no", pos + 1), 9, ") has no ") == 0) ++unrecorded;
    }
  const bool only_named = named.empty() || !reg
                              ? text.find("No differences.") != std::string::npos
                              : differences == named.size() && unrecorded == named.size();
  if (!only_named) problems.push_back("reconcile: " + text + err.str());
  return problems;
}

}  // namespace wl::test
