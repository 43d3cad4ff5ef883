// wlreport: the employer's reports from the payroll journal of a data directory, printed as
// aligned text or CSV (the code page 437 of the data shown as UTF-8), and the SSA wage file.
// The report is converted and written to standard output as it is made.
#include <unistd.h>

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data_dir.h"
#include "data_dir_lock.h"
#include "reports/report_command.h"
#include "utf8_out.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // One heap for every thread: what the journal's pass frees (the decoding threads' entries
  // included) is used again by the report built after it.
  mallopt(M_ARENA_MAX, 1);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  // Without --dir the reports read the data directory that wageline uses.
  if (std::find(args.begin(), args.end(), "--dir") == args.end()) {
    std::string error;
    const auto choice = wl::ChooseDataDir(std::nullopt, wl::ProcessEnv, &error);
    if (!choice) {
      std::cerr << "wlreport: " << error << "\n";
      return wl::kReportBadInput;
    }
    args.insert(args.begin(), {"--dir", choice->dir.string()});
  }
  // The journal's index lives in the user's cache unless the command line says where (or not
  // at all).
  if (std::find(args.begin(), args.end(), "--cache-dir") == args.end() &&
      std::find(args.begin(), args.end(), "--no-cache") == args.end()) {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base;
    if (xdg != nullptr && xdg[0] == '/') {
      base = xdg;
    } else if (home != nullptr && home[0] == '/') {
      base = std::filesystem::path(home) / ".cache";
    }
    if (!base.empty()) args.insert(args.begin(), {"--cache-dir", (base / "wageline").string()});
  }
  // The journal's length and the employee file are taken at one moment, under the data
  // directory's read lock, so that no change of a payroll is half seen; the lock is given back
  // as soon as they are (the report then reads the journal no further than that length), so
  // that a report paused in a pager never holds up a payroll.
  std::optional<wl::DataDirReadLock> lock;
  {
    const auto dir = std::find(args.begin(), args.end(), "--dir");
    std::string warning;
    lock.emplace(wl::DataDirReadLock::Take(
        dir != args.end() && dir + 1 != args.end() ? *(dir + 1) : std::string("."), warning));
    if (!warning.empty()) std::cerr << "wlreport: " << warning << "\n";
  }
  wl::Utf8Out converter(STDOUT_FILENO);
  std::ostream out(&converter);
  // A change of the deposits ledger holds the ledger lock: another wlreport holds it for a
  // moment only, so it is waited for two seconds. Wageline never writes the ledger, so a deposit
  // is recorded while it runs.
  const wl::DataDirWriteLock write_lock = [](const std::string& dir,
                                             std::string& refusal) -> std::shared_ptr<void> {
    if (auto taken = wl::DataDirLedgerLock::Take(dir, std::chrono::seconds(2), refusal))
      return std::make_shared<wl::DataDirLedgerLock>(std::move(*taken));
    return nullptr;
  };
  int status = wl::RunReportCommand(args, out, std::cerr, [&] { lock.reset(); }, write_lock);
  lock.reset();
  out.flush();
  if (!converter.Finish() && status == wl::kReportOk) {
    std::cerr << "wlreport: the report could not be written to standard output\n";
    status = wl::kReportFailed;
  }
  std::cerr.flush();
  // Everything is written: the memory goes back with the process, without freeing it piece by
  // piece.
  std::_Exit(status);
}
