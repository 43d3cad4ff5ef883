// WLCLEAR: blanks the year-to-date totals of every employee at the start of a new year.
#include <optional>

#include "data/employee_file.h"
#include "data/records.h"
#include "journal/journal_appender.h"
#include "journal/journal_events.h"
#include "platform/dos.h"
#include "ui/screen.h"
#include "utilities/utilities.h"
#include "utilities/utility_files.h"
#include "utilities/utility_screen.h"

namespace wl {

namespace {

constexpr uint32_t kProgramBytes = 1024;
// The cleared file is written here first and then renamed over WAGELINE.TXT.
constexpr const char* kTempFileName = "WLCLEAR.$$$";

// The state of one run of WLCLEAR.
struct WlclearState {
  explicit WlclearState(Machine& m) : Screen(m) {}
  TextScreen Screen;
  std::optional<uint16_t> File;  // WAGELINE.TXT, read only
  std::optional<uint16_t> Temp;  // the new copy being written
  bool TempCreated = false;
  EmployeeRecord Record;
};

Dos& DosOf(WlclearState& st) { return st.Screen.m->dos(); }

// Each amount whole: its text and its high character.
void BlankYearToDate(EmployeeRecord& rec) {
  for (EmployeeField f : kYtdFields) WriteYtd(rec, f, "");
}

// Why the clearing did not happen.
enum class ClearOutcome { kFailed, kJournalFull };

// Writes the cleared file beside the original and swaps it in at the end, so that a read or write
// error at any record leaves WAGELINE.TXT exactly as it was. False when that happened, with
// `outcome` saying why.
bool ClearEmployeeFile(WlclearState& st, ClearOutcome& outcome) {
  Dos& dos = DosOf(st);
  auto file = dos.Open(kEmployeeFileName, OpenMode::kRead);
  if (file.error == DosError::kFileNotFound) file = dos.Create(kEmployeeFileName);
  if (!file) return false;
  st.File = file.value;
  auto size = dos.FileSize(*st.File);
  if (!size) return false;
  const uint32_t count = size.value / static_cast<uint32_t>(kEmployeeRecordSize);
  if (count < 2) return true;  // only the template, or nothing: no employee to clear

  auto temp = dos.Create(kTempFileName);
  if (!temp) return false;
  st.Temp = temp.value;
  st.TempCreated = true;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t pos = i * static_cast<uint32_t>(kEmployeeRecordSize);
    if (!ReadAt(dos, *st.File, pos, st.Record.Span())) return false;
    if (i > 0) BlankYearToDate(st.Record);  // record 1 is the template: kept as it is
    if (!WriteAt(dos, *st.Temp, pos, st.Record.Span())) return false;
  }
  // A partial record at the end is no employee, but its bytes stay in the file.
  const uint32_t whole = count * static_cast<uint32_t>(kEmployeeRecordSize);
  auto tail = st.Record.Span().first(size.value - whole);
  if (!ReadAt(dos, *st.File, whole, tail)) return false;
  if (!WriteAt(dos, *st.Temp, whole, tail)) return false;

  if (dos.Commit(*st.Temp) != DosError::kNone) return false;
  CloseHandle(dos, st.Temp);
  CloseHandle(dos, st.File);
  // The clearing goes into the journal first; a file that then cannot be replaced takes the
  // journal's line back, and without the line nothing is cleared.
  ClearEvent cleared;
  cleared.Day = dos.Today();
  cleared.Employees = static_cast<int32_t>(count - 1);
  const JournaledWrite written = WriteJournaled(dos, nullptr, JournalLine(cleared), cleared.Day, [&] {
    return dos.Rename(kTempFileName, kEmployeeFileName) == DosError::kNone;
  });
  if (written == JournaledWrite::kJournalFull) outcome = ClearOutcome::kJournalFull;
  if (written != JournaledWrite::kDone) return false;
  st.TempCreated = false;
  return true;
}

void ClearAndReport(WlclearState& st) {
  TextScreen& s = st.Screen;
  Dos& dos = DosOf(st);
  ClearOutcome outcome = ClearOutcome::kFailed;
  bool ok = ClearEmployeeFile(st, outcome);
  CloseHandle(dos, st.Temp);
  CloseHandle(dos, st.File);
  if (!ok && st.TempCreated) dos.Delete(kTempFileName);
  if (ok) {
    UtilityMessageBox(s, "Clear YTD Complete!", "Press Enter to Continue", "", false);
  } else {
    Beep(s);
    UtilityMessageBox(s, "Attention!",
                      outcome == ClearOutcome::kJournalFull ? "Journal Full (2 GiB):"
                                                            : "Clear YTD Failed",
                      "File Not Changed", false);
  }
}

}  // namespace

int RunWlclear(ProgramContext& ctx) {
  WlclearState st(ctx.machine);
  TextScreen& s = st.Screen;
  if (!OpenUtilityScreen(s)) return 0;
  // A cleared copy that a crash left before its rename is stale once WAGELINE.TXT is there.
  RemoveStaleEmployeeTemp(ctx.machine.dos(), kTempFileName);
  try {
    if (UtilityChoiceMenu(s, "OK to Clear YTD Totals?", "1. Do Not Clear",
                          "2. Clear Employee YTD") == 2 &&
        UtilityChoiceMenu(s, "Are You Sure?", "1. Do Not Clear", "2. Clear Employee YTD") == 2)
      ClearAndReport(st);
  } catch (const ProgramTermination&) {
    // "Abort" at DOS's own critical-error prompt ends the program inside a file operation; DOS
    // still gets its plain screen and cursor back. WAGELINE.TXT is untouched then.
    CloseUtilityScreen(s);
    throw;
  }
  CloseUtilityScreen(s);
  return 0;
}

ProgramInfo WlclearProgram() { return ProgramInfo{RunWlclear, kProgramBytes}; }

}  // namespace wl
