#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <system_error>

#include "platform/bios.h"

namespace wl {

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kFirstFileHandle = 5;  // 0 to 4 are the standard devices
constexpr std::size_t kMaxOpenFiles = 40;

bool ValidNameChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (std::isalnum(u)) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A DOS 8.3 name in upper case, or empty when the text is not one.
std::string CanonicalName(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return {};
  if (ext.find('.') != std::string_view::npos) return {};
  if (!std::all_of(base.begin(), base.end(), ValidNameChar)) return {};
  if (!std::all_of(ext.begin(), ext.end(), ValidNameChar)) return {};
  std::string out = Upper(base);
  if (dot != std::string_view::npos && !ext.empty()) out += "." + Upper(ext);
  return out;
}

}  // namespace

std::string DosFileName(std::string_view host_name) { return CanonicalName(host_name); }

struct Dos::OpenFile {
  int fd = -1;
  char drive = 'C';
  fs::path path;
  uint32_t pos = 0;
  OpenMode mode = OpenMode::kRead;
  uint16_t owner = 0;
};

struct Dos::ResolvedName {
  char drive = 'C';
  std::string name;  // canonical 8.3
};

Dos::Dos(Machine& m) : m_(m) {
  const MachineConfig& cfg = m.config();
  drives_[2].dir = cfg.drive_c;
  drives_[0].dir = cfg.drive_a;
  drives_[1].dir = cfg.drive_b;
  InitArena();
  m.mem().Poke8(kDosDataSeg, kInDosOffset, 0);
  m.mem().Poke8(kDosDataSeg, kDosFunctionOffset, 0);
  int24_ = m.AddHandler(kDosCodeSeg, [this](Machine&, Regs& r) { CriticalHandlerDefault(r); });
  int28_ = m.AddHandler(kDosCodeSeg, [](Machine&, Regs&) {});
  m.SetVector(0x24, int24_);
  m.SetVector(0x28, int28_);
}

Dos::~Dos() {
  for (auto& f : files_)
    if (f && f->fd >= 0) ::close(f->fd);
}

DriveState& Dos::Drive(char letter) {
  int i = std::toupper(static_cast<unsigned char>(letter)) - 'A';
  if (i < 0 || i > 2) i = 2;
  return drives_[i];
}

// --- Names and drives ---------------------------------------------------------------------

DosResult<Dos::ResolvedName> Dos::Resolve(std::string_view name) const {
  ResolvedName out;
  if (name.size() >= 2 && name[1] == ':') {
    out.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    name.remove_prefix(2);
    if (out.drive < 'A' || out.drive > 'C') return {{}, DosError::kInvalidDrive};
  }
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) name.remove_prefix(1);
  // Only the root directory of each drive exists; nothing may name a place outside it.
  if (name.find_first_of("\\/:") != std::string_view::npos) return {{}, DosError::kPathNotFound};
  out.name = CanonicalName(name);
  if (out.name.empty()) return {{}, DosError::kPathNotFound};
  return {out, DosError::kNone};
}

uint8_t Dos::RaiseCriticalError(char drive, bool write, uint8_t code) {
  Regs r;
  r.set_ah(static_cast<uint8_t>((write ? 0x01 : 0x00) | 0x38));  // fail, retry, ignore allowed
  r.set_al(static_cast<uint8_t>(drive - 'A'));
  r.di = code;
  m_.Int(0x24, r);
  return r.al();
}

DosError Dos::CheckDrive(char drive, bool write) {
  for (;;) {
    DriveState& d = Drive(drive);
    uint8_t code;
    std::error_code ec;
    if (!d.dir || d.not_ready || !fs::is_directory(*d.dir, ec)) {
      code = 2;  // drive not ready
    } else if (write && d.write_protected) {
      code = 0;  // write-protected disk
    } else {
      return DosError::kNone;
    }
    uint8_t action = RaiseCriticalError(drive, write, code);
    if (action == CriticalAction::kRetry) continue;
    if (action == CriticalAction::kAbort) Exit(0x23);
    // Fail and ignore both leave the call failed: an operation that did not happen must not look
    // as if it had.
    return code == 2 ? DosError::kNotReady : DosError::kWriteProtect;
  }
}

uint64_t Dos::DriveUsage(char drive) const {
  const DriveState& d = drives_[drive - 'A'];
  uint64_t total = 0;
  std::error_code ec;
  if (!d.dir) return 0;
  for (const auto& e : fs::directory_iterator(*d.dir, ec)) {
    std::error_code ec2;
    if (fs::is_regular_file(e.symlink_status(ec2))) total += e.file_size(ec2);
  }
  return total;
}

namespace {
// What a name of the drive stands for on the host: nothing, a regular file, or something that
// is no file of ours (a symbolic link, a directory, a FIFO, a device). Entries are looked at
// without following a symbolic link, so that no file operation of a program ever reaches a file
// outside its drive's directory through one.
enum class EntryKind { kNone, kRegular, kOther };
struct HostEntry {
  fs::path path;
  EntryKind kind = EntryKind::kNone;
};

EntryKind KindOf(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return EntryKind::kNone;
  return S_ISREG(st.st_mode) ? EntryKind::kRegular : EntryKind::kOther;
}

// The entry in `dir` whose name matches the 8.3 name regardless of case; when there is none, the
// path a new file of that name gets.
HostEntry FindHostEntry(const fs::path& dir, const std::string& name) {
  fs::path exact = dir / name;
  if (EntryKind k = KindOf(exact); k != EntryKind::kNone) return {exact, k};
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (Upper(e.path().filename().string()) != name) continue;
    if (EntryKind k = KindOf(e.path()); k != EntryKind::kNone) return {e.path(), k};
  }
  return {exact, EntryKind::kNone};
}

// Opens a regular file without following a symbolic link and without waiting on a FIFO; -1
// with errno set otherwise (EACCES for anything that is not a regular file).
int OpenRegular(const fs::path& path, int flags, mode_t mode = 0) {
  int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}
}  // namespace

// --- Files --------------------------------------------------------------------------------

Dos::OpenFile* Dos::Handle(uint16_t h) {
  if (h < kFirstFileHandle) return nullptr;
  std::size_t i = h - kFirstFileHandle;
  if (i >= files_.size() || !files_[i]) return nullptr;
  return files_[i].get();
}

namespace {
DosError ErrnoToDos(int e) {
  switch (e) {
    case ENOENT:
      return DosError::kFileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return DosError::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyFiles;
    default:
      return DosError::kAccessDenied;
  }
}
}  // namespace

DosResult<uint16_t> Dos::Create(std::string_view name) {
  Busy busy(*this, 0x3C);
  m_.NoteActivity();
  auto r = Resolve(name);
  if (!r) return {0, r.error};
  if (DosError e = CheckDrive(r.value.drive, true); e != DosError::kNone) return {0, e};
  const HostEntry entry = FindHostEntry(*Drive(r.value.drive).dir, r.value.name);
  // Only a regular file is replaced; a link or a special file in its place is refused.
  if (entry.kind == EntryKind::kOther) return {0, DosError::kAccessDenied};
  const fs::path& path = entry.path;
  auto slot = std::find(files_.begin(), files_.end(), nullptr);
  if (slot == files_.end() && files_.size() >= kMaxOpenFiles) return {0, DosError::kTooManyFiles};
  if (before_write_) before_write_("create", r.value.name);
  // The files hold wages and social security numbers: readable by their owner only.
  int fd = OpenRegular(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return {0, ErrnoToDos(errno)};
  auto f = std::make_unique<OpenFile>();
  f->fd = fd;
  f->drive = r.value.drive;
  f->path = path;
  f->mode = OpenMode::kReadWrite;
  f->owner = current_psp_;
  if (slot == files_.end()) slot = files_.insert(files_.end(), nullptr);
  *slot = std::move(f);
  return {static_cast<uint16_t>(kFirstFileHandle + (slot - files_.begin())), DosError::kNone};
}

DosResult<uint16_t> Dos::Open(std::string_view name, OpenMode mode) {
  Busy busy(*this, 0x3D);
  m_.NoteActivity();
  auto r = Resolve(name);
  if (!r) return {0, r.error};
  if (DosError e = CheckDrive(r.value.drive, mode != OpenMode::kRead); e != DosError::kNone)
    return {0, e};
  const HostEntry entry = FindHostEntry(*Drive(r.value.drive).dir, r.value.name);
  if (entry.kind == EntryKind::kNone) return {0, DosError::kFileNotFound};
  if (entry.kind == EntryKind::kOther) return {0, DosError::kAccessDenied};
  auto slot = std::find(files_.begin(), files_.end(), nullptr);
  if (slot == files_.end() && files_.size() >= kMaxOpenFiles) return {0, DosError::kTooManyFiles};
  int flags = mode == OpenMode::kRead ? O_RDONLY : mode == OpenMode::kWrite ? O_WRONLY : O_RDWR;
  int fd = OpenRegular(entry.path, flags);
  if (fd < 0) return {0, ErrnoToDos(errno)};
  auto f = std::make_unique<OpenFile>();
  f->fd = fd;
  f->drive = r.value.drive;
  f->path = entry.path;
  f->mode = mode;
  f->owner = current_psp_;
  if (slot == files_.end()) slot = files_.insert(files_.end(), nullptr);
  *slot = std::move(f);
  return {static_cast<uint16_t>(kFirstFileHandle + (slot - files_.begin())), DosError::kNone};
}

DosResult<uint16_t> Dos::Read(uint16_t handle, std::span<uint8_t> dst) {
  Busy busy(*this, 0x3F);
  m_.NoteActivity();
  OpenFile* f = Handle(handle);
  if (f == nullptr) return {0, DosError::kInvalidHandle};
  if (f->mode == OpenMode::kWrite) return {0, DosError::kAccessDenied};
  if (DosError e = CheckDrive(f->drive, false); e != DosError::kNone) return {0, e};
  std::size_t want = std::min<std::size_t>(dst.size(), 0xFFFF);
  ssize_t n = ::pread(f->fd, dst.data(), want, f->pos);
  if (n < 0) return {0, DosError::kReadFault};
  f->pos += static_cast<uint32_t>(n);
  return {static_cast<uint16_t>(n), DosError::kNone};
}

DosResult<uint16_t> Dos::ReadToMemory(uint16_t handle, uint16_t seg, uint16_t off, uint16_t count) {
  std::vector<uint8_t> buf(count);
  auto r = Read(handle, buf);
  if (r) m_.mem().CopyIn(Linear(seg, off), buf.data(), r.value);
  return r;
}

DosResult<uint16_t> Dos::Write(uint16_t handle, std::span<const uint8_t> src) {
  Busy busy(*this, 0x40);
  m_.NoteActivity();
  OpenFile* f = Handle(handle);
  if (f == nullptr) return {0, DosError::kInvalidHandle};
  if (f->mode == OpenMode::kRead) return {0, DosError::kAccessDenied};
  if (DosError e = CheckDrive(f->drive, true); e != DosError::kNone) return {0, e};
  if (before_write_) before_write_("write", f->path.filename().string());
  struct stat st {};
  if (::fstat(f->fd, &st) != 0) return {0, DosError::kWriteFault};
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (src.empty()) {
    // A write of zero bytes sets the file's length to the current position.
    if (::ftruncate(f->fd, f->pos) != 0) return {0, DosError::kWriteFault};
    return {0, DosError::kNone};
  }
  std::size_t n = std::min<std::size_t>(src.size(), 0xFFFF);
  const DriveState& d = Drive(f->drive);
  if (d.quota_bytes) {
    uint64_t end = uint64_t{f->pos} + n;
    uint64_t growth = end > size ? end - size : 0;
    uint64_t used = DriveUsage(f->drive);
    uint64_t room = *d.quota_bytes > used ? *d.quota_bytes - used : 0;
    if (growth > room) {
      // The disk fills up: DOS writes what fits and reports the shorter count.
      uint64_t keep = n - (growth - room);
      n = static_cast<std::size_t>(std::min<uint64_t>(keep, n));
    }
  }
  if (n == 0) return {0, DosError::kNone};
  ssize_t w = ::pwrite(f->fd, src.data(), n, f->pos);
  if (w < 0) {
    if (errno == ENOSPC) return {0, DosError::kNone};
    return {0, DosError::kWriteFault};
  }
  f->pos += static_cast<uint32_t>(w);
  return {static_cast<uint16_t>(w), DosError::kNone};
}

DosResult<uint16_t> Dos::WriteFromMemory(uint16_t handle, uint16_t seg, uint16_t off,
                                         uint16_t count) {
  std::vector<uint8_t> buf(count);
  m_.mem().CopyOut(Linear(seg, off), buf.data(), count);
  return Write(handle, buf);
}

DosResult<uint32_t> Dos::Seek(uint16_t handle, int32_t offset, SeekFrom from) {
  Busy busy(*this, 0x42);
  m_.NoteActivity();
  OpenFile* f = Handle(handle);
  if (f == nullptr) return {0, DosError::kInvalidHandle};
  int64_t base = 0;
  if (from == SeekFrom::kCurrent) {
    base = f->pos;
  } else if (from == SeekFrom::kEnd) {
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return {0, DosError::kReadFault};
    base = st.st_size;
  }
  int64_t pos = base + offset;
  if (pos < 0 || pos > 0xFFFFFFFFLL) return {0, DosError::kInvalidBlock};
  f->pos = static_cast<uint32_t>(pos);
  return {f->pos, DosError::kNone};
}

DosResult<uint32_t> Dos::FileSize(uint16_t handle) {
  OpenFile* f = Handle(handle);
  if (f == nullptr) return {0, DosError::kInvalidHandle};
  struct stat st {};
  if (::fstat(f->fd, &st) != 0) return {0, DosError::kReadFault};
  return {static_cast<uint32_t>(std::min<int64_t>(st.st_size, 0xFFFFFFFFLL)), DosError::kNone};
}

DosError Dos::Commit(uint16_t handle) {
  Busy busy(*this, 0x68);
  m_.NoteActivity();
  OpenFile* f = Handle(handle);
  if (f == nullptr) return DosError::kInvalidHandle;
  if (f->mode != OpenMode::kRead && before_write_) before_write_("flush", f->path.filename().string());
  if (f->mode != OpenMode::kRead && ::fsync(f->fd) != 0) return DosError::kWriteFault;
  return DosError::kNone;
}

DosError Dos::Close(uint16_t handle) {
  Busy busy(*this, 0x3E);
  m_.NoteActivity();
  OpenFile* f = Handle(handle);
  if (f == nullptr) return DosError::kInvalidHandle;
  ::close(f->fd);
  files_[handle - kFirstFileHandle].reset();
  return DosError::kNone;
}

DosError Dos::Delete(std::string_view name) {
  Busy busy(*this, 0x41);
  m_.NoteActivity();
  auto r = Resolve(name);
  if (!r) return r.error;
  if (DosError e = CheckDrive(r.value.drive, true); e != DosError::kNone) return e;
  // A link in the drive's directory is removed itself: unlink never follows it.
  const HostEntry entry = FindHostEntry(*Drive(r.value.drive).dir, r.value.name);
  if (entry.kind == EntryKind::kNone) return DosError::kFileNotFound;
  if (before_write_) before_write_("delete", r.value.name);
  if (::unlink(entry.path.c_str()) != 0) return ErrnoToDos(errno);
  return DosError::kNone;
}

DosError Dos::Rename(std::string_view from, std::string_view to) {
  Busy busy(*this, 0x56);
  m_.NoteActivity();
  auto a = Resolve(from);
  if (!a) return a.error;
  auto b = Resolve(to);
  if (!b) return b.error;
  if (a.value.drive != b.value.drive) return DosError::kPathNotFound;
  if (DosError e = CheckDrive(a.value.drive, true); e != DosError::kNone) return e;
  const fs::path& dir = *Drive(a.value.drive).dir;
  const HostEntry src = FindHostEntry(dir, a.value.name);
  if (src.kind == EntryKind::kNone) return DosError::kFileNotFound;
  if (src.kind == EntryKind::kOther) return DosError::kAccessDenied;
  const HostEntry dst = FindHostEntry(dir, b.value.name);
  // Renaming over another file replaces it in one step, so a file rewritten through a temporary
  // copy is never lost half-way; renaming a file to itself is refused as DOS does, and so is
  // renaming over a link or a special file, which is no file of ours.
  if (dst.path == src.path || dst.kind == EntryKind::kOther) return DosError::kAccessDenied;
  if (before_write_) before_write_("rename", b.value.name);
  if (::rename(src.path.c_str(), dst.path.c_str()) != 0) return ErrnoToDos(errno);
  return DosError::kNone;
}

DosResult<FileInfo> Dos::Find(std::string_view name) {
  Busy busy(*this, 0x4E);
  m_.NoteActivity();
  auto r = Resolve(name);
  if (!r) return {{}, r.error};
  if (DosError e = CheckDrive(r.value.drive, false); e != DosError::kNone) return {{}, e};
  const HostEntry entry = FindHostEntry(*Drive(r.value.drive).dir, r.value.name);
  if (entry.kind != EntryKind::kRegular) return {{}, DosError::kFileNotFound};
  std::error_code ec;
  FileInfo info;
  info.name = r.value.name;
  info.size =
      static_cast<uint32_t>(std::min<uintmax_t>(fs::file_size(entry.path, ec), 0xFFFFFFFFu));
  info.mtime = fs::last_write_time(entry.path, ec);
  return {info, DosError::kNone};
}

DosResult<std::vector<FileInfo>> Dos::List(char drive) {
  Busy busy(*this, 0x4E);
  m_.NoteActivity();
  drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  if (drive < 'A' || drive > 'C') return {{}, DosError::kInvalidDrive};
  if (DosError e = CheckDrive(drive, false); e != DosError::kNone) return {{}, e};
  std::vector<FileInfo> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(*Drive(drive).dir, ec)) {
    std::error_code ec2;
    if (!fs::is_regular_file(e.symlink_status(ec2))) continue;  // links and the like: no files
    std::string name = CanonicalName(e.path().filename().string());
    if (name.empty()) continue;  // host files without a DOS name stay invisible
    FileInfo info;
    info.name = name;
    info.size = static_cast<uint32_t>(std::min<uintmax_t>(e.file_size(ec2), 0xFFFFFFFFu));
    info.mtime = e.last_write_time(ec2);
    out.push_back(info);
  }
  std::sort(out.begin(), out.end(),
            [](const FileInfo& a, const FileInfo& b) { return a.name < b.name; });
  return {out, DosError::kNone};
}

// --- Memory arena -------------------------------------------------------------------------
// A chain of memory control blocks in the image, as DOS keeps it: at segment s a paragraph with
// 'M' (or 'Z' for the last), the owner's PSP and the size in paragraphs; the block follows it.

void Dos::InitArena() {
  Memory& mem = m_.mem();
  mem.Poke8(kArenaStartSeg, 0, 'Z');
  mem.Poke16(kArenaStartSeg, 1, 0);
  mem.Poke16(kArenaStartSeg, 3, static_cast<uint16_t>(kArenaEndSeg - kArenaStartSeg - 1));
}

std::vector<Dos::Block> Dos::Blocks() const {
  std::vector<Block> out;
  const Memory& mem = m_.mem();
  uint16_t seg = ChainFirst();
  for (int guard = 0; guard < 0x10000; ++guard) {
    uint8_t type = mem.Peek8(seg, 0);
    if (type != 'M' && type != 'Z') break;  // a broken chain ends the walk
    Block b{seg, mem.Peek16(seg, 1), mem.Peek16(seg, 3)};
    out.push_back(b);
    if (type == 'Z') break;
    uint32_t next = uint32_t{seg} + b.paragraphs + 1;
    if (next >= kArenaEndSeg) break;
    seg = static_cast<uint16_t>(next);
  }
  return out;
}

uint16_t Dos::LargestFreeParagraphs() const {
  uint16_t best = 0;
  for (const Block& b : Blocks())
    if (b.owner == 0) best = std::max(best, b.paragraphs);
  if (free_limit_) best = static_cast<uint16_t>(std::min<uint32_t>(best, *free_limit_ / 16));
  return best;
}

DosResult<uint16_t> Dos::Allocate(uint16_t paragraphs) {
  Busy busy(*this, 0x48);
  m_.NoteActivity();
  if (free_limit_ && uint32_t{paragraphs} * 16 > *free_limit_)
    return {LargestFreeParagraphs(), DosError::kInsufficientMemory};
  Memory& mem = m_.mem();
  for (const Block& b : Blocks()) {
    if (b.owner != 0 || b.paragraphs < paragraphs) continue;
    uint8_t type = mem.Peek8(b.mcb, 0);
    if (b.paragraphs > paragraphs) {
      uint16_t rest = static_cast<uint16_t>(b.mcb + 1 + paragraphs);
      mem.Poke8(rest, 0, type);
      mem.Poke16(rest, 1, 0);
      mem.Poke16(rest, 3, static_cast<uint16_t>(b.paragraphs - paragraphs - 1));
      mem.Poke8(b.mcb, 0, 'M');
    }
    mem.Poke16(b.mcb, 1, current_psp_ != 0 ? current_psp_ : 0x0008);
    mem.Poke16(b.mcb, 3, paragraphs);
    return {static_cast<uint16_t>(b.mcb + 1), DosError::kNone};
  }
  return {LargestFreeParagraphs(), DosError::kInsufficientMemory};
}

DosError Dos::Free(uint16_t seg) {
  Busy busy(*this, 0x49);
  m_.NoteActivity();
  Memory& mem = m_.mem();
  std::vector<Block> chain = Blocks();
  auto it =
      std::find_if(chain.begin(), chain.end(), [&](const Block& b) { return b.mcb + 1 == seg; });
  if (it == chain.end() || it->owner == 0) return DosError::kInvalidBlock;
  mem.Poke16(it->mcb, 1, 0);
  // Join runs of free blocks so that the largest free block is what a program can get.
  chain = Blocks();
  for (std::size_t i = 0; i + 1 < chain.size();) {
    if (chain[i].owner == 0 && chain[i + 1].owner == 0) {
      uint16_t joined = static_cast<uint16_t>(chain[i].paragraphs + chain[i + 1].paragraphs + 1);
      mem.Poke8(chain[i].mcb, 0, mem.Peek8(chain[i + 1].mcb, 0));
      mem.Poke16(chain[i].mcb, 3, joined);
      chain[i].paragraphs = joined;
      chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(i + 1));
    } else {
      ++i;
    }
  }
  return DosError::kNone;
}

void Dos::FreeProcessMemory(uint16_t psp) {
  for (const Block& b : Blocks())
    if (b.owner == psp && b.mcb + 1 != psp) Free(static_cast<uint16_t>(b.mcb + 1));
  Free(psp);
  m_.RemoveHandlers(psp);
}

// --- Date ---------------------------------------------------------------------------------

Date Dos::Today() const {
  if (m_.config().fixed_date) return *m_.config().fixed_date;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// --- Programs -----------------------------------------------------------------------------

void Dos::RegisterProgram(std::string name, ProgramInfo info) {
  programs_[Upper(name)] = std::move(info);
}

namespace {
std::string ProgramKey(std::string_view name) {
  std::string key = Upper(name);
  for (std::string_view ext : {".COM", ".EXE"})
    if (key.size() > ext.size() && key.ends_with(ext)) key.resize(key.size() - ext.size());
  return key;
}
}  // namespace

bool Dos::HasProgram(std::string_view name) const { return programs_.count(ProgramKey(name)) != 0; }

int Dos::Exec(std::string_view name, std::string_view tail) {
  auto it = programs_.find(ProgramKey(name));
  if (it == programs_.end()) return -1;
  const ProgramInfo& info = it->second;
  uint32_t paragraphs = std::max<uint32_t>(info.data_bytes, 256) / 16 + 1;
  auto block = Allocate(static_cast<uint16_t>(std::min<uint32_t>(paragraphs, 0xFFFF)));
  if (!block) return -2;
  uint16_t psp = block.value;
  Memory& mem = m_.mem();
  mem.Poke16(static_cast<uint16_t>(psp - 1), 1, psp);  // a PSP block owns itself
  mem.Fill(Linear(psp, 0), 0, 256);
  mem.Poke16(psp, 0, 0x20CD);  // INT 20h, as every PSP starts
  mem.Poke16(psp, 2, kArenaEndSeg);
  std::string t(tail.substr(0, 126));
  mem.Poke8(psp, 0x80, static_cast<uint8_t>(t.size()));
  mem.WriteBytes(Linear(psp, 0x81), t);
  mem.Poke8(psp, static_cast<uint16_t>(0x81 + t.size()), 0x0D);

  uint16_t parent = current_psp_;
  current_psp_ = psp;
  ProgramContext ctx{m_, psp, t};
  int code = 0;
  bool resident = false;
  try {
    code = info.entry(ctx);
  } catch (const ProgramTermination& end) {
    code = end.code;
    resident = end.resident;
  } catch (...) {
    current_psp_ = parent;
    throw;
  }
  current_psp_ = parent;
  if (!resident) {
    for (auto& f : files_) {
      if (f && f->owner == psp) {
        ::close(f->fd);
        f.reset();
      }
    }
    resident_.erase(psp);
    FreeProcessMemory(psp);
  }
  return code;
}

void Dos::Exit(int code) { throw ProgramTermination{code, false}; }

void Dos::KeepResident(int code, std::shared_ptr<void> state) {
  resident_[current_psp_] = std::move(state);
  throw ProgramTermination{code, true};
}

// --- The update lock ----------------------------------------------------------------------

Dos::Update::Update(Dos& dos) : dos_(dos) {
  if (dos_.update_depth_++ == 0 && dos_.update_lock_) dos_.update_lock_(true);
}

Dos::Update::~Update() {
  if (--dos_.update_depth_ == 0 && dos_.update_lock_) dos_.update_lock_(false);
}

// --- InDOS ---------------------------------------------------------------------------------

uint8_t Dos::InDos() const { return m_.mem().Peek8(kDosDataSeg, kInDosOffset); }
uint8_t Dos::CurrentFunction() const { return m_.mem().Peek8(kDosDataSeg, kDosFunctionOffset); }

Dos::Busy::Busy(Dos& dos, uint8_t function) : dos_(dos) {
  Memory& mem = dos.m_.mem();
  saved_function_ = mem.Peek8(kDosDataSeg, kDosFunctionOffset);
  mem.Poke8(kDosDataSeg, kInDosOffset,
            static_cast<uint8_t>(mem.Peek8(kDosDataSeg, kInDosOffset) + 1));
  mem.Poke8(kDosDataSeg, kDosFunctionOffset, function);
}

Dos::Busy::~Busy() {
  Memory& mem = dos_.m_.mem();
  mem.Poke8(kDosDataSeg, kDosFunctionOffset, saved_function_);
  mem.Poke8(kDosDataSeg, kInDosOffset,
            static_cast<uint8_t>(mem.Peek8(kDosDataSeg, kInDosOffset) - 1));
}

// --- Console and the critical-error prompt ------------------------------------------------

void Dos::WriteText(std::string_view text) {
  for (char c : text) {
    Regs r;
    r.set_ah(0x0E);
    r.set_al(static_cast<uint8_t>(c));
    m_.Int(0x10, r);
  }
}

std::string Dos::ReadLine(std::size_t max_length) {
  Busy busy(*this, 0x0A);
  std::string line;
  for (;;) {
    Regs idle;
    m_.Int(0x28, idle);
    Regs r;
    r.set_ah(0x01);
    m_.Int(0x16, r);
    if (r.zf) continue;
    r.set_ah(0x00);
    m_.Int(0x16, r);
    uint8_t ch = r.al();
    if (ch == 13) {
      WriteText("\r\n");
      return line;
    }
    if (ch == 8) {
      if (!line.empty()) {
        line.pop_back();
        WriteText("\b \b");
      }
    } else if (ch == 27) {
      WriteText("\\\r\n");
      line.clear();
    } else if (ch >= 32 && ch != 127 && line.size() < max_length) {
      line.push_back(static_cast<char>(ch));
      WriteText(std::string(1, static_cast<char>(ch)));
    }
  }
}

void Dos::CriticalHandlerDefault(Regs& r) {
  char drive = static_cast<char>('A' + r.al());
  bool write = (r.ah() & 0x01) != 0;
  std::string what = (r.di & 0xFF) == 0 ? "Write protect error" : "Not ready error";
  WriteText("\r\n" + what + (write ? " writing drive " : " reading drive ") + drive + "\r\n");
  for (;;) {
    WriteText("Abort, Retry, Fail?");
    Regs k;
    k.set_ah(0x00);
    m_.Int(0x16, k);
    char c = static_cast<char>(std::toupper(k.al()));
    if (k.al() >= 32 && k.al() < 127) WriteText(std::string(1, static_cast<char>(k.al())));
    WriteText("\r\n");
    if (c == 'A') {
      r.set_al(CriticalAction::kAbort);
      return;
    }
    if (c == 'R') {
      r.set_al(CriticalAction::kRetry);
      return;
    }
    if (c == 'F') {
      r.set_al(CriticalAction::kFail);
      return;
    }
  }
}

}  // namespace wl
