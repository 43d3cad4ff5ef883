// File helpers that every program of the emulated PC shares, over the DOS calls.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace wl {

// Writes a file whole: the bytes go to a temporary file beside it (WholeFileTempName), which is
// flushed to the disk and then renamed over the old file in one step. A failure at any point (a
// full disk, a drive that is not ready) leaves the old file as it was, or no file when there was
// none, and removes the temporary file. True when the new file is in place.
bool WriteWholeFile(Dos& dos, std::string_view name, std::span<const uint8_t> bytes);

// The temporary file of WriteWholeFile: the name with "$" and the first two characters of its
// extension as extension ("WAGELINE.SET" -> "WAGELINE.$SE", "A:\WAGELINE.SET" ->
// "A:\WAGELINE.$SE"); for the extension "$$$", which that would keep, "$$W".
std::string WholeFileTempName(std::string_view name);

}  // namespace wl
