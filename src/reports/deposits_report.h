// The deposits of a year as reports: those the ledger holds, and what the deposit rules ask for,
// when, with the ledger's deposits set against each (wlreport deposits [--due]).
#pragma once

#include <string>
#include <vector>

#include "reports/credit_reduction.h"
#include "reports/deposit_ledger.h"
#include "reports/deposit_schedule.h"

namespace wl {

// One deposit asked for, with what the ledger's deposits for the same return paid of it: they
// are set against the deposits asked for in the order of their due dates, each deposit in the
// order it was made.
struct MatchedDeposit {
  Date Due;
  Cents Amount = 0;
  Cents Deposited = 0;
  Date Last{0, 0, 0};  // the day of the last deposit that paid of it
  enum class Status { kPaid, kPaidLate, kShort, kOverdue, kDue } State = Status::kDue;
};
// `asked`: due date and amount, by due date; `made`: day and amount of the deposits. What the
// deposits pay beyond every deposit asked for is `over`.
std::vector<MatchedDeposit> MatchDeposits(const std::vector<std::pair<Date, Cents>>& asked,
                                          std::vector<std::pair<Date, Cents>> made,
                                          const Date& as_of, Cents* over = nullptr);
const char* StatusText(MatchedDeposit::Status s);

Report DepositsReport(const ReportInput& in, const DepositLedger& ledger, int year);
// `rates` (may be null): the year's credit reduction rates, when not this program's own.
Report DepositsDueReport(const ReportInput& in, const DepositLedger& ledger, int year,
                         const Date& as_of, const CreditReductionRates* rates);

// The return a deposit made on `day` is for, when the user names none: for Form 941 the quarter
// before, while its return is not yet due and the ledger does not yet cover its taxes, else the
// quarter of the day; for Form 940 the year before until that year's return is due, else the
// year of the day.
Quarter DefaultQuarter941(const Date& day, const TaxLiabilities& l, const DepositLedger& ledger);
int DefaultYear940(const Date& day);

}  // namespace wl
