#include "journal/journal_reader.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>
#include <thread>

namespace wl {

namespace {

// The lines of bytes[begin, end), numbered from 1; `end` is either the end of the bytes or just
// after a line end. Also gives the number of lines it saw.
JournalContents ParseLines(std::string_view bytes, std::size_t begin, std::size_t end, int& lines) {
  JournalContents out;
  const std::string_view part = bytes.substr(begin, end - begin);
  // One entry per line at most: reserved once, so that a large journal is not moved around.
  out.Entries.reserve(static_cast<std::size_t>(std::count(part.begin(), part.end(), '\n')));
  JournalFields fields;
  std::size_t pos = 0;
  int number = 0;
  while (pos < part.size()) {
    ++number;
    const std::size_t stop = part.find('\n', pos);
    if (stop == std::string_view::npos) {
      // The last line lacks its line end: it was being written when the writing stopped.
      out.Skipped.push_back({number, "torn line at the end of the journal"});
      break;
    }
    std::string_view line = part.substr(pos, stop - pos);
    pos = stop + 1;
    if (line.empty() || line == "\r") continue;
    std::string problem = ParseJournalLine(line, fields);
    if (problem.empty()) {
      JournalEntry& entry = out.Entries.emplace_back();
      problem = DecodeJournalEvent(fields, entry.Event);
      if (problem.empty()) {
        entry.Line = number;
        entry.Id = fields.Checksum;
        continue;
      }
      out.Entries.pop_back();
    }
    out.Skipped.push_back({number, std::move(problem)});
  }
  lines = number;
  return out;
}

}  // namespace

JournalContents ParseJournal(std::string_view bytes) {
  // A large journal is read in parts side by side, each starting after a line end; the parts'
  // lines are then numbered on.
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
  std::vector<JournalContents> results(n);
  std::vector<int> lines(n, 0);
  if (n == 1) {
    results[0] = ParseLines(bytes, 0, bytes.size(), lines[0]);
  } else {
    std::vector<std::thread> workers;
    for (std::size_t k = 0; k < n; ++k)
      workers.emplace_back(
          [&, k] { results[k] = ParseLines(bytes, starts[k], starts[k + 1], lines[k]); });
    for (std::thread& w : workers) w.join();
  }
  if (n == 1) return std::move(results[0]);
  JournalContents out;
  std::size_t entries = 0;
  for (const JournalContents& r : results) entries += r.Entries.size();
  out.Entries.reserve(entries);
  int offset = 0;
  for (std::size_t k = 0; k < n; ++k) {
    for (JournalEntry& e : results[k].Entries) {
      e.Line += offset;
      out.Entries.push_back(std::move(e));
    }
    for (JournalWarning& w : results[k].Skipped) {
      w.Line += offset;
      out.Skipped.push_back(std::move(w));
    }
    offset += lines[k];
  }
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
