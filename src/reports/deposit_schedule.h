// When the employer's federal taxes are due: the deposit schedule of a year (monthly or
// semiweekly, from the lookback period), the deposits it asks for with their due dates (the
// $100,000 next-day rule, the $2,500 rule of paying with the return), the FUTA deposits with
// their $500 rule, and the due dates of the returns. The rules are those of Publication 15
// (2026), section 11 (Form 941 taxes) and section 14 (FUTA).
//
// Days: a business day is any day but a Saturday, a Sunday or a legal holiday, and a legal
// holiday is one of the District of Columbia (the deposit rules count no other). They are made
// by the rules of the District's law: New Year's Day, Inauguration Day (January 20 of the year
// after a presidential election), Martin Luther King Jr.'s Birthday (the third Monday of
// January), Washington's Birthday (the third Monday of February), District of Columbia
// Emancipation Day (April 16), Memorial Day (the last Monday of May), Juneteenth (June 19),
// Independence Day (July 4), Labor Day (the first Monday of September), Columbus Day or
// Indigenous Peoples' Day (the second Monday of October), Veterans Day (November 11),
// Thanksgiving Day (the fourth Thursday of November) and Christmas Day (December 25); a holiday
// of a fixed date that falls on a Saturday is kept on the Friday before it, on a Sunday on the
// Monday after it (Inauguration Day only on the Monday). For 2026 they give the twelve days that
// Publication 15 (2026) lists.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "reports/form_common.h"

namespace wl {

// Thresholds of the deposit rules, in cents.
inline constexpr Cents kLookbackLimit = 5000000;   // 50,000.00: more is a semiweekly depositor
inline constexpr Cents kNextDayLimit = 10000000;   // 100,000.00 on one day: due the next day
inline constexpr Cents kDeMinimisLimit = 250000;   // 2,500.00: less may be paid with the return
inline constexpr Cents kFutaDepositLimit = 50000;  // 500.00: more must be deposited

// Days.
int64_t DayNumber(const Date& d);  // days from 0001-01-01
Date DateOfDay(int64_t day);
int Weekday(const Date& d);  // 0 Sunday, 1 Monday, ..., 6 Saturday
Date AddDaysTo(const Date& d, int64_t days);
Date QuarterStart(const Quarter& q);
Date QuarterEnd(const Quarter& q);
Quarter QuarterOfDate(const Date& d);
Quarter PreviousQuarter(const Quarter& q);
// The name of the District of Columbia legal holiday kept on `d`, empty when it is none.
std::string_view LegalHoliday(const Date& d);
bool BusinessDay(const Date& d);
Date NextBusinessDay(const Date& d);  // the first business day after d
Date BusinessDayFrom(const Date& d);  // d when it is one, else the next
// The due date of Form 941 for a quarter (the last day of the month after it) and of Form 940
// for a year (January 31 of the next), moved to the next business day.
Date Form941Due(const Quarter& q);
Date Form940Due(int year);

// The taxes of Form 941 (federal income tax withheld, and both shares of social security and
// Medicare) that the booked paychecks made liable on each pay date, and the amounts entered by
// hand on the day they were entered, over the whole journal.
struct TaxLiabilities {
  std::map<int32_t, Cents> ByDay;  // by DateKey of the pay date
  int32_t FirstPaycheck = 0;       // DateKey of the journal's first paycheck; 0: none
  // What the journal holds for a quarter: line 12 of its Form 941.
  Cents OfQuarter(const Quarter& q) const;
  // The journal holds a quarter when its first paycheck falls in that quarter or before it.
  bool Holds(const Quarter& q) const;
};
class LiabilityFold : public ReportFold {
 public:
  void Paycheck(const SettledPaycheck& p, const JournalPlayer& journal) override;
  // Amounts entered by hand are liable on the day they were entered, as Form 941 counts them.
  void Entered(const EnteredAmounts& a, const JournalPlayer& journal) override;
  void Restart() override { l_ = TaxLiabilities{}; }
  const TaxLiabilities& Result() const { return l_; }
  // Every year's liabilities, kept in the journal's index where a pass may start: after such a
  // state it reads no period of its own.
  PassPeriod Period() const override {
    return {false, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), false};
  }
  std::string_view StateKind() const override { return "941 liabilities by day"; }
  void SaveState(std::string& out) const override;
  bool RestoreState(std::string_view bytes) override;

 private:
  TaxLiabilities l_;
};
// Line 12 of the Forms 941 filed for quarters the journal does not hold (before the employer
// began with Wageline), as the employer recorded them: by year * 10 + quarter.
using ReportedReturns = std::map<int, Cents>;
inline int QuarterKey(const Quarter& q) { return q.Year * 10 + q.Number; }

// Line 12 of a quarter's Form 941 as far as it is known: the employer's record of a return filed
// comes first, then the journal when it holds the quarter.
struct KnownLine12 {
  enum class From { kReported, kJournal, kUnknown } Source = From::kUnknown;
  Cents Amount = 0;
  bool Known() const { return Source != From::kUnknown; }
};
KnownLine12 Line12Of(const Quarter& q, const TaxLiabilities& l, const ReportedReturns& reported);

// The deposit schedule of a year.
struct DepositSchedule {
  int Year = 0;
  std::array<Quarter, 4> LookbackQuarters{};  // July 1 two years before to June 30 the year before
  std::array<KnownLine12, 4> Lookback{};
  Cents LookbackTotal = 0;        // of the quarters known
  bool LookbackComplete = false;  // every quarter known
  // Semiweekly from January 1: the lookback period reported more than 50,000.00, or the
  // employer became a semiweekly depositor by the $100,000 rule in the year before.
  bool Semiweekly = false;
  bool SemiweeklyByLastYear = false;
  // A monthly depositor who accumulated 100,000.00 on a day is semiweekly from the next day:
  // that day; {0,0,0} when it did not happen.
  Date SemiweeklyFrom{0, 0, 0};
};

// One deposit the schedule asks for.
struct DepositDue {
  enum class Rule {
    kMonthly,     // the month's taxes, by the 15th of the next month
    kSemiweekly,  // a Wednesday to Friday or Saturday to Tuesday period, by the third business day
                  // after it
    kNextDay,     // 100,000.00 or more accumulated on a day, by the next business day
    kWithReturn,  // a quarter under the $2,500 rule: with the return, or deposited by its due date
  };
  Date Due;
  Date From, To;  // the first and last pay dates whose taxes it holds
  Quarter Period;
  Cents Amount = 0;
  Rule Kind = Rule::kMonthly;
};

// A quarter of the year under the schedule: what line 16 of its Form 941 says.
struct QuarterDeposits {
  Quarter Period;
  Cents Line12 = 0;
  KnownLine12 Prior;     // line 12 of the quarter before
  bool NextDay = false;  // a $100,000 next-day deposit obligation arose in the quarter
  // The $2,500 rule: line 12 of this quarter or of the prior one under 2,500.00, and no next-day
  // obligation (line 16's first box). `Over` says whether the quarter had ended on the day asked
  // about: before that its own line 12 is not yet known.
  bool Over = true;
  bool DeMinimis = false;
  // Semiweekly for any part of the quarter: line 16's third box and Schedule B; else monthly for
  // the whole quarter (the second box).
  bool Semiweekly = false;
  // Under the $2,500 rule of the prior quarter with line 12 of 100,000.00 or more: the liability
  // must still be given by month or on Schedule B.
  bool RecordAnyway = false;
};

struct DepositYear {
  DepositSchedule Schedule;
  std::array<QuarterDeposits, 4> Quarters{};
  std::vector<DepositDue> Due;  // by due date, then by the period they hold
};
// The year's deposits as the rules ask for them, on the day `as_of` (which only decides whether
// a quarter has ended: a quarter under 2,500.00 so far is paid with the return only once it is
// over).
DepositYear WorkOutDeposits(int year, const TaxLiabilities& l, const ReportedReturns& reported,
                            const Date& as_of = {9999, 12, 31});

// FUTA deposits: each quarter's liability, with what was not yet deposited, is due by the last
// day of the month after the quarter once it is more than 500.00; otherwise it is carried to the
// next quarter. The fourth quarter's (with the credit reduction, which is incurred in it) is due
// by January 31, or may be paid with the return when it is 500.00 or less.
struct FutaDepositDue {
  Date Due;
  int FirstQuarter = 1, LastQuarter = 1;  // the quarters whose liability it holds
  Cents Amount = 0;
  bool WithReturn = false;  // 500.00 or less in the fourth quarter
};
std::vector<FutaDepositDue> FutaDepositsDue(int year, const std::array<Cents, 4>& liability);

}  // namespace wl
