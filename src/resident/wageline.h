// WAGELINE, the resident payroll program: its state (one struct per running copy), its start-up,
// the pop-up over the host and the timer-tick service.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data/employee_file.h"
#include "data/main_menu.h"
#include "data/records.h"
#include "journal/journal_appender.h"
#include "journal/journal_wages.h"
#include "payrun/key_feed.h"
#include "platform/dos.h"
#include "platform/resident_services.h"
#include "tax/compute_pay.h"
#include "tax/tax_modules.h"
#include "ui/form_engine.h"
#include "ui/screen.h"

namespace wl {

// The program's data block (offsets in its PSP block): the resident signature and the hook table
// of the resident-program services, then the TaxParamBlock that every tax module reads and writes.
constexpr uint16_t kTaxParamOffset = kResidentDataOffset;
constexpr uint32_t kWagelineDataBytes = 0x0400;
static_assert(kTaxParamOffset + kTaxParamAreaSize <= kWagelineDataBytes);

inline constexpr const char* kResidentSignature = "Wageline 1.0 resident payroll - Wageline";
inline constexpr const char* kBanner = "Wageline 1.0 - payroll for Tillbox - Wageline";
inline constexpr const char* kHostScreenFile = "WAGELINE.$$1";
constexpr uint8_t kHotKeyScan = 0x41;  // F7
constexpr uint32_t kMinimumFreeMemory = 200000;
constexpr int kFeedPortion = 13;
constexpr int kPopUpRequestTicks = 36;

struct Wageline;

// What the program calls that the tests (and the integration) may replace.
struct WagelineOptions {
  // The main menu of the pop-up; empty: MainMenu over the program's state (RunMainMenu).
  std::function<MainMenuExit(Wageline&)> MainMenu;
  // The screens that MainMenu opens (Edit Employee, Set Up Company, Compute Payroll); empty:
  // the program's own (WagelineScreens).
  std::function<MainMenuScreens(Wageline&)> Screens;
};

// The state of one running copy of WAGELINE; kept alive by StayResident while it is resident.
struct Wageline {
  Wageline(Machine& machine, uint16_t psp, WagelineOptions options);

  Machine& m;
  uint16_t Psp;
  WagelineOptions Options;
  std::shared_ptr<ResidentServices> Services;

  // The screen model and the colour variables, the save areas and the start-up cursor shape.
  TextScreen Screen;

  // Recorded at start-up.
  int StartRow = 1;
  int StartCol = 1;
  FarPtr StartTimerVector;
  uint16_t ResidentCopy = 0;
  MainMenuTexts Texts;  // TodayText, TaxTableText, VersionText, ReleaseText

  // Shared by the pop-up and the timer-tick service.
  bool PopActive = false;
  bool StopPopFlag = false;
  bool NextCheckPopFlag = false;  // the flag of the request for the next check's pop-up
  KeyFeed Feed;
  MainMenuState Menu;  // ListCurrent is advanced by the key feeder
  bool ListAdvanced = false;  // the last feed advanced ListCurrent (until the next blank check)

  // The pop-up.
  FarPtr HostTimerVector;
  uint32_t SavedCursor = 0;
  std::string CheckFormExtraTab;
  FarPtr DiskErrorHandler;       // our interrupt 24h handler, placed once at start-up
  FarPtr HostDiskErrorVector;    // interrupt 24h as found when the pop-up opened
  bool HostScreenSaved = false;  // WAGELINE.$$1 holds the host screen of this pop-up

  // Data of the pop-up's screens.
  EmployeeFile File;
  EmployeeRecord Record{};
  CompanySettings Settings{};
  TaxModules Tax;
  FormEngine Form;  // the form slots and editing state of every data-entry screen
  PayResult Pay;    // the last pay computation, booked and typed by Write Check

  // The payroll journal: the lines owed to it, and the day whose first pop-up warned that the
  // tax tables are of an earlier year than the checks.
  JournalBacklog Journal;
  // Each employee's wages of each tax as the journal gives them, brought up to date with it
  // before each use.
  WageLedger Wages;
  EmployeeWages EditWages;  // the employee's wages of each tax while Edit Employee is open
  std::string EditionWarnedOn;
  bool JournalRepaired = false;  // start-up took back a journal line that was never booked
};

// The program for the launcher to register under the name "WAGELINE".
ProgramInfo WagelineProgram(WagelineOptions options = {});

// Start-up: installs and stays resident, or removes a resident copy ("/U"), or ends with a
// message. Returns the exit code when the program does not stay resident.
int WagelineMain(ProgramContext& ctx, const WagelineOptions& options);

// The pop-up body: checks the host's screen, takes the screen, cursor, timer vector and disk-error
// handling over, runs the main menu and gives everything back.
void PopUp(Wageline& w);

// The timer-tick service (after the previous handler of interrupt 8): the key feeder and the
// probe of the host's screens. The cursor is read once per tick and passed to both.
void TimerTickService(Wageline& w);
void KeyFeeder(Wageline& w, int cursor_row, int cursor_col);
void HostScreenProbe(Wageline& w, int cursor_row, int cursor_col);

// The main menu of the pop-up with the program's screens.
MainMenuExit RunMainMenu(Wageline& w);

// Edit Employee, Set Up Company and Compute Payroll over the program's state, for the main menu.
MainMenuScreens WagelineScreens(Wageline& w);

}  // namespace wl
