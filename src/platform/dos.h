// The DOS of the emulated PC: drives mapped to host directories, file handles, memory blocks with
// their arena in the image, programs and their PSPs, the date, the InDOS flag, the idle and
// critical-error interrupts, and the console input and output that the DOS prompt uses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace wl {

// DOS error codes, as the extended-error call reports them.
enum class DosError : uint16_t {
  kNone = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kArenaTrashed = 7,
  kInsufficientMemory = 8,
  kInvalidBlock = 9,
  kInvalidDrive = 15,
  kWriteProtect = 19,
  kNotReady = 21,
  kWriteFault = 29,
  kReadFault = 30,
  kFailOnInt24 = 83,
};

template <class T>
struct DosResult {
  T value{};
  DosError error = DosError::kNone;
  bool ok() const { return error == DosError::kNone; }
  explicit operator bool() const { return ok(); }
};

enum class OpenMode : uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };
enum class SeekFrom : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

struct FileInfo {
  std::string name;  // 8.3 name as DOS shows it, upper case ("WAGELINE.TXT")
  uint32_t size = 0;
  std::filesystem::file_time_type mtime{};
};

// A drive letter's mapping and the test hooks that make it fail.
struct DriveState {
  std::optional<std::filesystem::path> dir;  // unmapped: the drive is not ready
  bool not_ready = false;
  bool write_protected = false;
  std::optional<uint64_t> quota_bytes;  // the disk's capacity; writes beyond it are short
};

// A running program as DOS sees it.
struct ProgramContext {
  Machine& machine;
  uint16_t psp = 0;  // the program's block; its data lives in it from offset 100h
  std::string tail;  // the command tail as typed (without the program name)
};

struct ProgramInfo {
  std::function<int(ProgramContext&)> entry;
  uint32_t data_bytes = 4096;  // size of the program's own block, PSP included
};

// Ends the running program (exit, abort from the critical-error prompt, stay resident).
struct ProgramTermination {
  int code = 0;
  bool resident = false;
};

// Critical-error answers (AL after interrupt 24h).
namespace CriticalAction {
constexpr uint8_t kIgnore = 0;
constexpr uint8_t kRetry = 1;
constexpr uint8_t kAbort = 2;
constexpr uint8_t kFail = 3;
}  // namespace CriticalAction

// Where DOS keeps its own data and the addresses of its handlers.
constexpr uint16_t kDosDataSeg = 0x0060;
constexpr uint16_t kDosCodeSeg = 0x0070;
constexpr uint16_t kInDosOffset = 0x0000;        // InDOS byte at 0060:0000
constexpr uint16_t kDosFunctionOffset = 0x0001;  // number of the DOS function in progress
constexpr uint16_t kArenaStartSeg = 0x0100;      // first memory control block
constexpr uint16_t kArenaEndSeg = 0xA000;        // one past the last paragraph (640 KiB)

class Dos {
 public:
  explicit Dos(Machine& m);
  ~Dos();

  // --- Drives ------------------------------------------------------------------------------
  DriveState& Drive(char letter);  // 'A', 'B' or 'C'
  char CurrentDrive() const { return 'C'; }

  // --- Files (names are 8.3, optionally with "X:" and a leading "\") ----------------------
  DosResult<uint16_t> Create(std::string_view name);  // create or truncate; opened read/write
  DosResult<uint16_t> Open(std::string_view name, OpenMode mode);
  DosResult<uint16_t> Read(uint16_t handle, std::span<uint8_t> dst);
  // Reads straight into the memory image at seg:off (one DOS read into a buffer of the image).
  DosResult<uint16_t> ReadToMemory(uint16_t handle, uint16_t seg, uint16_t off, uint16_t count);
  // Writes at the file position; a write of zero bytes truncates the file there. A short count
  // without an error means the disk is full.
  DosResult<uint16_t> Write(uint16_t handle, std::span<const uint8_t> src);
  DosResult<uint16_t> WriteFromMemory(uint16_t handle, uint16_t seg, uint16_t off, uint16_t count);
  DosResult<uint32_t> Seek(uint16_t handle, int32_t offset, SeekFrom from);
  DosResult<uint32_t> FileSize(uint16_t handle);
  DosError Commit(uint16_t handle);  // flush the file to the host disk
  DosError Close(uint16_t handle);
  DosError Delete(std::string_view name);
  DosError Rename(std::string_view from, std::string_view to);
  DosResult<FileInfo> Find(std::string_view name);  // the file exists: its name and size
  bool Exists(std::string_view name) { return Find(name).ok(); }
  DosResult<std::vector<FileInfo>> List(char drive);

  // --- Hooks of the program that runs the machine -----------------------------------------
  // Called before each change that a program makes to a drive (a create, a write, a rename, a
  // delete, and a flush to the disk) with what it is and the file's name; the tests stop the
  // machine there, as a power cut or a killed process would.
  using WriteHook = std::function<void(std::string_view what, std::string_view name)>;
  void SetBeforeWrite(WriteHook hook) { before_write_ = std::move(hook); }
  // The lock that keeps the readers of the data files out of a change that spans two of them (a
  // journal line and the record it stands for): called with true to take it, false to give it
  // back. Without one, nothing is locked.
  void SetUpdateLock(std::function<void(bool take)> lock) { update_lock_ = std::move(lock); }
  // Holds the update lock for its lifetime; nested holds take it once.
  class Update {
   public:
    explicit Update(Dos& dos);
    ~Update();
    Update(const Update&) = delete;
    Update& operator=(const Update&) = delete;

   private:
    Dos& dos_;
  };

  // --- Memory blocks (sizes in 16-byte paragraphs) -----------------------------------------
  DosResult<uint16_t> Allocate(uint16_t paragraphs);  // the block's segment; owner = current PSP
  DosError Free(uint16_t seg);
  uint16_t LargestFreeParagraphs() const;
  // Caps the largest block that can be allocated (and that is reported), in bytes.
  void SetFreeMemoryLimit(std::optional<uint32_t> bytes) { free_limit_ = bytes; }
  struct Block {
    uint16_t mcb = 0;    // segment of the control block; the block itself starts at mcb + 1
    uint16_t owner = 0;  // PSP of the owner, 0 when free
    uint16_t paragraphs = 0;
  };
  std::vector<Block> Blocks() const;  // the whole chain in order
  // Frees every block owned by `psp` (its own block last) and forgets its resident state.
  void FreeProcessMemory(uint16_t psp);

  // --- Date ----------------------------------------------------------------------------------
  Date Today() const;

  // --- Programs -----------------------------------------------------------------------------
  void RegisterProgram(std::string name, ProgramInfo info);
  bool HasProgram(std::string_view name) const;
  // Runs a program by name with its command tail; returns its exit code, -1 when there is no
  // such program and -2 when there is no memory for it.
  int Exec(std::string_view name, std::string_view tail);
  [[noreturn]] void Exit(int code);
  // Ends the program and keeps its memory blocks and `state` alive (terminate and stay resident).
  [[noreturn]] void KeepResident(int code, std::shared_ptr<void> state);
  uint16_t CurrentPsp() const { return current_psp_; }
  void SetCurrentPsp(uint16_t psp) { current_psp_ = psp; }
  bool IsResident(uint16_t psp) const { return resident_.count(psp) != 0; }
  // Drops the resident program's state object (after its memory was freed).
  void ForgetResident(uint16_t psp) { resident_.erase(psp); }

  // --- InDOS and the critical-error interrupt --------------------------------------------
  uint8_t InDos() const;
  uint8_t CurrentFunction() const;
  // Marks a DOS function in progress for its lifetime (InDOS + 1, the function number).
  class Busy {
   public:
    Busy(Dos& dos, uint8_t function);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    Dos& dos_;
    uint8_t saved_function_;
  };
  FarPtr DefaultCriticalHandler() const { return int24_; }

  // --- Console -----------------------------------------------------------------------------
  void WriteText(std::string_view text);  // through the video BIOS teletype
  // Reads a line with echo and Backspace, signalling idle (interrupt 28h) while it waits.
  std::string ReadLine(std::size_t max_length);

 private:
  struct OpenFile;
  struct ResolvedName;
  DosResult<ResolvedName> Resolve(std::string_view name) const;
  DosError CheckDrive(char drive, bool write);
  OpenFile* Handle(uint16_t h);
  uint64_t DriveUsage(char drive) const;
  void CriticalHandlerDefault(Regs& r);
  uint8_t RaiseCriticalError(char drive, bool write, uint8_t code);
  void InitArena();
  uint16_t ChainFirst() const { return kArenaStartSeg; }

  Machine& m_;
  DriveState drives_[3];
  std::vector<std::unique_ptr<OpenFile>> files_;
  std::map<std::string, ProgramInfo> programs_;
  std::map<uint16_t, std::shared_ptr<void>> resident_;
  std::optional<uint32_t> free_limit_;
  uint16_t current_psp_ = 0;
  FarPtr int24_, int28_;
  WriteHook before_write_;
  std::function<void(bool)> update_lock_;
  int update_depth_ = 0;
};

// The 8.3 name under which DOS shows a host file of that name (upper case), or empty when the
// name is none: such a file stays invisible to the programs.
std::string DosFileName(std::string_view host_name);

// The DOS prompt: shows "C:\>", runs programs by name, CLS, DIR and EXIT. The lines of
// `autoexec` are run first, each shown after the prompt as if typed.
int RunDosPrompt(Machine& m, const std::vector<std::string>& autoexec = {});

}  // namespace wl
