// Companion files of the data directory: facts that the described records have no room for, one
// line per thing described (an employee, a state), each line in the journal's line format
//
//   KIND TAB VERSION TAB key=value TAB key=value ... TAB CHECKSUM CR LF
//
// (journal_format.h: CP437, no TAB, CR or LF inside a value, CRC-32 of the bytes before the
// checksum). A file is read tolerantly and written whole:
// - every line is kept in its place: a line that reads is kept with all its keys, those this
//   program does not know among them, and is written back with them; a line that does not read
//   (a checksum that does not match, no kind or version, a version above this program's) is
//   kept as it stands, reported by its number and written back unchanged, never dropped
//   without the user being told;
// - the file is replaced whole through a temporary file beside it, flushed and renamed over the
//   old one, so that it is the old file or the new one at any moment, never a part of either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos.h"

namespace wl {

// The format version the companion lines are written in and the highest that is read.
inline constexpr int kCompanionVersion = 1;

// One line that reads: its kind, its version and its keys in their order.
struct CompanionLine {
  char Kind = 0;
  int Version = kCompanionVersion;
  std::vector<std::pair<std::string, std::string>> Fields;

  // The value of `key`, empty when the line does not have it.
  std::string_view Get(std::string_view key) const;
  bool Has(std::string_view key) const;
  // Replaces the key's value, or adds the key at the end; an empty value removes the key.
  void Set(std::string_view key, std::string_view value);
  friend bool operator==(const CompanionLine&, const CompanionLine&) = default;
};

// A line of the file: one that reads, or one that does not, kept as it stands.
struct CompanionEntry {
  int Number = 0;  // 1-based line number in the file as read; 0 for a line added since
  bool Damaged = false;
  CompanionLine Line;  // a line that reads
  std::string Raw;     // a damaged line: its bytes without the line end
  std::string Reason;  // a damaged line: why it does not read
  // A damaged line's value of `key` as far as it can be made out (the checksum does not vouch for
  // it), empty when there is none.
  std::string_view LooseGet(std::string_view key) const;
};

struct CompanionFile {
  bool Exists = false;  // the file was there when it was read
  std::vector<CompanionEntry> Entries;

  // The lines that read, of a kind, and the damaged lines.
  std::vector<const CompanionLine*> LinesOf(char kind) const;
  std::vector<const CompanionEntry*> DamagedEntries() const;
};

// The lines of a file's text. Blank lines are skipped; every other line is an entry.
CompanionFile ParseCompanionText(std::string_view bytes);
// The text of the file: each line that reads written anew (its keys in order), each damaged line
// as it was read.
std::string CompanionText(const CompanionFile& file);
// One line as it is written, line end included.
std::string CompanionLineText(const CompanionLine& line);

enum class CompanionRead {
  kRead,     // the file was read (it may hold damaged lines)
  kMissing,  // there is no such file: nothing beyond the described records
  kFailed,   // the file is there but could not be read (the drive, a file too large)
};
// Reads the file through DOS from the current drive.
CompanionRead ReadCompanionFile(Dos& dos, std::string_view name, CompanionFile& out);

// Writes the file whole through DOS (a temporary file renamed over the old one; a leftover
// temporary file is removed first, so that what stands at its name is never written through).
// False, and the old file as it was, when it could not be written.
bool WriteCompanionFile(Dos& dos, std::string_view name, const CompanionFile& file);

}  // namespace wl
