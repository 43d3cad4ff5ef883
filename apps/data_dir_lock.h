// The lock that every executable holds on its data directory (drive C:) for as long as it runs,
// so that two of them never work on the same files at once: two sorts or deletes would both
// rewrite the employee file through the same temporary file. The programs run from the DOS
// prompt inside one executable are part of it and share its lock.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace wl {

// An advisory lock (flock) on the file ".wageline.lock" in the directory, which holds the process
// id and name of its holder. The kernel drops it when the holder ends, however it ends.
class DataDirLock {
 public:
  // Takes the lock for `program` (its name, as the refusal of another program shows it). When
  // another process holds it, returns nothing and sets `refusal` to one line naming the directory
  // and that process. A directory where no lock file can be made or opened (read-only) cannot be
  // written by anyone either; it is used without a lock.
  static std::optional<DataDirLock> Take(const std::filesystem::path& dir, std::string_view program,
                                         std::string& refusal);

  DataDirLock(DataDirLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  DataDirLock& operator=(DataDirLock&&) = delete;
  DataDirLock(const DataDirLock&) = delete;
  ~DataDirLock();

 private:
  explicit DataDirLock(int fd) : fd_(fd) {}
  int fd_;  // -1: no lock (the directory is read-only, or moved away)
};

inline constexpr const char* kDataDirLockFile = ".wageline.lock";

}  // namespace wl
