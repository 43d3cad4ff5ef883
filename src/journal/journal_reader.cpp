#include "journal/journal_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <system_error>

#include "journal/journal_scan.h"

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

#if defined(__SANITIZE_ADDRESS__)
#define WL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WL_ASAN 1
#endif
#endif
#if defined(WL_ASAN)
#include <sanitizer/asan_interface.h>
#define WL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define WL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define WL_POISON(p, n) ((void)(p), (void)(n))
#define WL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Blocks of entries: each block's bytes are aligned to its size, so that an entry finds its
// block; a block holds its count of live entries and a list of free slots.
constexpr std::size_t kBlockBytes = 256 * 1024;

struct EntryBlock {
  std::size_t live = 0;
  std::size_t fresh = 0;       // slots never used yet start here
  void* free = nullptr;        // slots freed, each holding the next
  EntryBlock* prev = nullptr;  // in the list of blocks with room
  EntryBlock* next = nullptr;
  bool listed = false;
};

constexpr std::size_t SlotBytes() {
  return (sizeof(JournalEntry) + alignof(JournalEntry) - 1) / alignof(JournalEntry) *
         alignof(JournalEntry);
}
constexpr std::size_t FirstSlot() {
  return (sizeof(EntryBlock) + alignof(JournalEntry) - 1) / alignof(JournalEntry) *
         alignof(JournalEntry);
}
constexpr std::size_t kSlotsPerBlock = (kBlockBytes - FirstSlot()) / SlotBytes();

struct EntryBlocks {
  std::mutex mutex;
  EntryBlock* room = nullptr;  // blocks with a free slot
  std::size_t count = 0;

  void List(EntryBlock* b) {
    b->listed = true;
    b->prev = nullptr;
    b->next = room;
    if (room != nullptr) room->prev = b;
    room = b;
  }
  void Unlist(EntryBlock* b) {
    if (b->prev != nullptr) b->prev->next = b->next;
    if (b->next != nullptr) b->next->prev = b->prev;
    if (room == b) room = b->next;
    b->listed = false;
    b->prev = b->next = nullptr;
  }
};

EntryBlocks& Blocks() {
  static EntryBlocks* blocks = new EntryBlocks;  // never destroyed: entries may outlive statics
  return *blocks;
}

}  // namespace

void* JournalEntry::operator new(std::size_t size) {
  if (size != sizeof(JournalEntry)) return ::operator new(size);
  EntryBlocks& all = Blocks();
  std::lock_guard<std::mutex> lock(all.mutex);
  EntryBlock* b = all.room;
  if (b == nullptr) {
    void* bytes = std::aligned_alloc(kBlockBytes, kBlockBytes);
    if (bytes == nullptr) throw std::bad_alloc();
    b = new (bytes) EntryBlock;
    ++all.count;
    all.List(b);
  }
  void* slot;
  if (b->free != nullptr) {
    slot = b->free;
    WL_UNPOISON(slot, SlotBytes());
    std::memcpy(&b->free, slot, sizeof(void*));
  } else {
    slot = reinterpret_cast<char*>(b) + FirstSlot() + b->fresh * SlotBytes();
    ++b->fresh;
  }
  ++b->live;
  if (b->free == nullptr && b->fresh == kSlotsPerBlock) all.Unlist(b);
  return slot;
}

void JournalEntry::operator delete(void* p, std::size_t size) noexcept {
  if (p == nullptr) return;
  if (size != sizeof(JournalEntry)) {
    ::operator delete(p);
    return;
  }
  EntryBlocks& all = Blocks();
  std::lock_guard<std::mutex> lock(all.mutex);
  auto* b = reinterpret_cast<EntryBlock*>(reinterpret_cast<uintptr_t>(p) & ~(kBlockBytes - 1));
  if (--b->live == 0) {
    if (b->listed) all.Unlist(b);
    b->~EntryBlock();
    WL_UNPOISON(b, kBlockBytes);
    std::free(b);
    --all.count;
    return;
  }
  std::memcpy(p, &b->free, sizeof(void*));
  b->free = p;
  // A freed entry is not to be touched (but for the link to the next free one).
  WL_POISON(static_cast<char*>(p) + sizeof(void*), SlotBytes() - sizeof(void*));
  if (!b->listed) all.List(b);
}

std::size_t JournalEntryBlocks() {
  EntryBlocks& all = Blocks();
  std::lock_guard<std::mutex> lock(all.mutex);
  return all.count;
}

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

std::string ReadJournalLine(std::string_view line, JournalEntry& entry, JournalFields& fields,
                            const PaycheckKeys* only) {
  std::string_view l = line;
  if (!l.empty() && l.back() == '\n') l.remove_suffix(1);
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  auto* e = std::get_if<PaycheckEvent>(&entry.Event);
  if (e == nullptr) e = &entry.Event.emplace<PaycheckEvent>();
  if (DecodePaycheckLine(l, *e, entry.Id, only)) {
    AssignEmployeeKey(entry.Key, e->Ssn, e->Name);
    entry.KeyHash = EmployeeKeyHash(entry.Key);
    return {};
  }
  std::string problem = ParseJournalLine(l, fields);
  if (!problem.empty()) return problem;
  problem = DecodeJournalEvent(fields, entry.Event);
  if (!problem.empty()) return problem;
  entry.Id = fields.Checksum;
  SetEntryKey(entry);
  return {};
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
