// Where the payroll data lives (the directory the emulated PC uses as drive C:) and the shipped
// tax file that a new data directory starts with.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace wl {

enum class DataDirSource {
  kOption,       // --dir DIR: used as it is
  kEnvironment,  // $WAGELINE_DATA
  kDefault,      // ${XDG_DATA_HOME:-$HOME/.local/share}/wageline
};

struct DataDirChoice {
  std::filesystem::path dir;
  DataDirSource source = DataDirSource::kDefault;
};

// Reads one environment variable: nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> ProcessEnv(const char* name);

// The data directory: --dir when given; otherwise $WAGELINE_DATA when set and not empty;
// otherwise "wageline" in $XDG_DATA_HOME (ignored unless it is an absolute path, as the XDG base
// directory rules say), else in $HOME/.local/share. Nullopt, with `error` set, when none of them
// names a directory (no --dir, no WAGELINE_DATA, no usable XDG_DATA_HOME and no HOME).
std::optional<DataDirChoice> ChooseDataDir(const std::optional<std::filesystem::path>& option,
                                           const EnvLookup& env, std::string* error);

// Makes a chosen directory ready: one from the environment or the default is created when it
// does not exist. The directory holds wages and social security numbers, so it is made open to
// its owner only (0700) whichever way it was chosen, when it is the user's own. A new directory,
// and one from the environment or the default without a WAGELINE.DAT, receives a copy of the
// shipped tax file; a --dir directory gets it only when it is empty, and is otherwise used as it
// is. `shipped_tax_file` may be empty (none found). False, with `error` set, when the directory
// cannot be made or is not a directory. `warning` gets one line (lines joined by a line end) for
// each thing done or not done that the user should hear of: the tax file copied, or not, and
// the directory's permissions changed.
bool PrepareDataDir(const DataDirChoice& choice, const std::filesystem::path& shipped_tax_file,
                    std::string* error, std::string* warning);

// The first entry of `dir` that the emulated DOS would show as a file but is not a regular file
// (a symbolic link, a FIFO, a device): the programs refuse to follow or replace it, so the
// executable does not start on such a directory. Empty when there is none, otherwise one line
// naming it and saying what to do.
std::string FindPlantedEntry(const std::filesystem::path& dir);

// The shipped WAGELINE.DAT for the program at `executable`: share/wageline/ beside the bin/
// folder of an installed program, or the file built in the build tree (build/apps/wageline finds
// build/WAGELINE.DAT). Empty when there is none.
std::filesystem::path FindShippedTaxFile(const std::filesystem::path& executable);

// The running executable (/proc/self/exe), or `argv0` where that cannot be read.
std::filesystem::path ThisExecutable(const char* argv0);

}  // namespace wl
