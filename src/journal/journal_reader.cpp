#include "journal/journal_reader.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>
#include <thread>

namespace wl {

namespace {

// The lines of bytes[begin, end), numbered from 1; `end` is either the end of the bytes or just
// after a line end. The events go to slots[0], slots[1], ... (one slot per line end of the part
// is enough); gives the number of slots used, and the lines seen in `lines`.
std::size_t ParseLines(std::string_view bytes, std::size_t begin, std::size_t end,
                       JournalEntry* slots, std::vector<JournalWarning>& skipped, int& lines) {
  const std::string_view part = bytes.substr(begin, end - begin);
  JournalFields fields;
  std::size_t used = 0;
  bool slot_dirty = false;  // the next slot holds what a failed decoding left in it
  std::size_t pos = 0;
  int number = 0;
  while (pos < part.size()) {
    ++number;
    const std::size_t stop = part.find('\n', pos);
    if (stop == std::string_view::npos) {
      // The last line lacks its line end: it was being written when the writing stopped.
      skipped.push_back({number, "torn line at the end of the journal"});
      break;
    }
    std::string_view line = part.substr(pos, stop - pos);
    pos = stop + 1;
    if (line.empty() || line == "\r") continue;
    std::string problem = ParseJournalLine(line, fields);
    if (problem.empty()) {
      JournalEntry& entry = slots[used];
      if (slot_dirty) entry = JournalEntry{};
      problem = DecodeJournalEvent(fields, entry.Event);
      if (problem.empty()) {
        entry.Line = number;
        entry.Id = fields.Checksum;
        ++used;
        slot_dirty = false;
        continue;
      }
      slot_dirty = true;
    }
    skipped.push_back({number, std::move(problem)});
  }
  if (slot_dirty) slots[used] = JournalEntry{};
  lines = number;
  return used;
}

}  // namespace

JournalContents ParseJournal(std::string_view bytes) {
  // A large journal is read in parts side by side, each starting after a line end; the parts'
  // lines are then numbered on. Every part decodes into its own range of one vector, sized once
  // by the line ends, so that no event is moved between vectors afterwards.
  constexpr std::size_t kPartBytes = 4u << 20;
  std::size_t parts = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), 8);
  parts = std::min(parts, bytes.size() / kPartBytes + 1);
  std::vector<std::size_t> starts = {0};
  for (std::size_t k = 1; k < parts; ++k) {
    const std::size_t at = bytes.find('\n', std::max(starts.back(), bytes.size() * k / parts));
    if (at == std::string_view::npos || at + 1 >= bytes.size()) break;
    starts.push_back(at + 1);
  }
  starts.push_back(bytes.size());
  const std::size_t n = starts.size() - 1;
  // Each part's first slot: a part has at most one event per line end (and one slot more for a
  // torn last line's failed decoding, which stays empty).
  std::vector<std::size_t> first(n + 1, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const auto b = bytes.begin() + static_cast<std::ptrdiff_t>(starts[k]);
    const auto e = bytes.begin() + static_cast<std::ptrdiff_t>(starts[k + 1]);
    first[k + 1] = first[k] + static_cast<std::size_t>(std::count(b, e, '\n')) + 1;
  }
  JournalContents out;
  out.Entries.resize(first[n]);
  std::vector<std::vector<JournalWarning>> skipped(n);
  std::vector<std::size_t> used(n, 0);
  std::vector<int> lines(n, 0);
  auto parse = [&](std::size_t k) {
    used[k] = ParseLines(bytes, starts[k], starts[k + 1], out.Entries.data() + first[k], skipped[k],
                         lines[k]);
  };
  if (n == 1) {
    parse(0);
  } else {
    std::vector<std::thread> workers;
    for (std::size_t k = 0; k < n; ++k) workers.emplace_back(parse, k);
    for (std::thread& w : workers) w.join();
  }
  // Close the gaps between the parts' ranges and number the lines on.
  std::size_t write = 0;
  int offset = 0;
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t i = 0; i < used[k]; ++i) {
      JournalEntry& e = out.Entries[first[k] + i];
      e.Line += offset;
      if (write != first[k] + i) out.Entries[write] = std::move(e);
      ++write;
    }
    for (JournalWarning& w : skipped[k]) {
      w.Line += offset;
      out.Skipped.push_back(std::move(w));
    }
    offset += lines[k];
  }
  out.Entries.resize(write);
  return out;
}

std::optional<std::string> ReadJournalBytes(Dos& dos, DosError* error) {
  if (error != nullptr) *error = DosError::kNone;
  auto h = dos.Open(kJournalFileName, OpenMode::kRead);
  if (!h) {
    if (h.error == DosError::kFileNotFound) return std::string();
    if (error != nullptr) *error = h.error;
    return std::nullopt;
  }
  std::string bytes;
  constexpr std::size_t kChunk = 32 * 1024;
  for (;;) {
    const std::size_t at = bytes.size();
    bytes.resize(at + kChunk);
    auto r = dos.Read(h.value,
                      std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()) + at, kChunk));
    if (!r) {
      if (error != nullptr) *error = r.error;
      dos.Close(h.value);
      return std::nullopt;
    }
    bytes.resize(at + r.value);
    if (r.value == 0) break;
  }
  dos.Close(h.value);
  return bytes;
}

std::optional<std::filesystem::path> FindDataFile(const std::filesystem::path& dir,
                                                  std::string_view name) {
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string wanted = upper(std::string(name));
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (upper(entry.path().filename().string()) != wanted) continue;
    std::error_code type_error;
    if (entry.is_regular_file(type_error)) return entry.path();
  }
  return std::nullopt;
}

std::optional<std::string> ReadHostFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::string();
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  in.seekg(0, std::ios::beg);
  bytes.resize(static_cast<std::size_t>(size));
  if (!in.read(bytes.data(), size)) return std::nullopt;
  return bytes;
}

}  // namespace wl
