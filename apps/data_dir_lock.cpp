#include "data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

namespace wl {

namespace {

// The holder's text is written over the start of the file, padded with blanks to this length,
// so that the file is never truncated and no longer text of an earlier holder shows through.
constexpr std::size_t kHolderBytes = 127;

// The update lock is the file's first byte, the ledger lock its second (open-file-description
// locks, apart from the flock of the whole run).
constexpr off_t kUpdateByte = 0;
constexpr off_t kLedgerByte = 1;

bool RangeLock(int fd, short type, off_t byte = kUpdateByte) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Tries the lock until `wait` has passed; false when it was not had.
bool RangeLockWaiting(int fd, short type, off_t byte = kUpdateByte,
                      std::chrono::milliseconds wait = kUpdateLockWait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (RangeLock(fd, type, byte)) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Opens the lock file without following a link and without waiting on a FIFO; -1 when it
// cannot be opened, -2 (with `what` set) when something other than a regular file is there.
int OpenLockFile(const std::filesystem::path& file, int flags, std::string& what) {
  int fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == ELOOP) {
      what = "a symbolic link";
      return -2;
    }
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    what = "not a regular file";
    return -2;
  }
  return fd;
}

// What the holder wrote: "PID NAME". The holder writes it just after it took the lock, so a
// reader that comes in between finds it empty for a moment and looks again.
std::string HolderOf(int fd) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    char buf[kHolderBytes + 1];
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n > 0) {
      std::string text(buf, static_cast<std::size_t>(n));
      if (std::size_t end = text.find('\n'); end != std::string::npos) text.resize(end);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      std::size_t blank = text.find(' ');
      if (blank != std::string::npos && blank > 0)
        return text.substr(blank + 1) + " (process " + text.substr(0, blank) + ")";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return "another program (process unknown)";
}

std::string Shown(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::path shown = std::filesystem::absolute(dir, ec);
  if (ec) shown = dir;
  shown = shown.lexically_normal();
  if (!shown.has_filename() && shown.has_parent_path()) shown = shown.parent_path();  // "d/"
  return shown.string();
}

}  // namespace

std::optional<DataDirLock> DataDirLock::Take(const std::filesystem::path& dir,
                                             std::string_view program, std::string& refusal) {
  const std::filesystem::path file = dir / kDataDirLockFile;
  bool writable = true;
  std::string what;
  int fd = OpenLockFile(file, O_RDWR | O_CREAT, what);
  if (fd == -1) {
    writable = false;
    fd = OpenLockFile(file, O_RDONLY, what);
  }
  if (fd == -2) {
    refusal = (std::filesystem::path(Shown(dir)) / kDataDirLockFile).string() + " is " + what +
              ", not the lock file; nothing was changed (remove it)";
    return std::nullopt;
  }
  if (fd < 0) return DataDirLock(-1);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      // A file system without locks: nothing to coordinate with.
      ::close(fd);
      return DataDirLock(-1);
    }
    refusal = "the data directory " + Shown(dir) + " is in use by " + HolderOf(fd) +
              "; nothing was changed";
    ::close(fd);
    return std::nullopt;
  }
  if (writable) {
    std::string holder = std::to_string(::getpid()) + " " + std::string(program);
    holder.resize(kHolderBytes - 1, ' ');
    holder += '\n';
    [[maybe_unused]] ssize_t n = ::pwrite(fd, holder.data(), holder.size(), 0);
  }
  return DataDirLock(fd);
}

DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the file gives both locks back
}

void DataDirLock::Update(bool take) {
  if (fd_ < 0) return;
  if (take) {
    RangeLockWaiting(fd_, F_WRLCK);
  } else {
    RangeLock(fd_, F_UNLCK);
  }
}

std::optional<DataDirLedgerLock> DataDirLedgerLock::Take(const std::filesystem::path& dir,
                                                         std::chrono::milliseconds wait,
                                                         std::string& refusal) {
  std::string what;
  const int fd = OpenLockFile(dir / kDataDirLockFile, O_RDWR | O_CREAT, what);
  if (fd == -2) {
    refusal = (std::filesystem::path(Shown(dir)) / kDataDirLockFile).string() + " is " + what +
              ", not the lock file; nothing was changed (remove it)";
    return std::nullopt;
  }
  if (fd < 0) return DataDirLedgerLock(-1);
  if (!RangeLockWaiting(fd, F_WRLCK, kLedgerByte, wait)) {
    ::close(fd);
    refusal = "the deposits ledger of " + Shown(dir) +
              " is being changed by another wlreport; nothing was changed (try again)";
    return std::nullopt;
  }
  return DataDirLedgerLock(fd);
}

DataDirLedgerLock::~DataDirLedgerLock() {
  if (fd_ >= 0) ::close(fd_);
}

DataDirReadLock DataDirReadLock::Take(const std::filesystem::path& dir, std::string& warning) {
  std::string what;
  const int fd = OpenLockFile(dir / kDataDirLockFile, O_RDONLY, what);
  if (fd < 0) return DataDirReadLock(-1);
  if (!RangeLockWaiting(fd, F_RDLCK)) {
    warning = "a change of the data files in " + Shown(dir) +
              " did not end in time; they are read as they are";
    ::close(fd);
    return DataDirReadLock(-1);
  }
  return DataDirReadLock(fd);
}

DataDirReadLock::~DataDirReadLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace wl
