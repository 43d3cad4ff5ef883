#include "data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

namespace wl {

namespace {

// What the holder wrote: "PID NAME". The holder writes it just after it took the lock, so a
// reader that comes in between finds it empty for a moment and looks again.
std::string HolderOf(int fd) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    char buf[128];
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n > 0) {
      std::string text(buf, static_cast<std::size_t>(n));
      while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
      std::size_t blank = text.find(' ');
      if (blank != std::string::npos && blank > 0)
        return text.substr(blank + 1) + " (process " + text.substr(0, blank) + ")";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return "another program (process unknown)";
}

}  // namespace

std::optional<DataDirLock> DataDirLock::Take(const std::filesystem::path& dir,
                                             std::string_view program, std::string& refusal) {
  const std::filesystem::path file = dir / kDataDirLockFile;
  bool writable = true;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    writable = false;
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return DataDirLock(-1);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      // A file system without locks: nothing to coordinate with.
      ::close(fd);
      return DataDirLock(-1);
    }
    std::error_code ec;
    std::filesystem::path shown = std::filesystem::absolute(dir, ec);
    if (ec) shown = dir;
    shown = shown.lexically_normal();
    if (!shown.has_filename() && shown.has_parent_path()) shown = shown.parent_path();  // "d/"
    refusal = "the data directory " + shown.string() + " is in use by " + HolderOf(fd) +
              "; nothing was changed";
    ::close(fd);
    return std::nullopt;
  }
  if (writable) {
    const std::string holder = std::to_string(::getpid()) + " " + std::string(program) + "\n";
    if (::ftruncate(fd, 0) == 0) {
      [[maybe_unused]] ssize_t n = ::pwrite(fd, holder.data(), holder.size(), 0);
    }
  }
  return DataDirLock(fd);
}

DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the file gives the lock back
}

}  // namespace wl
