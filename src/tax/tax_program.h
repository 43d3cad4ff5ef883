// The program kinds of the tax modules: a state or local withholding rule written as a short
// sequence of typed steps over eight registers, with tables of figures chosen by the filing
// status and the pay period, and rules for the employee's inputs that the table needs (the
// language is described in docs/tax-modules.md). Every state's figures are data: nothing here
// knows one state from another.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tax/tax_params.h"

namespace wl {

inline constexpr int kProgramRegisters = 8;
inline constexpr int kMaxProgramSteps = 255;
inline constexpr int kMaxProgramTables = 64;
inline constexpr int kMaxTableVariants = 64;
inline constexpr int kMaxTableRows = 64;
inline constexpr int kMaxTableColumns = 3;
inline constexpr int kMaxStatusLetters = 8;
inline constexpr int kMaxRuleValues = 16;
inline constexpr std::size_t kMaxHintLength = 32;
inline constexpr int kPayPeriodCount = static_cast<int>(kPayPeriodLetters.size());
inline constexpr uint8_t kAllPayPeriods = 0x7F;
// Registers hold fixed-point numbers with six decimals: an amount of 1 cent is 1000000, a rate
// of 4.95 % is 49500 (0.0495), a count of 3 is 3000000.
inline constexpr int64_t kProgramScale = 1000000;

// What a number in a table or a step stands for, and so how it is scaled into a register.
enum class ProgramUnit : uint8_t {
  kAmount = 1,  // cents
  kRate = 2,    // millionths (the rates of the other kinds)
  kCount = 3,   // a whole number: allowances, a date as YYYYMMDD, a letter's character code
};

// Figures that depend on the filing status and the pay period. Each variant serves the statuses
// and pay periods of its masks (bit i: the i-th letter of the program's statuses, or the pay
// period with PeriodIndex i); every pair the program takes has exactly one variant. A row is its
// key and up to three values.
struct ProgramTable {
  ProgramUnit KeyUnit = ProgramUnit::kAmount;
  bool Above = false;  // false: a row applies from its key on; true: only above its key
  uint8_t Columns = 1;
  std::array<ProgramUnit, kMaxTableColumns> ColumnUnits{ProgramUnit::kAmount, ProgramUnit::kAmount,
                                                        ProgramUnit::kAmount};
  struct Variant {
    uint8_t StatusMask = 0;
    uint8_t PeriodMask = 0;
    std::vector<std::array<int32_t, 1 + kMaxTableColumns>> Rows;  // key, then the columns
    friend bool operator==(const Variant&, const Variant&) = default;
  };
  std::vector<Variant> Variants;
  friend bool operator==(const ProgramTable&, const ProgramTable&) = default;
};

enum class ProgramOp : uint8_t {
  kSet = 1,    // D = A
  kAdd,        // D = A + B
  kSub,        // D = A - B
  kMul,        // D = A x B
  kDiv,        // D = A / B (0 when B is 0)
  kMin,        // D = the smaller of A and B
  kMax,        // D = the larger
  kRound,      // D = A to the nearest multiple of B, halves away from zero
  kFloor,      // D = A down to a multiple of B
  kCeil,       // D = A up to a multiple of B
  kLookup,     // D = column X of table A's row for the key B (column 0: the row's key)
  kBracket,    // D = base + rate x (B - start) of table A's row for B (columns base, rate[, start])
  kJump,       // go on at step X
  kIfLess,     // go on at step X when A < B
  kIfAtLeast,  // ... when A >= B
  kIfEqual,    // ... when A = B
  kIfNotEqual,  // ... when A differs from B
  kStop,        // the result is A; nothing more runs
};
inline constexpr uint8_t kLastProgramOp = static_cast<uint8_t>(ProgramOp::kStop);

enum class OperandKind : uint8_t {
  kNone = 0,
  kRegister = 1,  // Value: 0 to 7
  kInput = 2,     // Value: a ProgramInput
  kAmount = 3,    // Value: cents
  kRate = 4,      // Value: millionths
  kCount = 5,     // Value: a whole number
  kTable = 6,     // Value: a table index; as a number, the first row's first column
};

// What a program reads from the parameter block, each as a register number (see
// docs/tax-modules.md for the field behind each).
enum class ProgramInput : uint8_t {
  kWages = 1,
  kPeriods,
  kExemptions,
  kStatus,
  kMisc,
  kMiscRate,
  kMiscAmount,
  kExtra,
  kFederal,
  kSocialSecurity,
  kMedicare,
  kYtdWages,
  kYtdSocialSecurity,
  kYtdMedicare,
  kPayDate,
  kJoint,
  kValue1,
  kValue1Amount,
  kValue2,
  kValue2Rate,
  kLocalYtd,
  kLocalNet,
  kHours,
  kStateTax,
  // The certificate lines (certificate_lines.h): the value of line i is kCertificateFirst + i,
  // whether it is filled in (1 or 0) kCertificateGivenFirst + i.
  kCertificateFirst = 25,
  kCertificateGivenFirst = kCertificateFirst + kCertificateLineSlots,
};
inline constexpr uint8_t kLastProgramInput =
    static_cast<uint8_t>(ProgramInput::kCertificateGivenFirst) + kCertificateLineSlots - 1;

struct ProgramOperand {
  OperandKind Kind = OperandKind::kNone;
  int32_t Value = 0;
  friend bool operator==(const ProgramOperand&, const ProgramOperand&) = default;
};

struct ProgramStep {
  ProgramOp Op = ProgramOp::kSet;
  uint8_t Dest = 0;  // the register written
  uint8_t X = 0;     // a lookup's column (0: the row's key), a jump's target step
  ProgramOperand A, B;
  friend bool operator==(const ProgramStep&, const ProgramStep&) = default;
};

// What the table accepts for one of the employee's inputs. Values are scaled as in the parameter
// block: exemptions whole, Misc and LWH value 2 with four decimals, LWH value 1 with two.
enum class InputUse : uint8_t { kIgnored = 0, kOptional = 1, kRequired = 2 };
struct ProgramInputRule {
  InputUse Use = InputUse::kIgnored;
  int32_t Min = 0;
  int32_t Max = 0;
  std::vector<int32_t> Values;  // when not empty, the only values taken
  std::string Hint;             // at most 32 characters, shown when the value is refused
  friend bool operator==(const ProgramInputRule&, const ProgramInputRule&) = default;
};

inline constexpr uint8_t kProgramNoExtra = 0x01;  // the result is not raised by StateExtra

struct TaxProgram {
  uint8_t Flags = 0;
  std::string Statuses;  // the filing status letters taken; empty: any status, none needed
  uint8_t PeriodMask = kAllPayPeriods;
  std::string StatusHint;
  std::string PeriodHint;
  ProgramInputRule Exemptions;
  ProgramInputRule Misc;
  ProgramInputRule Value1;
  ProgramInputRule Value2;
  std::vector<ProgramTable> Tables;
  std::vector<ProgramStep> Steps;
  friend bool operator==(const TaxProgram&, const TaxProgram&) = default;
};

// Reads and validates a program body (exactly its bytes). `local` says which kind it is: a state
// program may not read the local inputs nor a local program the state ones. Returns an empty
// view when the body is well formed, otherwise what is wrong with it.
std::string_view DecodeTaxProgram(std::span<const uint8_t> body, bool local, TaxProgram& out);
void EncodeTaxProgram(const TaxProgram& program, std::vector<uint8_t>& out);

// Runs the program on the parameter block and returns the call's result in cents (never
// negative): the state amount before StateExtra, or the local amount.
int32_t RunTaxProgram(const TaxProgram& program, bool local, const TaxParams& params);

// Which of the employee's inputs a table refuses, for the message that names the field.
enum class TableInput : uint8_t {
  kPayPeriod,
  kFilingStatus,
  kExemptions,
  kMisc,
  kLocalValue1,
  kLocalValue2,
  kCertificateLine,  // a line of the State Certificate window (CertificateLine below)
};

struct TableInputProblem {
  TableInput Field = TableInput::kPayPeriod;
  std::string Line1;  // "Check <field> For <code>:"
  std::string Line2;  // the table's hint: what it takes
  int CertificateLine = -1;  // kCertificateLine: which line (certificate_lines.h)
};

// The employee's inputs as a table sees them, read from the record's texts as the withholding
// steps read them.
struct TableInputs {
  int PeriodIndex = -1;  // 0 to 6 for D W B S M Q Y; -1 for anything else
  char Status = ' ';     // the first character of the filing status field
  int32_t Exemptions = 0;
  bool ExemptionsGiven = false;
  int32_t Misc = 0;  // with four decimals
  bool MiscGiven = false;
  int32_t Value1 = 0;  // with two decimals
  bool Value1Given = false;
  int32_t Value2 = 0;  // with four decimals
  bool Value2Given = false;
};

// The first input that the program refuses, in the order pay period, filing status, exemptions,
// Misc (state) or value 1, value 2 (local); nothing when every input is one it takes. `code` is
// the table code named in the message.
std::optional<TableInputProblem> CheckProgramInputs(const TaxProgram& program, bool local,
                                                    const TableInputs& in, std::string_view code);

// The input a source names ("wages", "misc-rate", "il-line2", ...).
std::optional<ProgramInput> ProgramInputByName(std::string_view name);
// The certificate lines whose value or "given" input a step of the program reads (bit i: line i):
// the lines of the form that the table stands for.
uint16_t CertificateLinesRead(const TaxProgram& program);
// Whether a program of the kind may read the input.
bool ProgramMayRead(ProgramInput input, bool local);

}  // namespace wl
