// The paychecks that were booked but whose check never reached the host's register: the program
// ended while the check was being typed (a closed terminal, a killed process, a power cut), or
// the host could not write its register. At every start WAGELINE compares the journal's new
// paychecks with the register's new checks and keeps the ones still missing in WAGELINE.CHK, so
// that each is announced at every start until it is resolved:
//
//   - its check is found in the register: a check to the same payee for the same amount (the one
//     Wageline typed, or one the user wrote by hand);
//   - "Clear Last Payroll" took it back (an undo line of the journal for the employee, while it
//     was the employee's last paycheck);
//   - its booking was taken back because its record was never written (a void line).
//
// WAGELINE.CHK is derived and can be made again: it holds how far the journal and the register
// have been compared (each position with a checksum of what stands before it, so that a journal
// restored from a backup or a new register is noticed) and the paychecks still missing. Only
// what came after those positions is read, never the whole history. Without the file (a first
// start of this version, a file removed), the last part of each file is compared: paychecks after
// the last one whose check the register holds count as missing.
//
// The register is the host's file, TILLBOX.REG, read as the host writes it: every recorded check
// is a "C" line (TAB-separated: date, payee, amount, memo, address lines) followed by its split
// lines, CR LF after each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "journal/journal_events.h"
#include "platform/dos.h"
#include "ui/screen.h"

namespace wl {

inline constexpr const char* kCheckWatchFileName = "WAGELINE.CHK";
inline constexpr const char* kHostRegisterFileName = "TILLBOX.REG";

// What is read of each file when WAGELINE.CHK cannot be used.
inline constexpr uint32_t kCheckWatchWindow = 256 * 1024;

struct MissingCheck {
  uint32_t LineId = 0;  // the checksum of the paycheck's journal line
  std::string Key;      // EmployeeKey of the employee
  std::string Name;     // as the journal last named the employee
  Date PayDate;
  Money NetPay = 0;
  YtdAmounts YtdBefore{};  // the totals its undo restores: those before it, raised by each
                           // check written by hand since
  bool Last = true;        // still the employee's last paycheck: Clear Last Payroll takes it
  uint32_t LaterLine = 0;  // the paycheck that followed it (0: none); a void of it makes
                           // this one the last again
  friend bool operator==(const MissingCheck&, const MissingCheck&) = default;
};

// The payee and amount under which the host records a check, as Wageline types them: the name
// without control bytes and trailing blanks, the amount as money text.
std::string RegisterCheckKey(std::string_view payee, Money amount);

// Compares what the journal and the register gained since the last start, updates WAGELINE.CHK
// and returns every paycheck whose check is still missing, oldest first. A file that cannot be
// read leaves WAGELINE.CHK as it was and gives what it held.
std::vector<MissingCheck> FindMissingChecks(Dos& dos);

// The start-up notice naming the employees of the missing checks with their pay dates, and what
// to do: the notice window of the host notices, closed by any key.
void MissingChecksNotice(TextScreen& s, const std::vector<MissingCheck>& missing);

}  // namespace wl
