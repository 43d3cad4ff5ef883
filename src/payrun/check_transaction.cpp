#include "payrun/check_transaction.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "data/employee_extras.h"
#include "data/employee_file.h"
#include "data/record_journal.h"
#include "payrun/paycheck_journal.h"
#include "ui/number_text.h"

namespace wl {

namespace {

using F = EmployeeField;
using S = SettingsField;
using namespace CheckKeys;

// The nine year-to-date fields with the amount of this payroll that each one gathers.
struct YtdBooking {
  F field;
  Money PayResult::*amount;
};
constexpr std::array<YtdBooking, 9> kYtdBookings = {{
    {F::YtdGross, &PayResult::GrossWages},
    {F::YtdFwh, &PayResult::FwhAmount},
    {F::YtdSwh, &PayResult::SwhAmount},
    {F::YtdLwh1, &PayResult::Lwh1Amount},
    {F::YtdLwh2, &PayResult::Lwh2Amount},
    {F::YtdSdi, &PayResult::SdiAmount},
    {F::YtdFica, &PayResult::FicaAmount},
    {F::YtdMcare, &PayResult::McareAmount},
    {F::YtdSui, &PayResult::SuiAmount},
}};

Money Negated(Money m) {
  return static_cast<Money>(static_cast<uint32_t>(0u - static_cast<uint32_t>(m)));
}

// A text typed into the host: every byte must be one ordinary key, so a control byte that a
// damaged record may hold (an Enter, a TAB, a 0 byte that would start an extended key) is typed
// as a blank.
std::string Keyable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = ' ';
  }
  return out;
}

// X': the text without trailing blanks, as keys.
std::string Typed(std::string_view text) { return std::string(TrimRight(Keyable(text))); }

// The composition: pieces appended one after another, counted as they come.
struct Composer {
  CheckSequence seq;
  std::string class_suffix;

  void AppendKeys(std::string_view piece) {
    seq.Keys += piece;
    ++seq.KeyItemCount;
  }
  // Category (with the class), memo and amount of one split line.
  void SplitLine(std::string_view category, std::string_view memo, Money amount) {
    std::string line(category);
    line += class_suffix;
    line += kTab;
    line += memo;
    line += kTab;
    line += CentsToText(amount);
    line += kEnter;
    AppendKeys(line);
  }
  // A line with a memo only: no category, no class, no amount.
  void MemoLine(std::string_view memo) {
    std::string line(1, kTab);
    line += memo;
    line += kTab;
    line += kEnter;
    AppendKeys(line);
  }
  // The company's share, once to its "Payroll:Comp" category and once negated to the account.
  void CompanyPair(std::string_view category, std::string_view account, std::string_view memo,
                   Money amount) {
    if (amount == 0) return;
    SplitLine(category, memo, amount);
    SplitLine(account, memo, Negated(amount));
  }
};

std::string AddressBlock(const EmployeeRecord& rec) {
  std::string block = Typed(rec.Get(F::FullName));
  block += kTab;
  block += Typed(rec.Get(F::Address1));
  block += kTab;
  const std::string address2 = Typed(rec.Get(F::Address2));
  if (!address2.empty()) {
    block += address2;
    block += kTab;
    block += Typed(rec.Get(F::CityStateZip));
  } else {
    block += Typed(rec.Get(F::CityStateZip));
    block += kEnter;
  }
  return block;
}

// Whole dollars of a year-to-date amount: an amount below 1.00 counts as nothing.
bool WholeDollars(const EmployeeRecord& rec, F field) { return ReadYtd(rec, field).Dollars != 0; }

// "[Payroll-" + the account suffix + "]".
std::string Account(std::string_view suffix) { return "[Payroll-" + Typed(suffix) + "]"; }

}  // namespace

namespace {

// The state and the program's id as one name: "NJ" and "di" give "NJDI".
std::string ProgramSuffix(std::string_view state, std::string_view id) {
  std::string out = Typed(state);
  for (char c : Keyable(id)) out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return out;
}

}  // namespace

std::string ProgramAccount(std::string_view state, std::string_view id) {
  return "[Payroll-" + ProgramSuffix(state, id) + "]";
}

std::string ProgramCategory(std::string_view state, std::string_view id) {
  return "Payroll:Comp " + ProgramSuffix(state, id);
}

std::string TabPrefixFor(int cursor_row, int cursor_col) {
  if (cursor_row == 5 && cursor_col == 52) return std::string(1, kTab);
  if (cursor_row == 21 && cursor_col == 4) return std::string(2, kTab);
  return {};
}

bool YtdDamaged(const EmployeeRecord& rec) {
  return std::any_of(kYtdFields.begin(), kYtdFields.end(),
                     [&rec](F field) { return ReadYtd(rec, field).Damaged; });
}

bool BookPayroll(EmployeeRecord& rec, const FormSlots& entries, const PayResult& pay,
                 std::string_view today) {
  // The booking is made on a copy and kept only when every sum was stored whole: a sum that does
  // not fit its field would lose digits or cents, and a damaged amount has no sum at all.
  EmployeeRecord booked = rec;
  SaveLastPayroll(booked, today);
  for (const YtdBooking& b : kYtdBookings) {
    const YtdAmount ytd = ReadYtd(booked, b.field);
    if (ytd.Damaged) return false;
    const int64_t sum = int64_t{ytd.Cents} + pay.*b.amount;
    if (sum < std::numeric_limits<Money>::min() || sum > std::numeric_limits<Money>::max())
      return false;
    if (!WriteYtd(booked, b.field, CentsToText(static_cast<Money>(sum)))) return false;
  }
  for (std::size_t slot = 0; slot < kPayEntryFields.size(); ++slot)
    booked.Set(kPayEntryFields[slot], entries[slot].value);
  rec = booked;
  return true;
}

CheckSequence ComposeCheck(const EmployeeRecord& rec, const CompanySettings& settings,
                           const PayResult& pay, std::string_view tab_prefix,
                           std::string_view check_form_extra_tab) {
  Composer c;
  const std::string cls = Typed(rec.Get(F::Class));
  if (!cls.empty()) c.class_suffix = "/" + cls;
  auto ytd = [&rec](F field) { return Keyable(ReadYtd(rec, field).Text); };

  // The check header: payee, the address block and the memo.
  std::string header(tab_prefix);
  header += Typed(rec.Get(F::FullName));
  header.append(3, kTab);
  header += check_form_extra_tab;
  header += AddressBlock(rec);
  header += kEnter;
  header += Typed(rec.Get(F::Memo));
  c.AppendKeys(header);

  // 1: gross pay; Ctrl-S opens the split.
  c.SplitLine(std::string(1, kCtrlS) + "Payroll:Gross", "YTD Gross Wages $" + ytd(F::YtdGross),
              pay.GrossPay);
  // 2, 3: the adjustments.
  if (pay.Adjust1Value != 0)
    c.SplitLine(Keyable(pay.Adjust1CategoryText), Keyable(pay.Adjust1DescText), pay.Adjust1Value);
  if (pay.Adjust2Value != 0)
    c.SplitLine(Keyable(pay.Adjust2CategoryText), Keyable(pay.Adjust2DescText), pay.Adjust2Value);

  // 4 to 10: withholdings, also with 0.00 while the year holds whole dollars of them.
  if (WholeDollars(rec, F::YtdFwh) || pay.FwhAmount != 0)
    c.SplitLine("[Payroll-FWH]", "YTD Federal Tax $" + ytd(F::YtdFwh), Negated(pay.FwhAmount));
  const std::string swh = Keyable(pay.SwhTableCode);
  if (!swh.empty() && (WholeDollars(rec, F::YtdSwh) || pay.SwhAmount != 0))
    c.SplitLine("[Payroll-SWH" + swh + "]", "YTD State Tax   $" + ytd(F::YtdSwh),
                Negated(pay.SwhAmount));
  const std::string lwh1 = Keyable(pay.Lwh1TableCode);
  if (!lwh1.empty() && (WholeDollars(rec, F::YtdLwh1) || pay.Lwh1Amount != 0))
    c.SplitLine("[Payroll-LWH" + lwh1 + "]", "YTD Local Tax 1 $" + ytd(F::YtdLwh1),
                Negated(pay.Lwh1Amount));
  const std::string lwh2 = Keyable(pay.Lwh2TableCode);
  if (!lwh2.empty() && (WholeDollars(rec, F::YtdLwh2) || pay.Lwh2Amount != 0))
    c.SplitLine("[Payroll-LWH" + lwh2 + "]", "YTD Local Tax 2 $" + ytd(F::YtdLwh2),
                Negated(pay.Lwh2Amount));
  if (WholeDollars(rec, F::YtdFica) || pay.FicaAmount != 0)
    c.SplitLine("[Payroll-FICA]", "YTD Social Sec. $" + ytd(F::YtdFica), Negated(pay.FicaAmount));
  if (WholeDollars(rec, F::YtdMcare) || pay.McareAmount != 0)
    c.SplitLine("[Payroll-MCARE]", "YTD Medicare    $" + ytd(F::YtdMcare),
                Negated(pay.McareAmount));
  if (WholeDollars(rec, F::YtdSdi) || pay.SdiAmount != 0)
    c.SplitLine("[Payroll-SDI]", "YTD Disability  $" + ytd(F::YtdSdi), Negated(pay.SdiAmount));
  // 11: employee SUI, on this payroll's amount alone.
  if (pay.SuiAmount != 0)
    c.SplitLine("[Payroll-SUI]", "YTD State Unemp.$" + ytd(F::YtdSui), Negated(pay.SuiAmount));
  // Beyond the described lines: each state program withheld, to its own account, with the year's
  // amount of it in the memo; like SDI also with 0.00 while the year holds whole dollars of it.
  for (const PayProgram& p : pay.Programs) {
    const Money amount = p.Line.EmployeeAmount;
    const int64_t year = int64_t{p.YtdEmployee} + amount;
    if (amount == 0 && year / 100 == 0) continue;
    std::string memo = "YTD " + Keyable(p.Line.Name);
    if (memo.size() < 16) memo.resize(16, ' ');
    c.SplitLine(ProgramAccount(pay.ProgramState, p.Line.Id),
                memo + "$" + CentsToText(static_cast<Money>(year)), Negated(amount));
  }

  // 12 to 15: the employee's and the company's deductions, the memo the suffix as stored.
  auto deduction = [&c](std::string_view suffix, Money amount) {
    if (amount != 0) c.SplitLine(Account(suffix), Keyable(suffix), Negated(amount));
  };
  deduction(rec.Get(F::EmployeeDed1Acct), pay.EmployeeDed1Amount);
  deduction(rec.Get(F::EmployeeDed2Acct), pay.EmployeeDed2Amount);
  deduction(settings.Get(S::CompanyEmployeeDed1Acct), pay.CompanyEmployeeDed1Amount);
  deduction(settings.Get(S::CompanyEmployeeDed2Acct), pay.CompanyEmployeeDed2Amount);

  // 16: the hours, unless the split already has 15 lines.
  if (pay.TotalHours != 0 && c.seq.KeyItemCount < 16)
    c.MemoLine("Total Hours     :" + CentsToText(pay.TotalHours));
  // 17: a voucher check's split is filled to 16 lines, so the company lines start at the 17th.
  if (TrimRight(settings.Get(S::VoucherChecks)) != "N") {
    while (c.seq.KeyItemCount <= 16) c.MemoLine("-");
  }

  // 18 to 31: the company's shares, each pair adding up to 0.
  c.CompanyPair("Payroll:Comp FICA", "[Payroll-FICA]", "Company FICA", pay.CompanyFicaAmount);
  c.CompanyPair("Payroll:Comp MCARE", "[Payroll-MCARE]", "Company MCARE", pay.CompanyMcareAmount);
  c.CompanyPair("Payroll:Comp FUTA", "[Payroll-FUTA]", "Company FUTA", pay.FutaAmount);
  c.CompanyPair("Payroll:Comp SUI", "[Payroll-SUI]", "Company SUI", pay.CompanySuiAmount);
  c.CompanyPair("Payroll:Comp SDI", "[Payroll-SDI]", "Company SDI", pay.CompanySdiAmount);
  // The employer's share of each state program, to the program's own category and account.
  for (const PayProgram& p : pay.Programs)
    c.CompanyPair(ProgramCategory(pay.ProgramState, p.Line.Id),
                  ProgramAccount(pay.ProgramState, p.Line.Id), "Company " + Keyable(p.Line.Name),
                  p.Line.EmployerAmount);
  for (auto [field, amount] : {std::pair{S::EmployerDed1Acct, pay.EmployerDed1Amount},
                               std::pair{S::EmployerDed2Acct, pay.EmployerDed2Amount}}) {
    const std::string suffix = Typed(settings.Get(field));
    c.CompanyPair("Payroll:Comp " + suffix, Account(suffix), "Company " + suffix, amount);
  }
  // The employee's cash tips: wages the customers paid, on which the taxes above were withheld;
  // booked to their own category and once negated to their own account, so the check's total
  // stays the net pay.
  c.CompanyPair("Payroll:Tips", "[Payroll-TIPS]", "Cash Tips Reported", pay.Tips);

  // The end: F10 records the split, F10 the check.
  std::string end(kF10);
  end += kF10;
  c.AppendKeys(end);
  return std::move(c.seq);
}

void HandOverKeys(TextScreen& s, KeyFeed& feed, std::string keys) {
  StartKeyFeed(s, feed, std::move(keys));
}

CheckOutcome WriteCheck(PayrollContext& ctx, std::string_view tab_prefix) {
  if (YtdDamaged(ctx.record)) return CheckOutcome::kYtdDamaged;
  EmployeeRecord booked = ctx.record;
  if (!BookPayroll(booked, ctx.form.Slots, ctx.pay, ctx.TodayText))
    return CheckOutcome::kYtdTooLarge;
  // The first write of an older file gives every employee a number, this one's too: the record
  // and the paycheck's journal line carry it.
  if (!GiveEmployeeNumbers(ctx.file)) return CheckOutcome::kWriteFailed;
  if (EmployeeNumber(ctx.record).empty()) {
    EmployeeRecord on_file;
    if (!ReadEmployee(ctx.file, ctx.record_number, on_file)) return CheckOutcome::kWriteFailed;
    ctx.record.Set(F::EmployeeNo, on_file.Get(F::EmployeeNo));
    booked.Set(F::EmployeeNo, on_file.Get(F::EmployeeNo));
  }
  const Date day = JournalDay(ctx.machine.dos(), ctx.TodayText);
  const std::string line = JournalLine(PaycheckFor(ctx, ctx.record, day));
  switch (WriteJournaled(ctx.machine.dos(), ctx.Backlog, line, day,
                         [&] { return WriteEmployee(ctx.file, ctx.record_number, booked); })) {
    case JournaledWrite::kJournalFailed:
      return CheckOutcome::kJournalFailed;
    case JournaledWrite::kJournalFull:
      return CheckOutcome::kJournalFull;
    case JournaledWrite::kWriteFailed:
      return CheckOutcome::kWriteFailed;
    case JournaledWrite::kDone:
      break;
  }
  ctx.record = booked;
  CheckSequence check =
      ComposeCheck(ctx.record, ctx.settings, ctx.pay, tab_prefix, ctx.CheckFormExtraTab);
  HandOverKeys(ctx.screen, ctx.feed, std::move(check.Keys));
  return CheckOutcome::kTyping;
}

}  // namespace wl
