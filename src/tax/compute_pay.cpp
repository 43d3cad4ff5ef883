#include "tax/compute_pay.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <string_view>

#include "platform/dos.h"
#include "tax/company_programs.h"
#include "tax/form_w4.h"
#include "tax/pretax_deductions.h"

namespace wl {

namespace {

using F = EmployeeField;
using S = SettingsField;

// Sums, differences and products of Money keep their low 32 bits, as 32-bit arithmetic does,
// formed in 64 bits so that no signed overflow happens.
Money Low32(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}
Money Neg(Money a) { return Low32(-int64_t{a}); }

// An exact sum, difference or product of this pay as a Money: its low 32 bits, which is what the
// same steps in 32-bit arithmetic give (whatever wrapped on the way) whenever the exact value
// fits. When it does not fit, the pay is marked and no check can be written with it.
Money Fit(PayResult& r, int64_t exact) {
  if (exact != Low32(exact)) r.Overflow = true;
  return Low32(exact);
}

// An amount, rate or count of this pay read from its text; one too large for 32 bits marks the
// pay as a wrapped product does.
int32_t Amount(PayResult& r, std::string_view text, int places) {
  return ScaledValue(text, places, r.Overflow);
}

constexpr int kSummaryTop = 14;
constexpr int kSummaryBottom = 19;
constexpr std::size_t kSummaryLines = 18;  // rows 14 to 19 of columns 4, 28 and 52

// A state program's summary caption: its id in upper case ("DI", "FLI", "UC").
std::string SummaryCaption(std::string_view id) {
  std::string caption(id);
  for (char& c : caption)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return caption;
}

std::string_view Entry(const PayContext& ctx, PayEntry e) {
  return ctx.entries[static_cast<std::size_t>(e)].value;
}

char FirstChar(std::string_view s) { return s.empty() ? '\0' : s[0]; }

// The 1-based position of a one-character field in `letters`, 0 when it is not among them.
int32_t Position(std::string_view letters, std::string_view field) {
  if (field.empty() || field[0] == '\0') return 0;
  std::size_t p = letters.find(field[0]);
  return p == std::string_view::npos ? 0 : static_cast<int32_t>(p + 1);
}

// "G", "N" or anything else: the type of an adjustment, from its Gross or Net entry.
bool IsType(const PayContext& ctx, PayEntry gross_net, std::string_view type) {
  return TrimRight(Entry(ctx, gross_net)) == type;
}

// A rate or percentage field used as a percentage: the text followed by "%".
Money Percent(PayResult& r, std::string_view field, Money base) {
  std::string text(TrimRight(field));
  text += '%';
  return AmountOrPercent(text, base, r.Overflow);
}

// A rate of the settings per state, which may have four decimals (New Jersey's 2.6825): the rule
// of AmountOrPercent (the tenths of a cent cut, then rounded half away from zero) on
// ten-thousandths of a percent rather than thousandths.
Money FinePercent(PayResult& r, std::string_view rate, Money base) {
  const int64_t p = ScaledValue(rate, 4, r.Overflow);
  const int64_t tenths = p * base / 100000;
  return Fit(r, tenths > 0 ? (tenths + 5) / 10 : (tenths - 5) / 10);
}

bool Contains(std::string_view text, std::string_view upper_word) {
  std::string up(text);
  for (char& c : up) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return up.find(upper_word) != std::string::npos;
}

Money YtdGross(const PayContext& ctx) { return ReadYtd(ctx.employee, F::YtdGross).Cents; }
Money YtdAmount(const PayContext& ctx, F field) { return ReadYtd(ctx.employee, field).Cents; }

bool Blank(std::string_view text) { return TrimRight(text).empty(); }

// What a program table reads beyond the described fields of its call: the check's date, the
// social security and Medicare of this check and of the year before it, the filing status as
// its letter, the exemptions, and which optional texts are filled in. Written before the state
// call and before each local call.
void FillProgramInputs(PayContext& ctx, TaxParams& p) {
  const EmployeeRecord& e = ctx.employee;
  int32_t date = ctx.PayDate;
  if (date == 0) {
    Date d = ctx.machine.dos().Today();
    date = d.year * 10000 + d.month * 100 + d.day;
  }
  p.Set(TaxField::PayDate, date);
  p.Set(TaxField::FicaSoFar, ctx.result.FicaAmount);
  p.Set(TaxField::McareSoFar, ctx.result.McareAmount);
  p.Set(TaxField::YtdFica, YtdAmount(ctx, F::YtdFica));
  p.Set(TaxField::YtdMcare, YtdAmount(ctx, F::YtdMcare));
  p.Set(TaxField::StateLetter, static_cast<unsigned char>(FirstChar(e.Get(F::SwhFilingStatus))));
  p.Set(TaxField::CertExemptions, TextToLong(e.Get(F::SwhExemptions)));
  int32_t given = 0;
  if (!Blank(e.Get(F::Misc))) given |= kGivenMisc;
  if (!Blank(e.Get(F::SwhExemptions))) given |= kGivenExemptions;
  p.Set(TaxField::InputsGiven, given);
  p.Set(TaxField::CertificateGiven, ctx.Certificate.Given);
  for (std::size_t i = 0; i < kCertificateLineCount; ++i)
    p.SetCertificate(i, ctx.Certificate.Values[i]);
}

// The certificate lines that the table in TableBlock reads, when it is a program.
uint16_t LinesReadByLoadedTable(const TaxModules& tax) {
  const std::optional<TaxTable>& t = tax.LoadedTable;
  if (!t || (t->Kind != TaxKind::kStateProgram && t->Kind != TaxKind::kLocalProgram)) return 0;
  return CertificateLinesRead(t->Program);
}

// The first line given that no table read, named with `code`.
std::optional<TableInputProblem> UnreadLine(uint16_t given, uint16_t read, std::string_view code) {
  const uint16_t unread = static_cast<uint16_t>(given & ~read);
  for (std::size_t i = 0; i < kCertificateLineCount; ++i)
    if ((unread >> i) & 1) return CertificateLineProblem(i, code);
  return std::nullopt;
}

// The input check of the step's table; the first refusal of the computation is kept.
bool TableTakesInputs(PayContext& ctx, TaxCall call, int slot, std::string_view code) {
  std::optional<TableInputProblem> problem =
      CheckLoadedTableInputs(ctx.tax, call, EmployeeTableInputs(ctx.employee, slot), code);
  if (!problem) return true;
  if (!ctx.result.TableProblem) ctx.result.TableProblem = problem;
  return false;
}

// Down one row; after row 19 back to row 14 and 24 columns to the right (columns 4, 28, 52).
void NextSummaryPosition(PayContext& ctx) {
  if (++ctx.SummaryRow > kSummaryBottom) {
    ctx.SummaryRow = kSummaryTop;
    ctx.SummaryCol = static_cast<int16_t>(ctx.SummaryCol + 24);
  }
}

// One 17-character summary line: a 6-character caption, " $", and the amount right-justified
// in 9 characters (MoneyFieldText gives at most 9).
void SummaryLine(PayContext& ctx, std::string_view caption, Money amount) {
  if (!ctx.DrawSummary) return;
  std::array<char, 17> line;
  line.fill(' ');
  std::copy_n(caption.begin(), std::min<std::size_t>(caption.size(), 6), line.begin());
  line[7] = '$';
  std::string value = MoneyFieldText(amount);
  std::size_t n = std::min<std::size_t>(value.size(), 9);
  std::copy_n(value.end() - static_cast<std::ptrdiff_t>(n), n,
              line.end() - static_cast<std::ptrdiff_t>(n));
  PutText(ctx.screen, std::string_view(line.data(), line.size()), ctx.SummaryRow, ctx.SummaryCol,
          ctx.screen.HintAttr);
  NextSummaryPosition(ctx);
}

void SeparatorLine(PayContext& ctx) {
  if (!ctx.DrawSummary) return;
  PutText(ctx.screen, std::string_view("-----------------"), ctx.SummaryRow, ctx.SummaryCol,
          ctx.screen.HintAttr);
  NextSummaryPosition(ctx);
}

void ClearSummary(PayContext& ctx) {
  if (!ctx.DrawSummary) return;
  static constexpr std::array<char, 76> kBlanks = [] {
    std::array<char, 76> a{};
    a.fill(' ');
    return a;
  }();
  const std::string_view blanks(kBlanks.data(), kBlanks.size());
  for (int row = kSummaryTop; row <= kSummaryBottom; ++row)
    PutText(ctx.screen, blanks, row, 3, ctx.screen.FrameAttr);
}

// The slot's table code: the field without trailing blanks, a one-character code with a leading
// "0" (7 becomes 07).
std::string LocalCode(std::string_view table) {
  std::string code = "0" + std::string(table);
  return code.substr(code.size() - 2);
}

// TableFound := 1, and the table loaded when its code differs from the one in TableBlock. A
// table whose module is damaged is noted in the result, so that its tax is never taken as 0.
bool EnsureTable(PayContext& ctx, const std::string& code) {
  ctx.tax.TableFound = 1;
  if (code != ctx.tax.LoadedTableCode) {
    LoadTaxTable(ctx.machine, ctx.tax, code);
    if (ctx.tax.TableDamaged && ctx.result.DamagedTable.empty()) ctx.result.DamagedTable = code;
  }
  return ctx.tax.TableFound != 0;
}

}  // namespace

int32_t PayDateNumber(std::string_view t) {
  if (t.size() != 8 || t[2] != '/' || t[5] != '/') return 0;
  int32_t n[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    char a = t[static_cast<std::size_t>(i * 3)], b = t[static_cast<std::size_t>(i * 3 + 1)];
    if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
    n[i] = (a - '0') * 10 + (b - '0');
  }
  if (n[0] < 1 || n[0] > 12 || n[1] < 1 || n[1] > 31) return 0;
  int32_t year = n[2] >= 80 ? 1900 + n[2] : 2000 + n[2];
  return year * 10000 + n[0] * 100 + n[1];
}

TableInputs EmployeeTableInputs(const EmployeeRecord& e, int slot) {
  TableInputs in;
  in.PeriodIndex = Position(kPayPeriodLetters, e.Get(F::PayPeriod)) - 1;
  in.Status = FirstChar(e.Get(F::SwhFilingStatus));
  in.Exemptions = TextToLong(e.Get(F::SwhExemptions));
  in.ExemptionsGiven = !Blank(e.Get(F::SwhExemptions));
  in.Misc = ScaledValue(e.Get(F::Misc), 4);
  in.MiscGiven = !Blank(e.Get(F::Misc));
  if (slot == 1 || slot == 2) {
    std::string_view v1 = e.Get(slot == 1 ? F::Lwh1Value1 : F::Lwh2Value1);
    std::string_view v2 = e.Get(slot == 1 ? F::Lwh1Value2 : F::Lwh2Value2);
    in.Value1 = ScaledValue(v1, 2);
    in.Value1Given = !Blank(v1);
    in.Value2 = ScaledValue(v2, 4);
    in.Value2Given = !Blank(v2);
  }
  return in;
}

std::optional<TableInputProblem> CheckLoadedTableInputs(const TaxModules& tax, TaxCall call,
                                                        const TableInputs& inputs,
                                                        std::string_view code) {
  if (!tax.LoadedTable) return std::nullopt;
  bool local = call == TaxCall::kLocal;
  TaxKind program = local ? TaxKind::kLocalProgram : TaxKind::kStateProgram;
  if (tax.LoadedTable->Kind != program) return std::nullopt;
  return CheckProgramInputs(tax.LoadedTable->Program, local, inputs, code);
}

TableInputProblem CertificateLineProblem(std::size_t line, std::string_view code) {
  TableInputProblem p;
  p.Field = TableInput::kCertificateLine;
  p.CertificateLine = static_cast<int>(line);
  const std::string name(CertificateLines()[line].Name);
  if (code.empty()) {
    p.Line1 = "Check " + name + ":";
    p.Line2 = "No Tax Table Here Reads It";
  } else {
    p.Line1 = "Check " + name + " For " + std::string(code) + ":";
    p.Line2 = std::string(code) + "'s Form Has No Such Line";
  }
  return p;
}

std::optional<TableInputProblem> UnreadCertificateLine(Machine& m, TaxModules& tax,
                                                       const EmployeeRecord& e,
                                                       const CertificateValues& values) {
  if (values.Given == 0) return std::nullopt;
  uint16_t read = 0;
  std::string named;
  const std::string state(e.Trimmed(F::SwhTable));
  auto look = [&](const std::string& code) {
    if (code.empty()) return;
    if (named.empty()) named = code;
    if (code != tax.LoadedTableCode) LoadTaxTable(m, tax, code);
    if (tax.LoadedTableCode == code)
      read = static_cast<uint16_t>(read | LinesReadByLoadedTable(tax));
  };
  look(state);
  for (F table : {F::Lwh1Table, F::Lwh2Table}) {
    const std::string_view code = e.Trimmed(table);
    look(code.empty() ? std::string() : LocalCode(code));
  }
  return UnreadLine(values.Given, read, named);
}

uint16_t PeriodsPerYearOf(char pay_period) {
  std::size_t p = kPayPeriodLetters.find(pay_period);
  return pay_period == '\0' || p == std::string_view::npos ? 0 : kPeriodsPerYear[p];
}

Money TaxableWages(const PayContext& ctx, uint16_t bit) {
  if (ctx.GivenWages != nullptr && bit != 0)
    return (*ctx.GivenWages)[static_cast<std::size_t>(std::countr_zero(bit))];
  PayResult& r = ctx.result;
  int64_t w = r.GrossPay;
  if (IsType(ctx, PayEntry::Adjust1GrossNet, "G") &&
      (ctx.employee.Word(F::Adjust1TaxMask) & bit) == 0)
    w += r.Adjust1Value;
  if (IsType(ctx, PayEntry::Adjust2GrossNet, "G") &&
      (ctx.employee.Word(F::Adjust2TaxMask) & bit) == 0)
    w += r.Adjust2Value;
  w += ctx.Tips;  // reported tips are wages of every tax
  // Then the employee's deductions taken out before this tax, in their order: each lowers the
  // wages, never below 0 (a negative one raises them). A mask that names taxes which do not
  // exist is never applied; the Compute Payroll screen refuses such a record.
  const EmployeeRecord& e = ctx.employee;
  const Money amounts[] = {r.EmployeeDed1Amount, r.EmployeeDed2Amount};
  for (int d = 0; d < 2; ++d) {
    if ((AppliedPretaxMask(e, d + 1) & bit) == 0) continue;
    const Money amount = amounts[d];
    w = amount > 0 ? std::max(w - amount, std::min<int64_t>(w, 0)) : w - amount;
  }
  return Fit(r, w);
}

void FederalStep(PayContext& ctx) {
  const EmployeeRecord& e = ctx.employee;
  PayResult& r = ctx.result;
  TaxParams p = ParamsOf(ctx.machine, ctx.tax);

  p.Set(TaxField::PeriodIndex, Position(kPayPeriodLetters, e.Get(F::PayPeriod)) - 1);
  p.Set(TaxField::PeriodsPerYear, r.PeriodsPerYear);
  p.Set(TaxField::FedStatus, Position("SMH", e.Get(F::FwhFilingStatus)));
  p.Set(TaxField::FedExemptions, TextToLong(e.Get(F::FwhExemptions)));
  p.Set(TaxField::FedOff, FirstChar(e.Get(F::PayFwh)) == 'N' ? 1 : 0);
  p.Set(TaxField::Wages, TaxableWages(ctx, TaxBit::kFwh));
  p.Set(TaxField::FedExtra, ScaledValue(e.Get(F::FwhExtra), 2));
  p.Set(TaxField::FedTax, 0);
  p.Set(TaxField::YtdWages, YtdGross(ctx));
  p.Set(TaxField::YtdFica, ReadYtd(e, F::YtdFica).Cents);
  for (TaxZeroRange z : kFederalZeroRanges) p.Zero(z);
  // The kind of Form W-4 and its steps. A record whose W-4 fields cannot be read counts here as
  // a form from 2019 or earlier; the Compute Payroll screen refuses to pay it before this runs.
  FormW4 w4;
  ReadFormW4(e, w4);
  p.Set(TaxField::W4Form, w4.From2020 ? 2 : 0);
  p.Set(TaxField::W4Step2, w4.Step2 ? 1 : 0);
  p.Set(TaxField::W4Step3, w4.Step3);
  p.Set(TaxField::W4Step4a, w4.Step4a);
  p.Set(TaxField::W4Step4b, w4.Step4b);

  CallTaxModule(ctx.machine, ctx.tax, ctx.tax.FederalBlock, TaxCall::kFederal);
  r.FwhAmount = p.Get(TaxField::FedTax);

  // Social security, then Medicare: a federal call on that tax's wages with FedOff 1, unless the
  // employee is left out ("N"). The employer pays the same social security again, and Medicare
  // at its rate on the same wages: the Additional Medicare Tax is the employee's alone.
  // Each call measures its tax's ceiling on that tax's wages of the year.
  auto employee_share = [&](F flag, uint16_t bit, TaxField result, Money& amount, Money& company) {
    if (FirstChar(e.Get(flag)) == 'N') return;
    p.Set(TaxField::Wages, TaxableWages(ctx, bit));
    p.Set(TaxField::YtdWages, YtdWagesOf(ctx, bit));
    p.Set(TaxField::FedOff, 1);
    CallTaxModule(ctx.machine, ctx.tax, ctx.tax.FederalBlock, TaxCall::kFederal);
    amount = p.Get(result);
    company = amount;
    if (result != TaxField::McareTax) return;
    CallTaxModule(ctx.machine, ctx.tax, ctx.tax.FederalBlock, TaxCall::kEmployerMedicare);
    company = p.Get(TaxField::McareTax);
    p.Set(TaxField::McareTax, amount);  // the later modules see the employee's Medicare
  };
  employee_share(F::PayFica, TaxBit::kFica, TaxField::FicaTax, r.FicaAmount, r.CompanyFicaAmount);
  employee_share(F::PayMcare, TaxBit::kMcare, TaxField::McareTax, r.McareAmount,
                 r.CompanyMcareAmount);
  // The state and local calls see the year-to-date gross there, as they always have.
  p.Set(TaxField::YtdWages, YtdGross(ctx));
  p.Set(TaxField::FedTax, r.FwhAmount);
  p.Set(TaxField::FedTaxSoFar, r.FwhAmount);
}

void StateStep(PayContext& ctx) {
  const EmployeeRecord& e = ctx.employee;
  PayResult& r = ctx.result;
  r.SwhTableCode = std::string(e.Trimmed(F::SwhTable));
  if (r.SwhTableCode.empty()) return;
  if (!EnsureTable(ctx, r.SwhTableCode)) return;
  ctx.CertificateRead =
      static_cast<uint16_t>(ctx.CertificateRead | LinesReadByLoadedTable(ctx.tax));

  TaxParams p = ParamsOf(ctx.machine, ctx.tax);
  p.Set(TaxField::Wages, TaxableWages(ctx, TaxBit::kSwh));
  p.Set(TaxField::TableWord, ctx.tax.TableFound);
  p.Set(TaxField::StateExtra, ScaledValue(e.Get(F::SwhExtra), 2));
  p.Zero(kStateZeroRange);
  p.Set(TaxField::StateStatus, Position("SMH", e.Get(F::SwhFilingStatus)));
  p.Set(TaxField::StateMisc, ScaledValue(e.Get(F::Misc), 4));
  p.Set(TaxField::StateExemptions, TextToLong(e.Get(F::SwhExemptions)));
  p.Set(TaxField::StateJoint, FirstChar(e.Get(F::JointFiling)) == 'Y' ? 1 : 0);
  FillProgramInputs(ctx, p);
  if (!TableTakesInputs(ctx, TaxCall::kState, 0, r.SwhTableCode)) return;

  CallTaxModule(ctx.machine, ctx.tax, ctx.tax.TableBlock, TaxCall::kState);
  r.SwhAmount = p.Get(TaxField::StateTax);
  // What a local table figured on the state's withholding sees: the amount before the
  // employee's extra state amount (a table that adds no extra amount gives it whole).
  const std::optional<TaxTable>& table = ctx.tax.LoadedTable;
  bool adds_extra = !(table && table->Kind == TaxKind::kStateProgram &&
                      (table->Program.Flags & kProgramNoExtra) != 0);
  Money before =
      adds_extra ? Low32(int64_t{r.SwhAmount} - p.Get(TaxField::StateExtra)) : r.SwhAmount;
  ctx.StateBeforeExtra = std::max<Money>(0, before);
}

void LocalStep(PayContext& ctx, int slot) {
  const EmployeeRecord& e = ctx.employee;
  PayResult& r = ctx.result;
  bool first = slot == 1;
  std::string& code_out = first ? r.Lwh1TableCode : r.Lwh2TableCode;
  Money& amount = first ? r.Lwh1Amount : r.Lwh2Amount;

  TaxParams p = ParamsOf(ctx.machine, ctx.tax);
  std::string_view table = e.Trimmed(first ? F::Lwh1Table : F::Lwh2Table);
  p.Set(TaxField::LocalValue1, ScaledValue(e.Get(first ? F::Lwh1Value1 : F::Lwh2Value1), 2));
  p.Set(TaxField::LocalValue2, ScaledValue(e.Get(first ? F::Lwh1Value2 : F::Lwh2Value2), 4));
  if (table.empty()) {
    code_out.clear();
    return;
  }
  code_out = LocalCode(table);
  if (!EnsureTable(ctx, code_out)) return;
  ctx.CertificateRead =
      static_cast<uint16_t>(ctx.CertificateRead | LinesReadByLoadedTable(ctx.tax));

  p.Set(TaxField::Wages, TaxableWages(ctx, TaxBit::kLwh));
  p.Set(TaxField::LocalTable, TextToLong(code_out));
  p.Set(TaxField::LocalNet, ctx.NetBeforeLocal);
  p.Set(TaxField::LocalHours, r.TotalHours);
  p.Set(TaxField::LocalYtdTax, ReadYtd(e, first ? F::YtdLwh1 : F::YtdLwh2).Cents);
  p.Set(TaxField::TableWord, ctx.tax.TableFound);
  FillProgramInputs(ctx, p);
  p.Set(TaxField::StateTaxSoFar, ctx.StateBeforeExtra);
  int32_t given = p.Get(TaxField::InputsGiven);
  if (!Blank(e.Get(first ? F::Lwh1Value1 : F::Lwh2Value1))) given |= kGivenLocalValue1;
  if (!Blank(e.Get(first ? F::Lwh1Value2 : F::Lwh2Value2))) given |= kGivenLocalValue2;
  p.Set(TaxField::InputsGiven, given);
  if (!TableTakesInputs(ctx, TaxCall::kLocal, slot, code_out)) return;

  CallTaxModule(ctx.machine, ctx.tax, ctx.tax.TableBlock, TaxCall::kLocal);
  amount = p.Get(TaxField::LocalTax);
}

Money YtdWagesOf(const PayContext& ctx, uint16_t bit) {
  if (ctx.YtdWages == nullptr || bit == 0) return YtdGross(ctx);
  return (*ctx.YtdWages)[static_cast<std::size_t>(std::countr_zero(bit))];
}

Money CapWages(const PayContext& ctx, uint16_t bit, Money wages, Money ceiling) {
  PayResult& r = ctx.result;
  Money ytd = YtdWagesOf(ctx, bit);
  if (ceiling == 0 || Fit(r, int64_t{ytd} + wages) <= ceiling) return wages;
  Money rest = Fit(r, int64_t{ceiling} - ytd);
  return rest < 0 ? 0 : rest;
}

void SdiStep(PayContext& ctx) {
  const EmployeeRecord& e = ctx.employee;
  PayResult& r = ctx.result;
  r.SdiAmount = 0;
  r.CompanySdiAmount = 0;
  Money w = TaxableWages(ctx, TaxBit::kSdi);
  Money ceiling = Amount(r, e.Get(F::SdiMaxEarnings), 2);
  bool on_hours = FirstChar(ctx.settings.Get(S::SdiBasis)) == 'H';
  Money ytd = YtdWagesOf(ctx, TaxBit::kSdi);
  if (ceiling != 0 && Fit(r, int64_t{ytd} + w) > ceiling) {
    if (on_hours) return;
    w = Fit(r, int64_t{ceiling} - ytd);
    if (w < 0) return;
  }
  Money base = on_hours ? r.TotalHours : w;
  r.SdiAmount = Percent(r, e.Get(F::EmployeeSdiPct), base);
  r.CompanySdiAmount = Percent(r, e.Get(F::EmployerSdiPct), base);
  Money m = Amount(r, e.Get(F::EmployeeSdiMax), 2);
  if (m != 0 && r.SdiAmount > m) r.SdiAmount = m;
  m = Amount(r, e.Get(F::EmployerSdiMax), 2);
  if (m != 0 && r.CompanySdiAmount > m) r.CompanySdiAmount = m;
}

void FutaStep(PayContext& ctx) {
  if (FirstChar(ctx.employee.Get(F::PayFuta)) == 'N') return;
  PayResult& r = ctx.result;
  Money w = CapWages(ctx, TaxBit::kFuta, TaxableWages(ctx, TaxBit::kFuta),
                     Amount(r, ctx.settings.Get(S::FutaMax), 2));
  r.FutaAmount = Percent(r, ctx.settings.Get(S::FutaRate), w);
}

SuiTerms SuiTermsOf(const PayContext& ctx) {
  const std::string_view state = ctx.employee.Trimmed(F::SwhTable);
  if (ctx.StateSettings != nullptr && !state.empty())
    return SuiTermsFor(*ctx.StateSettings, ctx.settings, state);
  return SuiTermsFor(StateSettingsFile{}, ctx.settings, state);
}

void SuiStep(PayContext& ctx) {
  if (FirstChar(ctx.employee.Get(F::PaySui)) == 'N') return;
  const CompanySettings& s = ctx.settings;
  PayResult& r = ctx.result;
  Money w = TaxableWages(ctx, TaxBit::kSui);
  const SuiTerms t = SuiTermsOf(ctx);
  if (!t.OwnSettings) {
    // Set Up Company's fields as they are: a ceiling that is not a number reads as its digits.
    r.CompanySuiAmount =
        Percent(r, s.Get(S::EmployerSuiRate),
                CapWages(ctx, TaxBit::kSui, w, Amount(r, s.Get(S::EmployerSuiMax), 2)));
    r.SuiAmount = Percent(r, s.Get(S::EmployeeSuiRate),
                          CapWages(ctx, TaxBit::kSui, w, Amount(r, s.Get(S::EmployeeSuiMax), 2)));
    return;
  }
  // The state's own line: the employer's SUI at its rate up to its base; the employee's share is
  // the state's unemployment program.
  r.CompanySuiAmount =
      FinePercent(r, t.EmployerRate, CapWages(ctx, TaxBit::kSui, w, t.EmployerBase));
}

Money PayResult::ProgramsEmployee() const {
  uint32_t sum = 0;
  for (const PayProgram& p : Programs) sum += static_cast<uint32_t>(p.Line.EmployeeAmount);
  return static_cast<Money>(sum);
}

uint16_t ProgramTaxBit(ProgramRole role) {
  return role == ProgramRole::kUnemployment ? TaxBit::kSui : TaxBit::kSdi;
}

char ProgramKindLetter(ProgramRole role) {
  switch (role) {
    case ProgramRole::kUnemployment:
      return 'U';
    case ProgramRole::kDisability:
      return 'D';
    case ProgramRole::kInsurance:
      break;
  }
  return 'I';
}

void ProgramStep(PayContext& ctx) {
  const EmployeeRecord& e = ctx.employee;
  PayResult& r = ctx.result;
  r.Programs.clear();
  r.ProgramState.clear();
  if (ctx.StateSettings == nullptr) return;
  const std::string state(e.Trimmed(F::SwhTable));
  const StateSetting* setting = state.empty() ? nullptr : ctx.StateSettings->Find(state);
  if (setting == nullptr) return;
  // The programs are part of the state's module (loaded already by the state step).
  if (!EnsureTable(ctx, state) || !ctx.tax.LoadedTable) return;
  const StateProgramSet& set = ctx.tax.LoadedTable->Programs;
  if (!set.Present || set.Programs.empty()) return;

  ProgramPay pay;
  pay.PeriodIndex = Position(kPayPeriodLetters, e.Get(F::PayPeriod)) - 1;
  pay.OwnSdiRate = !Blank(e.Get(F::EmployeeSdiPct)) || !Blank(e.Get(F::EmployerSdiPct));
  const bool out_of_sui = FirstChar(e.Get(F::PaySui)) == 'N';
  for (const StateProgram& p : set.Programs) {
    const uint16_t bit = ProgramTaxBit(p.Role);
    ProgramWages w;
    w.Id = p.Id;
    // An employee left out of SUI pays no share of unemployment insurance either.
    w.Wages = bit == TaxBit::kSui && out_of_sui ? 0 : TaxableWages(ctx, bit);
    if (ctx.ProgramYear != nullptr) {
      const auto tax = static_cast<std::size_t>(std::countr_zero(bit));
      int64_t ytd = ctx.ProgramYear->Base[tax];
      for (const StateProgramYear::Program& y : ctx.ProgramYear->Programs) {
        if (y.Id != p.Id) continue;
        ytd += int64_t{y.Wages} - y.TaxWages;
        w.YtdEmployee = y.Employee;
        w.YtdEmployer = y.Employer;
      }
      w.YtdWages =
          static_cast<Money>(std::clamp<int64_t>(ytd, 0, std::numeric_limits<Money>::max()));
    } else {
      w.YtdWages = YtdWagesOf(ctx, bit);
    }
    pay.Programs.push_back(w);
  }
  for (StateProgramLine& line : StatePrograms(set, CompanyProgramsFor(*setting), pay)) {
    PayProgram program;
    for (const ProgramWages& w : pay.Programs)
      if (w.Id == line.Id) program.YtdEmployee = w.YtdEmployee;
    program.Line = std::move(line);
    r.Programs.push_back(std::move(program));
  }
  if (!r.Programs.empty()) r.ProgramState = state;
}

namespace {

// Steps 1 to 20 of the computation: every amount of the pay, the summary area cleared. False
// when the pay is one of nothing (step 11): the summary stays empty.
bool ComputeAmounts(PayContext& ctx) {
  const EmployeeRecord& e = ctx.employee;
  const CompanySettings& s = ctx.settings;
  PayResult& r = ctx.result;

  // 1. Every amount starts at 0.
  r.FwhAmount = r.SwhAmount = r.Lwh1Amount = r.Lwh2Amount = 0;
  r.SdiAmount = r.CompanySdiAmount = r.FutaAmount = 0;
  r.FicaAmount = r.CompanyFicaAmount = r.CompanySuiAmount = r.SuiAmount = 0;
  r.McareAmount = r.CompanyMcareAmount = 0;
  r.EmployeeDed1Amount = r.EmployeeDed2Amount = 0;
  r.CompanyEmployeeDed1Amount = r.CompanyEmployeeDed2Amount = 0;
  r.EmployerDed1Amount = r.EmployerDed2Amount = 0;
  r.DeductionsTotal = 0;
  r.NetPay = 0;
  r.Overflow = false;
  r.DamagedTable.clear();
  r.TableProblem.reset();
  ctx.StateBeforeExtra = 0;
  ctx.CertificateRead = 0;
  r.Tips = ctx.Tips;
  r.QualifiedOvertime = 0;
  r.UncollectedFwh = r.UncollectedSwh = r.UncollectedLwh1 = r.UncollectedLwh2 = 0;
  r.UncollectedSdi = r.UncollectedSui = r.UncollectedFica = r.UncollectedMcare = 0;
  r.Programs.clear();
  r.ProgramState.clear();

  // 2. Hours in hundredths.
  int32_t h1 = Amount(r, Entry(ctx, PayEntry::Rate1Hours), 2);
  int32_t h2 = Amount(r, Entry(ctx, PayEntry::Rate2Hours), 2);
  int32_t h3 = Amount(r, Entry(ctx, PayEntry::Rate3Hours), 2);
  int32_t hs = Amount(r, Entry(ctx, PayEntry::SalaryHours), 2);
  r.TotalHours = Fit(r, int64_t{h1} + h2 + h3 + hs);

  // 3. Hours times rate, the fraction of a cent dropped.
  Money pay1 = Fit(r, int64_t{h1} * Amount(r, e.Get(F::PayRate1), 2)) / 100;
  Money pay2 = Fit(r, int64_t{h2} * Amount(r, e.Get(F::PayRate2), 2)) / 100;
  Money pay3 = Fit(r, int64_t{h3} * Amount(r, e.Get(F::PayRate3), 2)) / 100;

  // 4. Commission: CommissionPct percent of the amount entered.
  Money commission =
      Percent(r, e.Get(F::CommissionPct), Amount(r, Entry(ctx, PayEntry::CommissionAmount), 2));

  // 5, 6. The salary share of this period, unless the salary hours begin with "N".
  r.PeriodsPerYear = PeriodsPerYearOf(FirstChar(e.Get(F::PayPeriod)));
  Money salary = 0;
  if (r.PeriodsPerYear != 0 && FirstChar(Entry(ctx, PayEntry::SalaryHours)) != 'N')
    salary = Amount(r, e.Get(F::YearlySalary), 2) / r.PeriodsPerYear;

  // 7. Gross pay.
  r.GrossPay = Fit(r, int64_t{pay1} + pay2 + pay3 + commission + salary);
  r.GrossWages = r.GrossPay;
  r.AdjustedGross = r.GrossPay;
  // The half of the regular rate that the hours at the overtime rate are paid above it.
  if (ctx.Overtime.Rate >= 1 && ctx.Overtime.Rate <= 3) {
    const int32_t hours[] = {h1, h2, h3};
    const F rates[] = {F::PayRate1, F::PayRate2, F::PayRate3};
    const auto k = static_cast<std::size_t>(ctx.Overtime.Rate - 1);
    r.QualifiedOvertime =
        QualifiedOvertime(hours[k], Amount(r, e.Get(rates[k]), 2), ctx.Overtime.Multiple);
  }

  // 8. The two adjustments, as amounts or percentages of the gross pay.
  r.Adjust1Value = AmountOrPercent(Entry(ctx, PayEntry::Adjust1Amount), r.GrossPay, r.Overflow);
  r.Adjust1CategoryText = std::string(e.Trimmed(F::Adjust1Category));
  r.Adjust1DescText = std::string(TrimRight(Entry(ctx, PayEntry::Adjust1Desc)));
  r.Adjust2Value = AmountOrPercent(Entry(ctx, PayEntry::Adjust2Amount), r.GrossPay, r.Overflow);
  r.Adjust2CategoryText = std::string(e.Trimmed(F::Adjust2Category));
  r.Adjust2DescText = std::string(TrimRight(Entry(ctx, PayEntry::Adjust2Desc)));
  bool gross1 = IsType(ctx, PayEntry::Adjust1GrossNet, "G");
  bool gross2 = IsType(ctx, PayEntry::Adjust2GrossNet, "G");
  bool net1 = IsType(ctx, PayEntry::Adjust1GrossNet, "N");
  bool net2 = IsType(ctx, PayEntry::Adjust2GrossNet, "N");

  // 9. Gross adjustments raise the base of the deductions; those booked to a category that
  // names gross wages also raise the gross wages.
  int64_t adjusted = r.GrossPay;
  int64_t gross_wages = r.GrossPay;
  if (gross1) {
    adjusted += r.Adjust1Value;
    if (Contains(r.Adjust1CategoryText, "GROSS")) gross_wages += r.Adjust1Value;
  }
  if (gross2) {
    adjusted += r.Adjust2Value;
    if (Contains(r.Adjust2CategoryText, "GROSS")) gross_wages += r.Adjust2Value;
  }
  r.AdjustedGross = Fit(r, adjusted);
  r.GrossWages = Fit(r, gross_wages);

  // 10, 11. A blank summary, and nothing more for a pay of nothing.
  ClearSummary(ctx);
  if (r.GrossPay == 0 && r.Adjust1Value == 0 && r.Adjust2Value == 0 && ctx.Tips == 0) return false;

  // 12. Deductions on the adjusted gross.
  auto deduction = [&](std::string_view text) {
    return AmountOrPercent(text, r.AdjustedGross, r.Overflow);
  };
  r.EmployeeDed1Amount = deduction(e.Get(F::EmployeeDed1));
  r.EmployeeDed2Amount = deduction(e.Get(F::EmployeeDed2));
  r.CompanyEmployeeDed1Amount = deduction(s.Get(S::CompanyEmployeeDed1));
  r.CompanyEmployeeDed2Amount = deduction(s.Get(S::CompanyEmployeeDed2));
  r.EmployerDed1Amount = deduction(s.Get(S::EmployerDed1));
  r.EmployerDed2Amount = deduction(s.Get(S::EmployerDed2));

  // 13 to 15. Withholding, SDI, FUTA and SUI.
  ctx.SummaryRow = kSummaryTop;
  ctx.SummaryCol = 4;
  FederalStep(ctx);
  StateStep(ctx);
  SdiStep(ctx);
  FutaStep(ctx);
  SuiStep(ctx);
  // Beyond the described steps: the programs of the employee's state, withheld beside SDI.
  ProgramStep(ctx);

  // 16, 17. The net before local tax.
  r.DeductionsTotal = Fit(r, int64_t{r.EmployeeDed1Amount} + r.EmployeeDed2Amount +
                                 r.CompanyEmployeeDed1Amount + r.CompanyEmployeeDed2Amount);
  int64_t net = r.GrossWages;
  for (Money m : {r.FwhAmount, r.SwhAmount, r.FicaAmount, r.McareAmount, r.SuiAmount,
                  r.DeductionsTotal, r.SdiAmount})
    net -= m;
  for (const PayProgram& p : r.Programs) net -= p.Line.EmployeeAmount;
  r.NetPay = Fit(r, net);
  ctx.NetBeforeLocal = r.NetPay;

  // 18, 19. Both local steps see the same net; then both come off it.
  LocalStep(ctx, 1);
  LocalStep(ctx, 2);
  r.NetPay = Fit(r, int64_t{r.NetPay} - r.Lwh1Amount - r.Lwh2Amount);
  // A certificate line that none of the employee's tables reads would be silently left out.
  if (!r.TableProblem) {
    const std::string& code = !r.SwhTableCode.empty()    ? r.SwhTableCode
                              : !r.Lwh1TableCode.empty() ? r.Lwh1TableCode
                                                         : r.Lwh2TableCode;
    r.TableProblem = UnreadLine(ctx.Certificate.Given, ctx.CertificateRead, code);
  }

  // 20. Net adjustments: a percentage is one of this net.
  if (net1)
    r.Adjust1Value = AmountOrPercent(Entry(ctx, PayEntry::Adjust1Amount), r.NetPay, r.Overflow);
  if (net2)
    r.Adjust2Value = AmountOrPercent(Entry(ctx, PayEntry::Adjust2Amount), r.NetPay, r.Overflow);

  return true;
}

// Step 22's net pay of the amounts as they stand.
Money FinalNet(PayContext& ctx) {
  PayResult& r = ctx.result;
  int64_t net = r.GrossPay;
  for (Money m : {r.FwhAmount, r.SwhAmount, r.Lwh1Amount, r.Lwh2Amount, r.FicaAmount, r.McareAmount,
                  r.SuiAmount, r.DeductionsTotal, r.SdiAmount})
    net -= m;
  for (const PayProgram& p : r.Programs) net -= p.Line.EmployeeAmount;
  return Fit(r, net + r.Adjust1Value + r.Adjust2Value);
}

// Tips whose taxes the pay cannot cover: what the pay cannot cover is not withheld, the income
// taxes on the tips first (local, state, then federal), then the state's SUI and SDI on them,
// then their Medicare and last their social security, as the withholding order of IRS
// Publication 15 for tips puts the income tax on tips after their social security and Medicare.
// The tips' taxes are those of this pay less those of the same pay without the tips.
void TakeBackTipTaxes(PayContext& ctx, Money shortfall) {
  PayResult& r = ctx.result;
  PayResult without;
  PayContext base{ctx.machine,  ctx.screen,   ctx.tax, ctx.entries,
                  ctx.employee, ctx.settings, without};
  base.PayDate = ctx.PayDate;
  base.Certificate = ctx.Certificate;
  base.Overtime = ctx.Overtime;
  base.YtdWages = ctx.YtdWages;
  base.StateSettings = ctx.StateSettings;
  base.ProgramYear = ctx.ProgramYear;
  base.DrawSummary = false;
  ComputeAmounts(base);
  struct Share {
    Money PayResult::*withheld;
    Money PayResult::*uncollected;
  };
  constexpr Share kOrder[] = {
      {&PayResult::Lwh2Amount, &PayResult::UncollectedLwh2},
      {&PayResult::Lwh1Amount, &PayResult::UncollectedLwh1},
      {&PayResult::SwhAmount, &PayResult::UncollectedSwh},
      {&PayResult::FwhAmount, &PayResult::UncollectedFwh},
      {&PayResult::SuiAmount, &PayResult::UncollectedSui},
      {&PayResult::SdiAmount, &PayResult::UncollectedSdi},
      {&PayResult::McareAmount, &PayResult::UncollectedMcare},
      {&PayResult::FicaAmount, &PayResult::UncollectedFica},
  };
  // The state programs go with SUI and SDI: after SDI, before Medicare.
  auto programs = [&] {
    for (PayProgram& p : r.Programs) {
      if (shortfall <= 0) return;
      Money without_tips = 0;
      for (const PayProgram& q : without.Programs)
        if (q.Line.Id == p.Line.Id) without_tips = q.Line.EmployeeAmount;
      const Money on_tips = p.Line.EmployeeAmount - without_tips;
      if (on_tips <= 0) continue;
      const Money take = std::min(on_tips, shortfall);
      p.Line.EmployeeAmount -= take;
      p.Uncollected = take;
      (p.Line.Role == ProgramRole::kUnemployment ? r.UncollectedSui : r.UncollectedSdi) += take;
      shortfall -= take;
    }
  };
  for (const Share& sh : kOrder) {
    if (shortfall <= 0) break;
    if (sh.withheld == &PayResult::McareAmount) programs();
    if (shortfall <= 0) break;
    const Money on_tips = r.*sh.withheld - without.*sh.withheld;
    if (on_tips <= 0) continue;
    const Money take = std::min(on_tips, shortfall);
    r.*sh.withheld -= take;
    r.*sh.uncollected = take;
    shortfall -= take;
  }
}

}  // namespace

void EmployerShares(PayContext& ctx) {
  PayResult& r = ctx.result;
  r = PayResult{};
  r.PeriodsPerYear = PeriodsPerYearOf(FirstChar(ctx.employee.Get(F::PayPeriod)));
  ctx.DrawSummary = false;
  FederalStep(ctx);
  SdiStep(ctx);
  FutaStep(ctx);
  SuiStep(ctx);
  ProgramStep(ctx);
}

void ComputePay(PayContext& ctx) {
  const EmployeeRecord& e = ctx.employee;
  const CompanySettings& s = ctx.settings;
  PayResult& r = ctx.result;
  if (!ComputeAmounts(ctx)) return;
  if (ctx.Tips > 0) {
    const Money net = FinalNet(ctx);
    if (net < 0) TakeBackTipTaxes(ctx, Low32(-int64_t{net}));
  }

  // 21. Summary lines 1 to 15, and after the SUI line one line of each state program withheld
  // (its id as the caption: "DI", "FLI").
  std::vector<std::pair<std::string, Money>> lines;
  lines.emplace_back("Gross", r.GrossPay);
  if (r.Adjust1Value != 0) lines.emplace_back(r.Adjust1DescText, r.Adjust1Value);
  if (r.Adjust2Value != 0) lines.emplace_back(r.Adjust2DescText, r.Adjust2Value);
  if (r.FwhAmount != 0) lines.emplace_back("FWH", Neg(r.FwhAmount));
  if (FirstChar(e.Get(F::PayFica)) == 'Y') lines.emplace_back("FICA", Neg(r.FicaAmount));
  if (FirstChar(e.Get(F::PayMcare)) == 'Y') lines.emplace_back("MCARE", Neg(r.McareAmount));
  if (!r.SwhTableCode.empty()) lines.emplace_back("SWH", Neg(r.SwhAmount));
  if (!r.Lwh1TableCode.empty()) lines.emplace_back("LWH 1", Neg(r.Lwh1Amount));
  if (!r.Lwh2TableCode.empty()) lines.emplace_back("LWH 2", Neg(r.Lwh2Amount));
  if (r.SdiAmount != 0) lines.emplace_back("SDI", Neg(r.SdiAmount));
  if (r.SuiAmount != 0) lines.emplace_back("SUI", Neg(r.SuiAmount));
  const std::size_t programs_at = lines.size();
  std::vector<std::pair<std::string, Money>> programs;
  for (const PayProgram& p : r.Programs)
    if (p.Line.EmployeeAmount != 0)
      programs.emplace_back(SummaryCaption(p.Line.Id), Neg(p.Line.EmployeeAmount));
  if (r.EmployeeDed1Amount != 0)
    lines.emplace_back(e.Get(F::EmployeeDed1Acct), Neg(r.EmployeeDed1Amount));
  if (r.EmployeeDed2Amount != 0)
    lines.emplace_back(e.Get(F::EmployeeDed2Acct), Neg(r.EmployeeDed2Amount));
  if (r.CompanyEmployeeDed1Amount != 0)
    lines.emplace_back(s.Get(S::CompanyEmployeeDed1Acct), Neg(r.CompanyEmployeeDed1Amount));
  if (r.CompanyEmployeeDed2Amount != 0)
    lines.emplace_back(s.Get(S::CompanyEmployeeDed2Acct), Neg(r.CompanyEmployeeDed2Amount));
  // The summary holds 18 lines (rows 14 to 19 of three columns), the separator and the net pay
  // among them: the programs that find no line of their own share the last one, "OTHER".
  const std::size_t room = kSummaryLines - 2 - lines.size();
  if (programs.size() > room) {
    int64_t rest = 0;
    for (std::size_t i = room - 1; i < programs.size(); ++i) rest += programs[i].second;
    programs.resize(room - 1);
    programs.emplace_back("OTHER", Fit(r, rest));
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(programs_at), programs.begin(),
               programs.end());
  for (const auto& [caption, amount] : lines) SummaryLine(ctx, caption, amount);

  // 22. The net pay: the gross pay, every withholding and deduction off, both adjustments on.
  r.NetPay = FinalNet(ctx);

  // 23. Summary lines 16 and 17.
  SeparatorLine(ctx);
  SummaryLine(ctx, "NET", r.NetPay);
}

}  // namespace wl
