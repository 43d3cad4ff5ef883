#include "payrun/compute_payroll.h"

#include <array>
#include <string>

#include "data/employee_extras.h"
#include "data/main_menu.h"
#include "data/settings_file.h"
#include "payrun/check_transaction.h"
#include "tax/form_w4.h"
#include "tax/pretax_deductions.h"
#include "tax/tax_params.h"
#include "ui/cp437.h"
#include "ui/number_text.h"
#include "ui/windows.h"

namespace wl {

namespace {

using F = EmployeeField;

constexpr int kLastEntrySlot = 10;
constexpr int kAdjust1AmountSlot = 5;
constexpr int kAdjust1GrossNetSlot = 6;
constexpr int kAdjust1DescSlot = 7;
constexpr int kAdjust2AmountSlot = 8;
constexpr int kAdjust2GrossNetSlot = 9;
constexpr int kAdjust2DescSlot = 10;
constexpr int kCategoryWidth = 19;  // the category's edit width; the record field holds 30
constexpr int kTaxBits = 8;
// The cash tips of this pay: their window's one field, and where the screen shows them, between
// the entries and the rates of row 10 (cells the described screen leaves blank).
constexpr int kTipsSlot = 44;
constexpr std::string_view kTipsLabel = "1123099Cash tips this pay $: ";
constexpr int kTipsRow = 10;
constexpr int kTipsCol = 27;

std::string Hint(std::string_view what) {
  return "Ctrl" + std::string(cp437::kEnterSymbol) + " " + std::string(what);
}

std::string Line(std::size_t n) { return std::string(n, cp437::kHorizontal); }

void DrawScreen(PayrollContext& ctx) {
  TextScreen& s = ctx.screen;
  const EmployeeRecord& r = ctx.record;
  DrawWindow(s, 3, 2, 22, 79, "Compute Payroll for " + std::string(TrimRight(r.Get(F::FullName))));
  // The five rate texts end in column 72.
  PutText(s, "Payrate 1 $ " + std::string(r.Get(F::PayRate1)), 6, 55, s.TextAttr);
  PutText(s, "Payrate 2 $ " + std::string(r.Get(F::PayRate2)), 7, 55, s.TextAttr);
  PutText(s, "Payrate 3 $ " + std::string(r.Get(F::PayRate3)), 8, 55, s.TextAttr);
  PutText(s, "Commission % " + std::string(r.Get(F::CommissionPct)), 9, 54, s.TextAttr);
  PutText(s, "Yearly Salary $ " + std::string(r.Get(F::YearlySalary)), 10, 51, s.TextAttr);
  PutText(s, Line(76), 13, 3, s.FrameAttr);
  PutText(s, Line(76), 20, 3, s.FrameAttr);
  PutText(s, "Esc-Cancel", 21, 4, s.HintAttr);
  PutText(s, WriteCheckHint(), 21, 59, s.HintAttr);
}

void Recompute(PayrollContext& ctx) {
  PayContext pc{ctx.machine, ctx.screen,   ctx.tax, ctx.form.Slots,
                ctx.record,  ctx.settings, ctx.pay};
  pc.PayDate = PayDateNumber(ctx.TodayText);
  pc.Certificate = ctx.Certificate;
  pc.Overtime = ctx.Overtime;
  pc.Tips = ctx.Tips;
  UseYearRead(ctx, pc);
  ComputePay(pc);
}

void ShowTips(PayrollContext& ctx) {
  PutText(ctx.screen, "Ctrl-T Tips $" + RightJustify(CentsToText(ctx.Tips), 9), kTipsRow, kTipsCol,
          ctx.screen.TextAttr);
}

// The cash tips window (Ctrl-T): the tips the employee reported for this pay. Whatever key
// closes it, the amount typed stands (a negative one is refused first); they reach the file
// only with a check, in the journal.
void EditTips(PayrollContext& ctx) {
  TextScreen& s = ctx.screen;
  FormEngine& f = ctx.form;
  f.FormKind = FormKinds::kAdjustments;
  SaveRows(s, 5, 20, s.RegionSave);
  f.FirstSlot = f.LastSlot = kTipsSlot;
  DrawWindow(s, 8, 20, 15, 60, "Cash Tips");
  PutText(s, "Taxed as wages, taken from the net.", 12, 23, s.TextAttr);
  PutText(s, Line(37), 13, 22, s.FrameAttr);
  PutText(s, "Esc-Cancel", 14, 22, s.HintAttr);
  PutText(s, Hint("Done"), 14, 46, s.HintAttr);
  f.Slots[kTipsSlot].label = std::string(kTipsLabel);
  f.Slots[kTipsSlot].value = ctx.Tips != 0 ? CentsToText(ctx.Tips) : std::string();
  ShowForm(s, f);
  f.CurrentSlot = kTipsSlot;
  for (;;) {
    const KeyCode k = EditField(s, f);
    if (ScaledValue(f.Slots[kTipsSlot].value, 2) < 0) {
      FormMessage(s, f, kValidAmountMessage);
      continue;
    }
    if (k == Key::kEsc || k == Key::kCtrlEnter) break;
  }
  ctx.Tips = ScaledValue(f.Slots[kTipsSlot].value, 2);
  RestoreRows(s, 5, 20, s.RegionSave);
}

// A state or local table that refused one of the employee's inputs: its message names the field
// (the employee is then mended in Edit Employee). True when it was shown.
bool ShowTableProblem(PayrollContext& ctx) {
  if (!ctx.pay.TableProblem) return false;
  MessageBox(ctx.screen, "Attention!", ctx.pay.TableProblem->Line1, ctx.pay.TableProblem->Line2);
  return true;
}

// The adjustment screen of line 1 or 2, its category and mask kept in the record buffer. They
// reach the file only with a check.
void AdjustLine(PayrollContext& ctx, int line) {
  const bool first = line == 1;
  const F category_field = first ? F::Adjust1Category : F::Adjust2Category;
  const F mask_field = first ? F::Adjust1TaxMask : F::Adjust2TaxMask;
  const int gross_net_slot = first ? kAdjust1GrossNetSlot : kAdjust2GrossNetSlot;
  std::string category(ctx.record.Get(category_field));
  uint16_t mask = ctx.record.Word(mask_field);
  EditAdjustment(ctx.screen, ctx.form, first ? ctx.pay.Adjust1Value : ctx.pay.Adjust2Value,
                 ctx.form.Slots[gross_net_slot].value, category, mask);
  ctx.record.Set(category_field, category.substr(0, kCategoryWidth));
  ctx.record.SetWord(mask_field, mask);
}

bool NonZero(const FormEngine& f, int slot) { return ScaledValue(f.Slots[slot].value, 2) != 0; }

}  // namespace

bool ReadPaySettings(PayrollContext& ctx) {
  Dos& dos = ctx.machine.dos();
  if (!SettingsExist(dos)) {
    MessageBox(ctx.screen, "Attention!", "Press Ctrl-U To Set Up", "Wageline First.");
    return false;
  }
  // Settings that cannot be read would be taken as blank: every company deduction and rate
  // would silently be left out of the check.
  if (!ReadSettings(dos, ctx.settings)) {
    DriveNotReadyNotice(ctx.screen);
    return false;
  }
  return true;
}

bool ReadYtdWages(PayrollContext& ctx) {
  // The yearly ceilings are measured on them: a journal that is there but cannot be read would
  // leave every ceiling on the gross.
  ctx.YtdWages.reset();
  if (ctx.Ledger == nullptr) return true;
  if (!ctx.Ledger->Update(ctx.machine.dos())) {
    DriveNotReadyNotice(ctx.screen);
    return false;
  }
  const JournalWages* journal =
      ctx.Ledger->Find(ctx.record.Trimmed(F::Ssn), ctx.record.Trimmed(F::FullName));
  const Money ytd_gross = ReadYtd(ctx.record, F::YtdGross).Cents;
  ctx.YtdWages = YtdTaxWagesOf(journal, ytd_gross);
  // What the programs of the employee's state measure their bases on.
  const std::string_view state = ctx.record.Trimmed(F::SwhTable);
  StateProgramYear year;
  const TaxWages base = StateProgramBase(journal, ytd_gross, state);
  std::copy(base.begin(), base.end(), year.Base.begin());
  if (const StateYear* sums = FindStateYear(journal, state))
    for (const ProgramYear& p : sums->Programs)
      year.Programs.push_back({p.Id.Str(), p.Wages, p.TaxWages, p.Employee, p.Employer});
  ctx.ProgramYear = std::move(year);
  return true;
}

void UseYearRead(const PayrollContext& ctx, PayContext& pc) {
  if (ctx.YtdWages) pc.YtdWages = &*ctx.YtdWages;
  pc.StateSettings = &ctx.StateSettings;
  if (ctx.ProgramYear) pc.ProgramYear = &*ctx.ProgramYear;
}

int BlockingStateLine(const StateSettingsFile& file, std::string_view state) {
  if (state.empty() || !file.Blocks(state)) return 0;
  const bool own = file.Find(state) != nullptr;
  for (const StateSettingsEntry& e : file.Entries)
    if (e.Damaged && (e.State == state || (e.State.empty() && !own))) return e.Number;
  return 0;
}

bool ReadStateSettingsFor(PayrollContext& ctx) {
  ctx.StateSettings = StateSettingsFile{};
  if (ReadStateSettings(ctx.machine.dos(), ctx.StateSettings) == StateSettingsRead::kFailed) {
    DriveNotReadyNotice(ctx.screen);
    return false;
  }
  const std::string_view state = ctx.record.Trimmed(F::SwhTable);
  if (const int line = BlockingStateLine(ctx.StateSettings, state); line != 0) {
    MessageBox(ctx.screen, "Attention!", "WAGELINE.STX Line " + std::to_string(line) + " Damaged:",
               "Check " + std::string(state) + " In State Settings");
    return false;
  }
  return true;
}

std::string AdjustmentTitle(Money amount, std::string_view gross_net) {
  std::string title;
  if (amount >= 0) {
    title = "Add $ " + CentsToText(amount) + " to ";
  } else {
    // The amount without its sign (formed as text, so that the smallest Money has one too).
    title = "Deduct $ " + CentsToText(amount).substr(1) + " from ";
  }
  title += gross_net == "G" ? "Gross wages" : "Net wages";
  return title;
}

void EditAdjustment(TextScreen& s, FormEngine& f, Money amount, std::string_view gross_net,
                    std::string& category, uint16_t& tax_mask) {
  f.FormKind = FormKinds::kAdjustments;
  SaveRows(s, 5, 20, s.RegionSave);
  f.FirstSlot = f.LastSlot = kAdjustmentFirstSlot;
  if (gross_net == "G") f.LastSlot = kAdjustmentFirstSlot + kTaxBits;

  DrawWindow(s, 5, 17, 17, 64, AdjustmentTitle(amount, gross_net));
  PutText(s, Line(46), 15, 18, s.FrameAttr);
  PutText(s, "Esc-Cancel", 16, 19, s.HintAttr);
  PutText(s, Hint("Done"), 16, 50, s.HintAttr);

  for (std::size_t i = 0; i < kAdjustmentLabels.size(); ++i)
    f.Slots[kAdjustmentFirstSlot + i].label = std::string(kAdjustmentLabels[i]);
  f.Slots[kAdjustmentFirstSlot].value = category;
  for (int k = 0; k < kTaxBits; ++k)
    f.Slots[kAdjustmentFirstSlot + 1 + k].value = (tax_mask >> k) & 1 ? "N" : "Y";

  ShowForm(s, f);
  f.CurrentSlot = kAdjustmentFirstSlot;
  for (;;) {
    const KeyCode k = EditField(s, f);
    if (k == Key::kEsc || k == Key::kCtrlEnter) break;
  }

  // Whatever ended the screen, the answers stand. A net adjustment's flags were not shown and
  // still hold the mask they were given.
  uint16_t mask = 0;
  for (int k = 0; k < kTaxBits; ++k)
    if (SlotText(f, kAdjustmentFirstSlot + 1 + k) == "N")
      mask = static_cast<uint16_t>(mask | (1u << k));
  tax_mask = mask;
  category = f.Slots[kAdjustmentFirstSlot].value;
  RestoreRows(s, 5, 20, s.RegionSave);
}

KeyCode ComputePayroll(PayrollContext& ctx) {
  TextScreen& s = ctx.screen;
  FormEngine& f = ctx.form;
  Dos& dos = ctx.machine.dos();

  // Opening.
  f.FormKind = FormKinds::kComputePayroll;
  ClearForm(f);
  ctx.pay.SwhTableCode.clear();
  ctx.pay.Lwh1TableCode.clear();
  ctx.pay.Lwh2TableCode.clear();
  if (PeriodsPerYearOf(ctx.record.Get(F::PayPeriod)[0]) == 0) {
    MessageBox(s, "Attention!", "No Pay Period Set For", "This Employee.");
    return Key::kNone;
  }
  // Tillbox records no check without a payee: a check for an employee without a name would be
  // booked into the year-to-date totals and then left unrecorded on Tillbox's screen.
  if (TrimRight(ctx.record.Get(F::FullName)).empty()) {
    MessageBox(s, "Attention!", "This Employee Has No Name:", "Please Enter It First.");
    return Key::kNone;
  }
  // A Form W-4 field that cannot be read would be withheld as nothing; a 2020-or-later form
  // needs a federal table that knows its method.
  FormW4 w4;
  if (!ReadFormW4(ctx.record, w4)) {
    MessageBox(s, "Attention!", "Form W-4 Entry Damaged For",
               TrimRight(ctx.record.Get(F::FullName)));
    return Key::kNone;
  }
  // A deduction whose tax mask names taxes that do not exist, or whose W-2 code is none of box
  // 12's, cannot be paid as it was meant: it is never guessed at.
  if (DamagedPretaxDeduction(ctx.record) != 0) {
    MessageBox(s, "Attention!", "Pre-Tax Deduction Damaged For",
               TrimRight(ctx.record.Get(F::FullName)));
    return Key::kNone;
  }
  // The employee's values beyond the record (WAGELINE.EMX): a line of theirs that cannot be read
  // would be paid as if they had none; the employee is looked at and saved in Edit Employee first.
  EmployeeExtras& extras = ctx.Extras;
  extras = EmployeeExtras{};
  if (const std::string number = EmployeeNumber(ctx.record); !number.empty()) {
    CompanionFile file;
    if (ReadEmployeeExtras(dos, file) == CompanionRead::kFailed) {
      DriveNotReadyNotice(s);
      return Key::kNone;
    }
    if (const int line = DamagedLineFor(file, number); line != 0) {
      MessageBox(s, "Attention!", "WAGELINE.EMX Line " + std::to_string(line) + " Damaged:",
                 "Check This Employee's Extras");
      return Key::kNone;
    }
    extras = FindExtras(file, number).value_or(EmployeeExtras{});
  }
  // Values that are kept but do not read (another program wrote them) are never guessed at.
  std::array<std::string, 2> tip_codes;
  if (!ReadCertificateValues(extras, ctx.Certificate)) {
    MessageBox(s, "Attention!", "Certificate Line Damaged For",
               TrimRight(ctx.record.Get(F::FullName)));
    return Key::kNone;
  }
  if (!ReadOvertime(extras, ctx.Overtime) || !ReadTipOccupations(extras, tip_codes)) {
    MessageBox(s, "Attention!", "Overtime Or Tips Damaged For",
               TrimRight(ctx.record.Get(F::FullName)));
    return Key::kNone;
  }
  if (w4.From2020 && !FederalCarriesW4From2020(ctx.tax)) {
    MessageBox(s, "Attention!", "Tax Tables Lack The Form", "W-4 2020 Or Later Method.");
    return Key::kNone;
  }
  if (!ReadPaySettings(ctx) || !ReadStateSettingsFor(ctx) || !ReadYtdWages(ctx)) return Key::kNone;
  TaxParams params = ParamsOf(ctx.machine, ctx.tax);
  params.Set(TaxField::FicaTax, 0);
  params.Set(TaxField::McareTax, 0);
  params.Set(TaxField::StateTax, 0);
  const std::string tab_prefix = TabPrefixFor(CursorRow(s), CursorCol(s));
  SaveRows(s, 1, 25, s.ScreenSave);

  ctx.Tips = 0;
  ctx.TipOccupations = tip_codes;
  DrawScreen(ctx);
  ShowTips(ctx);
  for (std::size_t slot = 0; slot < kPayEntryFields.size(); ++slot) {
    f.Slots[slot].label = std::string(kComputePayrollLabels[slot]);
    f.Slots[slot].value = std::string(ctx.record.Get(kPayEntryFields[slot]));
  }
  StartForm(s, f, 0, kLastEntrySlot);
  Recompute(ctx);
  ShowTableProblem(ctx);

  // Editing.
  KeyCode exit_key = Key::kEsc;
  for (;;) {
    f.Changed = false;
    KeyCode k = EditField(s, f);
    if (k == Key::kEsc) break;

    if (k == Key::kCtrlT) {
      const int16_t current = f.CurrentSlot;
      const Money before = ctx.Tips;
      EditTips(ctx);
      f.CurrentSlot = current;
      f.FirstSlot = 0;
      f.LastSlot = kLastEntrySlot;
      f.FormKind = FormKinds::kComputePayroll;
      f.Changed = ctx.Tips != before;
      ShowTips(ctx);
      k = Key::kNone;
    }

    // Enter or TAB into a "Desc" entry of a line with an amount opens that line's adjustment
    // screen; Up and Down do not.
    if (k == Key::kEnter || k == Key::kTab) {
      const int16_t current = f.CurrentSlot;
      bool adjusted = false;
      if (current == kAdjust1DescSlot && NonZero(f, kAdjust1AmountSlot)) {
        AdjustLine(ctx, 1);
        adjusted = true;
      }
      if (current == kAdjust2DescSlot && NonZero(f, kAdjust2AmountSlot)) {
        AdjustLine(ctx, 2);
        adjusted = true;
      }
      if (adjusted) {
        f.CurrentSlot = current;
        f.FirstSlot = 0;
        f.LastSlot = kLastEntrySlot;
        f.FormKind = FormKinds::kComputePayroll;
        k = Key::kNone;
      }
    }

    if (f.Changed) Recompute(ctx);

    if (k != Key::kCtrlEnter) continue;
    // A damaged state or local module gave no tax: the check would go out without it.
    if (!ctx.pay.DamagedTable.empty()) {
      MessageBox(s, "Attention!", "Tax Table " + ctx.pay.DamagedTable + " Is Damaged",
                 "Please Check WAGELINE.DAT");
      continue;
    }
    // A wrapped amount would look like a real one on the check; it is refused before the sign
    // of the net pay means anything.
    if (ctx.pay.Overflow) {
      MessageBox(s, "Attention!", "Pay Amount Too Large", "Please Check The Entries.");
      continue;
    }
    if (ShowTableProblem(ctx)) continue;
    if (ctx.pay.NetPay < 0) {
      MessageBox(s, "Attention!", "You Cannot Write A Check", "For A Negative Amount.");
      continue;
    }
    const CheckOutcome outcome = WriteCheck(ctx, tab_prefix);
    if (outcome == CheckOutcome::kYtdTooLarge) {
      MessageBox(s, "Attention!", "Year-To-Date Total Too", "Large For Its Field.");
      continue;
    }
    if (outcome == CheckOutcome::kYtdDamaged) {
      MessageBox(s, "Attention!", "Year-To-Date Totals Damaged For",
                 ctx.record.Trimmed(F::FullName));
      continue;
    }
    // Written, or not written at all: either way the pop-up ends. Without a booked record
    // nothing is typed, and the feed stays idle with the keyboard free.
    if (outcome == CheckOutcome::kWriteFailed || outcome == CheckOutcome::kJournalFailed)
      DriveNotReadyNotice(s);
    if (outcome == CheckOutcome::kJournalFull)
      MessageBox(s, "Attention!", "The Journal Is Full (2 GiB):", "No Check Was Written");
    exit_key = Key::kCtrlEnter;
    break;
  }

  RestoreRows(s, 1, 25, s.ScreenSave);
  return exit_key;
}

}  // namespace wl
