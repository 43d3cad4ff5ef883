#include "data_dir.h"

#include "data_dir_lock.h"
#include "platform/dos.h"
#include "platform/host_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace wl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTaxFileName = "WAGELINE.DAT";

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

std::optional<std::string> ProcessEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<DataDirChoice> ChooseDataDir(const std::optional<fs::path>& option,
                                           const EnvLookup& env, std::string* error) {
  if (option) return DataDirChoice{*option, DataDirSource::kOption};
  if (auto own = env("WAGELINE_DATA"); own && !own->empty())
    return DataDirChoice{fs::path(*own), DataDirSource::kEnvironment};
  if (auto xdg = env("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute())
    return DataDirChoice{fs::path(*xdg) / "wageline", DataDirSource::kDefault};
  if (auto home = env("HOME"); home && !home->empty())
    return DataDirChoice{fs::path(*home) / ".local" / "share" / "wageline",
                         DataDirSource::kDefault};
  *error = "no data directory: HOME is not set (give --dir DIR or set WAGELINE_DATA)";
  return std::nullopt;
}

namespace {

void Note(std::string* notes, const std::string& line) {
  if (!notes->empty()) *notes += "\n";
  *notes += line;
}

// Nothing in the directory but the lock file that the executable may already have made in it.
bool HoldsNothing(const fs::path& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename() != kDataDirLockFile) return false;
  return !ec;
}

// The directory holds wages and social security numbers: open to its owner only. A directory
// that others may use (sticky, such as /tmp) or that belongs to someone else is left alone.
void MakePrivate(const fs::path& dir, std::string* notes) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || (st.st_mode & 077) == 0) return;
  if ((st.st_mode & S_ISVTX) != 0 || st.st_uid != ::geteuid()) {
    Note(notes, "the data directory " + dir.string() +
                    " can be read by other users; it is not yours to change (chmod 700 it)");
    return;
  }
  if (::chmod(dir.c_str(), 0700) == 0)
    Note(notes, "the data directory " + dir.string() +
                    " could be read by other users; it is now open to you alone (0700)");
}

// The shipped tax file, copied into the directory as a new file (never through a link).
void SeedTaxFile(const fs::path& dir, const fs::path& shipped, std::string* notes) {
  if (shipped.empty()) {
    Note(notes, "no shipped tax tables found to copy into " + dir.string());
    return;
  }
  std::ifstream in(shipped, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::string why = !in.bad() ? WriteHostFileWhole(dir / kTaxFileName, bytes, 0600)
                              : std::string("cannot be read");
  if (why.empty()) {
    Note(notes, "copied the shipped tax tables " + shipped.string() + " into " + dir.string());
  } else {
    Note(notes, "cannot copy the tax tables " + shipped.string() + " into " + dir.string() + ": " +
                    why);
  }
}

}  // namespace

bool PrepareDataDir(const DataDirChoice& choice, const fs::path& shipped_tax_file,
                    std::string* error, std::string* warning) {
  std::error_code ec;
  const fs::path& dir = choice.dir;
  bool seed = false;
  if (choice.source == DataDirSource::kOption) {
    if (!fs::is_directory(dir, ec)) {
      *error = "--dir " + dir.string() + ": not a directory";
      return false;
    }
    // A directory of one's own is used as it is; a new, empty one starts with the tax tables.
    seed = HoldsNothing(dir);
  } else {
    if (!fs::exists(fs::symlink_status(dir, ec))) {
      if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
      // Made open to its owner only from the start, whatever the umask.
      if (!ec && ::mkdir(dir.c_str(), 0700) != 0) ec = std::error_code(errno, std::generic_category());
      if (ec) {
        *error = "cannot create the data directory " + dir.string() + ": " + ec.message();
        return false;
      }
    }
    if (!fs::is_directory(dir, ec)) {
      *error = "the data directory " + dir.string() + " is not a directory";
      return false;
    }
    seed = !fs::exists(fs::symlink_status(dir / kTaxFileName, ec));
  }
  MakePrivate(dir, warning);
  if (seed) SeedTaxFile(dir, shipped_tax_file, warning);
  return true;
}

std::string FindPlantedEntry(const fs::path& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (DosFileName(e.path().filename().string()).empty()) continue;
    if (fs::is_directory(fs::symlink_status(e.path(), ec))) continue;  // no file to DOS
    if (const std::string what = NotARegularFile(e.path()); !what.empty())
      return e.path().string() + " is " + what +
             ", not a file; the programs follow no links and replace no special files, so "
             "nothing was changed (put the file itself there, or remove it)";
  }
  return {};
}

fs::path FindShippedTaxFile(const fs::path& executable) {
  const fs::path bin = executable.parent_path();
  const fs::path candidates[] = {
      bin / ".." / "share" / "wageline" / kTaxFileName,  // an installed program: bin/ and share/
      bin / ".." / kTaxFileName,                         // the build tree: apps/ and the file
#ifdef WL_INSTALL_DATADIR
      fs::path(WL_INSTALL_DATADIR) / "wageline" / kTaxFileName,  // where the build installs
#endif
  };
  for (const fs::path& p : candidates) {
    if (Exists(p)) return p.lexically_normal();
  }
  return {};
}

fs::path ThisExecutable(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self;
  return fs::absolute(argv0 != nullptr ? argv0 : "", ec);
}

}  // namespace wl
