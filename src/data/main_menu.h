// The main menu: the employee list over WAGELINE.TXT, the first screen of every pop-up.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "data/employee_extras.h"
#include "data/employee_file.h"
#include "data/employee_wages.h"
#include "data/records.h"
#include "journal/journal_appender.h"
#include "journal/journal_wages.h"
#include "ui/keycodes.h"
#include "ui/screen.h"

namespace wl {

// List state; it survives between pop-ups.
struct MainMenuState {
  int16_t ListTop = 1;
  int16_t ListCurrent = 2;  // the key feeder adds 1 after each check typed completely
  int16_t ListFirstRow = 8;
  int16_t ListLastRow = 18;
  int16_t PointerRow = 8;
  bool RedrawList = true;
  char PrivacyFlag = ' ';
  int16_t RecCount = 0;
};

// Texts built at start-up that the menu shows or compares with.
struct MainMenuTexts {
  std::string TodayText;     // MM/DD/YY
  std::string TaxTableText;  // "10" + the tax file's edition
  std::string VersionText;   // "1.0"
  std::string ReleaseText;   // "Release 1"
};

// The screens the menu opens; the program that runs the menu provides them. Each works on the
// shared record buffer. An empty function makes its key do nothing.
struct MainMenuScreens {
  // Returns the key that ended the form; 27 = cancelled. `extras` holds the employee's values of
  // WAGELINE.EMX (the template's for the template and a new employee) and takes the edited ones.
  std::function<KeyCode(std::string_view title, bool adding, EmployeeExtras& extras)> EditEmployee;
  std::function<void()> SetUpCompany;
  // Returns 10 when a check was written, 27 when left, 0 when refused before opening.
  std::function<KeyCode()> ComputePayroll;
  // Where Edit Employee finds and leaves the employee's wages of each tax (none: its windows for
  // them are not shown, and nothing of them is journaled).
  EmployeeWages* Wages = nullptr;
  // A check written by hand for the selected employee (Ctrl-K): its window books it. Returns 10
  // when it was booked.
  std::function<KeyCode()> HandCheck;
};

enum class MainMenuExit { kEsc, kCheckWritten, kFileError };

struct MainMenuContext {
  TextScreen& screen;
  EmployeeFile& file;
  EmployeeRecord& record;  // the record buffer shared by every screen of the pop-up
  MainMenuState& state;
  const MainMenuTexts& texts;
  MainMenuScreens screens;
  JournalBacklog* Backlog = nullptr;  // the journal lines the running program still owes
  // Each employee's wages of each tax from the journal (none: the gross stands for every tax).
  WageLedger* Ledger = nullptr;
};

MainMenuExit MainMenu(MainMenuContext& ctx);

// The notices of the pop-up (window rows 6 to 18, saved and restored rows 6 to 20).
// The window of the notices below: the title, seven lines of text (an empty one writes nothing)
// and "Continue"; rows 6 to 20 are saved and put back after any key.
using NoticeLines = std::array<std::string_view, 7>;
void NoticeWindow(TextScreen& s, std::string_view title, const NoticeLines& lines);
void FirstUseNotice(TextScreen& s);
void CheckStoppedNotice(TextScreen& s);
void DriveNotReadyNotice(TextScreen& s);

}  // namespace wl
