// The pop-up: opened over the host's blank check, it takes the screen, cursor, timer vector and
// disk-error handling over, runs the main menu, and hands everything back as it found it.
#include <string>

#include "data/employee_file.h"
#include "data/main_menu.h"
#include "journal/journal_events.h"
#include "resident/host_interface.h"
#include "resident/wageline.h"
#include "ui/windows.h"

namespace wl {

namespace {

// The cursor message: a grave accent opens each quotation, an apostrophe closes it.
constexpr const char* kCursorLine1 = "Cursor Must Be At `Date' or";
constexpr const char* kCursorLine2 = "`Pay to the Order of' Line.";

// The year of the tax file's edition, or 0 when the edition is not a year.
int EditionYear(std::string_view edition) {
  if (edition.size() < 4) return 0;
  int year = 0;
  for (char c : edition.substr(0, 4)) {
    if (c < '0' || c > '9') return 0;
    year = year * 10 + (c - '0');
  }
  return year;
}

// At the first pop-up of a day whose checks are of a later year than the tax tables, the user
// is told before paying anyone on them; and after a start-up that mended the journal, that it
// did.
void StartOfDayNotices(Wageline& w) {
  if (w.JournalRepaired) {
    w.JournalRepaired = false;
    MessageBox(w.Screen, "Attention!", "The Last Journal Line Was Not",
               "Saved; It Is Now Taken Back");
  }
  if (w.EditionWarnedOn == w.Texts.TodayText) return;
  w.EditionWarnedOn = w.Texts.TodayText;
  Date today;
  const int edition = EditionYear(w.Tax.TableEdition);
  if (edition == 0 || !ParseRecordDate(w.Texts.TodayText, today) || edition >= today.year) return;
  MessageBox(w.Screen, "Attention!", "WAGELINE.DAT Has " + std::to_string(edition) + " Tables",
             "But The Checks Are For " + std::to_string(today.year));
}

}  // namespace

MainMenuExit RunMainMenu(Wageline& w) {
  MainMenuContext ctx{w.Screen,  w.File,
                      w.Record,  w.Menu,
                      w.Texts,   w.Options.Screens ? w.Options.Screens(w) : WagelineScreens(w),
                      &w.Journal};
  ctx.Ledger = &w.Wages;
  return MainMenu(ctx);
}

void PopUp(Wageline& w) {
  TextScreen& s = w.Screen;
  Machine& m = w.m;

  // 1. Every way out clears PopActive; the services then return to the host.
  w.PopActive = true;
  struct Leave {
    bool& active;
    ~Leave() { active = false; }
  } leave{w.PopActive};
  RefreshScreenRows(s);
  const int last = s.ScreenRows;

  // 2. The host stopped a typed check: only the notice.
  if (w.StopPopFlag) {
    CheckStoppedNotice(s);
    w.StopPopFlag = false;
    return;
  }

  // 3. Not the host's check screen with our hint on it: F7 goes back to the host.
  if (CellChar(s, last, 39) != 'F' || CellChar(s, last, 40) != '7' || CellChar(s, 9, 69) != 'D') {
    StuffKeys(s, std::string("\0\x41", 2));
    return;
  }

  // 4.
  if (CellChar(s, last, 23) == 'P') {
    MessageBox(s, "Attention!", "Please Press F9 To Turn Off", "Electronic Payment.");
    return;
  }

  // 5.
  if (CellChar(s, host::kPayeeField.row, host::kPayeeField.col) != ' ') {
    MessageBox(s, "Attention!", "Please Page Down To A Blank", "Check.");
    return;
  }

  // 6.
  if (!host::AtPopUpPosition(CursorRow(s), CursorCol(s))) {
    MessageBox(s, "Attention!", kCursorLine1, kCursorLine2);
    return;
  }

  // 7.
  w.HostDiskErrorVector = m.Vector(0x24);
  m.SetVector(0x24, w.DiskErrorHandler);

  // 8.
  w.CheckFormExtraTab.assign(CellChar(s, 11, 48) == 'M' ? 1 : 0, '\t');

  // 9. The timer goes straight to the handler found at start-up while the pop-up is open.
  w.HostTimerVector = ReadTimerVector(s);
  WriteTimerVector(s, w.StartTimerVector);

  // 10.
  w.SavedCursor = ReadCursor(s);
  HideCursor(s);

  // 11. Whether it worked decides the closing: a file that was not written now is not this
  // host screen, and must not be painted over the host.
  w.HostScreenSaved = SaveScreenToFile(s, kHostScreenFile);

  // 12.
  s.HostTopAttr = CellAttr(s, 1, 1);
  for (int col : host::kKeyLabelColumns) PutText(s, "   ", 1, col, s.HostTopAttr);

  StartOfDayNotices(w);

  // 13.
  if (w.Options.MainMenu) {
    w.Options.MainMenu(w);
  } else {
    RunMainMenu(w);
  }

  // Closing, whichever way the main menu ended.
  CloseEmployeeFile(w.File);
  if (w.HostScreenSaved) LoadScreenFromFile(s, kHostScreenFile);
  m.dos().Delete(kHostScreenFile);
  m.SetVector(0x24, w.HostDiskErrorVector);
  RestoreCursor(s, w.SavedCursor);
  WriteTimerVector(s, w.HostTimerVector);
}

}  // namespace wl
