#include "journal/journal_reader.h"

#include "journal/journal_scan.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

namespace wl {

namespace {

class Collect : public JournalVisitor {
 public:
  explicit Collect(JournalContents& out) : out_(out) {}
  void Entry(JournalEntry& entry, uint64_t) override { out_.Entries.push_back(std::move(entry)); }
  void Skipped(JournalWarning w) override { out_.Skipped.push_back(std::move(w)); }

 private:
  JournalContents& out_;
};

}  // namespace

uint64_t EmployeeKeyHash(std::string_view key) {
  // FNV-1a, then mixed so that the low bits spread.
  uint64_t h = 1469598103934665603ull;
  for (char c : key) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  return h ^ (h >> 32);
}

void SetEntryKey(JournalEntry& entry) {
  std::visit(
      [&](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, PaycheckEvent> || std::is_same_v<T, UndoEvent> ||
                      std::is_same_v<T, YtdEditEvent> || std::is_same_v<T, OpeningEvent> ||
                      std::is_same_v<T, DeleteEvent>) {
          entry.Key = EmployeeKey(e.Ssn, e.Name);
        } else {
          entry.Key.clear();
        }
      },
      entry.Event);
  entry.KeyHash = EmployeeKeyHash(entry.Key);
}

JournalContents ParseJournal(std::string_view bytes) {
  JournalContents out;
  MemoryJournalSource source(bytes);
  Collect collect(out);
  ScanJournal(source, {}, collect);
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
