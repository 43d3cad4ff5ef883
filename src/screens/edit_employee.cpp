#include "screens/edit_employee.h"

#include <array>
#include <string>

#include "journal/journal_events.h"
#include "tax/certificate_lines.h"
#include "tax/compute_pay.h"
#include "ui/cp437.h"
#include "ui/number_text.h"
#include "ui/windows.h"

namespace wl {

namespace {

// The labels of slots 0 to 33: RRCCWWT, then the caption.
constexpr std::array<std::string_view, 34> kLabels = {
    "0604260Full Name: ",    "0706260Address: ",       "0806260Address: ",
    "0904260Cty,St Zp: ",    "1008141Phone: ",         "1109230Memo: ",
    "1208110Class: ",        "131011=SSN: ",           "1504069Payrate1$: ",
    "1604069Payrate2$: ",    "1704069Payrate3$: ",     "1524062Yr Salary$: ",
    "1623062Commission%: ",  "1724016Pay Period: ",    "1904014Pay FUTA: ",
    "1917014SUI: ",          "1925014FICA: ",          "1934014MCARE: ",
    "064308;Hire Date   : ", "074308;Release Date: ",  "094307:Employee Ded$: ",
    "096606<Acct: ",         "104307:Employee Ded$: ", "106606<Acct: ",
    "1243014Pay FWH: ",      "1261015Filing Status: ", "1343022Exemptions#: ",
    "1361062Extra$: ",       "1543021SWH Table: ",     "1561011Filing Status: ",
    "1643022Exemptions#: ",  "1661062Extra$: ",        "1743014Joint Filing: ",
    "1761112Misc: ",
};

// Slots of the fields that the checks read.
constexpr int kCommissionSlot = 12;
constexpr int kPayPeriodSlot = 13;
constexpr int kDed1Slot = 20;
constexpr int kDed2Slot = 22;
constexpr int kDed2AcctSlot = 23;
constexpr int kPayFwhSlot = 24;
constexpr int kFwhStatusSlot = 25;
constexpr int kSwhTableSlot = 28;
constexpr int kSwhStatusSlot = 29;
constexpr int kSwhExemptionsSlot = 30;
constexpr int kMiscSlot = 33;
constexpr int kLastSlot = 33;

constexpr KeyCode kDone = Key::kCtrlEnter;

// Row 21's hint: the Form W-4 key before those of the SDI/LWH and year-to-date sub-screens, the
// pre-tax deductions key after them. The text is centred and both sides add 12 characters, so
// the SDI/LWH and YTD keys keep the cells they always had. The right side ends one blank before
// "Ctrl<-' Done" (column 66), so it has a single blank before it too.
const std::string& HintRow() {
  static const std::string hint = "Ctrl-W W-4  " + std::string(kEditEmployeeHint) + " Ctrl-D Ded ";
  return hint;
}

// The keys of the two windows whose values are kept beyond the record, on row 19 to the right of
// the taxes' Y/N fields, where the screen has nothing.
constexpr std::string_view kMoreHint = "Ctrl-T Cert Ctrl-O OT/Tips";
constexpr int kMoreHintRow = 19;
constexpr int kMoreHintCol = 43;
// The key of the window of each tax's wages, on row 18 above them, where the screen has nothing.
constexpr std::string_view kWagesHint = "Ctrl-B Opening Balances";
constexpr int kWagesHintRow = 18;

bool IsFilingStatus(const FormEngine& f, int slot) {
  std::string_view v = SlotText(f, slot);
  return v.size() == 1 && std::string_view("SMH").find(v[0]) != std::string_view::npos;
}

// The state table is looked up with the two characters of the field exactly as they stand; a
// blank field names no table and is not looked up.
bool StateTableFound(ScreenContext& ctx) {
  const std::string& code = ctx.form.Slots[kSwhTableSlot].value;
  if (TrimRight(code).empty()) return true;
  return LoadTaxTable(ctx.machine, ctx.tax, code) != 0;
}

void RefuseStateTable(ScreenContext& ctx) {
  FormMessage(ctx.screen, ctx.form, "Please enter valid State Table.");
  ctx.form.CurrentSlot = kSwhTableSlot;
}

struct Refusal {
  std::string line1, line2;
  int slot = -1;
  int certificate_slot = -1;  // a line of the State Certificate window, opened after the message
};

// The state table's check of the employee's inputs. A table that states what it takes (a state
// program: its own filing status letters, the exemptions, Misc and pay periods it takes) names
// the field it refuses; a table of the other kinds takes the filing statuses S, M and H.
Refusal StateInputRefusal(ScreenContext& ctx) {
  const FormEngine& f = ctx.form;
  const std::string& code = f.Slots[kSwhTableSlot].value;
  if (SlotText(f, kSwhTableSlot).empty()) return {};
  if (code != ctx.tax.LoadedTableCode) LoadTaxTable(ctx.machine, ctx.tax, code);
  if (ctx.tax.LoadedTable && ctx.tax.LoadedTable->Kind == TaxKind::kStateProgram) {
    EmployeeRecord typed = ctx.record;
    PackEmployee(f.Slots, typed);
    auto problem = CheckLoadedTableInputs(ctx.tax, TaxCall::kState, EmployeeTableInputs(typed, 0),
                                          TrimRight(code));
    if (!problem) return {};
    // A table that takes S, M and H asks for them as every such table does.
    if (problem->Field == TableInput::kFilingStatus &&
        ctx.tax.LoadedTable->Program.Statuses == "SMH")
      return {"Please Enter Filing Status.", "", kSwhStatusSlot};
    int slot = problem->Field == TableInput::kPayPeriod    ? kPayPeriodSlot
               : problem->Field == TableInput::kExemptions ? kSwhExemptionsSlot
               : problem->Field == TableInput::kMisc       ? kMiscSlot
                                                           : kSwhStatusSlot;
    return {problem->Line1, problem->Line2, slot};
  }
  if (!IsFilingStatus(f, kSwhStatusSlot))
    return {"Please Enter Filing Status.", "", kSwhStatusSlot};
  return {};
}

// A line of the State Certificate window that none of the employee's tables (as typed) reads.
Refusal CertificateRefusal(ScreenContext& ctx) {
  EmployeeExtras typed_extras;
  PackExtras(ctx.form.Slots, typed_extras);
  CertificateValues values;
  ReadCertificateValues(typed_extras, values);  // the window lets no line that does not read stand
  EmployeeRecord typed = ctx.record;
  PackEmployee(ctx.form.Slots, typed);
  const auto problem = UnreadCertificateLine(ctx.machine, ctx.tax, typed, values);
  if (!problem) return {};
  return {problem->Line1, problem->Line2, kSwhTableSlot,
          kCertificateFirstSlot + problem->CertificateLine};
}

// The checks made when the form is done, in their order: the filing statuses (the state's
// inputs as its table takes them), the certificate lines, the commission rate, then the
// deduction accounts, whose refusal takes precedence over the first three.
Refusal CheckEmployee(ScreenContext& ctx) {
  const FormEngine& f = ctx.form;
  Refusal r;
  if (SlotText(f, kPayFwhSlot) == "Y" && !IsFilingStatus(f, kFwhStatusSlot)) {
    r = {"Please Enter Filing Status.", "", kFwhStatusSlot};
  } else if (Refusal state = StateInputRefusal(ctx); state.slot >= 0) {
    r = state;
  } else if (Refusal line = CertificateRefusal(ctx); line.slot >= 0) {
    r = line;
  } else if (TextToLong(f.Slots[kCommissionSlot].value) >= 100) {
    r = {"Please Enter Commission Rate", "Below 100 Percent.", kCommissionSlot};
  }
  for (int ded : {kDed1Slot, kDed2Slot}) {
    if (ScaledValue(f.Slots[static_cast<std::size_t>(ded)].value, 3) > 0 &&
        SlotText(f, ded + 1).empty()) {
      r = {"Please Enter Tillbox", "Account Suffix.", ded + 1};
      break;
    }
  }
  return r;
}

// A release date before the hire date is most likely a typing error, but it may stand (a date
// corrected later): the user is told, and the employee is saved as typed.
void WarnOfDates(ScreenContext& ctx) {
  constexpr int kHireSlot = 18, kReleaseSlot = 19;
  Date hire, release;
  if (!ParseRecordDate(ctx.form.Slots[kHireSlot].value, hire) ||
      !ParseRecordDate(ctx.form.Slots[kReleaseSlot].value, release) ||
      DateKey(release) >= DateKey(hire))
    return;
  MessageBox(ctx.screen, "Attention!", "The Release Date Is Before", "The Hire Date (Saved).");
}

void CloseScreen(ScreenContext& ctx) {
  RestoreRows(ctx.screen, 1, 25, ctx.screen.ScreenSave);
  ClearForm(ctx.form);
}

// Opens the sub-screen that `key` names and brings Edit Employee's form back afterwards. The
// State Certificate window starts on `start` when it is one of its lines.
void RunSubScreen(ScreenContext& ctx, EmployeeScreenState& state, KeyCode key, int start = -1) {
  FormEngine& f = ctx.form;
  const int16_t kept = f.CurrentSlot;
  if (key == Key::kCtrlT) {
    EditStateCertificate(ctx, start);
  } else if (key == Key::kCtrlO) {
    EditOvertimeTips(ctx);
  } else if (key == Key::kCtrlB) {
    EditOpeningBalances(ctx);
  } else if (key == Key::kCtrlS) {
    EditSdiLwh(ctx, state);
  } else if (key == Key::kCtrlY) {
    EditYtd(ctx, state);
  } else if (key == Key::kCtrlD) {
    // Opened from deduction 2's amount or account, it starts on deduction 2.
    EditPretaxDeductions(ctx, kept == kDed2Slot || kept == kDed2AcctSlot ? 2 : 1);
  } else {
    EditFormW4(ctx);
  }
  f.CurrentSlot = kept;
  f.FirstSlot = 0;
  f.LastSlot = kLastSlot;
  CenterText(ctx.screen, 21, 2, 79, HintRow(), ctx.screen.HintAttr);
  f.FormKind = FormKinds::kEditEmployee;
}

}  // namespace

KeyCode EditEmployee(ScreenContext& ctx, std::string_view title, bool adding, bool is_template) {
  TextScreen& s = ctx.screen;
  FormEngine& f = ctx.form;
  EmployeeScreenState state;
  state.Adding = adding;
  state.IsTemplate = is_template;

  f.FormKind = FormKinds::kEditEmployee;
  SaveRows(s, 1, 25, s.ScreenSave);
  DrawWindow(s, 3, 2, 22, 79, title);
  PutText(s, std::string(76, cp437::kHorizontal), 20, 3, s.FrameAttr);
  PutText(s, DoneLine(), 21, 4, s.HintAttr);
  f.BottomHint = HintRow();
  CenterText(s, 21, 2, 79, f.BottomHint, s.HintAttr);
  PutText(s, kMoreHint, kMoreHintRow, kMoreHintCol, s.HintAttr);
  if (ctx.wages != nullptr && ctx.wages->Shown)
    PutText(s, kWagesHint, kWagesHintRow, kMoreHintCol, s.HintAttr);
  for (std::size_t i = 0; i < kLabels.size(); ++i) f.Slots[i].label = std::string(kLabels[i]);
  UnpackEmployee(ctx.record, f.Slots);
  UnpackExtras(ctx.extras ? *ctx.extras : EmployeeExtras{}, f.Slots);
  UnpackWages(ctx.wages ? *ctx.wages : EmployeeWages{}, f.Slots);
  StartForm(s, f, 0, kLastSlot);

  for (;;) {
    KeyCode k = EditField(s, f);

    // The state table is checked when the user moves on from it and when the form is done.
    if ((f.CurrentSlot == kSwhStatusSlot || k == kDone) && !StateTableFound(ctx)) {
      RefuseStateTable(ctx);
      k = Key::kNone;
    }
    if (k == Key::kCtrlS || k == Key::kCtrlY || k == Key::kCtrlW || k == Key::kCtrlD ||
        k == Key::kCtrlT || k == Key::kCtrlO || k == Key::kCtrlB) {
      RunSubScreen(ctx, state, k);
      continue;
    }
    if (k != Key::kEsc && k != kDone) continue;

    if (k == Key::kEsc && f.Changed) {
      k = LeaveFormPrompt(s);
      // Recording the changes is finishing the form: the state table is checked as on done.
      if (k == kDone && !StateTableFound(ctx)) {
        RefuseStateTable(ctx);
        continue;
      }
    }
    if (k == Key::kEsc) {
      CloseScreen(ctx);
      return Key::kEsc;
    }

    if (!state.IsTemplate) {
      Refusal r = CheckEmployee(ctx);
      if (r.slot >= 0) {
        f.CurrentSlot = static_cast<int16_t>(r.slot);
        MessageBox(s, "Attention!", r.line1, r.line2);
        if (r.certificate_slot >= 0) RunSubScreen(ctx, state, Key::kCtrlT, r.certificate_slot);
        continue;
      }
    }

    if (state.Adding) {
      if (!state.SdiLwhVisited) {
        int c = ChoiceMenu(s, "No SDI or Local Tax Entered", "1. Do Not Add SDI/LWH",
                           "2. Add SDI/LWH Information");
        if (c == 2) RunSubScreen(ctx, state, Key::kCtrlS);
        if (c != 1) continue;
      }
      if (!state.YtdVisited) {
        int c = ChoiceMenu(s, "No Year-To-Date Figures Entered", "1. Do Not Add YTD",
                           "2. Add YTD Information");
        if (c == 2) RunSubScreen(ctx, state, Key::kCtrlY);
        if (c != 1) continue;
      }
    }

    if (!state.IsTemplate) WarnOfDates(ctx);
    PackEmployee(f.Slots, ctx.record);
    if (ctx.extras) PackExtras(f.Slots, *ctx.extras);
    if (ctx.wages) PackWages(f.Slots, *ctx.wages);
    CloseScreen(ctx);
    return kDone;
  }
}

}  // namespace wl
