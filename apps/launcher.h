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
// --help, --version), builds the machine with every program registered, and calls `run` on it.
// Returns the process exit status.
int Launch(const AppInfo& app, int argc, char** argv, const std::function<int(Machine&)>& run);

// Registers WAGELINE, TILLBOX, WLBACK and WLCLEAR with the machine's DOS.
void RegisterPrograms(Machine& m);

}  // namespace wl
