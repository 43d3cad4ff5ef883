#include "screens/state_settings_screen.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "data/state_settings.h"
#include "screens/sub_screen_frame.h"
#include "tax/company_programs.h"
#include "ui/cp437.h"
#include "ui/number_text.h"
#include "ui/windows.h"

namespace wl {

namespace {

constexpr KeyCode kDone = Key::kCtrlEnter;

// The list of states: window, column header, the lines of the list, the separator and hints.
constexpr int kListTop = 5, kListLeft = 13, kListBottom = 19, kListRight = 68;
constexpr int kHeaderRow = 8, kFirstListRow = 9, kListRows = 7;
constexpr int kListCol = 15;
constexpr int kListWidth = 52;

// One state's window.
constexpr int kEditTop = 4, kEditLeft = 7, kEditBottom = 20, kEditRight = 74;
constexpr int kFirstProgramRow = 14;
constexpr int kProgramRows = 4;

// The rows the screen covers, saved when it opens and put back when it closes: the windows and
// the message row under them.
constexpr int kSavedFirstRow = 4, kSavedLastRow = 21;

constexpr std::string_view kValidStateMessage = "Please enter valid State Table.";
constexpr std::string_view kAlreadyMessage = "   This State Is Set Up Already.   ";
constexpr std::string_view kYesNoPrivateMessage = "   Please enter only 'YNP'   ";

std::string Fit(std::string_view text, std::size_t width) {
  std::string t(text.substr(0, std::min(text.size(), width)));
  t.resize(width, ' ');
  return t;
}

std::string RightFit(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text.substr(0, width));
  return std::string(width - text.size(), ' ') + std::string(text);
}

// "1234567.89" with thousands grouped: "1,234,567.89".
std::string GroupedAmount(Money cents) {
  std::string t = CentsToText(cents);
  std::size_t point = t.find('.');
  if (point == std::string::npos) point = t.size();
  for (int i = static_cast<int>(point) - 3; i > 0; i -= 3)
    t.insert(static_cast<std::size_t>(i), ",");
  return t;
}

std::string ListColumns(std::string_view st, std::string_view wh, std::string_view ui,
                        std::string_view rate, std::string_view base) {
  return Fit(st, 2) + "  " + Fit(wh, 12) + "  " + Fit(ui, 12) + "  " + RightFit(rate, 8) + "  " +
         RightFit(base, 10);
}

std::string ListLine(const StateSettingsEntry& e) {
  if (e.Damaged) {
    std::string head = e.State.empty() ? "??" : e.State;
    return Fit(head + "  line " + std::to_string(e.Number) + " damaged: " + e.Reason, kListWidth);
  }
  const StateSetting& s = e.Setting;
  return Fit(ListColumns(s.State, s.WithholdingAccount, s.UnemploymentAccount,
                         s.SuiRate.empty() ? "" : s.SuiRate + "%",
                         s.SuiBase == 0 ? "none" : GroupedAmount(s.SuiBase)),
             kListWidth);
}

struct ListState {
  StateSettingsFile file;
  int current = 0;
  int first = 0;
  // The rows under the screen as it found them (Set Up Company's), put back under every redraw.
  uint32_t saved_at = 0;
  std::string video;
};

void RestoreUnder(ScreenContext& ctx, const ListState& st) {
  ctx.machine.mem().CopyIn(st.saved_at, reinterpret_cast<const uint8_t*>(st.video.data()),
                           st.video.size());
}

// Puts back what lay under the screen and draws the list over it.
void DrawList(ScreenContext& ctx, ListState& st) {
  TextScreen& s = ctx.screen;
  RestoreUnder(ctx, st);
  DrawWindow(s, kListTop, kListLeft, kListBottom, kListRight, "State Settings");
  PutText(s, ListColumns("St", "Withholding#", "Unemploymnt#", "SUI Rate", "Wage Base"), kHeaderRow,
          kListCol, s.TextAttr);
  const int count = static_cast<int>(st.file.Entries.size());
  st.current = std::clamp(st.current, 0, std::max(0, count - 1));
  if (st.current < st.first) st.first = st.current;
  if (st.current >= st.first + kListRows) st.first = st.current - kListRows + 1;
  for (int i = 0; i < kListRows; ++i) {
    const int n = st.first + i;
    if (n >= count) break;
    PutText(s, ListLine(st.file.Entries[static_cast<std::size_t>(n)]), kFirstListRow + i, kListCol,
            n == st.current ? s.TextAttr : s.HintAttr);
  }
  if (count == 0)
    CenterText(s, kFirstListRow + 3, kListLeft, kListRight - kListLeft,
               "No state has settings of its own yet.", s.TextAttr);
  PutText(s, std::string(static_cast<std::size_t>(kListRight - kListLeft - 1), cp437::kHorizontal),
          kListBottom - 2, kListLeft + 1, s.FrameAttr);
  PutText(s, "Ins-Add  Del-Delete  " + std::string(cp437::kEnterSymbol) + " Edit", kListBottom - 1,
          kListCol, s.HintAttr);
  PutText(s, "Esc-Done", kListBottom - 1, kListRight - 9, s.HintAttr);
}

// The label of a field: RRCCWWT and the caption.
std::string Label(int row, int col, int width, char type, std::string_view caption) {
  char spec[8];
  std::snprintf(spec, sizeof spec, "%02d%02d%02d%c", row, col, width, type);
  return std::string(spec) + std::string(caption);
}

// The fields of one state's window and their slots.
struct ProgramFields {
  std::string Id;
  bool PrivatePlan = false;
  int Choice = -1, Plan = -1, Rate = -1;
};
struct StateForm {
  int Withholding = -1, Unemployment = -1, SuiRate = -1, SuiBase = -1, Employees = -1, Small = -1;
  int Last = -1;
  std::vector<ProgramFields> Programs;
};

bool HasClaimedTier(const StateProgramSet& programs) {
  for (const StateProgram& p : programs.Programs)
    for (const ProgramTier& t : p.Tiers)
      if ((t.Flags & kTierClaimed) != 0) return true;
  return false;
}

bool HasEmployerShare(const StateProgram& p) {
  return std::any_of(p.Tiers.begin(), p.Tiers.end(),
                     [](const ProgramTier& t) { return t.EmployerRate != 0; });
}

StateForm LayOutForm(FormEngine& f, const StateSetting& setting, const StateProgramSet& programs) {
  StateForm form;
  int slot = kStateSettingsFirstSlot;
  auto add = [&](std::string label, std::string value) {
    f.Slots[static_cast<std::size_t>(slot)].label = std::move(label);
    f.Slots[static_cast<std::size_t>(slot)].value = std::move(value);
    return slot++;
  };
  form.Withholding = add(Label(7, 10, 20, '1', "Withholding Acct #: "), setting.WithholdingAccount);
  form.Unemployment =
      add(Label(8, 9, 20, '1', "Unemployment Acct #: "), setting.UnemploymentAccount);
  form.SuiRate = add(Label(10, 10, 7, '2', "Employer SUI Rate%: "), setting.SuiRate);
  form.SuiBase = add(Label(10, 42, 9, '9', "SUI Wage Base$: "),
                     setting.SuiBase == 0 ? "" : CentsToText(setting.SuiBase));
  form.Employees = add(Label(11, 10, 5, '2', "Employees In State: "),
                       setting.Employees == 0 ? "" : std::to_string(setting.Employees));
  if (HasClaimedTier(programs))
    form.Small =
        add(Label(11, 42, 1, '4', "Small Employer (Y/N): "), setting.SmallEmployer ? "Y" : "N");
  int row = kFirstProgramRow;
  for (const StateProgram& p : programs.Programs) {
    if (row >= kFirstProgramRow + kProgramRows) break;
    ProgramFields pf;
    pf.Id = p.Id;
    pf.PrivatePlan = (p.Flags & kProgramPrivatePlan) != 0;
    const StateProgramSetting* given = setting.Program(p.Id);
    pf.Choice = add(Label(row, 10, 1, '1', Fit(p.Name, kMaxProgramNameLength) + ": "),
                    std::string(1, given ? given->Choice : 'N'));
    if (pf.PrivatePlan)
      pf.Plan = add(Label(row, 32, 12, '1', "Plan #: "), given ? given->PlanNumber : "");
    if (HasEmployerShare(p))
      pf.Rate = add(Label(row, 56, 7, '2', "Er Rate%: "), given ? given->EmployerRate : "");
    form.Programs.push_back(pf);
    ++row;
  }
  form.Last = slot - 1;
  return form;
}

void DrawForm(ScreenContext& ctx, std::string_view state, const StateProgramSet& programs) {
  TextScreen& s = ctx.screen;
  DrawWindow(s, kEditTop, kEditLeft, kEditBottom, kEditRight,
             std::string(state) + " State Settings");
  PutText(s,
          programs.Programs.empty() ? "The state's tax table names no programs withheld from wages."
                                    : "Programs:  Y-Withheld  N-Not Withheld  P-Private Plan",
          kFirstProgramRow - 1, 10, s.TextAttr);
  PutText(s, std::string(static_cast<std::size_t>(kEditRight - kEditLeft - 1), cp437::kHorizontal),
          kEditBottom - 2, kEditLeft + 1, s.FrameAttr);
  PutText(s, "Esc-Cancel", kEditBottom - 1, 10, s.HintAttr);
  PutText(s, DoneHint(), kEditBottom - 1, kEditRight - 13, s.HintAttr);
}

// A percentage field of the window: blank, or a plain number (digits and a point) of at most 100.
std::string_view Trim(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}
bool RateFieldValid(std::string_view text, int32_t most) {
  text = Trim(text);
  if (text.empty()) return true;
  return ValidPercentText(text) && ScaledValue(text, 4) <= most;
}

// The first field of the window that cannot be kept, as its slot and the message; -1 when every
// field can.
int RefusedField(const FormEngine& f, const StateForm& form, std::string_view& message) {
  for (const ProgramFields& p : form.Programs) {
    std::string_view c = SlotText(f, p.Choice);
    const bool ok = c == "Y" || c == "N" || (p.PrivatePlan && c == "P");
    if (!ok) {
      message = p.PrivatePlan ? kYesNoPrivateMessage : kYesNoMessage;
      return p.Choice;
    }
    if (p.Rate >= 0 && !RateFieldValid(SlotText(f, p.Rate), 1000000)) {
      message = kValidAmountMessage;
      return p.Rate;
    }
  }
  if (!RateFieldValid(SlotText(f, form.SuiRate), 1000000)) {
    message = kValidAmountMessage;
    return form.SuiRate;
  }
  std::string_view employees = SlotText(f, form.Employees);
  if (!employees.empty() && (employees.find_first_of("-.") != std::string_view::npos ||
                             ScaledValue(employees, 0) > 65535)) {
    message = kValidAmountMessage;
    return form.Employees;
  }
  if (ScaledValue(SlotText(f, form.SuiBase), 2) < 0) {
    message = kValidAmountMessage;
    return form.SuiBase;
  }
  return -1;
}

// The settings the window's fields give, over what the line held before (keys and programs the
// window does not show are kept).
StateSetting SettingOf(const FormEngine& f, const StateForm& form, StateSetting s) {
  s.WithholdingAccount = std::string(Trim(SlotText(f, form.Withholding)));
  s.UnemploymentAccount = std::string(Trim(SlotText(f, form.Unemployment)));
  s.SuiRate = std::string(Trim(SlotText(f, form.SuiRate)));
  s.SuiBase = ScaledValue(SlotText(f, form.SuiBase), 2);
  s.Employees = ScaledValue(SlotText(f, form.Employees), 0);
  if (form.Small >= 0) s.SmallEmployer = SlotText(f, form.Small) == "Y";
  for (const ProgramFields& p : form.Programs) {
    StateProgramSetting* setting = nullptr;
    for (StateProgramSetting& given : s.Programs)
      if (given.Id == p.Id) setting = &given;
    if (setting == nullptr) {
      s.Programs.emplace_back();
      setting = &s.Programs.back();
      setting->Id = p.Id;
    }
    setting->Choice = SlotText(f, p.Choice).front();
    setting->PlanNumber = p.Plan >= 0 ? std::string(Trim(SlotText(f, p.Plan))) : std::string();
    setting->EmployerRate = p.Rate >= 0 ? std::string(Trim(SlotText(f, p.Rate))) : std::string();
  }
  return s;
}

void ClearSlots(FormEngine& f) {
  for (int i = kStateSettingsFirstSlot; i < kFormSlotCount; ++i) {
    f.Slots[static_cast<std::size_t>(i)].label.clear();
    f.Slots[static_cast<std::size_t>(i)].value.clear();
  }
}

// Runs one state's window over the list. True when the settings were saved.
bool EditState(ScreenContext& ctx, ListState& st, StateSetting setting,
               const StateProgramSet& programs) {
  TextScreen& s = ctx.screen;
  FormEngine& f = ctx.form;
  ClearSlots(f);
  DrawForm(ctx, setting.State, programs);
  const StateForm form = LayOutForm(f, setting, programs);
  StartForm(s, f, kStateSettingsFirstSlot, form.Last);
  bool saved = false;
  for (;;) {
    const int left = f.CurrentSlot;
    KeyCode k = EditField(s, f);
    // A program's choice is checked as the user leaves it, every field when the window is done.
    if (k != Key::kEsc) {
      std::string_view message;
      const int refused = RefusedField(f, form, message);
      const bool choice_left =
          std::any_of(form.Programs.begin(), form.Programs.end(),
                      [&](const ProgramFields& p) { return p.Choice == left; });
      if (refused >= 0 && (k == kDone || (choice_left && refused == left))) {
        RefuseField(ctx, refused, message);
        continue;
      }
    }
    if (k != Key::kEsc && k != kDone) continue;
    if (k == Key::kEsc && f.Changed) k = LeaveFormPrompt(s);
    if (k == Key::kEsc) break;
    std::string_view message;
    if (int refused = RefusedField(f, form, message); refused >= 0) {
      RefuseField(ctx, refused, message);
      continue;
    }
    StateSetting edited = SettingOf(f, form, setting);
    if (!edited.SuiRate.empty() && ScaledValue(edited.SuiRate, 4) > 0 && edited.SuiBase == 0) {
      // A rate without a base would charge the employer's SUI on every dollar of the year.
      MessageBox(s, "Attention!", "Please Enter The State's", "SUI Wage Base.");
      f.CurrentSlot = static_cast<int16_t>(form.SuiBase);
      continue;
    }
    StateSettingsFile updated = st.file;
    updated.Put(edited);
    if (!WriteStateSettings(ctx.machine.dos(), updated)) {
      MessageBox(s, "Attention!", "Unable To Save State Settings", "Please Try Again");
      continue;
    }
    st.file = std::move(updated);
    for (std::size_t i = 0; i < st.file.Entries.size(); ++i)
      if (!st.file.Entries[i].Damaged && st.file.Entries[i].Setting.State == edited.State)
        st.current = static_cast<int>(i);
    saved = true;
    break;
  }
  ClearSlots(f);
  return saved;
}

// The state table of `code`, when the tax file has a sound state module of that code.
bool StateTable(ScreenContext& ctx, const std::string& code, StateProgramSet& programs) {
  if (!ValidStateCode(code) || LoadTaxTable(ctx.machine, ctx.tax, code) == 0) return false;
  if (!ctx.tax.LoadedTable || !IsStateKind(ctx.tax.LoadedTable->Kind)) return false;
  programs = ctx.tax.LoadedTable->Programs;
  return true;
}

// Asks for the code of a state to add and opens its window with the state's defaults.
void AddState(ScreenContext& ctx, ListState& st) {
  TextScreen& s = ctx.screen;
  FormEngine& f = ctx.form;
  ClearSlots(f);
  DrawWindow(s, 9, 27, 14, 54, "Add State");
  PutText(s, "Esc-Cancel", 13, 29, s.HintAttr);
  PutText(s, std::string(cp437::kEnterSymbol) + " Add", 13, 46, s.HintAttr);
  f.Slots[kStateSettingsFirstSlot].label = Label(12, 31, 2, '1', "State Code: ");
  StartForm(s, f, kStateSettingsFirstSlot, kStateSettingsFirstSlot);
  StateProgramSet programs;
  std::string code;
  for (;;) {
    KeyCode k = EditField(s, f);
    if (k == Key::kEsc) {
      ClearSlots(f);
      return;
    }
    if (k != kDone) continue;
    code = std::string(SlotText(f, kStateSettingsFirstSlot));
    if (!StateTable(ctx, code, programs)) {
      RefuseField(ctx, kStateSettingsFirstSlot, kValidStateMessage);
      continue;
    }
    if (st.file.Find(code) != nullptr) {
      RefuseField(ctx, kStateSettingsFirstSlot, kAlreadyMessage);
      continue;
    }
    break;
  }
  DrawList(ctx, st);
  EditState(ctx, st, NewStateSetting(code, programs), programs);
}

void DeleteEntry(ScreenContext& ctx, ListState& st) {
  if (st.file.Entries.empty()) return;
  const StateSettingsEntry& e = st.file.Entries[static_cast<std::size_t>(st.current)];
  const std::string title = e.Damaged ? "Delete Damaged Line " + std::to_string(e.Number) + "?"
                                      : "Delete " + e.Setting.State + " State Settings?";
  if (ChoiceMenu(ctx.screen, title, "1. Do Not Delete", "2. Delete") != 2) return;
  StateSettingsFile updated = st.file;
  updated.Remove(static_cast<std::size_t>(st.current));
  if (!WriteStateSettings(ctx.machine.dos(), updated)) {
    MessageBox(ctx.screen, "Attention!", "Unable To Save State Settings", "Please Try Again");
    return;
  }
  st.file = std::move(updated);
}

void OpenEntry(ScreenContext& ctx, ListState& st) {
  if (st.file.Entries.empty()) return;
  const StateSettingsEntry& e = st.file.Entries[static_cast<std::size_t>(st.current)];
  if (e.Damaged) {
    // A damaged line is shown, never edited: it can only be deleted and the state added anew.
    // The box's lines hold 30 characters inside its frame.
    MessageBox(ctx.screen, "Attention!", "Line " + std::to_string(e.Number) + " Of WAGELINE.STX",
               std::string_view(e.Reason).substr(0, 30));
    return;
  }
  StateProgramSet programs;
  // A state whose table the tax file no longer holds keeps its programs as they are.
  if (!StateTable(ctx, e.Setting.State, programs)) programs = {};
  EditState(ctx, st, e.Setting, programs);
}

}  // namespace

void StateSettings(ScreenContext& ctx) {
  TextScreen& s = ctx.screen;
  FormEngine& f = ctx.form;
  Memory& mem = ctx.machine.mem();
  // What the screen covers, and Set Up Company's form, as they are now.
  ListState st;
  st.saved_at = Linear(s.VideoSegment, CellOffset(kSavedFirstRow, 1));
  st.video =
      mem.ReadBytes(st.saved_at, static_cast<std::size_t>(kRowBytes) *
                                     static_cast<std::size_t>(kSavedLastRow - kSavedFirstRow + 1));
  const FormEngine before = f;

  if (ReadStateSettings(ctx.machine.dos(), st.file) == StateSettingsRead::kFailed) {
    // Editing over a file that is there but cannot be read could write over its lines.
    MessageBox(s, "Attention!", "Unable To Read State Settings", "Please Try Again");
  } else {
    for (;;) {
      DrawList(ctx, st);
      const KeyCode k = WaitKeyCode(s);
      const int count = static_cast<int>(st.file.Entries.size());
      if (k == Key::kEsc) break;
      switch (k) {
        case Key::kUp:
          if (st.current > 0) --st.current;
          break;
        case Key::kDown:
          if (st.current + 1 < count) ++st.current;
          break;
        case Key::kPgUp:
          st.current -= kListRows;
          break;
        case Key::kPgDn:
          st.current += kListRows;
          break;
        case Key::kHome:
          st.current = 0;
          break;
        case Key::kEnd:
          st.current = count - 1;
          break;
        case Key::kIns:
          AddState(ctx, st);
          break;
        case Key::kDel:
          DeleteEntry(ctx, st);
          break;
        case Key::kEnter:
          OpenEntry(ctx, st);
          break;
        default:
          Tone(s);
          break;
      }
    }
  }
  RestoreUnder(ctx, st);
  ClearSlots(f);
  f.FirstSlot = before.FirstSlot;
  f.LastSlot = before.LastSlot;
  f.CurrentSlot = before.CurrentSlot;
  f.InsertMode = before.InsertMode;
  f.Changed = before.Changed;
  f.MessageShown = before.MessageShown;
  f.FormKind = before.FormKind;
}

}  // namespace wl
