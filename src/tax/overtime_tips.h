// The employee's overtime and tips settings, kept in WAGELINE.EMX: which pay rate is overtime
// under the FLSA and its multiple of the regular rate, and the Treasury Tipped Occupation Codes
// of the tips the employee reports. Each paycheck records its qualified overtime compensation (the
// half of the regular rate that the overtime hours are paid above it) and its cash tips.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/employee_extras.h"
#include "ui/number_text.h"

namespace wl {

inline constexpr std::string_view kOvertimeRateKey = "ot.rate";
inline constexpr std::string_view kOvertimeMultipleKey = "ot.multiple";
inline constexpr std::string_view kTipOccupationsKey = "tips.occupations";

// Time and a half unless the employee's setting says otherwise; the least and the largest
// multiple taken (in hundredths): FLSA overtime is paid at least one and a half times the regular
// rate.
inline constexpr int32_t kDefaultOvertimeMultiple = 150;
inline constexpr int32_t kLeastOvertimeMultiple = 150;
inline constexpr int32_t kLargestOvertimeMultiple = 300;

struct OvertimeSetting {
  int Rate = 0;                                 // 1 to 3: PayRate1 to PayRate3 is overtime; 0: none
  int32_t Multiple = kDefaultOvertimeMultiple;  // of the regular rate, in hundredths
  friend bool operator==(const OvertimeSetting&, const OvertimeSetting&) = default;
};

// The texts as typed or kept: a rate "1" to "3" (blank: none), a multiple with at most two
// decimals from 1.5 to 3 (blank: 1.5). False when the text is not such a value.
bool ParseOvertimeRate(std::string_view text, int& rate);
bool ParseOvertimeMultiple(std::string_view text, int32_t& multiple);
// The employee's setting; false when a kept value does not read (a damaged or hand-edited file).
bool ReadOvertime(const EmployeeExtras& extras, OvertimeSetting& out);

// Qualified overtime compensation: the hours (in hundredths) at the overtime rate (cents) times
// half the regular rate, the regular rate being the overtime rate divided by its multiple; so
// double time counts only the half that the law requires. Rounded to the cent, halves up.
Money QualifiedOvertime(int32_t hours, Money rate, int32_t multiple);

// A Treasury Tipped Occupation Code: three digits ("000" for tips of an occupation that is not on
// the Treasury's list, as the Form W-2 instructions say).
bool IsTipOccupationCode(std::string_view text);
// The employee's codes (at most two, kept as "102,101"); false when a kept code does not read.
bool ReadTipOccupations(const EmployeeExtras& extras, std::array<std::string, 2>& codes);

}  // namespace wl
