#include "utilities/utility_files.h"

#include <limits>

namespace wl {

namespace {

// DOS seeks take a signed offset; positions past 2 GiB cannot be reached and count as failures.
bool SeekTo(Dos& dos, uint16_t handle, uint32_t pos) {
  if (pos > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
  auto r = dos.Seek(handle, static_cast<int32_t>(pos), SeekFrom::kStart);
  return r.ok() && r.value == pos;
}

}  // namespace

DosResult<uint16_t> OpenOrCreate(Dos& dos, std::string_view name, OpenMode mode) {
  auto h = dos.Open(name, mode);
  if (h.error == DosError::kFileNotFound) return dos.Create(name);
  return h;
}

bool ReadAt(Dos& dos, uint16_t handle, uint32_t pos, std::span<uint8_t> dst) {
  if (!SeekTo(dos, handle, pos)) return false;
  auto r = dos.Read(handle, dst);
  return r.ok() && r.value == dst.size();
}

bool WriteAt(Dos& dos, uint16_t handle, uint32_t pos, std::span<const uint8_t> src) {
  if (src.empty()) return true;  // a zero-byte DOS write would cut the file here
  if (!SeekTo(dos, handle, pos)) return false;
  auto w = dos.Write(handle, src);
  return w.ok() && w.value == src.size();
}

bool Shorten(Dos& dos, uint16_t handle, uint32_t length) {
  if (!SeekTo(dos, handle, length)) return false;
  return dos.Write(handle, std::span<const uint8_t>{}).ok();
}

void CloseHandle(Dos& dos, std::optional<uint16_t>& handle) {
  if (handle) dos.Close(*handle);
  handle.reset();
}

}  // namespace wl
