// WAGELINE's start-up: install and stay resident, or remove the resident copy with "/U".
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

#include "data/employee_file.h"
#include "data/record_journal.h"
#include "data/settings_file.h"
#include "payrun/check_watch.h"
#include "platform/dos_files.h"
#include "platform/resident_services.h"
#include "resident/wageline.h"
#include "ui/windows.h"

namespace wl {

namespace {

// The command tail as DOS keeps it in the PSP (length at 80h, text from 81h), in upper case.
std::string UpperCommandTail(Machine& m, uint16_t psp) {
  Memory& mem = m.mem();
  uint8_t length = std::min<uint8_t>(mem.Peek8(psp, 0x80), 127);
  std::string tail = mem.ReadBytes(Linear(psp, 0x81), length);
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail;
}

// The temporary files of a copy that did not end normally: the rewrite of the employee file
// (removed only once the employee file is there), the host screen of a pop-up, and the files
// that were being written whole, whose old files are still in place.
void RemoveStaleTempFiles(Dos& dos) {
  RemoveStaleEmployeeTemp(dos);
  for (const std::string& name : {std::string(kHostScreenFile), WholeFileTempName(kHostScreenFile),
                                  WholeFileTempName(kSettingsFileName),
                                  WholeFileTempName(kCheckWatchFileName)})
    if (dos.Exists(name)) dos.Delete(name);
}

std::string DateText(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.month % 100, d.day % 100, d.year % 100);
  return buf;
}

}  // namespace

Wageline::Wageline(Machine& machine, uint16_t psp, WagelineOptions options)
    : m(machine), Psp(psp), Options(std::move(options)), Screen(machine), File(machine.dos()) {}

int WagelineMain(ProgramContext& ctx, const WagelineOptions& options) {
  Machine& m = ctx.machine;
  auto state = std::make_shared<Wageline>(m, ctx.psp, options);
  Wageline& w = *state;
  TextScreen& s = w.Screen;

  // 1. The signature in our data block; the messages go where the cursor stands. The adapter is
  // detected here already, so that the messages of steps 4 to 8 reach its video memory also on a
  // monochrome adapter (they would be written to the colour segment otherwise).
  w.Services = MakeResidentServices(m, ctx.psp, kResidentSignature);
  DetectVideo(s);
  w.StartRow = CursorRow(s);
  w.StartCol = CursorCol(s);
  auto say = [&](std::string_view text, uint8_t attr) {
    PutText(s, text, w.StartRow, w.StartCol, attr);
  };

  // 2.
  w.StartTimerVector = ReadTimerVector(s);

  // 3.
  std::string tail = UpperCommandTail(m, ctx.psp);
  w.ResidentCopy = FindResidentCopy(m, kResidentSignature);

  // 4. De-installation.
  if (tail.find("/U") != std::string::npos) {
    if (w.ResidentCopy == 0) {
      say("Wageline is not resident -- try again without /U", 7);
      return 0;
    }
    // Every vector is checked before any is given back: a copy left without its timer hook
    // (because another program hooked the keyboard after it) would stay resident without its
    // hint and its F7.
    if (!ResidentHooksRemovable(m, w.ResidentCopy, kResidentSignature) ||
        !UnhookResidentTimer(m, w.ResidentCopy)) {
      say("Remove other TSRs first", 7);
      return 0;
    }
    bool hooks = RemoveResidentHooks(m, w.ResidentCopy, kResidentSignature);
    bool memory = FreeResidentMemory(m, w.ResidentCopy, kResidentSignature);
    if (!hooks || !memory) say("Unable to de-install Wageline", 7);
    return 0;
  }

  // 5.
  if (w.ResidentCopy != 0) {
    say("Wageline already installed", 7);
    return 0;
  }

  // 6.
  if (FreeMemory(m) < kMinimumFreeMemory) {
    say("Wageline - Out of memory", 15);
    return 0;
  }

  // 7.
  s.RegionSave = AllocateBlock(m, 2560);
  if (s.RegionSave != 0) s.ScreenSave = AllocateBlock(m, kScreenBytes);
  if (s.RegionSave == 0 || s.ScreenSave == 0) {
    Beep(s);
    return 0;
  }

  // 8.
  say(kBanner, 15);

  // 9.
  s.ScreenRows = 25;
  s.IsEGA = false;
  DetectVideo(s);

  // 10. The shared state at its start values (the hooks that read it come in steps 16 and 17).
  w.Feed = KeyFeed{};
  w.PopActive = false;
  w.StopPopFlag = false;
  s.TextAttr = s.FrameAttr = s.FillAttr = s.HintAttr = 15;
  w.Menu = MainMenuState{};
  w.Tax.LoadedTableCode.clear();

  // 11.
  w.Texts.TodayText = DateText(m.dos().Today());

  // 12.
  uint32_t cursor = ReadCursor(s);
  s.CursorStartLine = static_cast<uint8_t>(cursor >> 8);
  s.CursorEndLine = static_cast<uint8_t>(cursor);

  // 13.
  if (!m.dos().Exists(kTaxFileName)) {
    MessageBox(s, "Attention!", "Tax Tables Missing", "WAGELINE.DAT not found");
    return 0;
  }

  // 14.
  w.Tax.ParamSeg = ctx.psp;
  w.Tax.ParamOff = kTaxParamOffset;
  if (TaxLoadResult loaded = LoadTaxModules(m, w.Tax); !loaded) {
    if (loaded.status == TaxLoadResult::kNoMemory) {
      Beep(s);
    } else {
      // A damaged tax file is not a memory shortage: say so, like a missing one.
      MessageBox(s, "Attention!", "Tax Tables Damaged", "WAGELINE.DAT cannot be read");
    }
    return 0;
  }

  // 15.
  w.Texts.TaxTableText = "10" + w.Tax.TableEdition.substr(0, 4);
  w.Texts.VersionText = "1.0";
  w.Texts.ReleaseText = "Release 1";

  // What a crash left of our temporary files: no pop-up is open and nothing is being written.
  RemoveStaleTempFiles(m.dos());

  // The pop-up's disk-error handler lives in our segment; the pop-up points interrupt 24h at it
  // while it is open. A critical error is answered with Fail, so the file operation that met it
  // reports the failure (the error state every caller reads) and no DOS prompt appears over the
  // pop-up.
  Wageline* self = &w;
  w.DiskErrorHandler =
      m.AddHandler(ctx.psp, [](Machine&, Regs& r) { r.set_al(CriticalAction::kFail); });

  // A change whose record never reached the file (the program ended in between) is taken back in
  // the journal now; the first pop-up says so.
  w.JournalRepaired = RepairJournalTail(m.dos(), JournalDay(m.dos(), w.Texts.TodayText)) ==
                      JournalRepair::kTakenBack;
  // Each employee's wages of each tax, played from the journal once now, so that the first
  // Compute Payroll opens as fast as every later one (which plays only the lines added since).
  // A journal that cannot be read now is read again when it is needed.
  w.Wages.Update(m.dos());

  // Paychecks that were booked but whose check Tillbox never recorded (the program ended while
  // it was typed, or Tillbox could not write its register): named at every start until each is
  // paid again, taken back or found in the register.
  if (const std::vector<MissingCheck> missing = FindMissingChecks(m.dos()); !missing.empty())
    MissingChecksNotice(s, missing);

  // 16. No pop-up while a check is being typed: the keyboard is locked for the feed, so the
  // main menu could take no key, and the feed would never end.
  w.Services->HoldPopUp = [self] { return FeedHoldsKeyboard(self->Feed); };
  RegisterPopUp(w.Services, kHotKeyScan, 0, [self] { PopUp(*self); });

  // 17.
  HookTimer(w.Services, [self] { TimerTickService(*self); });

  // 18.
  StayResident(*w.Services, state, 0);
}

ProgramInfo WagelineProgram(WagelineOptions options) {
  return ProgramInfo{[options](ProgramContext& ctx) { return WagelineMain(ctx, options); },
                     kWagelineDataBytes};
}

}  // namespace wl
