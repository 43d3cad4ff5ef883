/*
 * Books a check the user wrote outside the program: a form takes its date, gross, amounts withheld
 * and the wages of each tax, and shows the net after every key. HandCheck drives the form,
 * CheckEntry refuses bad entries, HandCheckFor turns the rest into a paycheck event with the
 * employer's shares, and BookHandCheck adds it to the totals in a copy of the record. The journal
 * line and that copy then go to WriteJournaled together. The settings must be read before the form
 * opens and the year's wages before the event is built, since the employer's shares are computed
 * from both.
 */
#include "payrun/hand_check.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "data/employee_file.h"
#include "data/main_menu.h"
#include "data/record_journal.h"
#include "payrun/check_transaction.h"
#include "payrun/compute_payroll.h"
#include "payrun/paycheck_journal.h"
#include "ui/cp437.h"
#include "ui/number_text.h"
#include "ui/windows.h"

namespace wl {

namespace {

using F = EmployeeField;

constexpr std::size_t Tax(TaxItem t) { return static_cast<std::size_t>(t); }
char FirstChar(std::string_view s) { return s.empty() ? '\0' : s[0]; }
bool Blank(std::string_view s) { return TrimRight(s).empty(); }

// The window's slots: the date, the gross, the eight amounts withheld in the order of the totals,
// then each tax's wages in the bit order of the tax masks.
constexpr int kDateSlot = 0;
constexpr int kGrossSlot = 1;
constexpr int kWithheldSlot = 2;
constexpr int kWagesSlot = 10;
constexpr int kLastSlot = 17;
constexpr std::array<std::string_view, 18> kLabels = {
    "081208;Date: ",    "0838099Gross $: ", "1012099FWH   $: ", "1112099SWH   $: ",
    "1212099LWH 1 $: ", "1312099LWH 2 $: ", "1412099SDI   $: ", "1512099SUI   $: ",
    "1612099FICA  $: ", "1712099MCARE $: ", "1038099FWH   $: ", "1138099SWH   $: ",
    "1238099LWH   $: ", "1338099SDI   $: ", "1438099SUI   $: ", "1538099FUTA  $: ",
    "1638099FICA  $: ", "1738099MCARE $: ",
};
// HandCheck fills the slots by label index and opens the form up to kLastSlot, so the two must
// move together.
static_assert(kLabels.size() == kLastSlot + 1);
// The window: its title on row 6 and the line under it on row 7, the fields from row 8.
constexpr int kTop = 5, kLeft = 9, kBottom = 21, kRight = 72;
constexpr int kNetRow = 18;

// The taxes the employee pays: a blank wage of one of them is the gross.
bool Pays(const EmployeeRecord& e, TaxItem item) {
  switch (item) {
    case TaxItem::kFwh:
      return true;
    case TaxItem::kSwh:
      return !Blank(e.Get(F::SwhTable));
    case TaxItem::kLwh:
      return !Blank(e.Get(F::Lwh1Table)) || !Blank(e.Get(F::Lwh2Table));
    case TaxItem::kSdi:
      // One of the two rates is enough, because the employer's SDI is computed from these wages as
      // well.
      return !Blank(e.Get(F::EmployeeSdiPct)) || !Blank(e.Get(F::EmployerSdiPct));
    case TaxItem::kSui:
      // Anything but "N" counts as paying, a blank field too; the three taxes below follow the
      // same rule.
      return FirstChar(e.Get(F::PaySui)) != 'N';
    case TaxItem::kFuta:
      return FirstChar(e.Get(F::PayFuta)) != 'N';
    case TaxItem::kFica:
      return FirstChar(e.Get(F::PayFica)) != 'N';
    case TaxItem::kMcare:
      return FirstChar(e.Get(F::PayMcare)) != 'N';
  }
  return false;
}

// The last two characters of the code after a leading zero: "7" becomes "07", "12" stays "12". An
// empty code stays empty and does not become "0".
std::string LocalCode(std::string_view table) {
  if (table.empty()) return {};
  std::string code = "0" + std::string(table);
  return code.substr(code.size() - 2);
}

std::string_view Value(const FormEngine& f, int slot) { return SlotText(f, slot); }

// Also runs on a half-typed form, through ShowNet, so a date that does not parse is passed over
// here; CheckEntry refuses it before a check is booked.
HandCheckEntry EntryOf(const FormEngine& f) {
  HandCheckEntry entry;
  ParseRecordDate(f.Slots[kDateSlot].value, entry.Day);
  entry.Amounts[0] = ScaledValue(Value(f, kGrossSlot), 2);
  for (std::size_t i = 1; i < kYtdItemCount; ++i)
    entry.Amounts[i] = ScaledValue(Value(f, kWithheldSlot + static_cast<int>(i) - 1), 2);
  for (std::size_t i = 0; i < kTaxItemCount; ++i) {
    const int slot = kWagesSlot + static_cast<int>(i);
    // Tells a typed zero from a blank: zero means that no wages fall under the tax, while a blank
    // lets HandCheckFor choose.
    entry.WagesTyped[i] = !Value(f, slot).empty();
    entry.Wages[i] = ScaledValue(Value(f, slot), 2);
  }
  return entry;
}

// Gross less the amounts withheld: 500.00 with 40.00 and 38.25 withheld gives 421.75. The sum is
// formed in 64 bits and clamped, so that a net below zero stays below zero for CheckEntry.
Money NetOf(const HandCheckEntry& entry) {
  int64_t net = entry.Amounts[0];
  for (std::size_t i = 1; i < kYtdItemCount; ++i) net -= entry.Amounts[i];
  return static_cast<Money>(std::clamp<int64_t>(net, std::numeric_limits<Money>::min(),
                                                std::numeric_limits<Money>::max()));
}

void ShowNet(PayrollContext& ctx) {
  TextScreen& s = ctx.screen;
  PutText(s, "Net $ " + RightJustify(MoneyFieldText(NetOf(EntryOf(ctx.form))), 9), kNetRow, 12,
          s.TextAttr);
}

void DrawWindowOf(PayrollContext& ctx) {
  TextScreen& s = ctx.screen;
  DrawWindow(s, kTop, kLeft, kBottom, kRight,
             "Check Written by Hand for " + std::string(ctx.record.Trimmed(F::FullName)));
  PutText(s, "Withheld as written:", 9, 12, s.TextAttr);
  PutText(s, "Wages of each tax (blank: gross):", 9, 38, s.TextAttr);
  PutText(s, std::string(kRight - kLeft - 1, cp437::kHorizontal), 19, kLeft + 1, s.FrameAttr);
  PutText(s, "Esc-Cancel", 20, kLeft + 2, s.HintAttr);
  PutText(s, "Ctrl" + std::string(cp437::kEnterSymbol) + " Book", 20, kRight - 13, s.HintAttr);
}

// The first thing that keeps the check from being booked: its message and the slot to go to.
struct Refusal {
  std::string line1, line2;
  // Stays -1 when nothing was refused; HandCheck tests this and not the texts.
  int slot = -1;
};
Refusal CheckEntry(const FormEngine& f) {
  Date day;
  if (!ParseRecordDate(f.Slots[kDateSlot].value, day))
    return {"Please Enter The Check's", "Date As MM/DD/YY.", kDateSlot};
  const HandCheckEntry entry = EntryOf(f);
  if (entry.Amounts[0] <= 0) return {"Please Enter The Gross", "Of The Check.", kGrossSlot};
  // Must come before the test of the net: 50.00 typed as negative withholding on a gross of 100.00
  // would raise the net to 150.00 and pass. The loop covers the wages of the taxes too.
  for (int slot = kWithheldSlot; slot <= kLastSlot; ++slot)
    if (ScaledValue(Value(f, slot), 2) < 0)
      return {"The Check's Amounts Cannot", "Be Negative.", slot};
  if (NetOf(entry) < 0) return {"You Cannot Write A Check", "For A Negative Amount.", kGrossSlot};
  return {};
}

}  // namespace

PaycheckEvent HandCheckFor(PayrollContext& ctx, const HandCheckEntry& entry) {
  const EmployeeRecord& rec = ctx.record;
  PaycheckEvent e;
  e.ByHand = true;
  e.PayDate = entry.Day;
  e.Ssn = std::string(rec.Trimmed(F::Ssn));
  e.Name = std::string(rec.Trimmed(F::FullName));
  e.EmployeeNo = EmployeeNumber(rec);
  e.PayPeriod = FirstChar(rec.Get(F::PayPeriod));
  // Keeps a NUL character out of the event when the pay period is empty.
  if (e.PayPeriod == '\0') e.PayPeriod = ' ';
  const Money gross = entry.Amounts[0];
  e.GrossPay = e.GrossWages = e.AdjustedGross = gross;
  e.Fwh = entry.Amounts[1];
  e.Swh = entry.Amounts[2];
  e.Lwh1 = entry.Amounts[3];
  e.Lwh2 = entry.Amounts[4];
  e.Sdi = entry.Amounts[5];
  e.Sui = entry.Amounts[6];
  e.Fica = entry.Amounts[7];
  e.Mcare = entry.Amounts[8];
  e.NetPay = NetOf(entry);
  e.SwhTable = rec.Trimmed(F::SwhTable);
  e.Lwh1Table = LocalCode(rec.Trimmed(F::Lwh1Table));
  e.Lwh2Table = LocalCode(rec.Trimmed(F::Lwh2Table));
  for (std::size_t i = 0; i < kTaxItemCount; ++i) {
    const auto item = static_cast<TaxItem>(i);
    // With a gross of 500.00, a typed 450.00 stands as it is, a blank gives 500.00 for a tax that
    // Pays accepts, and 0 for one it does not.
    e.SubjectWages[i] = entry.WagesTyped[i] ? entry.Wages[i] : Pays(rec, item) ? gross : 0;
  }
  // The employer's shares, as a paycheck of these wages would book them.
  TaxWageSums wages;
  std::copy(e.SubjectWages.begin(), e.SubjectWages.end(), wages.begin());
  PayResult shares;
  // The results go to the local `shares`, so ctx.pay is left alone.
  PayContext pc{ctx.machine, ctx.screen, ctx.tax, ctx.form.Slots, rec, ctx.settings, shares};
  pc.GivenWages = &wages;
  UseYearRead(ctx, pc);
  EmployerShares(pc);
  e.CompanyFica = shares.CompanyFicaAmount;
  e.CompanyMcare = shares.CompanyMcareAmount;
  e.CompanySdi = shares.CompanySdiAmount;
  e.CompanySui = shares.CompanySuiAmount;
  e.Futa = shares.FutaAmount;
  // The state's programs with their wages and the employer's shares; what the check withheld for
  // them is in its SDI and SUI as written.
  e.Programs = ProgramsOf(shares);
  for (PaycheckProgram& p : e.Programs) p.Employee = 0;
  CapUnderCeilings(
      e, ctx.tax, ctx.settings, rec, ctx.YtdWages,
      SuiTermsFor(ctx.StateSettings, ctx.settings, rec.Trimmed(F::SwhTable)).EmployerBase);
  // The totals before this check, so `rec` must not have been through BookHandCheck yet.
  e.YtdBefore = RecordTotals(rec);
  e.LastPayDateBefore = TrimRight(rec.Get(F::LastPayDate));
  return e;
}

// Works on a copy, so that a refusal at a later total leaves `rec` without half of the check.
bool BookHandCheck(EmployeeRecord& rec, const PaycheckEvent& check) {
  EmployeeRecord booked = rec;
  const YtdAmounts added = check.YtdAdded();
  for (std::size_t i = 0; i < kYtdItemCount; ++i) {
    // The previous totals rise with the current ones, so that going back to them keeps this check:
    // 1000.00 and 800.00 with a check of 200.00 become 1200.00 and 1000.00.
    for (F field : {kYtdFields[i], kPrevYtdFields[i]}) {
      const YtdAmount ytd = ReadYtd(booked, field);
      if (ytd.Damaged) return false;
      const int64_t sum = int64_t{ytd.Cents} + added[i];
      if (sum < std::numeric_limits<Money>::min() || sum > std::numeric_limits<Money>::max())
        return false;
      if (!WriteYtd(booked, field, CentsToText(static_cast<Money>(sum)))) return false;
    }
  }
  rec = booked;
  return true;
}

KeyCode HandCheck(PayrollContext& ctx) {
  TextScreen& s = ctx.screen;
  FormEngine& f = ctx.form;
  Dos& dos = ctx.machine.dos();
  if (TrimRight(ctx.record.Get(F::FullName)).empty()) {
    MessageBox(s, "Attention!", "This Employee Has No Name:", "Please Enter It First.");
    return Key::kEsc;
  }
  // Refused here under its own message, because a false from BookHandCheck is later announced as a
  // total too large.
  if (YtdDamaged(ctx.record)) {
    MessageBox(s, "Attention!", "Year-To-Date Totals Damaged For", ctx.record.Trimmed(F::FullName));
    return Key::kEsc;
  }
  if (!ReadPaySettings(ctx) || !ReadStateSettingsFor(ctx)) return Key::kEsc;

  SaveRows(s, 1, 25, s.ScreenSave);
  f.FormKind = FormKinds::kEmployeeSubScreen;
  ClearForm(f);
  DrawWindowOf(ctx);
  for (std::size_t i = 0; i < kLabels.size(); ++i) f.Slots[i].label = std::string(kLabels[i]);
  f.Slots[kDateSlot].value = std::string(ctx.TodayText);
  StartForm(s, f, 0, kLastSlot);
  ShowNet(ctx);

  // Stays Esc on each way out that booked nothing, failed reads and writes included.
  KeyCode result = Key::kEsc;
  for (;;) {
    KeyCode k = EditField(s, f);
    ShowNet(ctx);
    // The answer replaces the key: Esc leaves, Ctrl-Enter goes on to book, another key returns to
    // the form.
    if (k == Key::kEsc && f.Changed) k = LeaveFormPrompt(s);
    if (k == Key::kEsc) break;
    if (k != Key::kCtrlEnter) continue;
    const Refusal r = CheckEntry(f);
    if (r.slot >= 0) {
      f.CurrentSlot = static_cast<int16_t>(r.slot);
      MessageBox(s, "Attention!", r.line1, r.line2);
      continue;
    }
    if (ChoiceMenu(s, "Book This Check By Hand?", "1. Book The Check", "2. Do Not Book") != 1)
      continue;
    // Each tax's wages of the year before the check: its ceilings and the employer's shares are
    // measured on them.
    if (!ReadYtdWages(ctx)) break;
    // The first write of an older file gives every employee a number, this one's too.
    if (!GiveEmployeeNumbers(ctx.file)) {
      DriveNotReadyNotice(s);
      break;
    }
    if (EmployeeNumber(ctx.record).empty()) {
      EmployeeRecord on_file;
      if (!ReadEmployee(ctx.file, ctx.record_number, on_file)) {
        DriveNotReadyNotice(s);
        break;
      }
      // The number was given in the file, not in this copy. It is needed before the event is
      // built, and writing the record without it would blank it in the file.
      ctx.record.Set(F::EmployeeNo, on_file.Get(F::EmployeeNo));
    }
    const PaycheckEvent check = HandCheckFor(ctx, EntryOf(f));
    EmployeeRecord booked = ctx.record;
    if (!BookHandCheck(booked, check)) {
      MessageBox(s, "Attention!", "Year-To-Date Total Too", "Large For Its Field.");
      continue;
    }
    // The journal's day, separate from the date on the check, which the event carries as PayDate.
    const Date day = JournalDay(dos, ctx.TodayText);
    if (WriteJournaled(dos, ctx.Backlog, JournalLine(check), day, [&] {
          return WriteEmployee(ctx.file, ctx.record_number, booked);
        }) != JournaledWrite::kDone) {
      DriveNotReadyNotice(s);
      break;
    }
    // Replaced only after the write succeeded, so after a failure ctx.record still holds the
    // totals without this check.
    ctx.record = booked;
    result = Key::kCtrlEnter;
    break;
  }
  ClearForm(f);
  RestoreRows(s, 1, 25, s.ScreenSave);
  return result;
}

}  // namespace wl
