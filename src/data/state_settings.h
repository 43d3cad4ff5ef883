// WAGELINE.STX, the company's settings per state: one line per state the company pays in, with
// the state's withholding and unemployment account numbers, the employer's SUI rate, the state's
// SUI wage base, the employer's size, and the state programs that apply (with any private plan
// and the employer's own rate). It is a companion file (companion_file.h), in the journal's line
// format:
//
//   S TAB 1 TAB st=NJ TAB wh.acct=... TAB ui.acct=... TAB sui.rate=2.6825 TAB sui.base=44800.00
//     TAB employees=12 TAB small=Y TAB prog.di=P TAB plan.di=12345 TAB errate.di=0.25 ... CHECKSUM
//
// (layout in docs/companion-files.md). The file is read tolerantly: keys this program does not
// know are kept and written back; a line that does not read (a checksum that does not match, a
// later version, a value that is not of its form, a state given twice) is kept as it stands,
// reported by its number, and blocks pay only for the state it names. It is written whole,
// through a temporary file renamed over the old one, never written through what stands at the
// temporary file's name. No file means that no state has settings
// of its own: every employee is paid with Set Up Company's SUI lines, as before.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/companion_file.h"
#include "data/records.h"
#include "platform/dos.h"
#include "ui/number_text.h"

namespace wl {

inline constexpr const char* kStateSettingsFileName = "WAGELINE.STX";
inline constexpr char kStateSettingsKind = 'S';
// The format version the lines are written in and the highest that is read.
inline constexpr int kStateSettingsVersion = 1;
inline constexpr std::size_t kMaxAccountLength = 20;
inline constexpr std::size_t kMaxPlanNumberLength = 12;

// The company's choice for one program of the state.
struct StateProgramSetting {
  std::string Id;            // the program's id in the state's tax module ("di", "fli", ...)
  char Choice = 'N';         // Y: withheld, N: not withheld, P: a private plan takes its place
  std::string PlanNumber;    // the private plan's number (box 14)
  std::string EmployerRate;  // the employer's own rate in percent as typed; empty: the state's
  friend bool operator==(const StateProgramSetting&, const StateProgramSetting&) = default;
};

struct StateSetting {
  std::string State;  // the state's table code, "NJ"
  std::string WithholdingAccount;
  std::string UnemploymentAccount;
  std::string SuiRate;         // the employer's SUI rate in percent as typed; empty: none
  Money SuiBase = 0;           // the state's SUI wage base; 0: no ceiling
  int Employees = 0;           // the employer's size for the state's rules; 0: not given
  bool SmallEmployer = false;  // claims a state's reduced small-employer rate
  std::vector<StateProgramSetting> Programs;
  std::vector<std::pair<std::string, std::string>> OtherKeys;  // not known here: kept
  const StateProgramSetting* Program(std::string_view id) const;
  friend bool operator==(const StateSetting&, const StateSetting&) = default;
};

struct StateSettingsEntry {
  int Number = 0;  // the line's number in the file as read; 0 for a line added since
  bool Damaged = false;
  StateSetting Setting;  // a line that reads
  std::string Reason;    // why a damaged line does not read
  std::string State;     // a damaged line's state as far as it can be made out; may be empty
  CompanionEntry Kept;   // a damaged line as it was read, written back as it stands
};

struct StateSettingsFile {
  bool Exists = false;
  std::vector<StateSettingsEntry> Entries;
  // The state's settings, when a sound line has them.
  const StateSetting* Find(std::string_view state) const;
  StateSetting* Find(std::string_view state);
  // Whether a damaged line stands in the way of paying an employee of `state`: one that names the
  // state, or one whose state cannot be made out when the state has no sound line of its own
  // (the damaged line may be its line).
  bool Blocks(std::string_view state) const;
  // Replaces the state's sound line, or adds one at the end.
  void Put(const StateSetting& setting);
  // Removes the entry at `index` (a sound line or a damaged one).
  void Remove(std::size_t index);
};

// Whether a text is a state code as the file keeps it: two upper-case letters or digits.
bool ValidStateCode(std::string_view code);
// Whether a text is a percentage as the file keeps it: digits with at most one point, at most 8
// characters ("2.6825", "0.5").
bool ValidPercentText(std::string_view text);

// The entries of a file's text (companion_file.h); blank lines are skipped.
StateSettingsFile ParseStateSettings(std::string_view text);
// The file's text: each sound line written anew, each damaged line as it was read.
std::string StateSettingsText(const StateSettingsFile& file);
// One line as written, line end included.
std::string StateSettingLine(const StateSetting& setting);

enum class StateSettingsRead {
  kRead,     // read (it may hold damaged lines)
  kMissing,  // no file: no state has settings of its own
  kFailed,   // the file is there but cannot be read
};
StateSettingsRead ReadStateSettings(Dos& dos, StateSettingsFile& out);
// Writes the file whole; false, with the old file as it was, when it cannot be written.
bool WriteStateSettings(Dos& dos, const StateSettingsFile& file);

// How SUI is figured for an employee of `state`. A state with a sound line of its own takes the
// employer's rate and the state's base from it, and has no employee SUI line (a state whose
// employees pay a share, NJ, PA or AK, withholds it as its unemployment program, when the
// company takes it); every other state uses Set Up Company's four SUI fields as they are.
struct SuiTerms {
  bool OwnSettings = false;  // the state's line applies
  bool Blocked = false;      // a damaged line may be the state's: no pay until it is mended
  std::string EmployerRate;  // percent texts, as AmountOrPercent reads them with "%" appended
  Money EmployerBase = 0;    // 0: no ceiling
  std::string EmployeeRate;
  Money EmployeeBase = 0;
};
SuiTerms SuiTermsFor(const StateSettingsFile& file, const CompanySettings& company,
                     std::string_view state);

}  // namespace wl
