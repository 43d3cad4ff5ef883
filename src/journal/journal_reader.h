// Reading the payroll journal: the bytes of WAGELINE.JNL, through the emulated PC's DOS or
// straight from a directory of the host, and the events in them. A line that is torn (the last
// line without its line end, as a power cut leaves it) or damaged (its checksum does not match,
// or a value is malformed) is never read as an event: it is skipped and reported by its number.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_events.h"
#include "platform/dos.h"

namespace wl {

struct JournalWarning {
  int Line = 0;  // 1-based
  std::string Reason;
  uint64_t Offset = 0;  // where the line starts in the file
};

struct JournalEntry {
  int Line = 0;     // 1-based line number in the file
  uint32_t Id = 0;  // the line's checksum: how a void line names the paycheck it takes back
  // The employee a paycheck, undo or hand edit names (EmployeeKey), and a hash of it, worked out
  // as the line is decoded; empty for the other kinds.
  std::string Key;
  uint64_t KeyHash = 0;
  JournalEvent Event;

  // An entry made with `new` (the scan's and the reports' entries, thousands of which a pass
  // holds at once) lives in blocks of entries of its own, and a block goes back to the system
  // as soon as its last entry is deleted: what a pass held does not stay behind in the heap,
  // scattered between what outlives it.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
};
// How many such blocks are in use (for the tests).
std::size_t JournalEntryBlocks();

// The hash of an employee's key that JournalEntry::KeyHash holds.
uint64_t EmployeeKeyHash(std::string_view key);
// Sets the entry's Key and KeyHash from its event.
void SetEntryKey(JournalEntry& entry);

// Checks and reads one line (its line end, if any, is not part of it) into `entry`: its event,
// checksum, key and key hash (not its number); `fields` is room to work in. Empty on success,
// otherwise why the line is not read. The answer is that of ParseJournalLine and
// DecodeJournalEvent; a paycheck line is read without splitting it into fields first.
// With `only`, a line read before: of a paycheck only those keys are read.
std::string ReadJournalLine(std::string_view line, JournalEntry& entry, JournalFields& fields,
                            const PaycheckKeys* only = nullptr);

struct JournalContents {
  std::vector<JournalEntry> Entries;
  std::vector<JournalWarning> Skipped;  // one per line not read
};

// The events of the journal's text. Blank lines are ignored.
JournalContents ParseJournal(std::string_view bytes);

// The whole file through DOS, in the current drive. Nothing (and no error) when it does not
// exist; nullopt with `error` set when it exists but cannot be read.
std::optional<std::string> ReadJournalBytes(Dos& dos, DosError* error = nullptr);

// A data file of a host directory, found as DOS finds it: the name in any case. nullopt when
// the directory holds no such file.
std::optional<std::filesystem::path> FindDataFile(const std::filesystem::path& dir,
                                                  std::string_view name);
// The whole file at `path`; nullopt when it cannot be read (a missing file is empty).
std::optional<std::string> ReadHostFile(const std::filesystem::path& path);

}  // namespace wl
