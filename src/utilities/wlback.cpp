// WLBACK: copies the employee file, the journal, the settings and the companion files to the root
// of a floppy disk, all of them or none.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/employee_file.h"
#include "data/records.h"
#include "data/settings_file.h"
#include "journal/journal_format.h"
#include "platform/dos.h"
#include "platform/dos_files.h"
#include "ui/screen.h"
#include "utilities/utilities.h"
#include "utilities/utility_files.h"
#include "utilities/utility_screen.h"

namespace wl {

namespace {

// The program's own block holds only its PSP and a little room; its state lives in WlbackState.
constexpr uint32_t kProgramBytes = 1024;

// One DOS call moves at most this much: whole employee records (95 of them).
constexpr uint32_t kChunkBytes = 0xFFFF / kEmployeeRecordSize * kEmployeeRecordSize;

// The state of one run of WLBACK.
struct WlbackState {
  explicit WlbackState(Machine& m) : Screen(m) {}
  TextScreen Screen;
  std::optional<uint16_t> Source;  // WAGELINE.TXT, open from the first question to the end
  std::optional<uint16_t> Target;  // the copy on the floppy disk, open during one attempt
  std::string Drive;               // "A:\" or "B:\"
  uint32_t RecordCount = 0;        // N: whole records of the source
  std::vector<uint8_t> Buffer = std::vector<uint8_t>(kChunkBytes);  // one chunk of a copy
  // Set by the critical-error handler: the DOS error code of the last failed disk operation.
  std::optional<uint8_t> CriticalError;
};

// Points interrupt 24h at the program's handler for the run, so a failing disk operation simply
// fails instead of asking "Abort, Retry, Fail?", and puts the vector found at start-up back.
class CriticalErrorHook {
 public:
  CriticalErrorHook(ProgramContext& ctx, std::optional<uint8_t>& code)
      : m_(ctx.machine), saved_(ctx.machine.Vector(0x24)) {
    m_.SetVector(0x24, m_.AddHandler(ctx.psp, [&code](Machine&, Regs& r) {
      code = static_cast<uint8_t>(r.di);
      r.set_al(CriticalAction::kFail);
    }));
  }
  ~CriticalErrorHook() { Remove(); }
  CriticalErrorHook(const CriticalErrorHook&) = delete;
  CriticalErrorHook& operator=(const CriticalErrorHook&) = delete;

  void Remove() {
    if (!installed_) return;
    m_.SetVector(0x24, saved_);
    installed_ = false;
  }

 private:
  Machine& m_;
  FarPtr saved_;
  bool installed_ = true;
};

enum class CopyOutcome {
  kComplete,  // every file is on the disk
  kStopped,   // Esc during the copy
  kNotReady,  // the disk could not take a file at all
  kDiskFull,  // the employee file could not be written whole
  kFailed,    // a source read, another file, the flush or the renaming failed
};

// The files of a backup, beside the employee file: each is copied whole when the data directory
// holds it, and an older copy on the disk is removed when it does not, so that the disk never
// pairs the new employee file with a file that does not belong to it. The companion files are
// copied by name; their contents are not looked at.
struct BackupFile {
  const char* name;
  uint32_t max_bytes;  // at most this much of it (the settings are one 250-byte record)
  bool skip_empty;     // an empty file holds nothing and is not copied
};
constexpr BackupFile kOtherFiles[] = {
    {kJournalFileName, UINT32_MAX, false},
    {kSettingsFileName, kSettingsRecordSize, true},
    {"WAGELINE.EMX", UINT32_MAX, false},
    {"WAGELINE.STX", UINT32_MAX, false},
    {"WAGELINE.DEP", UINT32_MAX, false},  // the deposits ledger of wlreport
};

Dos& DosOf(WlbackState& st) { return st.Screen.m->dos(); }

// A file of this attempt, written under its temporary name on the disk until every file is.
struct Staged {
  std::string target;  // "A:\WAGELINE.TXT"
  std::string temp;    // "A:\WAGELINE.$TX"; empty: the target is to be removed
};

bool NotReady(DosError e) {
  return e == DosError::kNotReady || e == DosError::kWriteProtect ||
         e == DosError::kInvalidDrive || e == DosError::kPathNotFound;
}

// Copies the first `bytes` of the open source to the new file `temp`, a chunk per DOS call; the
// copy can be stopped with Esc between chunks, any other key is dropped. `full` is what a write
// that falls short (a full disk) means.
CopyOutcome CopyBytes(WlbackState& st, uint16_t source, uint32_t bytes, const std::string& temp,
                      CopyOutcome full) {
  Dos& dos = DosOf(st);
  auto target = dos.Create(temp);
  if (!target) return NotReady(target.error) ? CopyOutcome::kNotReady : CopyOutcome::kFailed;
  st.Target = target.value;
  CopyOutcome result = CopyOutcome::kComplete;
  for (uint32_t pos = 0; pos < bytes && result == CopyOutcome::kComplete;) {
    const uint32_t n = std::min(bytes - pos, kChunkBytes);
    auto chunk = std::span<uint8_t>(st.Buffer).first(n);
    // A chunk that cannot be read whole is never written as if it were.
    if (!ReadAt(dos, source, pos, chunk)) {
      result = CopyOutcome::kFailed;
    } else if (ReadKeyCode(st.Screen) == Key::kEsc) {
      result = CopyOutcome::kStopped;
    } else if (!WriteAt(dos, *st.Target, pos, chunk)) {
      result = full;
    }
    pos += n;
  }
  if (result == CopyOutcome::kComplete && dos.Commit(*st.Target) != DosError::kNone)
    result = CopyOutcome::kFailed;
  CloseHandle(dos, st.Target);
  return result;
}

// Stages one of the other files: copied to its temporary name, or marked for removal.
CopyOutcome StageFile(WlbackState& st, const BackupFile& file, std::vector<Staged>& staged) {
  Dos& dos = DosOf(st);
  const std::string target = st.Drive + file.name;
  std::optional<FileInfo> found;
  if (auto f = dos.Find(file.name)) found = f.value;
  if (!found || (file.skip_empty && found->size == 0)) {
    staged.push_back({target, {}});
    return CopyOutcome::kComplete;
  }
  auto src = dos.Open(file.name, OpenMode::kRead);
  if (!src) return CopyOutcome::kFailed;
  auto size = dos.FileSize(src.value);
  CopyOutcome result = CopyOutcome::kFailed;
  if (size) {
    staged.push_back({target, WholeFileTempName(target)});
    result = CopyBytes(st, src.value, std::min(size.value, file.max_bytes), staged.back().temp,
                       CopyOutcome::kFailed);
  }
  dos.Close(src.value);
  return result;
}

// Puts every staged file in place of the earlier backup's, and removes what does not belong.
CopyOutcome Commit(Dos& dos, const std::vector<Staged>& staged) {
  for (const Staged& f : staged) {
    if (f.temp.empty()) {
      const DosError removed = dos.Delete(f.target);
      if (removed != DosError::kNone && removed != DosError::kFileNotFound)
        return CopyOutcome::kFailed;
    } else if (dos.Rename(f.temp, f.target) != DosError::kNone) {
      return CopyOutcome::kFailed;
    }
  }
  return CopyOutcome::kComplete;
}

// One attempt on the chosen drive. Every file goes to the disk under a temporary name first; only
// when all of them are written whole do they replace the earlier backup's files, so a disk that
// fills up, a drive that fails or Esc leaves the earlier backup as it was.
CopyOutcome CopyToDrive(WlbackState& st) {
  Dos& dos = DosOf(st);
  st.CriticalError.reset();
  std::vector<Staged> staged = {
      {st.Drive + kEmployeeFileName, WholeFileTempName(st.Drive + kEmployeeFileName)}};
  CopyOutcome result =
      CopyBytes(st, *st.Source, st.RecordCount * static_cast<uint32_t>(kEmployeeRecordSize),
                staged[0].temp, CopyOutcome::kDiskFull);
  for (const BackupFile& file : kOtherFiles)
    if (result == CopyOutcome::kComplete) result = StageFile(st, file, staged);
  if (result == CopyOutcome::kComplete) result = Commit(dos, staged);
  for (const Staged& f : staged)
    if (!f.temp.empty() && dos.Exists(f.temp)) dos.Delete(f.temp);
  return result;
}

void ShowBackupFailed(WlbackState& st, bool esc_label) {
  Beep(st.Screen);
  UtilityMessageBox(st.Screen, "Attention!", "Backup Failed", "Please Try Again", esc_label);
}

// From opening the source to the last message; returns when the program should end.
void Backup(WlbackState& st) {
  TextScreen& s = st.Screen;
  Dos& dos = DosOf(st);
  // Opened for reading only: the backup never writes the source. A missing file is created
  // empty, as a random-access open does, and then has no records to copy.
  auto source = dos.Open(kEmployeeFileName, OpenMode::kRead);
  if (source.error == DosError::kFileNotFound) source = dos.Create(kEmployeeFileName);
  if (!source) {
    ShowBackupFailed(st, false);
    return;
  }
  st.Source = source.value;
  auto size = dos.FileSize(*st.Source);
  if (!size) {
    ShowBackupFailed(st, false);
    return;
  }
  st.RecordCount = size.value / static_cast<uint32_t>(kEmployeeRecordSize);

  for (;;) {
    int choice = UtilityChoiceMenu(s, "Backup Payroll Data To Drive?", "1. Drive A:", "2. Drive B:");
    if (choice != 1 && choice != 2) return;
    st.Drive = choice == 1 ? "A:\\" : "B:\\";
    KeyCode k =
        UtilityMessageBox(s, "Attention!", "Please Insert Backup Disk", "Into Drive " + st.Drive, true);
    UtilityNotice(s, "Backup In Progress!", "Please Wait", "", true);
    if (k == Key::kEsc) return;

    std::string_view line1, line2;
    switch (CopyToDrive(st)) {
      case CopyOutcome::kComplete:
        ClearWholeScreen(s, BackgroundAttr(s));
        UtilityMessageBox(s, "Backup Complete!", "Please Remove Floppy Disk", "", false);
        return;
      case CopyOutcome::kStopped:
        return;
      case CopyOutcome::kNotReady:
        line1 = "Drive Not Ready";
        line2 = "Please Try Again";
        break;
      case CopyOutcome::kDiskFull:
        line1 = "Disk Full";
        line2 = "Please Try Another Disk";
        break;
      case CopyOutcome::kFailed:
        line1 = "Backup Failed";
        line2 = "Please Try Again";
        break;
    }
    // Another key asks for the drive again; the copy then starts over from record 1.
    Beep(s);
    if (UtilityMessageBox(s, "Attention!", line1, line2, true) == Key::kEsc) return;
  }
}

}  // namespace

int RunWlback(ProgramContext& ctx) {
  WlbackState st(ctx.machine);
  TextScreen& s = st.Screen;
  if (!OpenUtilityScreen(s)) return 0;
  CriticalErrorHook hook(ctx, st.CriticalError);
  if (UtilityChoiceMenu(s, "OK to Backup Payroll Data?", "1. Do Not Backup",
                        "2. Backup Payroll Data") == 2)
    Backup(st);
  CloseHandle(DosOf(st), st.Target);
  CloseHandle(DosOf(st), st.Source);
  ClearWholeScreen(s, BackgroundAttr(s));
  ShowCursor(s);
  hook.Remove();
  ClearWholeScreen(s, kPlainScreen);
  return 0;
}

ProgramInfo WlbackProgram() { return ProgramInfo{RunWlback, kProgramBytes}; }

}  // namespace wl
