// Each tax's year-to-date wages of every employee, as the running program needs them when it pays
// or shows an employee: the journal played (JournalPlayer, the same rules as the reports), kept
// in memory and brought up to date before each use. The ledger is derived and never written: it
// trusts what it played only while the journal still holds, at the same place, the last line it
// read; then it plays just the lines appended since. A journal that changed in any other way
// (shorter, rewritten, restored from a backup) or that gained a void line is played again from
// its first line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "journal/journal_history.h"
#include "journal/journal_scan.h"
#include "platform/dos.h"

namespace wl {

// WAGELINE.JNL of the current drive, read through DOS.
class DosJournalSource : public JournalSource {
 public:
  // nullptr when the file cannot be opened; `missing` tells a journal that does not exist.
  static std::unique_ptr<DosJournalSource> Open(Dos& dos, bool* missing = nullptr);
  ~DosJournalSource() override;
  DosJournalSource(const DosJournalSource&) = delete;
  DosJournalSource& operator=(const DosJournalSource&) = delete;
  int64_t ReadAt(uint64_t offset, char* buf, std::size_t n) override;
  uint64_t Size() const { return size_; }

 private:
  DosJournalSource(Dos& dos, uint16_t handle, uint64_t size)
      : dos_(dos), handle_(handle), size_(size) {}
  Dos& dos_;
  uint16_t handle_;
  uint64_t size_;
};

class WageLedger {
 public:
  WageLedger();
  ~WageLedger();
  WageLedger(const WageLedger&) = delete;
  WageLedger& operator=(const WageLedger&) = delete;

  // Brings the ledger up to the end of the journal that `source` holds (`size` bytes). False when
  // the journal could not be read: the ledger then knows nothing until a later update succeeds.
  bool Update(JournalSource& source, uint64_t size);
  // The same for WAGELINE.JNL through DOS (a journal that does not exist is an empty one).
  bool Update(Dos& dos);

  // What the journal gives the employee of this number and name; nullptr when it names them
  // nowhere (or since the last update failed).
  const JournalWages* Find(std::string_view ssn, std::string_view name) const;

  // How often the whole journal was played, and how many lines the last update played.
  int Rebuilds() const { return rebuilds_; }
  int64_t LastPlayed() const { return last_played_; }

 private:
  class Sink;
  bool Rebuild(JournalSource& source, uint64_t size);
  bool Trusted(JournalSource& source, uint64_t size);
  bool Remember(JournalSource& source, uint64_t size);

  std::unique_ptr<Sink> sink_;
  std::unique_ptr<JournalPlayer> player_;
  bool valid_ = false;
  uint64_t end_ = 0;       // the bytes played: up to the end of the last whole line
  std::string last_line_;  // the last whole line played, line end included
  int next_line_ = 1;
  int rebuilds_ = 0;
  int64_t last_played_ = 0;
};

}  // namespace wl
