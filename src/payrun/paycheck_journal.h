// The journal's line of a paycheck: what the check transaction books, built from the pay
// computation, the Compute Payroll entries and the employee's record as it was before the
// booking.
#pragma once

#include "journal/journal_events.h"
#include "payrun/payroll_context.h"

namespace wl {

// The paycheck of `ctx.pay` for the employee of `before` (the record before the booking), paid
// on `day`. The wages subject to each tax are those the pay computation taxed; the taxable part
// under each yearly ceiling is worked out as the computation did (social security under the
// federal table's wage base, SUI and FUTA under the company's maxima, SDI under the employee's).
PaycheckEvent PaycheckFor(const PayrollContext& ctx, const EmployeeRecord& before, const Date& day);

// The part of each tax's wages of `e` under its yearly ceiling (TaxableWages from SubjectWages):
// social security under the federal table's wage base, SUI and FUTA under the company's maxima,
// SDI under the employee's, each measured on that tax's wages of the year before (`ytd`; none:
// the year-to-date gross of `before`).
void CapUnderCeilings(PaycheckEvent& e, const TaxModules& tax, const CompanySettings& s,
                      const EmployeeRecord& before, const std::optional<TaxWageSums>& ytd,
                      Money employer_sui_base);
// The state programs of a pay as the journal keeps them.
std::vector<PaycheckProgram> ProgramsOf(const PayResult& pay);

}  // namespace wl
