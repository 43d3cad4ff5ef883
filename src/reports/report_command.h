// The command line of wlreport: which report, over which data directory, in which form.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace wl {

inline constexpr int kReportOk = 0;
inline constexpr int kReportFailed = 1;    // a file could not be written
inline constexpr int kReportBadInput = 2;  // a wrong command line, or no data directory

// Takes the data directory's lock for a change of its files (the deposits ledger), held for as
// long as the returned holder lives; null, with `refusal` set to one line, when another program
// holds the directory.
using DataDirWriteLock =
    std::function<std::shared_ptr<void>(const std::string& dir, std::string& refusal)>;

// Runs wlreport with its arguments (without the program name). The report goes to `out` as code
// page 437 bytes; warnings about damaged journal lines and every error go to `err`. `loaded` is
// called once the employee file and settings are read and the journal's length taken (a caller
// holding the data directory's read lock gives it back there: the report reads nothing newer).
// A command that changes the deposits ledger makes its change under `lock` (wlreport passes the
// data directory's lock, taken exclusively).
int RunReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const std::function<void()>& loaded = {}, const DataDirWriteLock& lock = {});

void ReportHelp(std::ostream& out);

}  // namespace wl
