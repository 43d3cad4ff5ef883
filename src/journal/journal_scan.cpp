#include "journal/journal_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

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

// Bytes read at a time; a chunk is these bytes cut after their last line end.
constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr std::size_t kMaxWorkers = 8;

struct Chunk {
  std::string raw;  // whole lines; when `at_end`, the last may lack its line end
  uint64_t offset = 0;
  bool at_end = false;
  // What decoding found, numbered from 1 within the chunk.
  std::vector<JournalEntry> entries;  // slots, reused from chunk to chunk
  std::vector<uint32_t> starts;       // where each entry's line starts in `raw`
  std::size_t used = 0;
  std::vector<JournalWarning> skipped;
  int lines = 0;
  bool decoded = false;
};

void Decode(Chunk& c) {
  const std::string_view text = c.raw;
  const std::size_t slots = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (c.entries.size() < slots) {
    c.entries.resize(slots);
    c.starts.resize(slots);
  }
  c.used = 0;
  c.skipped.clear();
  JournalFields fields;
  std::size_t pos = 0;
  int number = 0;
  while (pos < text.size()) {
    ++number;
    const std::size_t stop = text.find('\n', pos);
    if (stop == std::string_view::npos) {
      // The last line lacks its line end: it was being written when the writing stopped.
      c.skipped.push_back({number, "torn line at the end of the journal"});
      break;
    }
    const std::string_view line = text.substr(pos, stop - pos);
    const std::size_t start = pos;
    pos = stop + 1;
    if (line.empty() || line == "\r") continue;
    std::string problem = ParseJournalLine(line, fields);
    if (problem.empty()) {
      JournalEntry& entry = c.entries[c.used];
      problem = DecodeJournalEvent(fields, entry.Event);
      if (problem.empty()) {
        entry.Line = number;
        entry.Id = fields.Checksum;
        SetEntryKey(entry);
        c.starts[c.used] = static_cast<uint32_t>(start);
        ++c.used;
        continue;
      }
    }
    c.skipped.push_back({number, std::move(problem)});
  }
  c.lines = number;
}

// Decodes chunks on threads of its own.
class DecodePool {
 public:
  explicit DecodePool(std::size_t threads) {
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

  void Submit(Chunk* c) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      c->decoded = false;
      queue_.push_back(c);
    }
    work_.notify_one();
  }
  void Wait(Chunk* c) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [c] { return c->decoded; });
  }

 private:
  void Work() {
    for (;;) {
      Chunk* c = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        c = queue_.front();
        queue_.pop_front();
      }
      Decode(*c);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        c->decoded = true;
      }
      done_.notify_all();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<Chunk*> queue_;
  bool stop_ = false;
};

// Cuts the range into chunks of whole lines.
class ChunkReader {
 public:
  ChunkReader(JournalSource& source, const JournalRange& range)
      : source_(source), pos_(range.Begin), end_(range.End) {}

  // The next chunk; false when the range is read (or the source failed).
  bool Next(Chunk& c) {
    if (done_) return false;
    c.raw.swap(carry_);
    carry_.clear();
    c.offset = pos_ - c.raw.size();
    c.at_end = false;
    for (;;) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<uint64_t>(kChunkBytes, end_ - pos_));
      if (want == 0) {
        c.at_end = true;
        break;
      }
      const std::size_t at = c.raw.size();
      c.raw.resize(at + want);
      const int64_t n = source_.ReadAt(pos_, c.raw.data() + at, want);
      if (n < 0) {
        // What follows the last whole line is not handed on as a torn line: it was not read.
        failed_ = true;
        const std::size_t nl = c.raw.rfind('\n', at == 0 ? 0 : at - 1);
        c.raw.resize(at == 0 || nl == std::string::npos ? 0 : nl + 1);
        c.at_end = true;
        break;
      }
      c.raw.resize(at + static_cast<std::size_t>(n));
      pos_ += static_cast<uint64_t>(n);
      if (n == 0) {
        c.at_end = true;
        break;
      }
      const std::size_t nl = c.raw.rfind('\n');
      if (nl == std::string::npos) continue;  // a line longer than a chunk: read on
      carry_.assign(c.raw, nl + 1, std::string::npos);
      c.raw.resize(nl + 1);
      break;
    }
    if (c.at_end) done_ = true;
    return !c.raw.empty() || !c.at_end;
  }
  bool failed() const { return failed_; }

 private:
  JournalSource& source_;
  uint64_t pos_;
  uint64_t end_;
  std::string carry_;
  bool done_ = false;
  bool failed_ = false;
};

// Hands a decoded chunk's lines on in order, numbered from `first_line`.
void Deliver(Chunk& c, int first_line, JournalVisitor& v) {
  const int base = first_line - 1;
  std::size_t e = 0, s = 0;
  while (e < c.used || s < c.skipped.size()) {
    if (s < c.skipped.size() && (e == c.used || c.skipped[s].Line < c.entries[e].Line)) {
      JournalWarning w = std::move(c.skipped[s++]);
      w.Line += base;
      v.Skipped(std::move(w));
      continue;
    }
    JournalEntry& entry = c.entries[e];
    entry.Line += base;
    v.Entry(entry, c.offset + c.starts[e]);
    ++e;
  }
  v.ChunkEnd();
}

}  // namespace

bool ScanJournal(JournalSource& source, const JournalRange& range, JournalVisitor& visitor) {
  ChunkReader reader(source, range);
  int line = range.FirstLine;
  Chunk first;
  if (!reader.Next(first)) return !reader.failed();
  if (first.at_end) {
    // A short journal: no threads.
    Decode(first);
    Deliver(first, line, visitor);
    return !reader.failed();
  }
  const std::size_t workers =
      std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxWorkers);
  DecodePool pool(workers);
  std::vector<Chunk> chunks(2 * workers);
  std::swap(chunks[0], first);
  pool.Submit(&chunks[0]);
  std::size_t filled = 1;
  for (; filled < chunks.size(); ++filled) {
    if (!reader.Next(chunks[filled])) break;
    pool.Submit(&chunks[filled]);
  }
  // The chunks in order: each decoded one handed on, then refilled with the next bytes.
  std::size_t i = 0;
  std::size_t pending = filled;
  while (pending > 0) {
    Chunk& c = chunks[i];
    pool.Wait(&c);
    Deliver(c, line, visitor);
    line += c.lines;
    --pending;
    if (reader.Next(c)) {
      pool.Submit(&c);
      ++pending;
    }
    i = (i + 1) % filled;
  }
  return !reader.failed();
}

}  // namespace wl
