#include "journal/journal_wages.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "journal/journal_format.h"

namespace wl {

std::unique_ptr<DosJournalSource> DosJournalSource::Open(Dos& dos, bool* missing) {
  if (missing != nullptr) *missing = false;
  auto h = dos.Open(kJournalFileName, OpenMode::kRead);
  if (!h) {
    if (missing != nullptr) *missing = h.error == DosError::kFileNotFound;
    return nullptr;
  }
  auto size = dos.FileSize(h.value);
  if (!size) {
    dos.Close(h.value);
    return nullptr;
  }
  return std::unique_ptr<DosJournalSource>(new DosJournalSource(dos, h.value, size.value));
}

DosJournalSource::~DosJournalSource() { dos_.Close(handle_); }

int64_t DosJournalSource::ReadAt(uint64_t offset, char* buf, std::size_t n) {
  if (offset >= size_) return 0;
  n = static_cast<std::size_t>(std::min<uint64_t>(n, size_ - offset));
  // DOS seeks with a signed 32-bit offset and reads at most 64 KiB at a time.
  if (offset > 0x7FFFFFFFu) return -1;
  if (!dos_.Seek(handle_, static_cast<int32_t>(offset), SeekFrom::kStart)) return -1;
  std::size_t done = 0;
  while (done < n) {
    const std::size_t piece = std::min<std::size_t>(n - done, 32768);
    auto r = dos_.Read(handle_, std::span<uint8_t>(reinterpret_cast<uint8_t*>(buf + done), piece));
    if (!r) return -1;
    if (r.value == 0) break;
    done += r.value;
  }
  return static_cast<int64_t>(done);
}

// The ledger settles nothing: it keeps only what the player keeps.
class WageLedger::Sink : public SettledPaycheckSink {
 public:
  void Settled(const SettledPaycheck&) override {}
};

namespace {

// Plays each line as it is read. Void lines are not played: with `voided` (every void line of
// the journal worked out) the lines they take back are played as taken back; without it, the
// first void line stops the playing, and the journal has to be played again with them.
class Play : public JournalVisitor {
 public:
  Play(JournalPlayer& player, const std::unordered_map<int, int>* voided)
      : player_(player), voided_(voided) {}
  void Entry(JournalEntry& entry, uint64_t offset) override {
    last_line = std::max(last_line, entry.Line);
    if (const auto* v = std::get_if<VoidEvent>(&entry.Event)) {
      void_ids.insert(v->LineId);
      if (voided_ == nullptr) stopped = true;
      return;
    }
    if (stopped) return;
    int voided_at = 0;
    if (voided_ != nullptr) {
      auto it = voided_->find(entry.Line);
      if (it != voided_->end()) voided_at = it->second;
    }
    player_.Play(entry, offset, voided_at);
    ++played;
  }
  void Skipped(JournalWarning w) override { last_line = std::max(last_line, w.Line); }

  bool stopped = false;
  std::unordered_set<uint32_t> void_ids;
  int last_line = 0;
  int64_t played = 0;

 private:
  JournalPlayer& player_;
  const std::unordered_map<int, int>* voided_;
};

// The bytes of [from, to) of the source; false when they cannot all be read.
bool ReadRange(JournalSource& source, uint64_t from, uint64_t to, std::string& out) {
  out.resize(static_cast<std::size_t>(to - from));
  std::size_t done = 0;
  while (done < out.size()) {
    const int64_t n = source.ReadAt(from + done, out.data() + done, out.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

WageLedger::WageLedger() : sink_(std::make_unique<Sink>()) {}
WageLedger::~WageLedger() = default;

bool WageLedger::Trusted(JournalSource& source, uint64_t size) {
  if (!valid_ || !player_ || size < end_) return false;
  if (last_line_.empty()) return end_ == 0;
  std::string bytes;
  return ReadRange(source, end_ - last_line_.size(), end_, bytes) && bytes == last_line_;
}

// Where the last whole line of the journal ends, and that line.
bool WageLedger::Remember(JournalSource& source, uint64_t size) {
  constexpr uint64_t kStep = 16 * 1024;
  uint64_t to = size;
  std::string tail;
  // The last line end: a torn line after it is not played yet.
  uint64_t end = 0;
  while (to > 0) {
    const uint64_t from = to > kStep ? to - kStep : 0;
    if (!ReadRange(source, from, to, tail)) return false;
    const std::size_t nl = tail.rfind('\n');
    if (nl != std::string::npos) {
      end = from + nl + 1;
      break;
    }
    to = from;
  }
  // The start of that line: just after the line end before it.
  uint64_t start = 0;
  to = end == 0 ? 0 : end - 1;
  while (to > 0) {
    const uint64_t from = to > kStep ? to - kStep : 0;
    if (!ReadRange(source, from, to, tail)) return false;
    const std::size_t nl = tail.rfind('\n');
    if (nl != std::string::npos) {
      start = from + nl + 1;
      break;
    }
    to = from;
  }
  if (!ReadRange(source, start, end, last_line_)) return false;
  end_ = end;
  return true;
}

bool WageLedger::Rebuild(JournalSource& source, uint64_t size) {
  ++rebuilds_;
  valid_ = false;
  player_ = std::make_unique<JournalPlayer>(*sink_);
  Play first(*player_, nullptr);
  if (!ScanJournal(source, {0, size, 1}, first)) return false;
  last_played_ = first.played;
  if (first.stopped) {
    // Void lines: which lines they take back, then the whole journal again.
    VoidLinesPass voids(first.void_ids);
    if (!ScanJournal(source, {0, size, 1}, voids)) return false;
    const std::unordered_map<int, int> voided = voids.resolver.Voided();
    player_ = std::make_unique<JournalPlayer>(*sink_);
    Play again(*player_, &voided);
    if (!ScanJournal(source, {0, size, 1}, again)) return false;
    last_played_ = again.played;
  }
  next_line_ = first.last_line + 1;
  if (!Remember(source, size)) return false;
  valid_ = true;
  return true;
}

bool WageLedger::Update(JournalSource& source, uint64_t size) {
  if (!Trusted(source, size)) return Rebuild(source, size);
  last_played_ = 0;
  if (size == end_) return true;
  Play more(*player_, nullptr);
  const uint64_t from = end_;
  valid_ = false;  // until the new lines are played and remembered
  if (!ScanJournal(source, {from, size, next_line_}, more)) return false;
  // A void line may take back a line played already: everything is played again.
  if (more.stopped) return Rebuild(source, size);
  last_played_ = more.played;
  if (more.last_line != 0) next_line_ = more.last_line + 1;
  if (!Remember(source, size)) return false;
  valid_ = true;
  return true;
}

bool WageLedger::Update(Dos& dos) {
  bool missing = false;
  std::unique_ptr<DosJournalSource> source = DosJournalSource::Open(dos, &missing);
  if (!source) {
    if (!missing) {
      valid_ = false;
      return false;
    }
    MemoryJournalSource empty({});
    return Update(empty, 0);
  }
  return Update(*source, source->Size());
}

const JournalWages* WageLedger::Find(std::string_view ssn, std::string_view name) const {
  if (!valid_ || !player_) return nullptr;
  const std::size_t id = player_->Find(EmployeeKey(ssn, name));
  if (id == kNoEmployee) return nullptr;
  return &player_->Employees()[id].Wages;
}

}  // namespace wl
