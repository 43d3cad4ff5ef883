// wlreport: the employer's reports from the payroll journal of a data directory, printed as
// aligned text or CSV (the code page 437 of the data shown as UTF-8), and the SSA wage file.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437_unicode.h"
#include "data_dir.h"
#include "data_dir_lock.h"
#include "reports/report_command.h"

namespace {

// The report's line ends stay as they are; every other byte is shown as the PC shows it.
std::string ToUtf8(const std::string& cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80 && (b >= 0x20 || c == '\n' || c == '\r')) {
      out += c;
    } else {
      wl::AppendUtf8(out, wl::Cp437ToUnicode(b));
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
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
  // The journal and the employee file are read at one moment: no change of a payroll is half
  // made meanwhile. The lock is given back before the output is written.
  std::ostringstream out;
  int status = 0;
  {
    const auto dir = std::find(args.begin(), args.end(), "--dir");
    std::string warning;
    const wl::DataDirReadLock lock = wl::DataDirReadLock::Take(
        dir != args.end() && dir + 1 != args.end() ? *(dir + 1) : std::string("."), warning);
    if (!warning.empty()) std::cerr << "wlreport: " << warning << "\n";
    status = wl::RunReportCommand(args, out, std::cerr);
  }
  std::cout << ToUtf8(out.str());
  return status;
}
