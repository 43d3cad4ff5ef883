// The lines of the employees' state and local withholding certificates that the employee record
// has no field for (IL-W-4 line 2, WH-4 lines 6 to 8 and 10, CT-W4 line 3 and "no CT-W4 given",
// IT-2104 lines 2, 4 and 5). Each is kept in WAGELINE.EMX under its key, typed on Edit Employee's
// State Certificate window, and read by the state and local table programs as an input of its
// own; a line that none of the employee's tables reads is refused by name. The tables say which
// line they read in their steps: nothing here knows which state has which line.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "data/employee_extras.h"

namespace wl {

enum class CertificateKind : uint8_t {
  kCount,   // a whole number, 0 to the line's largest
  kAmount,  // dollars and cents per pay, such as 12.50
  kYesNo,   // Y (the line applies) or N
};

struct CertificateLine {
  std::string_view Key;         // its key in WAGELINE.EMX
  std::string_view Input;       // the table programs' input of its value
  std::string_view GivenInput;  // the input that is 1 when the line is filled in, else 0
  std::string_view Name;        // how a refusal names it ("Check IL-W-4 Line 2 For PA:")
  CertificateKind Kind;
  int32_t Largest;  // of a count
};

inline constexpr std::size_t kCertificateLineCount = 10;
std::span<const CertificateLine> CertificateLines();

// An employee's lines as the tables read them: counts as themselves, amounts in cents, Y as 1;
// bit i of Given set when line i is filled in (a count or amount typed, even as 0; a Y).
struct CertificateValues {
  std::array<int32_t, kCertificateLineCount> Values{};
  uint16_t Given = 0;
  friend bool operator==(const CertificateValues&, const CertificateValues&) = default;
};

// One line's text (as kept in WAGELINE.EMX or typed) read as its value: false when the text is
// not a value of the line (a count above its largest, an amount with more than two decimals, a
// letter other than Y or N). A blank text, and N, are "not given".
bool ParseCertificateValue(const CertificateLine& line, std::string_view text, int32_t& value,
                           bool& given);

// Every line of the employee's values. False, with `bad` the index of the first line that does
// not read, when one of them is malformed (a damaged or hand-edited file); the values read up to
// it are kept.
bool ReadCertificateValues(const EmployeeExtras& extras, CertificateValues& out,
                           std::size_t* bad = nullptr);

}  // namespace wl
