#include "journal/journal_appender.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "journal/journal_format.h"

namespace wl {

namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The last byte of the file, or nothing for an empty file; false when it cannot be read.
bool LastByte(Dos& dos, uint16_t h, uint32_t size, int& last) {
  last = -1;
  if (size == 0) return true;
  auto at = dos.Seek(h, static_cast<int32_t>(size - 1), SeekFrom::kStart);
  if (!at) return false;
  uint8_t b = 0;
  auto r = dos.Read(h, std::span<uint8_t>(&b, 1));
  if (!r || r.value != 1) return false;
  last = b;
  return true;
}

}  // namespace

JournalAppend AppendJournalLine(Dos& dos, std::string_view line) {
  auto h = dos.Open(kJournalFileName, OpenMode::kReadWrite);
  if (!h && h.error == DosError::kFileNotFound) h = dos.Create(kJournalFileName);
  if (!h) return JournalAppend::kFailed;
  const uint16_t handle = h.value;
  auto size = dos.FileSize(handle);
  int last = -1;
  bool ok = size.ok() && size.value <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) &&
            LastByte(dos, handle, size.value, last);

  if (ok) {
    std::string text;
    if (last >= 0 && last != '\n') text = "\r\n";  // end the torn line first
    text += line;
    auto at = dos.Seek(handle, static_cast<int32_t>(size.value), SeekFrom::kStart);
    auto w = at.ok() ? dos.Write(handle, Bytes(text)) : DosResult<uint16_t>{0, at.error};
    ok = at.ok() && w.ok() && w.value == text.size() && dos.Commit(handle) == DosError::kNone;
    if (!ok) {
      // Whatever part of the line reached the file is cut off again.
      dos.Seek(handle, static_cast<int32_t>(size.value), SeekFrom::kStart);
      dos.Write(handle, {});
    }
  }
  // The line is on the disk once the flush succeeded; closing changes nothing about that.
  dos.Close(handle);
  return ok ? JournalAppend::kOk : JournalAppend::kFailed;
}

}  // namespace wl
