#include "platform/dos_files.h"

#include <algorithm>

namespace wl {

std::string WholeFileTempName(std::string_view name) {
  const std::size_t start = name.find_last_of(":\\/") + 1;  // npos + 1 is 0
  const std::size_t dot = name.find('.', start);
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  // "$$$" is the only extension that the rule would give back unchanged.
  if (ext == "$$$") return std::string(base) + ".$$W";
  return std::string(base) + ".$" + std::string(ext.substr(0, 2));
}

bool WriteWholeFile(Dos& dos, std::string_view name, std::span<const uint8_t> bytes) {
  const std::string temp = WholeFileTempName(name);
  auto h = dos.Create(temp);
  if (!h) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    // One DOS write moves at most 65535 bytes; a shorter count means the disk is full.
    auto chunk = bytes.subspan(done, std::min<std::size_t>(bytes.size() - done, 0xFFFF));
    auto w = dos.Write(h.value, chunk);
    ok = w.ok() && w.value == chunk.size();
    done += chunk.size();
  }
  if (ok) ok = dos.Commit(h.value) == DosError::kNone;
  if (dos.Close(h.value) != DosError::kNone) ok = false;
  if (ok) ok = dos.Rename(temp, name) == DosError::kNone;
  if (!ok) dos.Delete(temp);
  return ok;
}

}  // namespace wl
