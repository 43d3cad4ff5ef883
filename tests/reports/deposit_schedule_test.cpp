// The deposit rules: legal holidays and business days, the due dates of each kind of deposit,
// the lookback period at its edges, the $100,000 next-day rule, the $2,500 rule and FUTA's $500
// rule, with the examples of Publication 15 (2026) and the Form 940 instructions among the cases.
#include "reports/deposit_schedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wl {
namespace {

Date D(int y, int m, int d) { return {y, m, d}; }
std::string Iso(const Date& d) { return IsoDate(d); }

TEST(DepositDays, TheLegalHolidaysOf2026AreThoseOfPublication15) {
  std::vector<std::string> got;
  for (Date d = D(2026, 1, 1); d.year == 2026; d = AddDaysTo(d, 1))
    if (!LegalHoliday(d).empty()) got.push_back(Iso(d));
  EXPECT_EQ(got,
            (std::vector<std::string>{"2026-01-01", "2026-01-19", "2026-02-16", "2026-04-16",
                                      "2026-05-25", "2026-06-19", "2026-07-03", "2026-09-07",
                                      "2026-10-12", "2026-11-11", "2026-11-26", "2026-12-25"}));
}

TEST(DepositDays, HolidaysOnAWeekendAreKeptOnTheNearestWeekday) {
  struct Case {
    Date day;
    bool holiday;
  } cases[] = {
      {D(2027, 6, 18), true},   // Juneteenth on a Saturday: the Friday before
      {D(2027, 6, 19), false},  //
      {D(2027, 7, 5), true},    // Independence Day on a Sunday: the Monday after
      {D(2027, 12, 24), true},  // Christmas on a Saturday
      {D(2027, 12, 31), true},  // New Year's Day 2028 on a Saturday: the Friday before
      {D(2028, 1, 3), false},   //
      {D(2025, 1, 20), true},   // Inauguration Day and King's Birthday together
      {D(2029, 1, 19), false},  // Inauguration Day on a Saturday is not moved
      {D(2033, 1, 20), true},   // on a Thursday
      {D(2027, 4, 16), true},   // Emancipation Day on a Friday
      {D(2028, 4, 17), true},   // on a Sunday: the Monday after
      {D(2027, 5, 31), true},   // the last Monday of May
      {D(2027, 5, 24), false},  //
      {D(2027, 11, 25), true},  // the fourth Thursday of November
  };
  for (const Case& c : cases) EXPECT_EQ(!LegalHoliday(c.day).empty(), c.holiday) << Iso(c.day);
}

TEST(DepositDays, WeekdaysAndBusinessDays) {
  EXPECT_EQ(Weekday(D(2026, 1, 1)), 4);
  EXPECT_EQ(Weekday(D(2026, 5, 8)), 5);
  EXPECT_EQ(Weekday(D(2000, 2, 29)), 2);
  for (Date d = D(2023, 12, 25); DateKey(d) < 20300101; d = AddDaysTo(d, 17))
    EXPECT_EQ(DateOfDay(DayNumber(d)), d) << Iso(d);
  struct Case {
    Date day, next;
  } cases[] = {{D(2026, 5, 8), D(2026, 5, 11)},   // Friday to Monday
               {D(2026, 1, 16), D(2026, 1, 20)},  // over King's Birthday
               {D(2026, 12, 31), D(2027, 1, 4)},  // over New Year's Day and a weekend
               {D(2026, 7, 2), D(2026, 7, 6)}};   // over Independence Day kept on the 3rd
  for (const Case& c : cases) EXPECT_EQ(NextBusinessDay(c.day), c.next) << Iso(c.day);
  // The returns' due dates: October 31, 2026 is a Saturday, January 31, 2027 a Sunday.
  EXPECT_EQ(Form941Due({2026, 1}), D(2026, 4, 30));
  EXPECT_EQ(Form941Due({2026, 3}), D(2026, 11, 2));
  EXPECT_EQ(Form941Due({2026, 4}), D(2027, 2, 1));
  EXPECT_EQ(Form940Due(2026), D(2027, 2, 1));
}

// The taxes of pay dates; the journal's first paycheck on `first`, or (0) on the first of them.
TaxLiabilities Liabilities(std::vector<std::pair<Date, Cents>> days, int32_t first = 0) {
  TaxLiabilities l;
  for (const auto& [d, c] : days) {
    l.ByDay[DateKey(d)] += c;
    if (l.FirstPaycheck == 0 || DateKey(d) < l.FirstPaycheck) l.FirstPaycheck = DateKey(d);
  }
  if (first != 0) l.FirstPaycheck = first;
  return l;
}

// Each deposit as "due amount rule period".
std::vector<std::string> Shown(const DepositYear& y) {
  std::vector<std::string> out;
  for (const DepositDue& d : y.Due) {
    static const char* kRule[] = {"monthly", "semiweekly", "next-day", "with-return"};
    out.push_back(Iso(d.Due) + " " + std::to_string(d.Amount) + " " +
                  kRule[static_cast<int>(d.Kind)] + " Q" + std::to_string(d.Period.Number));
  }
  return out;
}

TEST(DepositSchedule, DueDatesOfEachKindOfDeposit) {
  const ReportedReturns big = {
      {20243, 2000000}, {20244, 2000000}, {20251, 1000000}, {20252, 1000001}};  // 50,000.01
  const ReportedReturns small = {
      {20243, 2000000}, {20244, 2000000}, {20251, 500000}, {20252, 500000}};  // 50,000.00
  struct Case {
    const char* what;
    std::vector<std::pair<Date, Cents>> days;
    int32_t first;  // the journal's first paycheck; 0: the first of the days
    ReportedReturns reported;
    std::vector<std::string> due;
  } cases[] = {
      {"a monthly depositor: by the 15th of the next month, moved off a weekend or holiday",
       {{D(2026, 1, 9), 300000},
        {D(2026, 1, 23), 300000},
        {D(2026, 2, 6), 400000},
        {D(2026, 3, 27), 500000},
        {D(2026, 5, 1), 300000},
        {D(2026, 8, 14), 300000},
        {D(2026, 12, 31), 300000}},
       20260101,
       small,
       {"2026-02-17 600000 monthly Q1", "2026-03-16 400000 monthly Q1",
        "2026-04-15 500000 monthly Q1", "2026-06-15 300000 monthly Q2",
        "2026-09-15 300000 monthly Q3", "2027-01-15 300000 monthly Q4"}},
      {"a semiweekly depositor: Wednesday to Friday by the next Wednesday, Saturday to Tuesday by "
       "the next Friday; a holiday among the three days adds one",
       {{D(2026, 5, 29), 300000},    // Friday: Wednesday June 3
        {D(2026, 6, 2), 300000},     // Tuesday: Friday June 5
        {D(2026, 1, 16), 300000},    // Friday before King's Birthday: Thursday January 22
        {D(2026, 8, 14), 300000},    // Friday: Wednesday August 19
        {D(2026, 11, 24), 300000}},  // Tuesday before Thanksgiving: Monday November 30
       20260101,
       big,
       {"2026-01-22 300000 semiweekly Q1", "2026-06-03 300000 semiweekly Q2",
        "2026-06-05 300000 semiweekly Q2", "2026-08-19 300000 semiweekly Q3",
        "2026-11-30 300000 semiweekly Q4"}},
      {"a period spanning two quarters: two deposits due the same day",
       {{D(2026, 9, 30), 300000}, {D(2026, 10, 2), 400000}},
       0,
       big,
       {"2026-10-07 300000 semiweekly Q3", "2026-10-07 400000 semiweekly Q4"}},
      {"100,000.00 on a day of a semiweekly period: the next business day, then anew",
       {{D(2026, 6, 1), 11000000}, {D(2026, 6, 2), 3000000}},  // Monday 110,000, Tuesday 30,000
       0,
       big,
       {"2026-06-02 11000000 next-day Q2", "2026-06-05 3000000 semiweekly Q2"}},
      {"95,000.00 by Tuesday and more on Wednesday: a new period, no next-day deposit",
       {{D(2026, 6, 2), 9500000}, {D(2026, 6, 3), 1000000}},
       0,
       big,
       {"2026-06-05 9500000 semiweekly Q2", "2026-06-10 1000000 semiweekly Q2"}},
  };
  for (const Case& c : cases) {
    const DepositYear y = WorkOutDeposits(2026, Liabilities(c.days, c.first), c.reported);
    EXPECT_EQ(Shown(y), c.due) << c.what;
  }
}

// Publication 15's example: a new business pays 40,000.00 of taxes on Wednesday, May 6, 2026 and
// 60,000.00 on Friday, May 8: the 100,000.00 is due on Monday, May 11, and the employer is a
// semiweekly depositor from May 9 for the rest of 2026 and all of 2027.
TEST(DepositSchedule, AHundredThousandDayMakesAMonthlyDepositorSemiweekly) {
  const TaxLiabilities l = Liabilities({{D(2026, 5, 6), 4000000},
                                        {D(2026, 5, 8), 6000000},
                                        {D(2026, 5, 13), 200000},
                                        {D(2026, 4, 24), 100000}});
  const DepositYear y = WorkOutDeposits(2026, l, {});
  EXPECT_FALSE(y.Schedule.Semiweekly) << "a new employer starts as a monthly depositor";
  EXPECT_EQ(y.Schedule.SemiweeklyFrom, D(2026, 5, 9));
  EXPECT_EQ(Shown(y), (std::vector<std::string>{"2026-05-11 10000000 next-day Q2",
                                                "2026-05-15 100000 monthly Q2",
                                                "2026-05-20 200000 semiweekly Q2"}));
  EXPECT_FALSE(y.Quarters[0].Semiweekly);
  EXPECT_TRUE(y.Quarters[1].Semiweekly) << "Schedule B for the whole quarter";
  EXPECT_TRUE(y.Quarters[1].NextDay);
  EXPECT_FALSE(y.Quarters[1].DeMinimis);
  EXPECT_TRUE(y.Quarters[2].Semiweekly) << "for the rest of the year";
  // A 100,000.00 day in September (its next business day after Labor Day) keeps the depositor
  // semiweekly through the next year, whose lookback period does not see it.
  const TaxLiabilities september = Liabilities({{D(2026, 9, 4), 10000000}});
  EXPECT_EQ(Shown(WorkOutDeposits(2026, september, {})),
            (std::vector<std::string>{"2026-09-08 10000000 next-day Q3"}));
  const DepositSchedule next = WorkOutDeposits(2027, september, {}).Schedule;
  EXPECT_TRUE(next.Semiweekly);
  EXPECT_TRUE(next.SemiweeklyByLastYear);
  EXPECT_EQ(next.LookbackTotal, 0);
  EXPECT_TRUE(WorkOutDeposits(2028, september, {}).Schedule.Semiweekly) << "its lookback sees it";
  EXPECT_FALSE(WorkOutDeposits(2028, september, {}).Schedule.SemiweeklyByLastYear);
  // 99,999.99 in a month is no next-day obligation.
  const TaxLiabilities under = Liabilities({{D(2026, 9, 2), 4000000}, {D(2026, 9, 4), 5999999}});
  const DepositYear u = WorkOutDeposits(2026, under, {});
  EXPECT_EQ(u.Schedule.SemiweeklyFrom.year, 0);
  EXPECT_EQ(Shown(u), (std::vector<std::string>{"2026-10-15 9999999 monthly Q3"}));
  EXPECT_FALSE(WorkOutDeposits(2027, under, {}).Schedule.Semiweekly);
}

// The lookback period of 2026 is July 1, 2024 to June 30, 2025: more than 50,000.00 reported in
// it makes a semiweekly depositor. A quarter is known from the employer's record of the return
// filed, or from the journal when the journal holds it (its first paycheck falls in it or
// before it); a quarter neither knows is not counted.
TEST(DepositSchedule, TheLookbackPeriodAtItsEdges) {
  const std::vector<std::pair<Date, Cents>> lookback_days = {{D(2024, 8, 2), 1500000},
                                                             {D(2024, 11, 1), 1500000},
                                                             {D(2025, 2, 7), 1000000},
                                                             {D(2025, 5, 2), 1000000},
                                                             {D(2025, 7, 3), 9000000}};
  struct Case {
    const char* what;
    std::vector<std::pair<Date, Cents>> days;
    int32_t first;
    ReportedReturns reported;
    Cents total;
    bool complete, semiweekly;
  } cases[] = {
      {"exactly 50,000.00 in the journal: monthly", lookback_days, 0, {}, 5000000, true, false},
      {"a cent more: semiweekly",
       {{D(2024, 8, 2), 1500000},
        {D(2024, 11, 1), 1500000},
        {D(2025, 2, 7), 1000000},
        {D(2025, 5, 2), 1000001}},
       0,
       {},
       5000001,
       true,
       true},
      {"the journal starts within the lookback period: the quarters before it are not known",
       lookback_days,
       20250101,
       {},
       2000000,
       false,
       false},
      {"those quarters recorded from the returns filed",
       lookback_days,
       20250101,
       {{20243, 2500000}, {20244, 2500001}},
       7000001,
       true,
       true},
      {"a recorded return comes before the journal's figure",
       lookback_days,
       0,
       {{20252, 0}},
       4000000,
       true,
       false},
      {"a journal that begins after the lookback period: nothing known, monthly",
       {{D(2026, 1, 2), 9000000}},
       0,
       {},
       0,
       false,
       false},
      {"what is known already above 50,000.00: semiweekly though incomplete",
       lookback_days,
       20250101,
       {{20243, 5000000}},
       7000000,
       false,
       true},
  };
  for (const Case& c : cases) {
    const DepositSchedule s =
        WorkOutDeposits(2026, Liabilities(c.days, c.first), c.reported).Schedule;
    EXPECT_EQ(s.LookbackTotal, c.total) << c.what;
    EXPECT_EQ(s.LookbackComplete, c.complete) << c.what;
    EXPECT_EQ(s.Semiweekly, c.semiweekly) << c.what;
  }
}

// The $2,500 rule: a quarter with line 12 under 2,500.00, or after a quarter under 2,500.00, is
// paid with the return (or deposited by its due date), unless a next-day obligation arose in it.
TEST(DepositSchedule, TheTwentyFiveHundredRule) {
  struct Case {
    const char* what;
    std::vector<std::pair<Date, Cents>> days;
    int32_t first;
    Date as_of;
    std::array<bool, 4> de_minimis;
    std::vector<std::string> due;
  } cases[] = {
      {"2,499.99 in the first quarter: with the return by April 30, and the second after it",
       {{D(2026, 1, 9), 200000},
        {D(2026, 2, 6), 49999},
        {D(2026, 4, 3), 300000},
        {D(2026, 7, 10), 300000},
        {D(2026, 10, 9), 300000}},
       20260101,
       D(9999, 12, 31),
       {true, true, false, false},
       {"2026-04-30 249999 with-return Q1", "2026-07-31 300000 with-return Q2",
        "2026-08-17 300000 monthly Q3", "2026-11-16 300000 monthly Q4"}},
      {"2,500.00: monthly deposits; a quarter without taxes after it is under the rule",
       {{D(2026, 1, 9), 200000}, {D(2026, 2, 6), 50000}, {D(2026, 4, 3), 300000}},
       20260101,
       D(9999, 12, 31),
       {false, false, true, true},
       {"2026-02-17 200000 monthly Q1", "2026-03-16 50000 monthly Q1",
        "2026-05-15 300000 monthly Q2"}},
      {"a quarter still going is not yet under the rule by its own line 12",
       {{D(2026, 1, 9), 200000}},
       20260101,
       D(2026, 2, 1),
       {false, true, true, true},
       {"2026-02-17 200000 monthly Q1"}},
      {"the prior quarter of a journal that does not hold it is not known",
       {{D(2026, 4, 3), 300000}, {D(2026, 5, 1), 300000}},
       0,
       D(9999, 12, 31),
       {true, false, true, true},
       {"2026-05-15 300000 monthly Q2", "2026-06-15 300000 monthly Q2"}},
      {"a next-day obligation takes the quarter out of the rule",
       {{D(2026, 4, 3), 10000000}, {D(2026, 5, 1), 300000}},
       20250101,
       D(9999, 12, 31),
       {true, false, true, true},
       {"2026-04-06 10000000 next-day Q2", "2026-05-06 300000 semiweekly Q2"}},
  };
  for (const Case& c : cases) {
    const DepositYear y = WorkOutDeposits(2026, Liabilities(c.days, c.first), {}, c.as_of);
    for (std::size_t q = 0; q < 4; ++q)
      EXPECT_EQ(y.Quarters[q].DeMinimis, c.de_minimis[q]) << c.what << " Q" << q + 1;
    EXPECT_EQ(Shown(y), c.due) << c.what;
  }
  // Under the rule by the prior quarter with 100,000.00 or more in this one: the liability must
  // still be given by month or on Schedule B.
  const DepositYear y = WorkOutDeposits(
      2026,
      Liabilities({{D(2026, 1, 9), 100000}, {D(2026, 4, 3), 6000000}, {D(2026, 5, 1), 6000000}}),
      {});
  EXPECT_TRUE(y.Quarters[1].DeMinimis);
  EXPECT_TRUE(y.Quarters[1].RecordAnyway);
  EXPECT_FALSE(y.Quarters[0].RecordAnyway);
}

TEST(DepositSchedule, FutaDepositsWithTheFiveHundredRule) {
  struct Case {
    const char* what;
    std::array<Cents, 4> liability;
    std::vector<std::string> due;
  } cases[] = {
      {"the Form 940 instructions' example: 200.00 carried, 600.00 by July 31",
       {20000, 40000, 0, 0},
       {"2026-07-31 Q1-Q2 60000"}},
      {"500.00 is carried; 500.01 is deposited", {50000, 1, 0, 0}, {"2026-07-31 Q1-Q2 50001"}},
      {"more than 500.00 every quarter; the fourth by January 31 (a Sunday)",
       {42000, 9000, 0, 100},
       {"2026-07-31 Q1-Q2 51000", "2027-02-01 Q3-Q4 100 with the return"}},
      {"a first quarter over 500.00", {50100, 0, 0, 0}, {"2026-04-30 Q1-Q1 50100"}},
      {"the third quarter's by October 31, a Saturday",
       {0, 0, 60000, 0},
       {"2026-11-02 Q1-Q3 60000"}},
      {"the fourth quarter over 500.00 must be deposited",
       {0, 0, 0, 60000},
       {"2027-02-01 Q1-Q4 60000"}},
      {"nothing", {0, 0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const FutaDepositDue& d : FutaDepositsDue(2026, c.liability))
      got.push_back(Iso(d.Due) + " Q" + std::to_string(d.FirstQuarter) + "-Q" +
                    std::to_string(d.LastQuarter) + " " + std::to_string(d.Amount) +
                    (d.WithReturn ? " with the return" : ""));
    EXPECT_EQ(got, c.due) << c.what;
  }
}

}  // namespace
}  // namespace wl
