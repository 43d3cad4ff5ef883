#include "journal/journal_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "journal/journal_format.h"

namespace wl {

int64_t MemoryJournalSource::ReadAt(uint64_t offset, char* buf, std::size_t n) {
  if (offset >= bytes_.size()) return 0;
  const std::size_t count = std::min<std::size_t>(n, bytes_.size() - offset);
  std::memcpy(buf, bytes_.data() + offset, count);
  return static_cast<int64_t>(count);
}

std::unique_ptr<FileJournalSource> FileJournalSource::Open(const std::filesystem::path& path,
                                                           uint64_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<FileJournalSource>(new FileJournalSource(fd, limit));
}

std::optional<uint64_t> FileJournalSource::Length() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

FileJournalSource::~FileJournalSource() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t FileJournalSource::ReadAt(uint64_t offset, char* buf, std::size_t n) {
  if (offset >= limit_) return 0;
  n = static_cast<std::size_t>(std::min<uint64_t>(n, limit_ - offset));
  for (;;) {
    const ssize_t r = ::pread(fd_, buf, n, static_cast<off_t>(offset));
    if (r >= 0) return r;
    if (errno != EINTR) return -1;
  }
}

namespace {

// The bytes whose line starts one chunk owns; a chunk reads on past them to the end of its last
// line.
constexpr std::size_t kChunkBytes = 128 * 1024;
// How much more a chunk reads at a time when its last line goes on.
constexpr std::size_t kMoreBytes = 64 * 1024;
constexpr std::size_t kMaxWorkers = 8;
// A visitor that does its work on the decoding threads (and little as the lines are handed on)
// gets more of them.
constexpr std::size_t kMaxPreparingWorkers = 12;

// A chunk's bytes: room that grows and is kept from chunk to chunk, its bytes never cleared
// first (each is read before it is looked at).
class ChunkBytes {
 public:
  const char* data() const { return bytes_.get(); }
  char* data() { return bytes_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char back() const { return bytes_[size_ - 1]; }
  void clear() { size_ = 0; }
  void resize(std::size_t n) {
    if (n > room_) {
      const std::size_t room = std::max(n, 2 * room_);
      std::unique_ptr<char[]> more(new char[room]);
      if (size_ > 0) std::memcpy(more.get(), bytes_.get(), size_);
      bytes_ = std::move(more);
      room_ = room;
    }
    size_ = n;
  }
  operator std::string_view() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0, room_ = 0;
};

struct Chunk {
  // What the chunk owns: the lines that start in [begin, end) of the file.
  uint64_t begin = 0, end = 0;
  ChunkBytes raw;  // the bytes read, from `read_from`
  uint64_t read_from = 0;
  bool failed = false;  // the source could not be read
  bool at_eof = false;  // the source ended within what this chunk read
  bool last = false;    // no line of the range starts after this chunk's
  // What decoding found, numbered from 1 within the chunk.
  std::vector<std::unique_ptr<JournalEntry>> entries;  // slots, reused from chunk to chunk
  std::vector<uint64_t> starts;                        // where each entry's line starts in the file
  std::size_t used = 0;
  std::vector<JournalWarning> skipped;
  int lines = 0;
  bool torn = false;     // the last line lacks its line end
  std::string prepared;  // what the visitor prepared on the decoding thread
  // Where the chunk's whole lines end, and the CRC-32 of those from `crc_from` on.
  uint64_t complete_end = 0;
  uint64_t crc_from = 0;
  uint32_t crc = 0;
  bool done = false;
};

// Reads `n` bytes from `offset` into `out` (appended); fewer at the end of the source. False when
// the source failed.
bool ReadFully(JournalSource& source, uint64_t offset, std::size_t n, ChunkBytes& out,
               bool& at_eof) {
  const std::size_t at = out.size();
  out.resize(at + n);
  std::size_t got = 0;
  while (got < n) {
    const int64_t r = source.ReadAt(offset + got, out.data() + at + got, n - got);
    if (r < 0) {
      out.resize(at + got);
      return false;
    }
    if (r == 0) {
      at_eof = true;
      break;
    }
    got += static_cast<std::size_t>(r);
  }
  out.resize(at + got);
  return true;
}

// Reads a chunk's bytes: from the byte before `begin` (to see whether a line starts at `begin`)
// to the end of the last line that starts before `end`, never past the range's end.
void Fill(JournalSource& source, const JournalRange& range, Chunk& c) {
  c.raw.clear();
  c.failed = c.at_eof = c.last = false;
  c.read_from = c.begin == range.Begin ? c.begin : c.begin - 1;
  const uint64_t stop = std::min(c.end, range.End);
  if (!ReadFully(source, c.read_from, static_cast<std::size_t>(stop - c.read_from), c.raw,
                 c.at_eof)) {
    c.failed = true;
    return;
  }
  uint64_t pos = c.read_from + c.raw.size();
  // A line that goes on past the chunk's bytes is read whole, when the chunk owns it (when a line
  // starts in the chunk at all).
  const bool owns_a_line =
      c.read_from == c.begin || std::memchr(c.raw.data(), '\n', c.raw.size()) != nullptr;
  while (owns_a_line && !c.at_eof && pos < range.End && !c.raw.empty() && c.raw.back() != '\n') {
    const std::size_t want =
        static_cast<std::size_t>(std::min<uint64_t>(kMoreBytes, range.End - pos));
    const std::size_t before = c.raw.size();
    if (!ReadFully(source, pos, want, c.raw, c.at_eof)) {
      c.failed = true;
      return;
    }
    const char* nl =
        static_cast<const char*>(std::memchr(c.raw.data() + before, '\n', c.raw.size() - before));
    if (nl != nullptr) {
      // The lines after belong to later chunks, which find the end of the source themselves.
      c.raw.resize(static_cast<std::size_t>(nl - c.raw.data()) + 1);
      c.at_eof = false;
      pos = c.read_from + c.raw.size();
      break;
    }
    pos = c.read_from + c.raw.size();
  }
  c.last = c.at_eof || pos >= range.End;
}

void Decode(Chunk& c, const JournalVisitor& visitor, uint64_t checksum_from) {
  c.used = 0;
  c.skipped.clear();
  c.lines = 0;
  c.torn = false;
  c.prepared.clear();
  c.complete_end = 0;
  c.crc = 0;
  if (c.failed) return;
  const std::string_view all = c.raw;
  // The first line this chunk owns.
  std::size_t pos = 0;
  if (c.read_from != c.begin) {
    const std::size_t nl = all.find('\n');
    if (nl == std::string_view::npos) return;
    pos = nl + 1;
  }
  // Lines that start at or after `end` belong to the next chunk.
  const std::size_t owned_end =
      static_cast<std::size_t>(std::min<uint64_t>(c.end - c.read_from, all.size()));
  if (pos >= owned_end) return;
  const std::size_t first = pos;
  std::size_t whole_end = pos;  // past the last line end
  const bool prepares = visitor.Prepares();
  const PaycheckKeys* only = visitor.KeysRead();
  JournalFields fields;
  int number = 0;
  while (pos < owned_end) {
    ++number;
    const char* nlp =
        static_cast<const char*>(std::memchr(all.data() + pos, '\n', all.size() - pos));
    if (nlp == nullptr) {
      // The last line lacks its line end: it was being written when the writing stopped.
      c.skipped.push_back({number, "torn line at the end of the journal", c.read_from + pos});
      c.torn = true;
      break;
    }
    const std::size_t stop = static_cast<std::size_t>(nlp - all.data());
    const std::string_view line = all.substr(pos, stop - pos);
    const std::size_t start = pos;
    pos = stop + 1;
    whole_end = pos;
    if (line.empty() || line == "\r") continue;
    if (c.used == c.entries.size()) {
      // More lines than any chunk before: room for them (the slots are reused by later chunks).
      c.entries.resize(c.used + 64);
      c.starts.resize(c.used + 64);
    }
    if (!c.entries[c.used]) c.entries[c.used] = std::make_unique<JournalEntry>();
    JournalEntry& entry = *c.entries[c.used];
    std::string problem = ReadJournalLine(line, entry, fields, only);
    if (problem.empty()) {
      entry.Line = number;
      c.starts[c.used] = c.read_from + start;
      if (prepares) visitor.Prepare(entry, c.starts[c.used], c.prepared);
      ++c.used;
      continue;
    }
    c.skipped.push_back({number, std::move(problem), c.read_from + start});
  }
  c.lines = number;
  c.complete_end = c.read_from + whole_end;
  // The CRC of the whole lines from `checksum_from` (a line start) on.
  const uint64_t from = std::max<uint64_t>(c.read_from + first, checksum_from);
  c.crc_from = std::min(from, c.complete_end);
  if (c.crc_from < c.complete_end)
    c.crc = Crc32(all.substr(static_cast<std::size_t>(c.crc_from - c.read_from),
                             static_cast<std::size_t>(c.complete_end - c.crc_from)));
}

// Reads and decodes chunks on threads of its own, a chunk at a time each.
class DecodePool {
 public:
  DecodePool(std::size_t threads, JournalSource& source, const JournalRange& range,
             const JournalVisitor& visitor, uint64_t checksum_from)
      : source_(source), range_(range), visitor_(visitor), checksum_from_(checksum_from) {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~DecodePool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  DecodePool(const DecodePool&) = delete;
  DecodePool& operator=(const DecodePool&) = delete;

  // Waking a thread costs the waker more than decoding a few lines: the caller wakes one only
  // when a few chunks wait and nobody works, or when it waits for a chunk nobody took; a thread
  // that takes a chunk wakes the next while more wait.
  void Submit(Chunk* c) {
    bool wake;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      c->done = false;
      queue_.push_back(c);
      wake = idle_ == threads_.size() && queue_.size() >= kWakeBatch;
    }
    if (wake) work_.notify_one();
  }
  void Wait(Chunk* c) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (c->done) return;
    if (idle_ == threads_.size() && !queue_.empty()) work_.notify_one();
    done_.wait(lock, [c] { return c->done; });
  }

 private:
  static constexpr std::size_t kWakeBatch = 4;

  void Work() {
    for (;;) {
      Chunk* c = nullptr;
      bool wake = false;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_ && queue_.empty()) {
          ++idle_;
          work_.wait(lock);
          --idle_;
        }
        if (queue_.empty()) return;
        c = queue_.front();
        queue_.pop_front();
        wake = !queue_.empty() && idle_ > 0;
      }
      if (wake) work_.notify_one();
      Fill(source_, range_, *c);
      Decode(*c, visitor_, checksum_from_);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        c->done = true;
      }
      done_.notify_all();
    }
  }

  JournalSource& source_;
  const JournalRange& range_;
  const JournalVisitor& visitor_;
  uint64_t checksum_from_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<Chunk*> queue_;
  std::size_t idle_ = 0;  // threads waiting for a chunk
  bool stop_ = false;
};

// Hands a decoded chunk's lines on in order, numbered from `first_line`.
void Deliver(Chunk& c, int first_line, JournalVisitor& v) {
  if (!c.prepared.empty()) v.Prepared(c.prepared);
  const int base = first_line - 1;
  std::size_t e = 0, s = 0;
  while (e < c.used || s < c.skipped.size()) {
    if (s < c.skipped.size() && (e == c.used || c.skipped[s].Line < c.entries[e]->Line)) {
      JournalWarning w = std::move(c.skipped[s++]);
      w.Line += base;
      v.Skipped(std::move(w));
      continue;
    }
    // The entries were decoded on other processors: a few ahead are fetched into this one's
    // cache while these are handed on.
    if (e + 4 < c.used) {
      const char* ahead = reinterpret_cast<const char*>(c.entries[e + 4].get());
      for (std::size_t at = 0; at < sizeof(JournalEntry); at += 64) __builtin_prefetch(ahead + at);
    }
    c.entries[e]->Line += base;
    v.EntrySlot(c.entries[e], c.starts[e]);
    ++e;
  }
  v.ChunkEnd();
}

}  // namespace

bool ScanJournal(JournalSource& source, const JournalRange& range, JournalVisitor& visitor,
                 JournalScanTotals* totals, uint64_t checksum_from) {
  JournalScanTotals sum;
  sum.End = range.Begin;
  // What each chunk handed on adds to the totals, in order.
  auto count = [&](const Chunk& c) {
    sum.Lines += c.lines;
    sum.WholeLines += c.lines - (c.torn ? 1 : 0);
    if (c.complete_end > sum.End) sum.End = c.complete_end;
    if (c.complete_end > c.crc_from)
      sum.Crc = Crc32Combine(sum.Crc, c.crc, c.complete_end - c.crc_from);
  };
  auto finish = [&](bool ok) {
    if (totals != nullptr) *totals = sum;
    return ok;
  };
  if (range.End <= range.Begin) return finish(true);
  uint64_t next = range.Begin;  // where the next chunk to be read begins
  auto assign = [&](Chunk& c) {
    c.begin = next;
    c.end = std::min(range.End, next + kChunkBytes);
    next = c.end;
  };
  int line = range.FirstLine;
  std::vector<Chunk> chunks(1);
  assign(chunks[0]);
  Fill(source, range, chunks[0]);
  if (chunks[0].failed) return finish(false);
  if (chunks[0].last) {
    // A short journal: no threads.
    Decode(chunks[0], visitor, checksum_from);
    Deliver(chunks[0], line, visitor);
    count(chunks[0]);
    return finish(true);
  }
  const std::size_t workers =
      std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1,
                              visitor.Prepares() ? kMaxPreparingWorkers : kMaxWorkers);
  chunks.resize(2 * workers);
  DecodePool pool(workers, source, range, visitor, checksum_from);
  // The chunks go round in order: 1, 2, ..., then 0 again with the bytes after the last.
  std::size_t pending = 0;
  for (std::size_t k = 1; k < chunks.size() && next < range.End; ++k) {
    assign(chunks[k]);
    pool.Submit(&chunks[k]);
    ++pending;
  }
  // The first chunk, read already, is decoded here while the others are read.
  Decode(chunks[0], visitor, checksum_from);
  Deliver(chunks[0], line, visitor);
  count(chunks[0]);
  line += chunks[0].lines;
  if (next < range.End) {
    assign(chunks[0]);
    pool.Submit(&chunks[0]);
    ++pending;
  }
  bool ended = false, ok = true;
  for (std::size_t i = 1 % chunks.size(); pending > 0; i = (i + 1) % chunks.size()) {
    Chunk& c = chunks[i];
    pool.Wait(&c);
    --pending;
    if (ended) continue;  // read past the end of the range (nothing, or a line written since)
    if (c.failed) {
      // What follows is not handed on: it was not read.
      ended = true;
      ok = false;
      continue;
    }
    Deliver(c, line, visitor);
    count(c);
    line += c.lines;
    if (c.last) {
      ended = true;
    } else if (next < range.End) {
      assign(c);
      pool.Submit(&c);
      ++pending;
    }
  }
  return finish(ok);
}

}  // namespace wl
