// The state programs withheld from wages beside the income tax (disability and paid leave
// insurance, the employee shares of unemployment insurance) and the state's unemployment wage
// base, carried as an optional part of each state module: the figures of every program, and
// StatePrograms, which figures one pay's line of each program the company takes part in.
// Nothing here knows one state from another: every figure and rule is data of the module.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wl {

// The part ends the body of a state module (kinds 2, 3 and 6) whose flags byte, the body's first,
// has kProgramPartFlag: the kind's tables, then the part, then the part's size (16 bits). The
// part is the signature, a format version, the size of the rest (16 bits), then the rest (layout
// in docs/tax-modules.md). A module without the flag has no part and reads as before.
inline constexpr uint8_t kProgramPartFlag = 0x80;
inline constexpr std::string_view kProgramPartSignature = "WLSP";
inline constexpr uint8_t kProgramPartFormat = 1;
inline constexpr std::size_t kProgramPartHeaderSize = 7;
inline constexpr int kMaxStatePrograms = 8;
inline constexpr int kMaxProgramTiers = 4;
inline constexpr std::size_t kMaxProgramIdLength = 8;
inline constexpr std::size_t kMaxProgramNameLength = 16;
inline constexpr std::size_t kMaxProgramLabelLength = 12;
inline constexpr std::size_t kMaxProgramTextLength = 255;

// What a program is to the rest of the pay.
enum class ProgramRole : uint8_t {
  kInsurance = 0,     // paid leave or long-term care insurance
  kUnemployment = 1,  // the employee's share of unemployment insurance
  kDisability = 2,    // the state's disability insurance (at most one program of a state)
};

inline constexpr uint8_t kProgramPrivatePlan = 0x01;  // a private plan may take the state's place

inline constexpr uint8_t kTierClaimed = 0x01;     // applies only when the company claims it
inline constexpr uint8_t kTierNotCovered = 0x02;  // the employer is not covered: nothing at all

// The rates of one employer size. The employee's rate is EmployeeRate x EmployeeShare (both
// millionths: a premium of 1.13 % of which the employee pays 71.43 %), the employer's likewise.
// UpTo is the largest number of employees the tier serves (0: any number).
struct ProgramTier {
  uint16_t UpTo = 0;
  uint8_t Flags = 0;
  uint32_t EmployeeRate = 0;
  uint32_t EmployeeShare = 1000000;
  uint32_t EmployerRate = 0;
  uint32_t EmployerShare = 1000000;
  friend bool operator==(const ProgramTier&, const ProgramTier&) = default;
};

struct StateProgram {
  std::string Id;     // short key, unique in the state: "di", "fli", "pfml", ...
  std::string Name;   // the name of the pay's line, "NJ DI"
  std::string Label;  // the state's own label in box 14 of the W-2, "DI"
  // Box 14 label with a private plan ("DI P.P."; box 14 then reads "DI P.P. #" and the plan's
  // number); empty: the program's own label.
  std::string PrivatePlanLabel;
  ProgramRole Role = ProgramRole::kInsurance;
  uint8_t Flags = 0;
  // Yearly wage bases of the employee's and the employer's share (0: none), and the most the
  // employee pays in a year (0: no such limit).
  int32_t EmployeeBase = 0;
  int32_t EmployerBase = 0;
  int32_t EmployeeYearMax = 0;
  // Limits of one pay, by pay period (D W B S M Q Y; 0: none): the wages of the employee's share
  // and the employee's amount.
  std::array<int32_t, 7> PeriodWageCap{};
  std::array<int32_t, 7> PeriodEmployeeMax{};
  // Tried in order; the first whose size and claim fit applies. The last serves every employer.
  std::vector<ProgramTier> Tiers;
  std::string Source;  // the publication the figures come from
  std::string Note;    // what is not confirmed for the year, or empty
  friend bool operator==(const StateProgram&, const StateProgram&) = default;
};

struct StateProgramSet {
  bool Present = false;  // the module carries the part at all
  int32_t SuiBase = 0;   // the state's unemployment wage base of the year (0: not shipped)
  std::string SuiNote;   // where the base comes from, or why none is shipped
  std::vector<StateProgram> Programs;
  const StateProgram* Find(std::string_view id) const;
  friend bool operator==(const StateProgramSet&, const StateProgramSet&) = default;
};

// The part's bytes (none when the set is not Present).
std::vector<uint8_t> EncodeStateProgramPart(const StateProgramSet& set);
// Reads a part that starts at `bytes` and returns the number of bytes it takes through `used`;
// an empty view when it is sound, otherwise what is wrong with it.
std::string_view DecodeStateProgramPart(std::span<const uint8_t> bytes, StateProgramSet& out,
                                        std::size_t& used);
// Whether `bytes` start with a part (its signature); the description after a module's tables
// skips it by its size.
bool StartsWithProgramPart(std::span<const uint8_t> bytes);
// Every value of a set that the program refuses (the decoder's and the source's check).
std::string_view CheckStateProgramSet(const StateProgramSet& set);

// --- One pay --------------------------------------------------------------------------------

// The company's choice for one program of the state (its settings per state).
enum class ProgramChoice : uint8_t {
  kNotTaken = 0,    // the program is not withheld
  kTaken = 1,       // withheld at the state's rates
  kPrivatePlan = 2  // a private plan takes its place: nothing is withheld through the state's
};
struct CompanyProgramChoice {
  std::string Id;
  ProgramChoice Choice = ProgramChoice::kNotTaken;
  std::string PlanNumber;  // the private plan's number, for box 14
  bool HasEmployerRate = false;
  uint32_t EmployerRate = 0;  // millionths: the employer's own rate from its notice
};
struct CompanyPrograms {
  int Employees = 0;           // the employer's size for the state's rules; 0: not given, which
                               // takes the rule of the largest employers
  bool SmallEmployer = false;  // claims the reduced rate of a tier marked claimed
  std::vector<CompanyProgramChoice> Programs;
};

// The wages of one program in this pay and the program's own sums of the year before it.
struct ProgramWages {
  std::string Id;
  int32_t Wages = 0;        // this pay's wages subject to the program
  int32_t YtdWages = 0;     // the program's wages of the year before this pay
  int32_t YtdEmployee = 0;  // the employee amounts of the program withheld so far this year
  int32_t YtdEmployer = 0;  // the employer amounts so far
};
struct ProgramPay {
  int PeriodIndex = -1;                // 0 to 6 for D W B S M Q Y
  bool OwnSdiRate = false;             // the employee has an SDI rate of his own (Edit SDI/LWH)
  std::vector<ProgramWages> Programs;  // a program not named here has no wages in this pay
};

enum class ProgramStatus : uint8_t {
  kWithheld = 0,     // figured at the state's rates (the amounts may still be 0)
  kPrivatePlan = 1,  // a private plan takes the state's place: no amounts
  kOwnSdiRate = 2,   // the employee's own SDI rate stands in for it: no amounts
  kNotCovered = 3,   // the employer's size is not covered: no amounts
};

struct StateProgramLine {
  std::string Id;
  std::string Name;
  std::string Label;  // box 14: the plan label with a private plan
  std::string PlanNumber;
  ProgramRole Role = ProgramRole::kInsurance;
  ProgramStatus Status = ProgramStatus::kWithheld;
  int32_t Wages = 0;            // this pay's wages subject to the program
  int32_t EmployeeTaxable = 0;  // the part of them under the employee's base and limits
  int32_t EmployerTaxable = 0;  // the part under the employer's base
  int32_t EmployeeAmount = 0;
  int32_t EmployerAmount = 0;
  friend bool operator==(const StateProgramLine&, const StateProgramLine&) = default;
};

// One line per program of `set` that the company takes part in (kTaken or kPrivatePlan), in the
// module's order. An employee with an SDI rate of his own (Edit SDI/LWH) keeps it, as before,
// for every insurance program of his state (disability, paid leave, long-term care): those lines
// keep their wages but no amounts, so that a program is never withheld twice, whichever of them
// the one rate was set up for; the employee's share of unemployment insurance is withheld. A pay
// period outside D to Y gives lines without amounts.
std::vector<StateProgramLine> StatePrograms(const StateProgramSet& set,
                                            const CompanyPrograms& company, const ProgramPay& pay);

// The tier of a program that serves the company.
const ProgramTier& ProgramTierFor(const StateProgram& program, const CompanyPrograms& company);

}  // namespace wl

namespace wl {

// For listings: a rate in millionths as a percentage ("0.425%", "1.13% x 71.43%" with a share),
// an amount as dollars ("44,800.00"), and a program's figures in one line ("employee 0.19% up to
// 171,100.00; employer 0.5% up to 44,800.00; private plan allowed").
std::string ProgramRateText(uint32_t rate, uint32_t share = 1000000);
std::string ProgramAmountText(int32_t cents);
std::string DescribeStateProgram(const StateProgram& program);
std::string_view ProgramRoleName(ProgramRole role);

}  // namespace wl
