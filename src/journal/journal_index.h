// An index of a payroll journal, so that a report of a year or a quarter reads from near the lines
// of its period instead of from the journal's first line. A report works the same without it.
//
// What it holds: for each year, where the first line is that brings amounts of that year to the
// reports (a paycheck, a check written by hand, a hand edit with each tax's wages or opening
// balances dated in it), and the state of the pass before that line: the player's (every
// employee's name, totals and each tax's wages, the paycheck each still holds for "Clear Last
// Payroll" with the totals its undo restores, the clearings and notes so far), the amounts
// entered by hand that wait for such a paycheck to be settled, and what the reports that keep a
// state of their own had found by then (each by the name of its kind, such as the deposit
// schedule's liabilities by day); the same before the last WLCLEAR line and at the end of what it
// covers; and the lines of that part that could not be read.
//
// Where it lives: outside the data directory (a report never writes there), one file per
// journal, named after the journal's path, in the user's cache directory
// (${XDG_CACHE_HOME:-~/.cache}/wageline, or wlreport --cache-dir). The file is written whole
// under a name of its own and renamed into place, in a directory of the user's alone that is no
// symbolic link, never through a symbolic link.
//
// How it is checked: it is derived and never trusted beyond what it can check against the
// journal. It holds the length of the part of the journal it covers and the CRC-32 of those
// bytes, and is used only while the journal is at least that long and those bytes have that
// checksum. The bytes are checked again whenever the journal's file may have been written since
// the index was last checked against it (its device, inode, size and times of change say so; a
// change less than two seconds before that check counts as a write since, as the system keeps
// file times in steps); a paycheck held is read again from the journal and must have its
// checksum, and each state's bytes have their own CRC-32. A report that finds no index, or one
// that does not match, reads the whole journal and writes a new one; one that finds the journal
// longer reads on from the index and writes it extended; one whose folds need a state the index
// lacks, or that meets a void line naming a line before where it started, reads from the first
// line. An index of an earlier layout is not read (its first bytes say which).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_history.h"
#include "journal/journal_scan.h"

namespace wl {

// What says whether a file has been written since: device, inode, size and the times of its
// last change.
struct JournalFileIdentity {
  uint64_t Device = 0, Inode = 0, Size = 0;
  int64_t ModifiedNs = 0, ChangedNs = 0;
  friend bool operator==(const JournalFileIdentity&, const JournalFileIdentity&) = default;
};
// The identity of an open file; nullopt when it cannot be had.
std::optional<JournalFileIdentity> IdentityOf(int fd);

// A line of the journal where a pass may start, with the player's state before it.
struct JournalCheckpoint {
  uint64_t Offset = 0;  // where the line starts
  int Line = 1;         // its number
  // Where the state's bytes are in the index file, and their CRC-32.
  uint64_t At = 0, Size = 0;
  uint32_t Crc = 0;
  // The kinds of state kept in those bytes beside the player's (the reports' own, by name).
  std::vector<std::string> Kinds;
};

struct JournalIndex {
  std::string Journal;                  // the journal's path, as the index names it
  uint64_t Covered = 0;                 // the bytes covered: the journal's first lines, whole
  int Lines = 0;                        // how many lines they are
  uint32_t Crc = 0;                     // their CRC-32
  JournalFileIdentity Identity;         // the journal when the index was last checked against it
  std::vector<JournalWarning> Skipped;  // the lines among them that were not read
  std::vector<JournalNote> VoidNotes;   // void lines whose line is not there
  // The first line of each year that brings amounts of its day to the reports: a paycheck (a
  // check written by hand among them), a hand edit or opening balances dated in that year.
  std::map<int, uint64_t> FirstOfYear;
  bool HasClear = false;
  uint64_t LastClear = 0;                      // the last WLCLEAR line
  std::vector<JournalCheckpoint> Checkpoints;  // by offset; the last one is at Covered
};

// The index file of one journal in a cache directory.
class JournalIndexStore {
 public:
  JournalIndexStore(std::filesystem::path cache_dir, std::filesystem::path journal);
  ~JournalIndexStore();
  JournalIndexStore(const JournalIndexStore&) = delete;
  JournalIndexStore& operator=(const JournalIndexStore&) = delete;

  // The index, when there is one that matches the journal as `source` reads it now (`now` its
  // identity); nullopt otherwise.
  std::optional<JournalIndex> Load(JournalSource& source, const JournalFileIdentity& now);
  // The state bytes of one of the loaded index's checkpoints; nullopt when they are damaged.
  std::optional<std::string> State(const JournalCheckpoint& c);

  // A new index file: states added as they are made, the old index's copied, then the whole put
  // in place of the old. False when the file cannot be written (the old one stays).
  bool AddState(uint64_t offset, int line, std::string_view bytes, JournalCheckpoint& out);
  bool CopyState(const JournalCheckpoint& old, JournalCheckpoint& out);
  bool Commit(const JournalIndex& index);
  // Nothing written stays behind.
  void Abandon();

  // Where the index file is (for the tests).
  std::filesystem::path File() const;

 private:
  bool OpenDir(bool create);
  bool Begin();
  bool Append(std::string_view bytes);

  std::filesystem::path dir_, journal_;
  std::string name_;  // the index file's name in dir_
  int dir_fd_ = -1;
  int old_fd_ = -1;  // the index file loaded
  int new_fd_ = -1;  // the one being written
  std::string new_name_;
  uint64_t new_size_ = 0;
  bool failed_ = false;
};

// The CRC-32 of the first `length` bytes of a journal, read on several threads; nullopt when
// they cannot all be read.
std::optional<uint32_t> JournalChecksum(JournalSource& source, uint64_t length);

}  // namespace wl
