// The lock that every executable holds on its data directory (drive C:) for as long as it runs,
// so that two of them never work on the same files at once: two sorts or deletes would both
// rewrite the employee file through the same temporary file. The programs run from the DOS
// prompt inside one executable are part of it and share its lock.
//
// Beside it, the update lock: a change that spans two files (a journal line and the record it
// stands for) holds it exclusively while it is made, and a reader of the files that must see
// them at one moment (wlreport) holds it shared while it reads, so it never sees half a change.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace wl {

inline constexpr const char* kDataDirLockFile = ".wageline.lock";

// How long a change waits for the readers, and a reader for a change: after that it goes on
// without the lock (a reader then says so), so that no program ever hangs on another.
inline constexpr std::chrono::milliseconds kUpdateLockWait{10000};

// An advisory lock (flock) on the file ".wageline.lock" in the directory, which holds the process
// id and name of its holder. The kernel drops it when the holder ends, however it ends.
class DataDirLock {
 public:
  // Takes the lock for `program` (its name, as the refusal of another program shows it). When
  // another process holds it, or something other than a regular file stands in the lock file's
  // place, returns nothing and sets `refusal` to one line saying why. A directory where no lock
  // file can be made or opened (read-only) cannot be written by anyone either; it is used
  // without a lock.
  static std::optional<DataDirLock> Take(const std::filesystem::path& dir, std::string_view program,
                                         std::string& refusal);

  DataDirLock(DataDirLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  DataDirLock& operator=(DataDirLock&&) = delete;
  DataDirLock(const DataDirLock&) = delete;
  ~DataDirLock();

  // Takes (true) or gives back (false) the update lock exclusively, for the machine's DOS
  // (Dos::SetUpdateLock). Taking it waits at most kUpdateLockWait for the readers.
  void Update(bool take);

 private:
  explicit DataDirLock(int fd) : fd_(fd) {}
  int fd_;  // -1: no lock (the directory is read-only, or moved away)
};

// The ledger lock: a change of the deposits ledger (WAGELINE.DEP) holds it exclusively for as
// long as it lives (the lock file's second byte), so that two changes made at once never lose
// one another. Only wlreport writes the ledger, and no program of the emulated PC touches it but
// WLBACK, which copies it whole; so the lock of a whole run that wageline holds does not stand in
// its way, and a deposit can be recorded while Wageline runs.
class DataDirLedgerLock {
 public:
  // Waits at most `wait` for another change of the ledger. Nothing, with `refusal` set to one
  // line, when that change did not end in time or something other than a regular file stands
  // in the lock file's place. A directory where no lock file can be made cannot take the change
  // either; it is given without a lock (the change then fails as it writes).
  static std::optional<DataDirLedgerLock> Take(const std::filesystem::path& dir,
                                               std::chrono::milliseconds wait,
                                               std::string& refusal);

  DataDirLedgerLock(DataDirLedgerLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  DataDirLedgerLock& operator=(DataDirLedgerLock&&) = delete;
  DataDirLedgerLock(const DataDirLedgerLock&) = delete;
  ~DataDirLedgerLock();

 private:
  explicit DataDirLedgerLock(int fd) : fd_(fd) {}
  int fd_;
};

// A reader's shared hold on the update lock of a data directory, for as long as it lives.
class DataDirReadLock {
 public:
  // Waits at most kUpdateLockWait for a change in progress to end. Without a lock file (no
  // program has used the directory) there is nothing to wait for. When the lock cannot be had,
  // `warning` says so and the reader goes on without it.
  static DataDirReadLock Take(const std::filesystem::path& dir, std::string& warning);

  DataDirReadLock(DataDirReadLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  DataDirReadLock& operator=(DataDirReadLock&&) = delete;
  DataDirReadLock(const DataDirReadLock&) = delete;
  ~DataDirReadLock();
  bool held() const { return fd_ >= 0; }

 private:
  explicit DataDirReadLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace wl
