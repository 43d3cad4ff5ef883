// The tax modules of WAGELINE.DAT as table programs: a module's bytes are a signature, a format
// version, a kind and that kind's tables (layout in docs/tax-modules.md). This file decodes and
// encodes those bytes and evaluates a table for one module call on the TaxParamBlock.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory.h"
#include "tax/state_programs.h"
#include "tax/tax_params.h"
#include "tax/tax_program.h"

namespace wl {

inline constexpr std::string_view kModuleSignature = "WLTM";
inline constexpr uint8_t kModuleFormat = 1;
inline constexpr std::size_t kModuleHeaderSize = 8;
inline constexpr int kMaxBrackets = 16;
// Rates are parts per million of the base: 6.2 % is 62000. 100 % is the largest table rate.
inline constexpr uint32_t kRateScale = 1000000;

enum class TaxKind : uint8_t {
  kFederal = 1,         // FedTax by the annual percentage method, FicaTax and McareTax
  kStateBrackets = 2,   // StateTax from annualized wages and brackets per filing status
  kStateOfFederal = 3,  // StateTax as a percentage of FedTaxSoFar
  kLocalRate = 4,       // LocalTax as a rate on wages less exemptions
  kLocalHeadTax = 5,    // LocalTax as a yearly amount spread over the pay periods
  kStateProgram = 6,    // StateTax from a program of steps and tables (tax_program.h)
  kLocalProgram = 7,    // LocalTax from a program of steps and tables
};
inline constexpr uint8_t kLastTaxKind = static_cast<uint8_t>(TaxKind::kLocalProgram);
// The kinds that answer the local call (LocalTax); the others answer the state or federal call.
constexpr bool IsLocalKind(TaxKind kind) {
  return kind == TaxKind::kLocalRate || kind == TaxKind::kLocalHeadTax ||
         kind == TaxKind::kLocalProgram;
}
// The kinds that answer the state call; only they may carry the state programs.
constexpr bool IsStateKind(TaxKind kind) {
  return kind == TaxKind::kStateBrackets || kind == TaxKind::kStateOfFederal ||
         kind == TaxKind::kStateProgram;
}

// Which call is being made: the three federal calls, the state call or a local call. A module
// answers only the calls of its kind; for any other it writes 0 into the call's result field.
// kEmployerMedicare is a federal call too: the employer's Medicare, which is the Medicare rate on
// the wages without the Additional Medicare Tax that only the employee pays.
enum class TaxCall : uint8_t { kFederal, kState, kLocal, kEmployerMedicare };

// Flags of the state kinds.
inline constexpr uint8_t kRoundToDollar = 0x01;  // round the withholding to whole dollars
inline constexpr uint8_t kMiscRate = 0x02;       // StateMisc is an added rate (percent x 10000)

// One row of a schedule: on the annual amount at least Over, the tax is Base plus Rate times
// the part above Over. Over and Base are annual cents.
struct TaxBracket {
  int32_t Over = 0;
  int32_t Base = 0;
  uint32_t Rate = 0;
  friend bool operator==(const TaxBracket&, const TaxBracket&) = default;
};

struct TaxSchedule {
  uint8_t Count = 0;
  std::array<TaxBracket, kMaxBrackets> Rows{};
  friend bool operator==(const TaxSchedule&, const TaxSchedule&) = default;
};

// Filing statuses as schedule indexes: S, M, H. Any other status uses the single schedule.
inline constexpr int kScheduleCount = 3;
constexpr int ScheduleIndex(int32_t status) { return status == 2 ? 1 : status == 3 ? 2 : 0; }

// A decoded module. Amounts are cents, rates parts per million; only the fields of the kind count.
struct TaxTable {
  TaxKind Kind = TaxKind::kFederal;
  uint8_t Flags = 0;
  // federal
  int32_t Allowance = 0;  // also the state allowance per exemption
  uint32_t SocialSecurityRate = 0;
  int32_t SocialSecurityWageBase = 0;  // 0: no wage base
  uint32_t MedicareRate = 0;
  uint32_t AdditionalMedicareRate = 0;
  int32_t AdditionalMedicareThreshold = 0;
  // federal, Form W-4 from 2020 or later (Worksheet 1A): carried only when HasW4From2020. The
  // standard schedules are those of the 2019-or-earlier method.
  bool HasW4From2020 = false;
  std::array<int32_t, kScheduleCount> W4WageAdjustment{};  // S, M, H: off when Step 2 is unchecked
  std::array<TaxSchedule, kScheduleCount> Step2Schedules{};  // S, M, H: when Step 2 is checked
  // state brackets
  int32_t Credit = 0;  // annual credit per exemption
  std::array<int32_t, kScheduleCount> StandardDeduction{};
  std::array<TaxSchedule, kScheduleCount> Schedules{};
  // percentage of federal, local rate and head tax
  uint32_t Rate = 0;         // local rate 0: LocalValue2 is the rate
  int32_t Exemption = 0;     // local: annual amount per exemption
  int32_t YearlyAmount = 0;  // head tax; 0: LocalValue1 is the amount
  // state and local programs
  TaxProgram Program;
  // A state kind's optional part after its tables: the programs withheld from wages beside the
  // income tax and the unemployment wage base (state_programs.h). Not Present in a module built
  // without it, which reads and withholds as before.
  StateProgramSet Programs;
  friend bool operator==(const TaxTable&, const TaxTable&) = default;
};

// What a module says about itself, after its tables (docs/tax-modules.md "The description"): the
// table's name, its source document, that document's edition, the dates it applies to, and the
// inputs of a sample employee (for `wltax sample`). Every text is printable ASCII, at most 255
// characters. The interpreter never reads these bytes.
struct TaxModuleInfo {
  std::string Title;
  std::string Source;
  std::string Edition;
  std::string Effective;
  std::string Sample;
  bool Empty() const {
    return Title.empty() && Source.empty() && Edition.empty() && Effective.empty() &&
           Sample.empty();
  }
  friend bool operator==(const TaxModuleInfo&, const TaxModuleInfo&) = default;
};
inline constexpr std::string_view kModuleInfoSignature = "WLMD";
// The description's bytes (none when it is empty), to be placed right after the module's tables.
std::vector<uint8_t> EncodeModuleInfo(const TaxModuleInfo& info);
// Reads the description after the declared tables of a module; a module without one has an empty
// description. Returns an empty view, or what is wrong with the bytes after the tables.
std::string_view DecodeModuleInfo(std::span<const uint8_t> module, TaxModuleInfo& out);

// Decodes and validates a module's bytes (trailing bytes after the declared body are ignored).
// Returns an empty view when the module is well formed, otherwise what is wrong with it.
std::string_view DecodeTaxModule(std::span<const uint8_t> bytes, TaxTable& out);
std::vector<uint8_t> EncodeTaxModule(const TaxTable& table);
std::string_view TaxKindName(TaxKind kind);
// The withholding methods a federal table carries, for listings: "W-4 2019 or earlier" and,
// when it has the Worksheet 1A tables, ", W-4 2020 or later".
std::string FederalMethods(const TaxTable& table);

// Evaluates the table for `call` on the parameter block: reads the call's fields and writes its
// result field(s) (federal and employer Medicare: FedTax, FicaTax and McareTax; state: StateTax;
// local: LocalTax).
void RunTaxTable(const TaxTable& table, TaxCall call, TaxParams& params);
// Writes 0 into the result field(s) of the call: what a malformed module does.
void ZeroTaxResult(TaxCall call, TaxParams& params);

// Runs the module loaded at M:0100 of the block whose first paragraph is `block`, reading at
// most `code_size` bytes of it, for `call` on `params`.
void RunTaxModule(const Memory& mem, uint16_t block, uint16_t code_size, TaxCall call,
                  TaxParams& params);

}  // namespace wl
