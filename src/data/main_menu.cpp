#include "data/main_menu.h"

#include <algorithm>
#include <optional>
#include <string>

#include "data/record_journal.h"
#include "data/settings_file.h"
#include "ui/cp437.h"
#include "ui/number_text.h"
#include "ui/windows.h"

namespace wl {

namespace {

using F = EmployeeField;

constexpr std::string_view kTitle = "Wageline Main Menu";
constexpr std::string_view kHeader =
    "       Employee           Soc. Sec. #  Salary  Hrs  Rate   Period    Last  ";
constexpr std::string_view kKeyHints =
    "         Ctrl-E Edit   Ctrl-D Delete   Ctrl-S Sort   Ctrl-U Set Up";
constexpr std::string_view kTemplateName = "<New Employee>";
// The maker's notice after the tax table number on row 21.
constexpr std::string_view kMakerNotice = " (c) 2026 Wageline";

constexpr int kListLeft = 3;  // the list area spans columns 3 to 78
constexpr int kListWidth = 76;
constexpr int kColumnLines[] = {28, 40, 49, 53, 60, 69};
constexpr int kPointerCol = 4;
// Row 21 from column 19 up to column 68: what "R" and "V" blank out, left of "◄─┘ Pay".
constexpr int kNoticeCol = 19;
constexpr std::size_t kNoticeWidth = 50;
// What Compute Payroll returns when it has written a check.
constexpr KeyCode kCheckWrittenKey = 10;

enum class Step { kNext, kRestart, kLeave };

struct KeyResult {
  Step step = Step::kNext;
  MainMenuExit exit = MainMenuExit::kEsc;
};

KeyResult Leave(MainMenuExit e) { return {Step::kLeave, e}; }

// The list area line of one row: `fill` with a column line at each column of kColumnLines.
std::string FrameRow(char fill, char line) {
  std::string row(kListWidth, fill);
  for (int col : kColumnLines) row[static_cast<std::size_t>(col - kListLeft)] = line;
  return row;
}

void DrawListFrame(TextScreen& s) {
  PutText(s, FrameRow(cp437::kHorizontal, cp437::kTeeDown), 7, kListLeft, s.FrameAttr);
  const std::string blank_row = FrameRow(' ', cp437::kVertical);
  for (int row = 8; row <= 18; ++row) PutText(s, blank_row, row, kListLeft, s.FrameAttr);
  PutText(s, FrameRow(cp437::kHorizontal, cp437::kTeeUp), 19, kListLeft, s.FrameAttr);
}

void DrawHints(MainMenuContext& ctx) {
  TextScreen& s = ctx.screen;
  PutText(s, kKeyHints, 20, 4, s.HintAttr);
  PutText(s, "Esc-Cancel", 21, 4, s.HintAttr);
  std::string notice = "Tax Table # " + ctx.texts.TaxTableText + std::string(kMakerNotice);
  if (notice.size() > kNoticeWidth) notice.resize(kNoticeWidth);  // never over "◄─┘ Pay"
  PutText(s, notice, 21, kNoticeCol, s.HintAttr);
  PutText(s, std::string(cp437::kEnterSymbol) + " Pay", 21, 71, s.HintAttr);
  // Hides the host's key hints and the hot-key hint on the last row.
  PutText(s, std::string(51, ' '), s.ScreenRows, 1, s.HostHintAttr);
}

std::string_view PeriodWord(char period) {
  switch (period) {
    case 'D':
      return "DAILY   ";
    case 'W':
      return "WEEKLY  ";
    case 'B':
      return "BIWEEKLY";
    case 'S':
      return "SEMIMON ";
    case 'M':
      return "MONTHLY ";
    case 'Q':
      return "QTRLY   ";
    case 'Y':
      return "YEARLY  ";
    default:
      return "NONE    ";
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\0'; }

// The whole hours of the last payroll: a 16-bit sum, three blanks when it is 0. A sum that does
// not fit the three cells shows as "***" rather than as a wrong number.
std::string HoursText(const EmployeeRecord& rec) {
  uint32_t sum = 0;
  for (F f : {F::Rate1Hours, F::Rate2Hours, F::Rate3Hours, F::SalaryHours})
    sum += static_cast<uint32_t>(TextToLong(rec.Get(f)));
  const int16_t hours = static_cast<int16_t>(static_cast<uint16_t>(sum & 0xFFFFu));
  if (hours == 0) return "   ";
  std::string digits = std::to_string(hours);
  if (digits.size() > 3) return "***";
  return RightJustify(digits, 3);
}

void DrawLine(MainMenuContext& ctx, const EmployeeRecord& rec, int row, uint8_t attr) {
  TextScreen& s = ctx.screen;
  const bool show_pay = IsBlank(ctx.state.PrivacyFlag);
  PutText(s, rec.Get(F::FullName).substr(0, 22), row, 6, attr);
  PutText(s, rec.Get(F::Ssn), row, 29, attr);
  if (show_pay) PutText(s, RightJustify(rec.Get(F::YearlySalary), 8), row, 41, attr);
  PutText(s, HoursText(rec), row, 50, attr);
  if (show_pay) PutText(s, RightJustify(rec.Get(F::PayRate1), 6), row, 54, attr);
  PutText(s, PeriodWord(rec.Get(F::PayPeriod)[0]), row, 61, attr);
  PutText(s, rec.Get(F::LastPayDate), row, 70, attr);
}

int RowOf(const MainMenuState& st, int record) { return st.ListFirstRow + record - st.ListTop; }

int16_t Clamp(int value, int low, int high) {
  return static_cast<int16_t>(std::clamp(value, low, std::max(low, high)));
}

MainMenuExit FileError(MainMenuContext& ctx) {
  DriveNotReadyNotice(ctx.screen);
  return MainMenuExit::kFileError;
}

KeyResult FileErrorKey(MainMenuContext& ctx) { return Leave(FileError(ctx)); }

// List start: the list area and hints, the file opened, the selection fitted to the file.
std::optional<MainMenuExit> ListStart(MainMenuContext& ctx) {
  TextScreen& s = ctx.screen;
  MainMenuState& st = ctx.state;
  DrawListFrame(s);
  DrawHints(ctx);
  OpenResult opened = OpenEmployeeFile(ctx.file);
  if (!opened.ok) return FileError(ctx);
  if (opened.created) FirstUseNotice(s);
  if (!ReadEmployee(ctx.file, 1, ctx.record)) return FileError(ctx);
  st.PrivacyFlag = ctx.record.Get(F::ListPrivacy)[0];
  if (!SettingsExist(s.m->dos()) && ctx.screens.SetUpCompany) ctx.screens.SetUpCompany();
  const int count = EmployeeCount(ctx.file);
  if (count < 1) return FileError(ctx);
  st.RecCount = static_cast<int16_t>(count);
  if (st.RecCount == 1) st.ListCurrent = 1;
  st.ListCurrent = Clamp(st.ListCurrent, 1, st.RecCount);
  if (st.ListTop < 1) st.ListTop = 1;
  st.RedrawList = true;
  st.PointerRow = static_cast<int16_t>(RowOf(st, st.ListCurrent));
  return std::nullopt;
}

// Shows the list and the selection (list loop steps 1 to 4); false on a read error.
bool ShowSelection(MainMenuContext& ctx) {
  TextScreen& s = ctx.screen;
  MainMenuState& st = ctx.state;
  const int span = st.ListLastRow - st.ListFirstRow;
  if (st.ListTop > st.ListCurrent) {
    st.ListTop = st.ListCurrent;
    st.RedrawList = true;
  }
  if (st.ListCurrent > st.ListTop + span) {
    st.ListTop = static_cast<int16_t>(st.ListCurrent - span);
    st.RedrawList = true;
  }
  if (st.RedrawList) {
    EmployeeRecord line;
    for (int i = 0; i <= span; ++i) {
      const int record = st.ListTop + i;
      if (record > st.RecCount) break;
      if (!ReadEmployee(ctx.file, record, line)) return false;
      DrawLine(ctx, line, st.ListFirstRow + i, s.HintAttr);
    }
    st.RedrawList = false;
  }
  if (!ReadEmployee(ctx.file, st.ListCurrent, ctx.record)) return false;
  const int row = RowOf(st, st.ListCurrent);
  DrawLine(ctx, ctx.record, row, s.TextAttr);
  // The old pointer is blanked only inside the list: after a list start or a delete the row
  // remembered can lie outside it, where column 4 belongs to the frame or to the host.
  if (st.PointerRow >= st.ListFirstRow && st.PointerRow <= st.ListLastRow)
    PutText(s, " ", st.PointerRow, kPointerCol, s.FrameAttr);
  PutText(s, std::string(1, cp437::kPointerRight), row, kPointerCol, s.FrameAttr);
  st.PointerRow = static_cast<int16_t>(row);
  return true;
}

Dos& DosOf(MainMenuContext& ctx) { return *ctx.file.dos; }

// Before the first write of an employee's values in this opening of the file (an edit, an undo;
// a paycheck takes care of its own, and an added employee gets only its own), every employee
// gets a number; the
// record buffer takes its own when it had none, so that writing it keeps the number. A delete,
// a sort and the list's privacy move or touch records without changing what they hold, and the
// numbers travel inside the records.
bool NumberEmployees(MainMenuContext& ctx) {
  if (!GiveEmployeeNumbers(ctx.file)) return false;
  if (ctx.state.ListCurrent < 2 || !EmployeeNumber(ctx.record).empty()) return true;
  EmployeeRecord on_file;
  if (!ReadEmployee(ctx.file, ctx.state.ListCurrent, on_file)) return false;
  ctx.record.Set(F::EmployeeNo, on_file.Get(F::EmployeeNo));
  return true;
}

// A line of WAGELINE.EMX that should hold the employee's values and cannot be read: the user is
// told before editing (saving replaces it) and before paying (which waits for that).
void DamagedExtrasNotice(TextScreen& s, int line) {
  MessageBox(s, "Attention!", "WAGELINE.EMX Line " + std::to_string(line) + " Damaged:",
             "Check This Employee's Extras");
}

// The employee's (or the template's) values of WAGELINE.EMX, and the damaged line that stands
// in for them (0: none). False when the file cannot be read.
bool LoadExtras(MainMenuContext& ctx, bool is_template, EmployeeExtras& extras, int& damaged) {
  CompanionFile file;
  if (ReadEmployeeExtras(DosOf(ctx), file) == CompanionRead::kFailed) return false;
  const std::string number = EmployeeNumber(ctx.record);
  damaged = 0;
  if (is_template) {
    extras = TemplateExtras(file);
    damaged = DamagedLineFor(file, "");
  } else if (!number.empty()) {
    extras = FindExtras(file, number).value_or(EmployeeExtras{});
    damaged = DamagedLineFor(file, number);
  } else {
    extras = EmployeeExtras{};  // no number yet: nothing can be on file for the employee
  }
  return true;
}

// Stores the values of the employee `number` (empty: the template) in WAGELINE.EMX, read afresh
// (numbers may have been given since it was read).
bool SaveExtras(MainMenuContext& ctx, std::string_view number, const EmployeeExtras& extras) {
  CompanionFile file;
  if (ReadEmployeeExtras(DosOf(ctx), file) == CompanionRead::kFailed) return false;
  PutExtras(file, number, extras);
  return WriteEmployeeExtras(DosOf(ctx), file);
}

// Writes the record buffer with `write` after the journal's line of the hand edit that turned
// the totals of `before` into the buffer's, with each tax's wages as the screens left them (no
// line when nothing changed; opening balances when only the wages did). False when the line or
// the record could not be written; a record that could not be written takes its line back.
template <class Write>
bool WriteWithEdit(MainMenuContext& ctx, const EmployeeRecord& before, Write&& write,
                   const EmployeeWages* wages = nullptr) {
  const Date day = JournalDay(DosOf(ctx), ctx.texts.TodayText);
  std::optional<YtdEditEvent> edit = YtdEditFor(before, ctx.record, day);
  const bool has_wages = wages != nullptr && wages->Shown;
  std::string line;
  if (edit) {
    if (has_wages) {
      edit->HasWages = true;
      edit->OldWages = wages->Before;
      edit->NewWages = wages->After;
    }
    line = JournalLine(*edit);
  } else if (has_wages && wages->After != wages->Before) {
    const std::optional<OpeningEvent> opening =
        OpeningFor(ctx.record, wages->Before, wages->After, day);
    if (opening) line = JournalLine(*opening);
  }
  if (line.empty()) return write();
  return WriteJournaled(DosOf(ctx), ctx.Backlog, line, day, write) == JournaledWrite::kDone;
}

// Each tax's wages of the record buffer's employee for Edit Employee's windows; nothing to show
// for the template or without the journal's wages. False when the journal cannot be read.
bool PrepareWages(MainMenuContext& ctx, bool is_template, bool adding) {
  EmployeeWages* wages = ctx.screens.Wages;
  if (wages == nullptr) return true;
  *wages = EmployeeWages{};
  if (is_template || ctx.Ledger == nullptr) return true;
  if (adding) {
    *wages = WagesOfEmployee(ctx.record, nullptr);
    return true;
  }
  if (!ctx.Ledger->Update(DosOf(ctx))) return false;
  *wages = WagesOfEmployee(
      ctx.record, ctx.Ledger->Find(ctx.record.Trimmed(F::Ssn), ctx.record.Trimmed(F::FullName)));
  return true;
}

// "1. Clear Last Payroll": the previous year-to-date values and pay date back into the record,
// journaled before the record is written. The buffer takes the undo only when it was written.
bool ClearLastPayroll(MainMenuContext& ctx) {
  if (!NumberEmployees(ctx)) return false;
  EmployeeRecord undone = ctx.record;
  UndoLastPayroll(undone);
  const Date day = JournalDay(DosOf(ctx), ctx.texts.TodayText);
  const std::string line = JournalLine(UndoFor(ctx.record, undone, day));
  if (WriteJournaled(DosOf(ctx), ctx.Backlog, line, day, [&] {
        return WriteEmployee(ctx.file, ctx.state.ListCurrent, undone);
      }) != JournaledWrite::kDone)
    return false;
  ctx.record = undone;
  return true;
}

// The employee was last paid in an earlier year than today's and still has year-to-date totals:
// paying now would add to last year's totals and tax on last year's wage bases.
bool LastPaidInAnEarlierYear(const MainMenuContext& ctx) {
  Date last, today;
  if (!ParseRecordDate(ctx.record.Get(F::LastPayDate), last) ||
      !ParseRecordDate(ctx.texts.TodayText, today) || last.year >= today.year)
    return false;
  const YtdAmounts totals = RecordTotals(ctx.record);
  for (std::size_t i = 0; i < kYtdItemCount; ++i)
    if (totals[i] != 0 || ReadYtd(ctx.record, kYtdFields[i]).Damaged) return true;
  return false;
}

KeyResult AddEmployee(MainMenuContext& ctx) {
  MainMenuState& st = ctx.state;
  if (!ctx.screens.EditEmployee) return {};
  if (EmployeeCount(ctx.file) >= kMaxEmployeeRecords) {
    MessageBox(ctx.screen, "Attention!", "Employee File Is Full", "32767 Records At Most");
    return {};
  }
  if (!ReadEmployee(ctx.file, 1, ctx.record)) return FileErrorKey(ctx);
  // The new employee starts with the template's values beyond the record too.
  EmployeeExtras extras;
  int damaged = 0;
  if (!LoadExtras(ctx, true, extras, damaged)) return FileErrorKey(ctx);
  ApplyNewEmployeeSettings(ctx.record, ctx.texts.TodayText);
  const EmployeeRecord blank = ctx.record;
  PrepareWages(ctx, false, true);
  const int16_t remembered = st.ListCurrent;
  st.ListCurrent = 2;  // Edit Employee treats record 1 as the template
  const KeyCode key = ctx.screens.EditEmployee("Add New Employee", true, extras);
  st.ListCurrent = remembered;
  if (key != Key::kEsc) {
    // The employee's number, one above every number ever given, is kept in WAGELINE.EMX (with
    // the employee's values) before the record is added: a number is never given twice, even
    // when the record then cannot be written.
    CompanionFile file;
    if (ReadEmployeeExtras(DosOf(ctx), file) == CompanionRead::kFailed) return FileErrorKey(ctx);
    const std::optional<std::string> number = NewEmployeeNumber(ctx.file, file);
    if (!number) {
      MessageBox(ctx.screen, "Attention!", "Every Employee Number", "Has Been Given");
      st.RedrawList = true;
      return {};
    }
    if (!extras.Empty()) PutExtras(file, *number, extras);
    if (!WriteEmployeeExtras(DosOf(ctx), file)) return FileErrorKey(ctx);
    ctx.record.Set(F::EmployeeNo, *number);
    // Year-to-date amounts typed for the new employee are a hand edit of blank totals.
    AppendResult appended = AppendResult::kFailed;
    const bool written = WriteWithEdit(
        ctx, blank,
        [&] {
          appended = AppendEmployee(ctx.file, ctx.record);
          return appended == AppendResult::kOk;
        },
        ctx.screens.Wages);
    if (!written && appended != AppendResult::kFull) return FileErrorKey(ctx);
    switch (appended) {
      case AppendResult::kOk:
        st.ListCurrent = 1;
        st.RecCount = static_cast<int16_t>(EmployeeCount(ctx.file));
        break;
      case AppendResult::kFull:
        MessageBox(ctx.screen, "Attention!", "Employee File Is Full", "32767 Records At Most");
        break;
      case AppendResult::kFailed:
        return FileErrorKey(ctx);
    }
  }
  st.RedrawList = true;
  return {};
}

KeyResult Pay(MainMenuContext& ctx) {
  TextScreen& s = ctx.screen;
  if (!ctx.screens.ComputePayroll) return {};
  if (!TrimRight(ctx.record.Get(F::ReleaseDate)).empty()) {
    MessageBox(s, "Attention!", "A Release Date For This", "Employee Has Been Entered");
    return {};
  }
  int choice = 1;
  if (ctx.record.Get(F::LastPayDate) == ctx.texts.TodayText) {
    choice = ChoiceMenu(s, "Payroll Already Computed", "1. Clear Last Payroll", "2. Do Not Clear");
    if (choice == 1 && !ClearLastPayroll(ctx)) return FileErrorKey(ctx);
  }
  if (choice == Key::kEsc) return {};
  if (LastPaidInAnEarlierYear(ctx) &&
      ChoiceMenu(s, "New Year: Reports, WLCLEAR First", "1. Do not pay now",
                 "2. Pay on last year's totals") != 2)
    return {};
  if (ctx.screens.ComputePayroll() == kCheckWrittenKey) return Leave(MainMenuExit::kCheckWritten);
  return {};
}

// Ctrl-K: a check written by hand for the selected employee (not the template); its window
// books it. The list shows the employee again afterwards.
KeyResult HandCheckKey(MainMenuContext& ctx) {
  if (ctx.state.ListCurrent == 1 || !ctx.screens.HandCheck) return {};
  ctx.screens.HandCheck();
  ctx.state.RedrawList = true;
  return {};
}

KeyResult Edit(MainMenuContext& ctx) {
  MainMenuState& st = ctx.state;
  if (!ctx.screens.EditEmployee) return {};
  const bool is_template = st.ListCurrent == 1;
  EmployeeExtras extras;
  int damaged = 0;
  if (!LoadExtras(ctx, is_template, extras, damaged)) return FileErrorKey(ctx);
  if (damaged != 0) DamagedExtrasNotice(ctx.screen, damaged);
  const EmployeeExtras extras_before = extras;
  EmployeeRecord before = ctx.record;
  if (!PrepareWages(ctx, is_template, false)) return FileErrorKey(ctx);
  const KeyCode key = ctx.screens.EditEmployee("Edit Employee", false, extras);
  if (is_template) ctx.record.Set(F::FullName, kTemplateName);
  if (key != Key::kEsc) {
    // The number is given first (an older file's first write), so that the journal's lines and
    // WAGELINE.EMX name the employee by it.
    if (!NumberEmployees(ctx)) return FileErrorKey(ctx);
    before.Set(F::EmployeeNo, ctx.record.Get(F::EmployeeNo));
    auto write = [&] { return WriteEmployee(ctx.file, st.ListCurrent, ctx.record); };
    auto with_edit = [&] { return WriteWithEdit(ctx, before, write, ctx.screens.Wages); };
    // The template's totals belong to no employee; an employee's edited totals are journaled,
    // and a new number or name first, so that the employee's paychecks go with it.
    const Date day = JournalDay(DosOf(ctx), ctx.texts.TodayText);
    const std::optional<RenameEvent> renamed = RenameFor(before, ctx.record, day);
    bool written = false;
    if (is_template) {
      written = write();
    } else if (renamed) {
      written = WriteJournaled(DosOf(ctx), ctx.Backlog, JournalLine(*renamed), day, with_edit) ==
                JournaledWrite::kDone;
    } else {
      written = with_edit();
    }
    if (!written) return FileErrorKey(ctx);
    // The values beyond the record follow it (a damaged line of the employee is replaced by
    // what the user saved, having been told of it).
    if (extras != extras_before || damaged != 0) {
      // An employee's values go under its number only: never, without one, on the template's.
      const std::string number = is_template ? std::string() : EmployeeNumber(ctx.record);
      if ((!is_template && number.empty()) || !SaveExtras(ctx, number, extras))
        return FileErrorKey(ctx);
    }
  }
  st.RedrawList = true;
  return {};
}

KeyResult Delete(MainMenuContext& ctx) {
  MainMenuState& st = ctx.state;
  if (st.ListCurrent == 1) return {};
  const std::string title =
      "OK to Delete " + std::string(LastWord(ctx.record.Get(F::FullName))) + "?";
  if (ChoiceMenu(ctx.screen, title, "1. Do Not Delete", "2. Delete Employee") != 2) return {};
  const bool was_last = st.ListCurrent == st.RecCount;
  // The delete goes into the journal first, with the employee's totals, so that the reports know
  // where the totals went; a record that then cannot be deleted takes the line back.
  const Date day = JournalDay(DosOf(ctx), ctx.texts.TodayText);
  const std::optional<DeleteEvent> deleted = DeleteFor(ctx.record, day);
  auto remove = [&] { return DeleteEmployee(ctx.file, st.ListCurrent); };
  const bool removed = deleted ? WriteJournaled(DosOf(ctx), ctx.Backlog, JournalLine(*deleted), day,
                                                remove) == JournaledWrite::kDone
                               : remove();
  if (!removed) return FileErrorKey(ctx);
  if (was_last) st.ListCurrent = static_cast<int16_t>(st.RecCount - 1);
  st.RecCount = static_cast<int16_t>(EmployeeCount(ctx.file));
  DrawListFrame(ctx.screen);
  if (!ReadEmployee(ctx.file, st.ListCurrent, ctx.record)) return FileErrorKey(ctx);
  st.PointerRow = static_cast<int16_t>(RowOf(st, st.ListCurrent));
  st.RedrawList = true;
  return {};
}

KeyResult Sort(MainMenuContext& ctx) {
  if (ctx.state.RecCount <= 2) return {};
  const int mode = ChoiceMenu(ctx.screen, "OK to Sort Employees?", "1. Sort By Last Name",
                              "2. Sort By First Name");
  if (mode == Key::kEsc) return {};
  if (!SortEmployees(ctx.file, mode == 1 ? SortMode::kLastName : SortMode::kFirstName))
    return FileErrorKey(ctx);
  CloseEmployeeFile(ctx.file);
  return {Step::kRestart};
}

KeyResult TogglePrivacy(MainMenuContext& ctx) {
  if (!ReadEmployee(ctx.file, 1, ctx.record)) return FileErrorKey(ctx);
  ctx.record.Set(F::ListPrivacy, IsBlank(ctx.record.Get(F::ListPrivacy)[0]) ? "P" : " ");
  if (!WriteEmployee(ctx.file, 1, ctx.record)) return FileErrorKey(ctx);
  CloseEmployeeFile(ctx.file);
  return {Step::kRestart};
}

void ShowRow21(MainMenuContext& ctx, std::string_view text) {
  TextScreen& s = ctx.screen;
  PutText(s, std::string(51, ' '), 21, 18, s.HintAttr);
  CenterText(s, 21, 2, 79, text, s.HintAttr);
}

KeyResult HandleKey(MainMenuContext& ctx, KeyCode key) {
  MainMenuState& st = ctx.state;
  switch (key) {
    case Key::kUp:
      st.ListCurrent = Clamp(st.ListCurrent - 1, 1, st.RecCount);
      return {};
    case Key::kDown:
      st.ListCurrent = Clamp(st.ListCurrent + 1, 1, st.RecCount);
      return {};
    case Key::kPgUp:
      st.ListCurrent = Clamp(st.ListCurrent - 9, 1, st.RecCount);
      return {};
    case Key::kPgDn:
      st.ListCurrent = Clamp(st.ListCurrent + 9, 1, st.RecCount);
      return {};
    case Key::kHome:
      st.ListCurrent = 1;
      return {};
    case Key::kEnd:
      st.ListCurrent = st.RecCount;
      return {};
    case Key::kEnter:
      return st.ListCurrent == 1 ? AddEmployee(ctx) : Pay(ctx);
    case Key::kCtrlE:
      return Edit(ctx);
    case Key::kCtrlD:
      return Delete(ctx);
    case Key::kCtrlS:
      return Sort(ctx);
    case Key::kCtrlU:
      if (ctx.screens.SetUpCompany) ctx.screens.SetUpCompany();
      return {};
    case Key::kCtrlC:
      if (ChoiceMenu(ctx.screen, "OK to Clear Last Payroll?", "1. Clear Last Payroll",
                     "2. Do Not Clear") == 1 &&
          !ClearLastPayroll(ctx))
        return FileErrorKey(ctx);
      return {};
    case Key::kCtrlP:
      return TogglePrivacy(ctx);
    case Key::kCtrlK:
      return HandCheckKey(ctx);
    case 'R':
    case 'r':
      ShowRow21(ctx, ctx.texts.ReleaseText);
      return {};
    case 'V':
    case 'v':
      ShowRow21(ctx, "Version " + ctx.texts.VersionText);
      return {};
    case Key::kEsc:
      return Leave(MainMenuExit::kEsc);
    default:
      return {};
  }
}

}  // namespace

MainMenuExit MainMenu(MainMenuContext& ctx) {
  TextScreen& s = ctx.screen;
  MainMenuState& st = ctx.state;
  DrawWindow(s, 3, 2, 22, 79, kTitle);
  PutText(s, kHeader, 6, 3, s.HintAttr);
  for (;;) {
    if (auto exit = ListStart(ctx)) return *exit;
    for (;;) {
      if (!ShowSelection(ctx)) return FileError(ctx);
      const KeyResult r = HandleKey(ctx, WaitKeyCode(s));
      if (r.step == Step::kLeave) return r.exit;
      if (r.step == Step::kRestart) break;
      // The selected line goes back to the ordinary colour; the next turn highlights the new one.
      // (After a delete the row can lie just outside the list until the next turn scrolls.)
      if (st.PointerRow >= st.ListFirstRow && st.PointerRow <= st.ListLastRow)
        DrawLine(ctx, ctx.record, st.PointerRow, s.HintAttr);
    }
  }
}

}  // namespace wl
