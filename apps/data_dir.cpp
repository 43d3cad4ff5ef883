#include "data_dir.h"

#include <unistd.h>

#include <cstdlib>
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

bool PrepareDataDir(const DataDirChoice& choice, const fs::path& shipped_tax_file,
                    std::string* error, std::string* warning) {
  std::error_code ec;
  const fs::path& dir = choice.dir;
  if (choice.source == DataDirSource::kOption) {
    if (fs::is_directory(dir, ec)) return true;
    *error = "--dir " + dir.string() + ": not a directory";
    return false;
  }
  if (!fs::exists(dir, ec)) {
    if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
    if (!ec && fs::create_directory(dir, ec))
      fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) {
      *error = "cannot create the data directory " + dir.string() + ": " + ec.message();
      return false;
    }
  }
  if (!fs::is_directory(dir, ec)) {
    *error = "the data directory " + dir.string() + " is not a directory";
    return false;
  }
  const fs::path tax_file = dir / kTaxFileName;
  if (fs::exists(tax_file, ec)) return true;
  if (shipped_tax_file.empty()) {
    *warning = "no shipped tax tables found to copy into " + dir.string();
    return true;
  }
  if (!fs::copy_file(shipped_tax_file, tax_file, fs::copy_options::skip_existing, ec) && ec) {
    *warning = "cannot copy the tax tables " + shipped_tax_file.string() + " into " + dir.string() +
               ": " + ec.message();
  }
  return true;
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
