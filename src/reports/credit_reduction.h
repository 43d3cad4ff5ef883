// The FUTA credit reduction states of each year and their rates, for Schedule A (Form 940): a
// state that has not repaid its federal unemployment loans loses part of the 5.4 % credit, and
// the employer pays the lost part on the FUTA wages paid in that state. The Department of Labor
// names the states and rates of a year after November 10 of that year.
//
// Known to this program:
//   2025: California 1.2 %, U.S. Virgin Islands 4.5 % (Connecticut and New York listed at 0.0 %).
//         Source: the Department of Labor's final list of 2025 credit reductions (rev.
//         11-10-25), as PayrollOrg reported it; the IRS's 2025 Schedule A (Form 940) itself was
//         not read, so check these rates against it.
//   2026: not known. The Department of Labor had not yet named the 2026 states when this table
//         was made (the early draft of the 2026 Schedule A shows California and the Virgin
//         Islands with rates still to be filled in), so the table holds no 2026 rates: the 940
//         says so, lists the FUTA wages of each state, and takes the rates of the final 2026
//         Schedule A from the command line (wlreport 940 --credit-reduction CA=1.5,...).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace wl {

// Rates in hundredths of a percent (120 = 1.2 %) by the state's USPS code.
using CreditReductionRates = std::map<std::string, int>;

// The rates of a year, when this program knows them (a state not listed has none).
std::optional<CreditReductionRates> KnownCreditReductions(int year);

// "CA=1.5,VI=4.8" as rates; an empty string on success, otherwise what is wrong.
std::string ParseCreditReductions(std::string_view text, CreditReductionRates& out);

// 120 as "1.2%", 105 as "1.05%".
std::string RateText(int hundredths);

}  // namespace wl
