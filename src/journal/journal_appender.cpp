#include "journal/journal_appender.h"

#include <cstdint>
#include <span>
#include <string>

#include "journal/journal_events.h"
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

// Whether the line reads back: a whole line of the format whose fields decode to an event.
bool ReadsBack(std::string_view line) {
  JournalFields fields;
  JournalEvent event;
  return !line.empty() && line.back() == '\n' && ParseJournalLine(line, fields).empty() &&
         DecodeJournalEvent(fields, event).empty();
}

}  // namespace

JournalAppend AppendJournalLine(Dos& dos, std::string_view line) {
  if (!ReadsBack(line)) return JournalAppend::kFailed;
  auto h = dos.Open(kJournalFileName, OpenMode::kReadWrite);
  if (!h && h.error == DosError::kFileNotFound) h = dos.Create(kJournalFileName);
  if (!h) return JournalAppend::kFailed;
  const uint16_t handle = h.value;
  auto size = dos.FileSize(handle);
  int last = -1;
  // A journal at its limit takes no line, not even the line end of a torn one.
  if (size.ok() && uint64_t{size.value} + line.size() + 2 > kMaxJournalBytes) {
    dos.Close(handle);
    return JournalAppend::kFull;
  }
  bool ok = size.ok() && LastByte(dos, handle, size.value, last);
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

JournalAppend AppendJournalLine(Dos& dos, JournalBacklog* backlog, std::string_view line) {
  if (backlog != nullptr) {
    while (!backlog->Owed.empty()) {
      if (JournalAppend owed = AppendJournalLine(dos, backlog->Owed.front());
          owed != JournalAppend::kOk)
        return owed;
      backlog->Owed.erase(backlog->Owed.begin());
    }
  }
  return AppendJournalLine(dos, line);
}

std::string VoidLineFor(std::string_view line, const Date& day) {
  JournalFields fields;
  VoidEvent v;
  v.Day = day;
  if (ParseJournalLine(line, fields).empty()) {
    v.LineId = fields.Checksum;
    v.Ssn = std::string(fields.Get("ssn"));
    v.Name = std::string(fields.Get("name"));
    v.EmployeeNo = fields.Get("no");
  }
  return JournalLine(v);
}

std::optional<std::string> ReadLastJournalLine(Dos& dos) {
  auto h = dos.Open(kJournalFileName, OpenMode::kRead);
  if (!h) {
    if (h.error == DosError::kFileNotFound) return std::string();
    return std::nullopt;
  }
  auto size = dos.FileSize(h.value);
  // A line is far shorter than this; the tail is read in one go.
  constexpr uint32_t kTail = 16 * 1024;
  std::string tail;
  bool ok = size.ok();
  if (ok) {
    const uint32_t from = size.value > kTail ? size.value - kTail : 0;
    tail.resize(size.value - from);
    auto at = dos.Seek(h.value, static_cast<int32_t>(from), SeekFrom::kStart);
    auto r = at.ok() ? dos.Read(h.value, std::span<uint8_t>(reinterpret_cast<uint8_t*>(tail.data()),
                                                            tail.size()))
                     : DosResult<uint16_t>{0, at.error};
    ok = at.ok() && r.ok() && r.value == tail.size();
  }
  dos.Close(h.value);
  if (!ok) return std::nullopt;
  // Only a line with its line end counts; a torn last line is no line.
  const std::size_t end = tail.rfind('\n');
  if (end == std::string::npos) return std::string();
  const std::size_t start = tail.rfind('\n', end == 0 ? 0 : end - 1);
  if (start == std::string::npos || start >= end) return tail.substr(0, end + 1);
  return tail.substr(start + 1, end - start);
}

}  // namespace wl
