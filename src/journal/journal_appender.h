// Appending to the payroll journal through the DOS of the emulated PC. Each line is written
// whole and flushed to the disk before the append reports success; a line that could not be
// written whole is cut off again, so the file never keeps part of a line that was reported as
// failed. When the file ends in a torn line (a power cut during an earlier append), the new line
// starts on a fresh line, so it is never glued to the torn one.
#pragma once

#include <string_view>

#include "platform/dos.h"

namespace wl {

enum class JournalAppend {
  kOk,
  kFailed,  // nothing was added: the drive, the file or the disk refused
};

// Appends one finished line (from JournalLine, line end included) to WAGELINE.JNL in the current
// drive, creating the file when it is missing.
JournalAppend AppendJournalLine(Dos& dos, std::string_view line);

}  // namespace wl
