// Appending to the payroll journal through the DOS of the emulated PC. Each line is written
// whole and flushed to the disk before the append reports success; a line that could not be
// written whole is cut off again, so the file never keeps part of a line that was reported as
// failed. When the file ends in a torn line (a power cut during an earlier append), the new line
// starts on a fresh line, so it is never glued to the torn one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"

namespace wl {

enum class JournalAppend {
  kOk,
  kFailed,  // nothing was added: the drive, the file or the disk refused
  kFull,    // nothing was added: the journal would grow past kMaxJournalBytes
};

// The largest journal: DOS reaches a file's bytes through signed 32-bit positions, so a journal
// holds at most 2 GiB (some 3.6 million paychecks).
inline constexpr uint32_t kMaxJournalBytes = 0x7FFFFFFF;

// Appends one finished line (from JournalLine, line end included) to WAGELINE.JNL in the current
// drive, creating the file when it is missing. A line that would not read back as the event it
// was made from (a date that is no day, a field that does not decode) is never written: kFailed.
JournalAppend AppendJournalLine(Dos& dos, std::string_view line);

// Lines a running program owes the journal: a void line that could not be written after a
// failed record write. They are appended, in order, before any later line; while one of them
// cannot be, no later line is written either.
struct JournalBacklog {
  std::vector<std::string> Owed;
};
// AppendJournalLine after the owed lines (a null backlog owes nothing).
JournalAppend AppendJournalLine(Dos& dos, JournalBacklog* backlog, std::string_view line);

// The line that takes back `line` (a finished line of this journal) because the change it stands
// for did not reach the data file after all.
std::string VoidLineFor(std::string_view line, const Date& day);

// Appends `line`, the journal's record of a change about to be written to a data file, then runs
// `write`. When the line cannot be appended nothing is written (kFailed). When `write` fails, the
// line is taken back by its void line (owed to the backlog if even that cannot be written).
enum class JournaledWrite { kDone, kJournalFailed, kJournalFull, kWriteFailed };
// Readers of the data files never see the line without the write: both are made under the
// data directory's update lock.
template <class Write>
JournaledWrite WriteJournaled(Dos& dos, JournalBacklog* backlog, std::string_view line,
                              const Date& day, Write&& write) {
  Dos::Update hold(dos);
  switch (AppendJournalLine(dos, backlog, line)) {
    case JournalAppend::kOk:
      break;
    case JournalAppend::kFull:
      return JournaledWrite::kJournalFull;
    case JournalAppend::kFailed:
      return JournaledWrite::kJournalFailed;
  }
  if (write()) return JournaledWrite::kDone;
  const std::string void_line = VoidLineFor(line, day);
  if (AppendJournalLine(dos, backlog, void_line) != JournalAppend::kOk && backlog != nullptr)
    backlog->Owed.push_back(void_line);
  return JournaledWrite::kWriteFailed;
}

// The last whole line of the journal (line end included), empty when there is none; nullopt when
// the file cannot be read.
std::optional<std::string> ReadLastJournalLine(Dos& dos);

}  // namespace wl
