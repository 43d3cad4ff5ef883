#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wl {

namespace fs = std::filesystem;

std::string NotARegularFile(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a regular file";
}

std::string WriteHostFileWhole(const fs::path& target, std::string_view bytes, mode_t mode) {
  if (const std::string other = NotARegularFile(target); !other.empty())
    return "is " + other + ", not a regular file; nothing was written";
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkostemp makes the file exclusively (O_EXCL), readable by its owner only.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::string("cannot be written: ") + std::strerror(errno);
  bool ok = true;
  int error = 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (ok && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) {
    error = errno;
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  // A link put in the target's place meanwhile is replaced itself: rename never follows one.
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    error = errno;
    ok = false;
  }
  if (ok) return {};
  ::unlink(temp.c_str());
  return std::string("cannot be written: ") + std::strerror(error);
}

}  // namespace wl
