// The events of the payroll journal, each one line of WAGELINE.JNL (format in journal_format.h):
//
//   P  a paycheck booked into an employee's year-to-date totals
//   X  a line whose change did not happen after all (the record or file could not be written)
//   U  "Clear Last Payroll": the employee's last paycheck taken back, the totals restored
//   H  a hand edit of an employee's year-to-date totals (old and new amounts)
//   C  WLCLEAR: every employee's year-to-date totals cleared
//   R  an employee's social security number or name changed (the journal's name for them)
//   M  a check written by hand outside the program, booked into the totals afterwards
//   O  opening balances: each tax's wages of the year set by hand, the totals unchanged
//   D  an employee deleted from the employee file, with the totals the record held
//
// Employees are named by social security number and name, never by record number (records move
// when the file is sorted or an employee is deleted); lines written since employees have numbers
// also carry the employee's number (EmployeeNo, empty in older lines). Year-to-date amounts are
// the wide values (the field's text plus its high character).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "journal/journal_format.h"
#include "platform/machine.h"
#include "ui/number_text.h"

namespace wl {

// A short text of the record kept inside an event (a table code, an account suffix, a W-2 code,
// a date): at most 15 bytes, so that a large journal reads without a heap block per field. A
// longer value is cut.
class ShortText {
 public:
  static constexpr std::size_t kMax = 15;
  ShortText() = default;
  ShortText(std::string_view s) { Assign(s); }  // NOLINT: a text converts as it reads
  ShortText(const char* s) : ShortText(std::string_view(s)) {}         // NOLINT
  ShortText(const std::string& s) : ShortText(std::string_view(s)) {}  // NOLINT
  void Assign(std::string_view s) {
    size_ = static_cast<uint8_t>(s.size() < kMax ? s.size() : kMax);
    bytes_.fill('\0');
    if (size_ > 0) std::memcpy(bytes_.data(), s.data(), size_);
  }
  std::string_view View() const { return {bytes_.data(), size_}; }
  operator std::string_view() const { return View(); }  // NOLINT
  std::string Str() const { return std::string(View()); }
  bool empty() const { return size_ == 0; }
  // The bytes past the text are always 0 (Assign clears them), so that two texts are the same
  // when their 16 bytes are: two words compared, without a call.
  friend bool operator==(const ShortText& a, const ShortText& b) {
    uint64_t x[2], y[2];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
  }
  friend bool operator==(const ShortText& a, std::string_view b) { return a.View() == b; }
  friend bool operator==(const ShortText& a, const char* b) { return a.View() == b; }
  friend std::ostream& operator<<(std::ostream& out, const ShortText& t) { return out << t.View(); }

 private:
  std::array<char, kMax> bytes_{};
  uint8_t size_ = 0;
};
static_assert(sizeof(ShortText) == 16 && std::is_trivially_copyable_v<ShortText>);

// The nine year-to-date totals, in record order.
enum class YtdItem : uint8_t { kGross, kFwh, kSwh, kLwh1, kLwh2, kSdi, kSui, kFica, kMcare };
inline constexpr std::size_t kYtdItemCount = 9;
using YtdAmounts = std::array<Money, kYtdItemCount>;
// "gross", "fwh", ... as the journal names them.
std::string_view YtdItemKey(YtdItem item);

// The taxes whose wages a paycheck records, in the bit order of the adjustment tax masks.
enum class TaxItem : uint8_t { kFwh, kSwh, kLwh, kSdi, kSui, kFuta, kFica, kMcare };
inline constexpr std::size_t kTaxItemCount = 8;
using TaxWages = std::array<Money, kTaxItemCount>;
std::string_view TaxItemKey(TaxItem item);

// A text of one or more decimal digits (at most nine) as its number; false for anything else.
bool ParseDigits(std::string_view s, int& out);
// Dates as a sortable number YYYYMMDD.
constexpr int32_t DateKey(const Date& d) { return d.year * 10000 + d.month * 100 + d.day; }
// YYYY-MM-DD, and back (false for anything else, or a day that does not exist).
std::string IsoDate(const Date& d);
bool ParseIsoDate(std::string_view text, Date& out);
// An MM/DD/YY date of the data files: years 80 to 99 are 1980 to 1999, the others 2000 to 2079
// (the years a PC's clock can hold). False when it is not such a date.
bool ParseRecordDate(std::string_view text, Date& out);

struct PaycheckAdjustment {
  Money Value = 0;
  char Type = ' ';  // 'G' gross, 'N' net, anything else: counts only in the net pay
  std::string Category;
  std::string Description;
  uint16_t TaxMask = 0;  // a set bit: the adjustment is not part of that tax's wages
  friend bool operator==(const PaycheckAdjustment&, const PaycheckAdjustment&) = default;
};

// A deduction: its amount and host account suffix. A deduction taken before some taxes (which
// lowers their wages) carries its Form W-2 box 12 code and the taxes in PreTaxMask.
struct PaycheckDeduction {
  Money Amount = 0;
  ShortText Account;
  ShortText W2Code;
  uint16_t PreTaxMask = 0;
  friend bool operator==(const PaycheckDeduction&, const PaycheckDeduction&) = default;
};

// A state program of the paycheck's state (its disability, paid leave or unemployment insurance)
// that the company takes part in (WAGELINE.STX): which program, its name and box 14 label, a
// private plan's number, how it stood in this pay, the wages it saw (those of SDI for the
// insurance programs, of SUI for the unemployment ones) with the part of them under its wage
// bases, and the employee's and the employer's amounts.
inline constexpr std::size_t kMaxPaycheckPrograms = 8;
struct PaycheckProgram {
  ShortText Id;            // the program's id in the state's tax table: "di"
  std::string Name;        // the name of the pay's line: "NJ DI"
  ShortText Label;         // box 14 of the W-2: "DI" (with a private plan: "DI P.P.")
  std::string PlanNumber;  // a private plan's number
  char Kind = 'I';    // 'U' the employee's unemployment share, 'D' disability, 'I' other insurance
  char Status = 'W';  // 'W' figured at the state's rates, 'P' a private plan takes its place,
                      // 'O' the employee's own SDI rate stands in for it, 'X' not covered
  Money Wages = 0;    // this pay's wages subject to the program
  Money EmployeeTaxable = 0;  // the part under the employee's wage base and limits
  Money EmployerTaxable = 0;  // the part under the employer's wage base
  Money Employee = 0;         // withheld from the employee
  Money Employer = 0;         // the employer's share
  friend bool operator==(const PaycheckProgram&, const PaycheckProgram&) = default;
};

struct PaycheckEvent {
  Date PayDate;
  std::string Ssn;
  std::string Name;
  char PayPeriod = ' ';
  // This payroll's entries: hours in hundredths at the three rates, the rates, the salary hours
  // as entered, and the commission base with its percentage text.
  std::array<int32_t, 3> Hours{};
  std::array<Money, 3> Rates{};
  ShortText SalaryHours;
  Money CommissionBase = 0;
  ShortText CommissionPct;
  int32_t TotalHours = 0;  // hundredths

  Money GrossPay = 0;       // from the rates, commission and salary
  Money GrossWages = 0;     // what the year-to-date gross gathers
  Money AdjustedGross = 0;  // GrossPay plus every gross adjustment
  Money NetPay = 0;
  std::array<PaycheckAdjustment, 2> Adjustments;

  // Withheld from the employee, with the table codes used.
  Money Fwh = 0, Swh = 0, Lwh1 = 0, Lwh2 = 0, Sdi = 0, Sui = 0, Fica = 0, Mcare = 0;
  ShortText SwhTable, Lwh1Table, Lwh2Table;
  // The employer's shares.
  Money CompanyFica = 0, CompanyMcare = 0, CompanySdi = 0, CompanySui = 0, Futa = 0;
  // The employee's own two deductions, the two the company takes from everyone, and the two the
  // employer pays.
  std::array<PaycheckDeduction, 2> EmployeeDeductions;
  std::array<PaycheckDeduction, 2> CompanyDeductions;
  std::array<PaycheckDeduction, 2> EmployerDeductions;

  // The wages subject to each tax in this pay (after the masks, before any yearly ceiling; 0
  // when the employee is left out of the tax) and the part under the yearly ceiling.
  TaxWages SubjectWages{};
  TaxWages TaxableWages{};

  // The employee's totals and last pay date before this paycheck.
  YtdAmounts YtdBefore{};
  ShortText LastPayDateBefore;

  // Beyond the described paycheck: the cash tips the employee reported (part of every tax's
  // wages above, not of the gross), the employee's tipped occupation codes ("102,101"), the
  // qualified overtime compensation, and what of the tips' own taxes the pay could not cover (by
  // tax; both local taxes under kLwh).
  Money Tips = 0;
  ShortText TipOccupations{};
  Money QualifiedOvertime = 0;
  TaxWages Uncollected{};
  // The state programs of the paycheck's state (SwhTable) that the company takes part in, in the
  // order of the state's tax table; none for a state without settings of its own. Their amounts
  // are not part of the year-to-date totals (Sdi and Sui above are the record's).
  std::vector<PaycheckProgram> Programs;
  // What the programs withheld from the employee, and what the employer paid for them.
  Money ProgramsEmployee() const;
  Money ProgramsEmployer() const;

  // What this paycheck adds to each year-to-date total.
  YtdAmounts YtdAdded() const;
  ShortText EmployeeNo{};  // the employee's number (empty in lines from before numbers)
  // A check written by hand outside the program and booked afterwards (a line of kind M): the
  // withholding as written, the employer's shares as the pay computation figures them. It is
  // never the employee's last payroll: "Clear Last Payroll" does not take it back.
  bool ByHand = false;
  friend bool operator==(const PaycheckEvent&, const PaycheckEvent&) = default;
};

struct VoidEvent {
  uint32_t LineId = 0;  // the checksum of the line taken back
  Date Day;
  std::string Ssn;
  std::string Name;
  ShortText EmployeeNo{};  // the employee's number (empty in lines from before numbers)
  friend bool operator==(const VoidEvent&, const VoidEvent&) = default;
};

struct UndoEvent {
  Date Day;  // the day of the undo
  std::string Ssn;
  std::string Name;
  std::string ClearedPayDate;  // LastPayDate before the undo (MM/DD/YY): the check taken back
  YtdAmounts Restored{};       // the totals after the undo
  std::string RestoredPayDate;
  ShortText EmployeeNo{};  // the employee's number (empty in lines from before numbers)
  friend bool operator==(const UndoEvent&, const UndoEvent&) = default;
};

struct YtdEditEvent {
  Date Day;
  std::string Ssn;
  std::string Name;
  YtdAmounts Old{};
  YtdAmounts New{};
  ShortText EmployeeNo{};  // the employee's number (empty in lines from before numbers)
  // Each tax's wages of the year as the screen showed them before the edit and as the edit left
  // them. Lines written before the program kept each tax's wages have none (HasWages false):
  // their change of the totals reaches no form.
  bool HasWages = false;
  TaxWages OldWages{};
  TaxWages NewWages{};
  friend bool operator==(const YtdEditEvent&, const YtdEditEvent&) = default;
};

// Opening balances: each tax's wages of the year set by hand (a start in mid-year, totals from
// before the journal), the totals themselves unchanged.
struct OpeningEvent {
  Date Day;
  std::string Ssn;
  std::string Name;
  ShortText EmployeeNo{};
  YtdAmounts Totals{};  // the employee's totals as they stood
  TaxWages OldWages{};  // each tax's wages of the year before the change
  TaxWages NewWages{};  // and after it
  friend bool operator==(const OpeningEvent&, const OpeningEvent&) = default;
};

// An employee deleted from WAGELINE.TXT, with the totals and last pay date the record held.
struct DeleteEvent {
  Date Day;
  std::string Ssn;
  std::string Name;
  ShortText EmployeeNo{};
  YtdAmounts Totals{};
  ShortText LastPayDate{};
  friend bool operator==(const DeleteEvent&, const DeleteEvent&) = default;
};

struct ClearEvent {
  Date Day;
  int32_t Employees = 0;  // records cleared
  friend bool operator==(const ClearEvent&, const ClearEvent&) = default;
};

struct RenameEvent {
  Date Day;
  std::string FromSsn;
  std::string FromName;
  std::string Ssn;
  std::string Name;
  ShortText EmployeeNo{};  // the employee's number, the same before and after
  friend bool operator==(const RenameEvent&, const RenameEvent&) = default;
};

using JournalEvent = std::variant<PaycheckEvent, VoidEvent, UndoEvent, YtdEditEvent, ClearEvent,
                                  RenameEvent, OpeningEvent, DeleteEvent>;

// The journal line of each event (line end included).
std::string JournalLine(const PaycheckEvent& e);
std::string JournalLine(const VoidEvent& e);
std::string JournalLine(const UndoEvent& e);
std::string JournalLine(const YtdEditEvent& e);
std::string JournalLine(const ClearEvent& e);
std::string JournalLine(const RenameEvent& e);
std::string JournalLine(const OpeningEvent& e);
std::string JournalLine(const DeleteEvent& e);

// The event of a parsed line. Empty string on success, otherwise why the line is not an event.
std::string DecodeJournalEvent(const JournalFields& fields, JournalEvent& out);

// A key of a line as the number the paycheck decoder tells keys apart by.
uint64_t JournalKeyCode(std::string_view key);

// Some of a paycheck line's keys (always with its date, number and names), for reading only what
// a reader needs of a line already known to be readable.
class PaycheckKeys {
 public:
  PaycheckKeys(std::initializer_list<std::string_view> keys);
  bool Has(uint64_t code) const {
    for (std::size_t i = Slot(code);; i = (i + 1) % kSlots) {
      if (slots_[i] == code) return true;
      if (slots_[i] == 0) return false;
    }
  }

 private:
  static constexpr std::size_t kSlots = 128;
  static std::size_t Slot(uint64_t code) { return (code * 0x9E3779B97F4A7C15ull) >> 57; }
  std::array<uint64_t, kSlots> slots_{};
};

// A paycheck line (without its line end) of this format whose first key is its date, read
// straight from its text into `e` with its checksum: the quick way for the lines as they are
// written. False for any other line, and for a line with anything wrong with it (whose reason
// DecodeJournalEvent gives); `e` is then of no use. With `only`, the keys of a line read before
// (whose values are known to be sound): the others are passed over.
bool DecodePaycheckLine(std::string_view line, PaycheckEvent& e, uint32_t& checksum,
                        const PaycheckKeys* only = nullptr);

// A paycheck line's fields read one at a time, in the order of the line, by the rules of
// DecodeJournalEvent, for a reader that splits the line itself. (Every key a paycheck knows is one
// line of PaycheckFields::Field.)
class PaycheckFields {
 public:
  // `e` becomes a blank paycheck that the fields fill in.
  explicit PaycheckFields(PaycheckEvent& e);
  // The pay date (the value of the line's first date key).
  bool Date(std::string_view value);
  // One field, `code` its JournalKeyCode; false when the value of a key it knows is malformed.
  bool Field(uint64_t code, std::string_view key, std::string_view value);
  // After the last field: empty, or why the line is not a paycheck.
  std::string Finish();

 private:
  friend bool DecodePaycheckLine(std::string_view line, PaycheckEvent& e, uint32_t& checksum,
                                 const PaycheckKeys* only);
  bool Take(uint64_t code, std::string_view key, std::string_view value);
  bool Taxable(std::size_t tax, std::string_view value);
  // A key of the state programs (its low two bytes "sp"); false when its value is malformed.
  bool ProgramField(uint64_t code, std::string_view key, std::string_view value);
  // State program `n` (0 for "sp1"), named by the line from now on.
  PaycheckProgram& Program(std::size_t n);
  bool ProgramId(std::size_t n, std::string_view value);
  bool ProgramKind(std::size_t n, std::string_view value);
  bool ProgramStatus(std::size_t n, std::string_view value);
  bool ProgramTaxable(std::size_t n, bool employer, std::string_view value);
  [[gnu::cold]] void Malformed(std::string_view key);
  PaycheckEvent& e_;
  std::array<bool, kTaxItemCount> taxable_set_{};
  // One bit per state program: named by the line, and with its taxable wages of the employee
  // and of the employer given.
  uint8_t programs_seen_ = 0, employee_taxable_ = 0, employer_taxable_ = 0;
  bool date_seen_ = false;
  std::string error_;
};

// How the journal names an employee across events: the digits of the social security number,
// or the upper-case name when the number has none.
std::string EmployeeKey(std::string_view ssn, std::string_view name);
// The same into `key` (whose room is reused).
void AssignEmployeeKey(std::string& key, std::string_view ssn, std::string_view name);
// "XXX-XX-6789": the last four digits only, for reports.
std::string MaskedSsn(std::string_view ssn);

}  // namespace wl
