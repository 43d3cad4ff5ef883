// WAGELINE.EMX, the employees' companion file: what an employee record has no room for, one line
// per employee number (companion_file.h gives the line format and the rules of reading and
// writing):
//
//   N TAB 1 TAB last=NNNN TAB checksum      the highest employee number ever given (first line)
//   T TAB 1 TAB key=value ... TAB checksum  the template's values, which a new employee starts with
//   E TAB 1 TAB no=NNNN TAB key=value ... TAB checksum   one employee's values
//
// Keys are named by what they hold (il.line2, ot.rate, tips.occupations, ...: the screens and the
// pay computation know them); a key this program does not know is kept and written back. An
// employee without a line, or a file that is missing, means nothing beyond the record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/companion_file.h"
#include "data/employee_file.h"
#include "platform/dos.h"

namespace wl {

inline constexpr const char* kEmployeeExtrasFileName = "WAGELINE.EMX";
inline constexpr char kEmployeeLineKind = 'E';
inline constexpr char kTemplateLineKind = 'T';
inline constexpr char kNumbersLineKind = 'N';
inline constexpr std::string_view kEmployeeNoKey = "no";
inline constexpr std::string_view kLastNumberKey = "last";

// One employee's (or the template's) values: every key of the line but its number, in order.
struct EmployeeExtras {
  std::vector<std::pair<std::string, std::string>> Values;

  std::string_view Get(std::string_view key) const {
    for (const auto& [k, v] : Values)
      if (k == key) return v;
    return {};
  }
  // Replaces the key's value or adds the key; an empty value removes it.
  void Set(std::string_view key, std::string_view value);
  bool Empty() const { return Values.empty(); }
  friend bool operator==(const EmployeeExtras&, const EmployeeExtras&) = default;
};

// The values of the employee with `number`: nothing when the file has no readable line for it.
std::optional<EmployeeExtras> FindExtras(const CompanionFile& file, std::string_view number);
// The template's values (none when there is no readable template line).
EmployeeExtras TemplateExtras(const CompanionFile& file);

// The line of the file that makes the values of employee `number` unknown: a damaged line that
// names the number, or, for an employee without a readable line, a damaged line whose number
// cannot be made out (it may be theirs). 0 when there is none. Paying the employee waits until
// the employee has been edited and saved, which replaces the line.
int DamagedLineFor(const CompanionFile& file, std::string_view number);

// Stores the employee's values (an empty `number`: the template's), replacing the readable line
// of that number and every damaged line that names it; a new line goes at the end. The keys are
// written in the order of `extras`.
void PutExtras(CompanionFile& file, std::string_view number, const EmployeeExtras& extras);

// The highest employee number that the file says was ever given: its count, and every number of
// its lines (damaged ones included, as far as they can be read). 0 for none.
uint32_t HighestNumberInExtras(const CompanionFile& file);
// Whether the file holds its count line (a missing or damaged one leaves the count unknown).
bool HasNumberCount(const CompanionFile& file);
// Sets the count line (the file's first line) to `highest`.
void SetNumberCount(CompanionFile& file, uint32_t highest);

// Reads and writes WAGELINE.EMX in the current drive (see companion_file.h).
CompanionRead ReadEmployeeExtras(Dos& dos, CompanionFile& out);
bool WriteEmployeeExtras(Dos& dos, const CompanionFile& file);

// The highest employee number the journal names (its lines' "no" keys); 0 for none or no journal.
uint32_t HighestJournaledNumber(Dos& dos);

// Gives a number to every employee of the open file that has none (an older file, or a number
// that is damaged or that an earlier record already holds), before the file is first written in
// this opening; the records that get one change in that field only. The new highest number is
// written to WAGELINE.EMX before the records, so that a number is never given twice even when
// the program is stopped in between. Later calls in the same opening do nothing. False when the
// files could not be read or written.
bool GiveEmployeeNumbers(EmployeeFile& f);

// A number for a new employee, one above every number ever given (the file's count, every
// number of the employee file, of WAGELINE.EMX and, when the count is missing, of the journal),
// stored as the new count in `extras` (the caller writes the file before the record). The other
// employees are left as they are. Nothing when every number is taken or the file cannot be
// read.
std::optional<std::string> NewEmployeeNumber(EmployeeFile& f, CompanionFile& extras);

}  // namespace wl
