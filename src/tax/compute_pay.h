// The pay computation: gross pay, adjustments, deductions, withholding through the tax modules,
// SDI, SUI and FUTA, the net pay, and the pay summary drawn in rows 14 to 19.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/records.h"
#include "data/state_settings.h"
#include "platform/machine.h"
#include "tax/certificate_lines.h"
#include "tax/overtime_tips.h"
#include "tax/state_programs.h"
#include "tax/tax_modules.h"
#include "ui/form_slots.h"
#include "ui/number_text.h"
#include "ui/screen.h"

namespace wl {

// The eleven Compute Payroll entries: form slots 0 to 10, named after the record fields that
// keep them between payrolls.
enum class PayEntry : uint8_t {
  Rate1Hours = 0,
  Rate2Hours,
  Rate3Hours,
  CommissionAmount,
  SalaryHours,
  Adjust1Amount,
  Adjust1GrossNet,
  Adjust1Desc,
  Adjust2Amount,
  Adjust2GrossNet,
  Adjust2Desc,
};

// Tax bits of the adjustment masks: a set bit keeps the gross adjustment out of that tax's wages.
// The employee deductions' pre-tax masks use the same bits: a set bit takes the deduction out of
// that tax's wages.
namespace TaxBit {
constexpr uint16_t kFwh = 1;
constexpr uint16_t kSwh = 2;
constexpr uint16_t kLwh = 4;
constexpr uint16_t kSdi = 8;
constexpr uint16_t kSui = 16;
constexpr uint16_t kFuta = 32;
constexpr uint16_t kFica = 64;
constexpr uint16_t kMcare = 128;
}  // namespace TaxBit

// A state program of this pay (the programs of the employee's state that the company takes part
// in, WAGELINE.STX): its line as StatePrograms figures it, what was withheld for it in the year
// before this pay, and what of its amount on the tips the pay could not cover (not withheld).
struct PayProgram {
  StateProgramLine Line;
  Money YtdEmployee = 0;
  Money Uncollected = 0;
  friend bool operator==(const PayProgram&, const PayProgram&) = default;
};

// The amounts and texts of one pay computation.
struct PayResult {
  Money GrossPay = 0;
  Money GrossWages = 0;
  Money AdjustedGross = 0;
  Money Adjust1Value = 0;
  Money Adjust2Value = 0;
  std::string Adjust1CategoryText;
  std::string Adjust2CategoryText;
  std::string Adjust1DescText;
  std::string Adjust2DescText;
  Money FwhAmount = 0;
  Money FicaAmount = 0;
  Money McareAmount = 0;
  Money CompanyFicaAmount = 0;
  Money CompanyMcareAmount = 0;
  std::string SwhTableCode;
  Money SwhAmount = 0;
  std::string Lwh1TableCode;
  Money Lwh1Amount = 0;
  std::string Lwh2TableCode;
  Money Lwh2Amount = 0;
  Money SdiAmount = 0;
  Money CompanySdiAmount = 0;
  Money SuiAmount = 0;
  Money CompanySuiAmount = 0;
  Money FutaAmount = 0;
  Money EmployeeDed1Amount = 0;
  Money EmployeeDed2Amount = 0;
  Money CompanyEmployeeDed1Amount = 0;
  Money CompanyEmployeeDed2Amount = 0;
  Money EmployerDed1Amount = 0;
  Money EmployerDed2Amount = 0;
  Money DeductionsTotal = 0;
  int32_t TotalHours = 0;  // hundredths of an hour
  uint16_t PeriodsPerYear = 0;
  Money NetPay = 0;
  // A product or sum of this pay (or a number entered for it) did not fit a Money: the amounts
  // hold their low 32 bits, and no check may be written with them.
  bool Overflow = false;
  // The code of a state or local table of this pay whose module is damaged (TaxModules::
  // TableDamaged): its tax could not be figured, and no check may be written. Empty otherwise.
  std::string DamagedTable;
  // The first input that a state or local table refused (that tax is then 0): the Compute
  // Payroll screen names it and writes no check.
  std::optional<TableInputProblem> TableProblem;

  // Beyond the described computation. The cash tips the employee reported for this pay: taxed as
  // wages (they are part of every tax's wages), not paid (GrossPay and GrossWages leave them
  // out), so the net pay is the pay less the tips' taxes.
  Money Tips = 0;
  // The half of the regular rate that the overtime hours of this pay were paid above it.
  Money QualifiedOvertime = 0;
  // What of the tips' own taxes the pay could not cover, and so was not withheld: the amounts
  // above are what was withheld. (Social security and Medicare: Form W-2 box 12 A and B.)
  Money UncollectedFwh = 0, UncollectedSwh = 0, UncollectedLwh1 = 0, UncollectedLwh2 = 0;
  Money UncollectedSdi = 0, UncollectedSui = 0, UncollectedFica = 0, UncollectedMcare = 0;

  // The state programs of the employee's state (ProgramState) that the company takes part in, in
  // the order of the state's tax table; none for a state without settings of its own. Their
  // employee amounts are withheld beside SdiAmount and SuiAmount, which stay the record's.
  std::string ProgramState;
  std::vector<PayProgram> Programs;
  Money ProgramsEmployee() const;  // withheld for all of them
};

// Sums per tax, indexed by the bit number of the tax in the masks (0 FWH, 1 SWH, 2 LWH, 3 SDI,
// 4 SUI, 5 FUTA, 6 FICA, 7 MCARE): the order of the journal's wages of each tax.
using TaxWageSums = std::array<Money, 8>;

// The state programs' sums of the employee's year before this pay, from the journal: each tax's
// wages of the year that count for the programs of the employee's state (that state's paychecks
// and the wages from outside any paycheck), and each program's own record of its paychecks (the
// wages it saw, the wages of its tax on them, and its amounts). A program's wage bases are
// measured on Base of its tax with its own record in place of its tax's wages.
struct StateProgramYear {
  TaxWageSums Base{};
  struct Program {
    std::string Id;
    Money Wages = 0, TaxWages = 0, Employee = 0, Employer = 0;
  };
  std::vector<Program> Programs;
};

// Everything one computation reads and writes. The Compute Payroll screen builds it over its
// own state; the working values at the end belong to the computation in progress.
struct PayContext {
  Machine& machine;
  TextScreen& screen;
  TaxModules& tax;
  const FormSlots& entries;  // slots 0 to 10, see PayEntry
  const EmployeeRecord& employee;
  const CompanySettings& settings;
  PayResult& result;

  int32_t PayDate = 0;       // the check's date as YYYYMMDD; 0: the system date
  // The employee's certificate lines beyond the record (WAGELINE.EMX; none given: as before).
  CertificateValues Certificate{};
  uint16_t CertificateRead = 0;  // the lines that the tables of this pay read (working value)
  // The employee's overtime pay rate and multiple, and this pay's cash tips (see PayResult).
  OvertimeSetting Overtime{};
  Money Tips = 0;
  bool DrawSummary = true;   // false: the amounts only (the pay without the tips, for comparing)
  // Each tax's wages of the year before this pay, which its yearly ceiling is measured on (the
  // journal's, see YtdTaxWagesOf); none given: the year-to-date gross stands for every tax.
  const TaxWageSums* YtdWages = nullptr;
  // Each tax's wages of this pay given rather than figured from the entries (a check written by
  // hand): TaxableWages returns them.
  const TaxWageSums* GivenWages = nullptr;
  // The company's settings per state (WAGELINE.STX): the SUI of a state with a line of its own
  // and its programs. None: every state is paid with Set Up Company's SUI and no program.
  const StateSettingsFile* StateSettings = nullptr;
  // The employee's state programs' sums of the year before this pay (from the journal); none:
  // each program's wages of the year are those of its tax, and nothing was withheld for it.
  const StateProgramYear* ProgramYear = nullptr;
  Money NetBeforeLocal = 0;  // the net pay handed to both local steps
  Money StateBeforeExtra = 0;  // the state withholding without SwhExtra, for the local tables
  int16_t SummaryRow = 14;   // where the next summary line is drawn
  int16_t SummaryCol = 4;
};

// Periods a year of a PayPeriod letter (D W B S M Q Y); 0 for any other letter.
uint16_t PeriodsPerYearOf(char pay_period);
// A date MM/DD/YY as the number YYYYMMDD (years 80 to 99 are 19xx, the others 20xx); 0 when the
// text is not such a date.
int32_t PayDateNumber(std::string_view mmddyy);

// The employee's inputs as the state table (slot 0) or local table 1 or 2 sees them.
TableInputs EmployeeTableInputs(const EmployeeRecord& e, int slot);
// The input check of the table loaded in TableBlock for `call`: the first input it refuses, or
// nothing (also for a table of a kind that states no rules for its inputs). `code` is the table
// code that the message names.
std::optional<TableInputProblem> CheckLoadedTableInputs(const TaxModules& tax, TaxCall call,
                                                        const TableInputs& inputs,
                                                        std::string_view code);

// The refusal of a certificate line that none of the employee's tables reads: "Check IL-W-4 Line
// 2 For PA:" / "PA's Form Has No Such Line" (the code of the state table, else of a local one).
TableInputProblem CertificateLineProblem(std::size_t line, std::string_view code);
// The first certificate line of `values` that neither the employee's state table nor either local
// table reads (each loaded into TableBlock in turn), or nothing. Tables that are not programs
// read none.
std::optional<TableInputProblem> UnreadCertificateLine(Machine& m, TaxModules& tax,
                                                       const EmployeeRecord& e,
                                                       const CertificateValues& values);

void ComputePay(PayContext& ctx);

// The employer's shares of a pay whose wages of each tax are given (ctx.GivenWages, a check
// written by hand): social security and Medicare through the federal module, SDI, FUTA and SUI by
// their steps, each under its yearly ceiling. The employer's amounts of ctx.result are the ones
// meant; the employee's are figured on the way and are not what was withheld.
void EmployerShares(PayContext& ctx);

// The wages of this pay for the tax with `bit`: GrossPay plus each gross adjustment whose mask
// does not name that tax, plus the cash tips, less each employee deduction whose pre-tax mask
// names it (never below 0 through a deduction).
Money TaxableWages(const PayContext& ctx, uint16_t bit);
void FederalStep(PayContext& ctx);
void StateStep(PayContext& ctx);
void LocalStep(PayContext& ctx, int slot);  // slot 1 or 2
void SdiStep(PayContext& ctx);
void FutaStep(PayContext& ctx);
// SUI at the terms of the employee's state (SuiTermsFor): a state with settings of its own takes
// the employer's SUI at its rate up to its base, and no employee SUI line.
void SuiStep(PayContext& ctx);
// The state programs of the employee's state that the company takes part in, each on its tax's
// wages (ProgramTaxBit) up to its own bases, measured on its own wages of the year.
void ProgramStep(PayContext& ctx);
// The tax bit whose wages a program of `role` is figured on: SUI's for the employee's share of
// unemployment insurance, SDI's for disability and the other insurance programs.
uint16_t ProgramTaxBit(ProgramRole role);
// The letter the journal keeps for a role: 'U' unemployment, 'D' disability, 'I' insurance.
char ProgramKindLetter(ProgramRole role);
// The SUI terms of the employee's state for this pay (Set Up Company's without StateSettings).
SuiTerms SuiTermsOf(const PayContext& ctx);
// The employee's wages of the tax with `bit` in the year before this pay: what the computation
// measures that tax's yearly ceiling on (YtdWages, else YtdGross).
Money YtdWagesOf(const PayContext& ctx, uint16_t bit);
// The part of this pay's wages of the tax with `bit` still under the yearly ceiling (0: no
// ceiling), given that tax's wages of the year before this pay.
Money CapWages(const PayContext& ctx, uint16_t bit, Money wages, Money ceiling);

}  // namespace wl
