// WLBACK: copies the employee file and the settings file to the root of a floppy disk.
#include <optional>
#include <span>
#include <string>

#include "data/employee_file.h"
#include "data/records.h"
#include "data/settings_file.h"
#include "journal/journal_reader.h"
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

// The state of one run of WLBACK.
struct WlbackState {
  explicit WlbackState(Machine& m) : Screen(m) {}
  TextScreen Screen;
  std::optional<uint16_t> Source;  // WAGELINE.TXT, open from the first question to the end
  std::optional<uint16_t> Target;  // the copy on the floppy disk, open during one attempt
  std::string Drive;               // "A:\" or "B:\"
  uint32_t RecordCount = 0;        // N: whole records of the source
  EmployeeRecord Record;
  CompanySettings Settings;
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
  kComplete,  // both files are on the disk
  kStopped,   // Esc during the copy
  kNotReady,  // the target file could not be opened
  kDiskFull,  // a record could not be written
  kFailed,    // a source read, the shortening, the flush or the settings copy failed
};

Dos& DosOf(WlbackState& st) { return st.Screen.m->dos(); }

// Copies records 1 to N over the target, then cuts off whatever an older backup held beyond N.
CopyOutcome CopyRecords(WlbackState& st) {
  Dos& dos = DosOf(st);
  for (uint32_t i = 0; i < st.RecordCount; ++i) {
    uint32_t pos = i * static_cast<uint32_t>(kEmployeeRecordSize);
    // A record that cannot be read whole is never written as if it were.
    if (!ReadAt(dos, *st.Source, pos, st.Record.Span())) return CopyOutcome::kFailed;
    // The copy can be stopped between records; any other key is dropped.
    if (ReadKeyCode(st.Screen) == Key::kEsc) return CopyOutcome::kStopped;
    if (!WriteAt(dos, *st.Target, pos, st.Record.Span())) return CopyOutcome::kDiskFull;
  }
  uint32_t length = st.RecordCount * static_cast<uint32_t>(kEmployeeRecordSize);
  if (!Shorten(dos, *st.Target, length)) return CopyOutcome::kFailed;
  if (dos.Commit(*st.Target) != DosError::kNone) return CopyOutcome::kFailed;
  return CopyOutcome::kComplete;
}

// A file that this directory does not hold must not stay on the disk from an earlier backup,
// beside an employee file it does not belong to.
CopyOutcome RemoveEarlierCopy(Dos& dos, const std::string& target) {
  const DosError removed = dos.Delete(target);
  const bool gone = removed == DosError::kNone || removed == DosError::kFileNotFound;
  return gone ? CopyOutcome::kComplete : CopyOutcome::kFailed;
}

// Copies the bytes WAGELINE.SET holds (at most one 250-byte record) and nothing more, through a
// temporary file on the disk. A missing or empty file (which holds no settings) is not copied,
// and an older copy on the disk is removed: the disk must never pair the new employee file with
// settings that do not belong to it.
CopyOutcome CopySettings(WlbackState& st) {
  Dos& dos = DosOf(st);
  const std::string target = st.Drive + kSettingsFileName;
  if (!SettingsExist(dos)) return RemoveEarlierCopy(dos, target);
  auto src = dos.Open(kSettingsFileName, OpenMode::kRead);
  if (!src) return CopyOutcome::kFailed;
  auto got = dos.Read(src.value, st.Settings.Span());
  dos.Close(src.value);
  if (!got) return CopyOutcome::kFailed;
  return WriteWholeFile(dos, target, st.Settings.Span().first(got.value)) ? CopyOutcome::kComplete
                                                                          : CopyOutcome::kFailed;
}

// The journal goes to the disk whole or not at all (written whole over the journal of an earlier
// backup). Without a journal here, a journal of an earlier backup on the disk is removed, so that
// the disk never holds a journal that does not belong to its employee file.
CopyOutcome CopyJournal(WlbackState& st) {
  Dos& dos = DosOf(st);
  const std::string target = st.Drive + kJournalFileName;
  if (!dos.Exists(kJournalFileName)) return RemoveEarlierCopy(dos, target);
  const std::optional<std::string> bytes = ReadJournalBytes(dos);
  if (!bytes) return CopyOutcome::kFailed;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
  return WriteWholeFile(dos, target, std::span<const uint8_t>(data, bytes->size()))
             ? CopyOutcome::kComplete
             : CopyOutcome::kFailed;
}

// One attempt on the chosen drive: open the target, copy the records, the journal, then the
// settings.
CopyOutcome CopyToDrive(WlbackState& st) {
  Dos& dos = DosOf(st);
  st.CriticalError.reset();
  auto target = OpenOrCreate(dos, st.Drive + kEmployeeFileName, OpenMode::kReadWrite);
  if (!target) return CopyOutcome::kNotReady;
  st.Target = target.value;
  CopyOutcome result = CopyRecords(st);
  CloseHandle(dos, st.Target);
  if (result == CopyOutcome::kComplete) result = CopyJournal(st);
  if (result == CopyOutcome::kComplete) result = CopySettings(st);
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
