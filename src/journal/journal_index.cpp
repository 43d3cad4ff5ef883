/*
 * Keeps one binary index file per journal: magic bytes, state blobs back to back, a directory
 * describing them, and a fixed-size footer that locates the directory. Load checks the file's
 * frame, then the directory, then the journal's own bytes, and keeps the descriptor from which
 * State later reads blobs. Writing goes the other way: AddState or CopyState appends each blob to
 * a temporary file that Begin opens on first use, and Commit adds directory and footer and renames
 * it into place. A failed write sets failed_, which is not reset, so the store writes nothing
 * more. CopyState needs a successful Load before it.
 */
#include "journal/journal_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "journal/journal_bytes.h"
#include "journal/journal_format.h"

namespace wl {

namespace {

constexpr char kMagic[8] = {'W', 'L', 'J', 'I', 'N', 'D', 'X', '4'};
// Directory offset, directory size, directory CRC-32, then the magic again: 28 bytes, with the
// magic at offset 20, where Load looks for it.
constexpr std::size_t kFooterBytes = 8 + 8 + 4 + sizeof kMagic;
// An index file larger than this is not one of ours.
constexpr uint64_t kMaxIndexBytes = uint64_t{4} << 30;

bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure too, or the loop might never end.
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Gets exactly n bytes or fails: reaching the end of the file early returns false, with out
// already resized. pread leaves the descriptor's own position alone.
bool ReadAt(int fd, uint64_t offset, std::size_t n, std::string& out) {
  out.resize(n);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, out.data() + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

// Two paths with the same hash would share a name, so Load also compares the full path stored in
// the directory.
std::string IndexName(const std::string& journal) {
  // FNV-1a of the journal's path.
  uint64_t h = 1469598103934665603ull;
  for (char c : journal) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "journal-";
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(h >> shift) & 0xF];
  return name + ".index";
}

// Resolving links and dots lets different spellings of one path find the same index file.
std::string CanonicalJournal(const std::filesystem::path& journal) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(journal, ec);
  if (ec) p = std::filesystem::absolute(journal, ec);
  return p.string();
}

// Fields carry no tags, so order and widths here must match ReadDirectory exactly. A changed
// layout needs a changed kMagic, or files already written would be read by the wrong rules.
void WriteDirectory(ByteWriter& w, const JournalIndex& x) {
  w.Text(x.Journal);
  w.U64(x.Covered);
  w.I32(x.Lines);
  w.U32(x.Crc);
  w.U64(x.Identity.Device);
  w.U64(x.Identity.Inode);
  w.U64(x.Identity.Size);
  w.I64(x.Identity.ModifiedNs);
  w.I64(x.Identity.ChangedNs);
  w.U32(static_cast<uint32_t>(x.Skipped.size()));
  for (const JournalWarning& s : x.Skipped) {
    w.I32(s.Line);
    w.Text(s.Reason);
    w.U64(s.Offset);
  }
  w.U32(static_cast<uint32_t>(x.VoidNotes.size()));
  for (const JournalNote& n : x.VoidNotes) {
    w.I32(n.Line);
    w.Text(n.Text);
  }
  w.U32(static_cast<uint32_t>(x.FirstOfYear.size()));
  for (const auto& [year, offset] : x.FirstOfYear) {
    w.I32(year);
    w.U64(offset);
  }
  w.U8(x.HasClear ? 1 : 0);
  w.U64(x.LastClear);
  w.U32(static_cast<uint32_t>(x.Checkpoints.size()));
  for (const JournalCheckpoint& c : x.Checkpoints) {
    w.U64(c.Offset);
    w.I32(c.Line);
    w.U64(c.At);
    w.U64(c.Size);
    w.U32(c.Crc);
    w.U32(static_cast<uint32_t>(c.Kinds.size()));
    for (const std::string& k : c.Kinds) w.Text(k);
  }
}

bool ReadDirectory(ByteReader& r, JournalIndex& x) {
  x.Journal = std::string(r.Text());
  x.Covered = r.U64();
  x.Lines = r.I32();
  x.Crc = r.U32();
  x.Identity.Device = r.U64();
  x.Identity.Inode = r.U64();
  x.Identity.Size = r.U64();
  x.Identity.ModifiedNs = r.I64();
  x.Identity.ChangedNs = r.I64();
  // The number given to Count is the least an entry can take: here 4 for the line, 8 for the
  // offset and 4 for the length of an empty text.
  const uint32_t skipped = r.Count(16);
  for (uint32_t i = 0; i < skipped && r.ok(); ++i) {
    JournalWarning& s = x.Skipped.emplace_back();
    s.Line = r.I32();
    s.Reason = std::string(r.Text());
    s.Offset = r.U64();
  }
  const uint32_t notes = r.Count(8);
  for (uint32_t i = 0; i < notes && r.ok(); ++i) {
    JournalNote& n = x.VoidNotes.emplace_back();
    n.Line = r.I32();
    n.Text = std::string(r.Text());
  }
  const uint32_t years = r.Count(12);
  for (uint32_t i = 0; i < years && r.ok(); ++i) {
    const int year = r.I32();
    x.FirstOfYear[year] = r.U64();
  }
  x.HasClear = r.U8() != 0;
  x.LastClear = r.U64();
  // The fixed part of a checkpoint: 8 + 4 + 8 + 8 + 4 bytes, and 4 for the count of its kinds.
  const uint32_t checkpoints = r.Count(36);
  for (uint32_t i = 0; i < checkpoints && r.ok(); ++i) {
    JournalCheckpoint& c = x.Checkpoints.emplace_back();
    c.Offset = r.U64();
    c.Line = r.I32();
    c.At = r.U64();
    c.Size = r.U64();
    c.Crc = r.U32();
    const uint32_t kinds = r.Count(4);
    for (uint32_t k = 0; k < kinds && r.ok(); ++k) c.Kinds.emplace_back(r.Text());
  }
  // Bytes left over after the last field refuse the directory just as missing ones do.
  return r.ok() && r.AtEnd();
}

// What an index must hold to be one: its parts where they can be.
bool Sound(const JournalIndex& x, uint64_t file_size) {
  if (x.Lines < 0 || x.Checkpoints.empty() || x.Checkpoints.back().Offset != x.Covered)
    return false;
  uint64_t last = 0;
  int last_line = 1;
  for (const JournalCheckpoint& c : x.Checkpoints) {
    // Offsets and lines may repeat but not go back. file_size is where the directory starts, so a
    // blob must lie between the magic and the directory. Comparing At with file_size - Size, once
    // Size is known to fit, avoids a sum that could wrap: with 100 and a Size of 30, At may be at
    // most 70.
    if (c.Offset < last || c.Line < last_line || c.Offset > x.Covered || c.Line > x.Lines + 1 ||
        c.At < sizeof kMagic || c.Size > file_size || c.At > file_size - c.Size)
      return false;
    last = c.Offset;
    last_line = c.Line;
  }
  // The last checkpoint stands before the line that would come next: with 10 lines covered, its
  // Line is 11.
  if (x.Checkpoints.back().Line != x.Lines + 1) return false;
  for (const auto& [year, offset] : x.FirstOfYear)
    if (offset >= x.Covered) return false;
  if (x.HasClear && x.LastClear >= x.Covered) return false;
  return true;
}

}  // namespace

std::optional<JournalFileIdentity> IdentityOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  JournalFileIdentity id;
  id.Device = static_cast<uint64_t>(st.st_dev);
  id.Inode = static_cast<uint64_t>(st.st_ino);
  id.Size = static_cast<uint64_t>(st.st_size);
  id.ModifiedNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  // The change time also moves when only the file's metadata changes; in Load such a mismatch
  // costs a checksum pass, not the index.
  id.ChangedNs = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  return id;
}

// Takes a CRC of each 256 KiB piece and joins them in order, so 600 KiB makes pieces of 256, 256
// and 88. Length 0 gives 0 without reading. The source's ReadAt is called from several threads at
// once and must allow that.
std::optional<uint32_t> JournalChecksum(JournalSource& source, uint64_t length) {
  constexpr uint64_t kPiece = 256u << 10;  // read and checked a piece at a time
  const std::size_t pieces = static_cast<std::size_t>((length + kPiece - 1) / kPiece);
  if (pieces == 0) return 0u;
  std::vector<uint32_t> crc(pieces, 0);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    std::string buf;
    // The atomic counter hands each piece to a single thread, which writes only its own slot of
    // crc, so no lock is needed.
    for (std::size_t i = next++; i < pieces && !failed; i = next++) {
      const uint64_t at = i * kPiece;
      const std::size_t n = static_cast<std::size_t>(std::min(kPiece, length - at));
      buf.resize(n);
      std::size_t got = 0;
      while (got < n) {
        const int64_t r = source.ReadAt(at + got, buf.data() + got, n - got);
        // Zero means the source ended before length, which fails the whole checksum.
        if (r <= 0) {
          failed = true;
          break;
        }
        got += static_cast<std::size_t>(r);
      }
      if (got == n) crc[i] = Crc32(buf);
    }
  };
  // hardware_concurrency may return 0, which the clamp raises to 1. With 16 cores and 3 pieces, 8
  // is cut to 3: two new threads and the caller.
  const std::size_t threads = std::clamp<std::size_t>(
      std::min<std::size_t>(std::thread::hardware_concurrency(), 8), 1, pieces);
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  if (failed) return std::nullopt;
  uint32_t all = crc[0];
  // Combining needs the length of the piece being added, and the last may be short: 600 - 512 = 88
  // KiB in the example above.
  for (std::size_t i = 1; i < pieces; ++i)
    all = Crc32Combine(all, crc[i], std::min(kPiece, length - i * kPiece));
  return all;
}

JournalIndexStore::JournalIndexStore(std::filesystem::path cache_dir, std::filesystem::path journal)
    : dir_(std::move(cache_dir)), journal_(std::move(journal)) {
  // Uses the member, as the parameter has been moved from by now.
  name_ = IndexName(CanonicalJournal(journal_));
}

JournalIndexStore::~JournalIndexStore() {
  // Must come before dir_fd_ is closed, since removing the temporary file goes through that
  // descriptor.
  Abandon();
  if (old_fd_ >= 0) ::close(old_fd_);
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

std::filesystem::path JournalIndexStore::File() const { return dir_ / name_; }

// The descriptor is kept, and later opens, renames and unlinks are relative to it, so they stay in
// the directory checked here even if its path comes to name another.
bool JournalIndexStore::OpenDir(bool create) {
  if (dir_fd_ >= 0) return true;
  if (dir_.empty() || !dir_.is_absolute()) return false;
  // The mkdir results are ignored: the directories usually exist already, and a real failure shows
  // in the open below.
  if (create) {
    // The cache's base directory and ours in it, for the user alone.
    ::mkdir(dir_.parent_path().c_str(), 0700);
    ::mkdir(dir_.c_str(), 0700);
  }
  const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Ours, and nobody else may put files into it.
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
    ::close(fd);
    return false;
  }
  dir_fd_ = fd;
  return true;
}

std::optional<JournalIndex> JournalIndexStore::Load(JournalSource& source,
                                                    const JournalFileIdentity& now) {
  // Looking for an index creates no directories.
  if (!OpenDir(false)) return std::nullopt;
  const int fd = ::openat(dir_fd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto reject = [&]() -> std::optional<JournalIndex> {
    ::close(fd);
    return std::nullopt;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return reject();
  const auto size = static_cast<uint64_t>(st.st_size);
  // The minimum of 36 bytes also keeps size - kFooterBytes from wrapping below.
  if (size < sizeof kMagic + kFooterBytes || size > kMaxIndexBytes) return reject();
  std::string head, foot, dir;
  if (!ReadAt(fd, 0, sizeof kMagic, head) || head != std::string_view(kMagic, sizeof kMagic) ||
      !ReadAt(fd, size - kFooterBytes, kFooterBytes, foot))
    return reject();
  ByteReader f(foot);
  const uint64_t dir_at = f.U64(), dir_size = f.U64();
  const uint32_t dir_crc = f.U32();
  // The directory must end exactly where the footer begins: in a file of 1000 bytes with a
  // directory of 200, dir_at has to be 1000 - 28 - 200 = 772.
  if (foot.substr(20) != std::string_view(kMagic, sizeof kMagic) || dir_at < sizeof kMagic ||
      dir_size > size || dir_at != size - kFooterBytes - dir_size)
    return reject();
  if (!ReadAt(fd, dir_at, static_cast<std::size_t>(dir_size), dir) || Crc32(dir) != dir_crc)
    return reject();
  JournalIndex index;
  ByteReader r(dir);
  if (!ReadDirectory(r, index) || !Sound(index, size - kFooterBytes - dir_size)) return reject();
  // The index must be this journal's, the journal at least as long as what it covers, and those
  // bytes the same as when it was made.
  if (index.Journal != CanonicalJournal(journal_) || now.Size < index.Covered) return reject();
  // With an equal identity no journal byte is read. Otherwise only the covered part is summed, so
  // a journal that has merely grown still matches. The index returned keeps its stored Identity
  // either way.
  if (!(index.Identity == now)) {
    const std::optional<uint32_t> crc = JournalChecksum(source, index.Covered);
    if (!crc || *crc != index.Crc) return reject();
  }
  // Replaced only after every check has passed, so a refused Load leaves an earlier one usable.
  if (old_fd_ >= 0) ::close(old_fd_);
  old_fd_ = fd;
  return index;
}

// At is a position in the loaded file, so c must come from the loaded index, not from AddState or
// CopyState. The open descriptor still reads the old file after Commit has renamed a new one over
// it.
std::optional<std::string> JournalIndexStore::State(const JournalCheckpoint& c) {
  std::string bytes;
  if (old_fd_ < 0 || !ReadAt(old_fd_, c.At, static_cast<std::size_t>(c.Size), bytes) ||
      Crc32(bytes) != c.Crc)
    return std::nullopt;
  return bytes;
}

bool JournalIndexStore::Begin() {
  if (new_fd_ >= 0) return true;
  if (failed_ || !OpenDir(true)) return false;
  static std::atomic<unsigned> serial{0};
  // Process id and serial keep writers apart, as in name_.4242.0.new; O_EXCL refuses a name
  // already taken.
  new_name_ = name_ + "." + std::to_string(::getpid()) + "." + std::to_string(serial++) + ".new";
  new_fd_ = ::openat(dir_fd_, new_name_.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (new_fd_ < 0) {
    failed_ = true;
    return false;
  }
  new_size_ = 0;
  // Brings new_size_ to 8, so the first state starts there, the lowest At that Sound accepts.
  return Append(std::string_view(kMagic, sizeof kMagic));
}

bool JournalIndexStore::Append(std::string_view bytes) {
  if (failed_ || new_fd_ < 0) return false;
  if (!WriteAll(new_fd_, bytes.data(), bytes.size())) {
    failed_ = true;
    return false;
  }
  // new_size_ is also the offset of the next append, so it moves only after a full write.
  new_size_ += bytes.size();
  return true;
}

bool JournalIndexStore::AddState(uint64_t offset, int line, std::string_view bytes,
                                 JournalCheckpoint& out) {
  if (!Begin()) return false;
  out.Offset = offset;
  out.Line = line;
  // Must be taken before Append moves new_size_ on. Kinds is left to the caller, and out is filled
  // even if the write then fails.
  out.At = new_size_;
  out.Size = bytes.size();
  out.Crc = Crc32(bytes);
  return Append(bytes);
}

bool JournalIndexStore::CopyState(const JournalCheckpoint& old, JournalCheckpoint& out) {
  const std::optional<std::string> bytes = State(old);
  if (!bytes) {
    // A state that cannot be copied spoils the whole new file: Commit will return false and the
    // old index stays.
    failed_ = true;
    return false;
  }
  if (!AddState(old.Offset, old.Line, *bytes, out)) return false;
  out.Kinds = old.Kinds;
  return true;
}

// Does not check the index with Sound, so checkpoints out of order, or a last one not at Covered,
// would only be refused at the next Load.
bool JournalIndexStore::Commit(const JournalIndex& index) {
  if (!Begin()) return false;
  JournalIndex x = index;
  x.Journal = CanonicalJournal(journal_);
  std::string dir;
  ByteWriter w(dir);
  WriteDirectory(w, x);
  std::string foot;
  ByteWriter f(foot);
  // Read before the directory is appended, this is where it will start: after states of 100 and 50
  // bytes, 8 + 150 = 158.
  f.U64(new_size_);
  f.U64(dir.size());
  f.U32(Crc32(dir));
  foot.append(kMagic, sizeof kMagic);
  if (!Append(dir) || !Append(foot) || ::close(new_fd_) != 0) {
    new_fd_ = -1;
    failed_ = true;
    Abandon();
    return false;
  }
  new_fd_ = -1;
  // The rename stays within one directory and replaces the old file in one step, so a reader opens
  // either the old index or the new one whole.
  if (::renameat(dir_fd_, new_name_.c_str(), dir_fd_, name_.c_str()) != 0) {
    ::unlinkat(dir_fd_, new_name_.c_str(), 0);
    new_name_.clear();
    return false;
  }
  // With the name cleared, a later Abandon, such as the destructor's, has nothing to unlink.
  new_name_.clear();
  return true;
}

// May be called repeatedly. Unless failed_ is set, a later AddState or Commit starts a fresh file
// under a new name.
void JournalIndexStore::Abandon() {
  if (new_fd_ >= 0) {
    ::close(new_fd_);
    new_fd_ = -1;
  }
  if (!new_name_.empty() && dir_fd_ >= 0) ::unlinkat(dir_fd_, new_name_.c_str(), 0);
  new_name_.clear();
}

}  // namespace wl
