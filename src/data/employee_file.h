// WAGELINE.TXT: fixed 689-byte EmployeeRecords, record 1 the template. Record numbers are
// 1-based and 16-bit (at most 32767 records).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "data/records.h"
#include "platform/dos.h"

namespace wl {

inline constexpr const char* kEmployeeFileName = "WAGELINE.TXT";
// The new file that a delete or a sort writes before it is renamed over the employee file.
inline constexpr const char* kEmployeeTempFileName = "WAGELINE.$$T";
inline constexpr int kMaxEmployeeRecords = 32767;

// The open employee file of one program.
struct EmployeeFile {
  explicit EmployeeFile(Dos& d) : dos(&d) {}
  Dos* dos;
  std::optional<uint16_t> handle;  // open between OpenEmployeeFile and CloseEmployeeFile
  // Every employee of the file has had a number since it was opened (GiveEmployeeNumbers), and
  // the highest number its records held then.
  bool NumbersGiven = false;
  uint32_t HighestNumber = 0;
};

struct OpenResult {
  bool ok = false;
  bool created = false;  // the file was empty: the template record was written as record 1
};

enum class SortMode { kLastName = 1, kFirstName = 2 };

// Opens (creating it if absent; a file already open is closed first); an empty file receives the
// template record.
OpenResult OpenEmployeeFile(EmployeeFile& f);
void CloseEmployeeFile(EmployeeFile& f);
// File length / 689: a partial record at the end is not counted, nor is any record past the
// 32767th (record numbers are 16-bit). 0 when the file is not open.
int EmployeeCount(EmployeeFile& f);
// Reads record k (1 <= k <= count). False on a failed or short read; `rec` is then unchanged.
bool ReadEmployee(EmployeeFile& f, int k, EmployeeRecord& rec);
// Writes record k (k = count + 1 appends, never past record 32767). False when the write failed
// or was short; a short append is cut off again, so that no partial record stays at the end.
bool WriteEmployee(EmployeeFile& f, int k, const EmployeeRecord& rec);
// kFull when the file already holds 32767 records.
enum class AppendResult { kOk, kFull, kFailed };
AppendResult AppendEmployee(EmployeeFile& f, const EmployeeRecord& rec);
// Removes record k (2 <= k <= count), moving the later records up, the whole records past the
// 32767th among them (a partial record at the end goes). The file is rewritten through
// a temporary file renamed over it, so a failure leaves it untouched; it is reopened afterwards.
bool DeleteEmployee(EmployeeFile& f, int k);
// Sorts records 2 to count by a Shell sort with halving gaps on the names (last word of the name
// in kLastName mode), with the same crash-safe replacement as DeleteEmployee.
bool SortEmployees(EmployeeFile& f, SortMode mode);
// Every whole record of WAGELINE.TXT after the template (those past the 32767th included), read
// without opening the file for writing; nothing when it cannot be opened or read.
std::optional<std::vector<EmployeeRecord>> ReadEmployeeRecords(Dos& dos);
// Removes a temporary file that a delete or a sort left behind when it was cut short (a crash
// before the rename), once the employee file is there: the rename replaces the file in one step,
// so the employee file is whole then and the temporary file is stale. Without the employee file
// the temporary file may be the only copy left, and stays.
void RemoveStaleEmployeeTemp(Dos& dos, std::string_view temp_name = kEmployeeTempFileName);
// The last word of a name: trailing blanks (and zero bytes) dropped, everything up to the last
// blank dropped, cut to 18 characters.
std::string_view LastWord(std::string_view name);

}  // namespace wl
