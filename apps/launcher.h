// What every executable shares: the common options, the emulated PC in a terminal or driven by a
// script, and the programs it can run.
#pragma once

#include <functional>
#include <string_view>

#include "platform/machine.h"

namespace wl {

struct AppInfo {
  std::string_view name;     // "wageline"
  std::string_view purpose;  // one line for --help
};

// Parses the common options (--dir, --drive-a, --drive-b, --mono, --rows, --date, --script,
// --real-time-feed, --help, --version), makes the data directory ready (data_dir.h) as drive
// C:, builds the machine with every program registered, and calls `run` on it. Returns the
// process exit status: 1 also when a picture of a script could not be written.
int Launch(const AppInfo& app, int argc, char** argv, const std::function<int(Machine&)>& run);

// Registers WAGELINE, TILLBOX, WLBACK and WLCLEAR with the machine's DOS.
void RegisterPrograms(Machine& m);

}  // namespace wl
