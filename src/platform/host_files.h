// Files of the host machine that the executables write outside the emulated PC (a report's
// output file, a tax file built from its sources, the tax file a new data directory starts with),
// written so that no symbolic link is followed and nothing but a regular file is replaced.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace wl {

// What stands at `path` when it is neither absent nor a regular file ("a symbolic link", "a
// directory", "a FIFO", "a device", "a socket"), looked at without following a link; empty for
// a regular file or nothing at all.
std::string NotARegularFile(const std::filesystem::path& path);

// Writes `bytes` as the file `target`, whole: into a new temporary file beside it (made with a
// name of its own, never one that exists), flushed to the disk, given `mode`, then renamed over
// the target in one step. The target must be a regular file or absent; anything else is left as
// it is. A failure at any point leaves the old file, or none, and no temporary file. Empty on
// success, otherwise why nothing was written (to follow the target's name in a message).
std::string WriteHostFileWhole(const std::filesystem::path& target, std::string_view bytes,
                               mode_t mode);

}  // namespace wl
