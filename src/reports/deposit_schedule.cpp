#include "reports/deposit_schedule.h"

#include <algorithm>
#include <tuple>

#include "journal/journal_bytes.h"

namespace wl {

namespace {

bool Leap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : kDays[m - 1];
}

// The n-th (1-based) weekday `wd` of a month; n = 0: the last one.
Date NthWeekday(int y, int m, int wd, int n) {
  if (n == 0) {
    Date d{y, m, DaysInMonth(y, m)};
    while (Weekday(d) != wd) --d.day;
    return d;
  }
  Date d{y, m, 1};
  while (Weekday(d) != wd) ++d.day;
  d.day += 7 * (n - 1);
  return d;
}

// A holiday of a fixed date as it is kept: Saturday's on the Friday before, Sunday's on the
// Monday after.
Date Kept(const Date& d) {
  switch (Weekday(d)) {
    case 6:
      return AddDaysTo(d, -1);
    case 0:
      return AddDaysTo(d, 1);
    default:
      return d;
  }
}

bool operator<(const Date& a, const Date& b) { return DateKey(a) < DateKey(b); }

}  // namespace

int64_t DayNumber(const Date& d) {
  int64_t y = d.year, m = d.month;
  if (m <= 2) {
    --y;
    m += 12;
  }
  return 365 * y + y / 4 - y / 100 + y / 400 + (153 * (m - 3) + 2) / 5 + d.day;
}

Date DateOfDay(int64_t day) {
  // The inverse of DayNumber: the year first by estimate, then the month.
  int y = static_cast<int>(day / 366);
  while (DayNumber({y + 1, 1, 1}) <= day) ++y;
  while (DayNumber({y, 1, 1}) > day) --y;
  int m = 1;
  while (m < 12 && DayNumber({y, m + 1, 1}) <= day) ++m;
  return {y, m, static_cast<int>(day - DayNumber({y, m, 1})) + 1};
}

int Weekday(const Date& d) {
  // 0001-01-01 (day 307 of this count, as March is its first month) was a Monday.
  const int64_t w = (DayNumber(d) - DayNumber({1, 1, 1}) + 1) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

Date AddDaysTo(const Date& d, int64_t days) { return DateOfDay(DayNumber(d) + days); }

Date QuarterStart(const Quarter& q) { return {q.Year, q.Number * 3 - 2, 1}; }
Date QuarterEnd(const Quarter& q) {
  return {q.Year, q.Number * 3, DaysInMonth(q.Year, q.Number * 3)};
}
Quarter QuarterOfDate(const Date& d) { return {d.year, (d.month - 1) / 3 + 1}; }
Quarter PreviousQuarter(const Quarter& q) {
  return q.Number == 1 ? Quarter{q.Year - 1, 4} : Quarter{q.Year, q.Number - 1};
}

std::string_view LegalHoliday(const Date& d) {
  // A fixed date of this year, or of the next (New Year's Day kept on December 31).
  for (int y : {d.year, d.year + 1}) {
    struct Fixed {
      int month, day;
      std::string_view name;
    } fixed[] = {{1, 1, "New Year's Day"},
                 {4, 16, "District of Columbia Emancipation Day"},
                 {6, 19, "Juneteenth National Independence Day"},
                 {7, 4, "Independence Day"},
                 {11, 11, "Veterans Day"},
                 {12, 25, "Christmas Day"}};
    for (const Fixed& f : fixed)
      if (Kept({y, f.month, f.day}) == d) return f.name;
  }
  const int y = d.year;
  if (y % 4 == 1) {  // Inauguration Day, moved only off a Sunday
    Date inauguration{y, 1, 20};
    if (Weekday(inauguration) == 0) inauguration.day = 21;
    if (inauguration == d) return "Inauguration Day";
  }
  struct Floating {
    int month, weekday, n;
    std::string_view name;
  } floating[] = {{1, 1, 3, "Birthday of Martin Luther King, Jr."},
                  {2, 1, 3, "Washington's Birthday"},
                  {5, 1, 0, "Memorial Day"},
                  {9, 1, 1, "Labor Day"},
                  {10, 1, 2, "Indigenous Peoples' Day (Columbus Day)"},
                  {11, 4, 4, "Thanksgiving Day"}};
  for (const Floating& f : floating)
    if (d.month == f.month && NthWeekday(y, f.month, f.weekday, f.n) == d) return f.name;
  return {};
}

bool BusinessDay(const Date& d) {
  const int w = Weekday(d);
  return w != 0 && w != 6 && LegalHoliday(d).empty();
}

Date NextBusinessDay(const Date& d) {
  Date next = AddDaysTo(d, 1);
  while (!BusinessDay(next)) next = AddDaysTo(next, 1);
  return next;
}

Date BusinessDayFrom(const Date& d) { return BusinessDay(d) ? d : NextBusinessDay(d); }

Date Form941Due(const Quarter& q) {
  const int m = q.Number * 3 + 1;
  const Date due = m > 12 ? Date{q.Year + 1, 1, 31} : Date{q.Year, m, DaysInMonth(q.Year, m)};
  return BusinessDayFrom(due);
}

Date Form940Due(int year) { return BusinessDayFrom({year + 1, 1, 31}); }

Cents TaxLiabilities::OfQuarter(const Quarter& q) const {
  Cents sum = 0;
  const auto end = ByDay.upper_bound(DateKey(QuarterEnd(q)));
  for (auto it = ByDay.lower_bound(DateKey(QuarterStart(q))); it != end; ++it) sum += it->second;
  return sum;
}

bool TaxLiabilities::Holds(const Quarter& q) const {
  return FirstPaycheck != 0 && FirstPaycheck <= DateKey(QuarterEnd(q));
}

void LiabilityFold::Paycheck(const SettledPaycheck& p, const JournalPlayer&) {
  const PaycheckEvent& e = *p.Event;
  const int32_t day = DateKey(e.PayDate);
  if (l_.FirstPaycheck == 0 || day < l_.FirstPaycheck) l_.FirstPaycheck = day;
  if (p.Fate != PaycheckFate::kBooked) return;
  l_.ByDay[day] += Cents{e.Fwh} + e.Fica + e.CompanyFica + e.Mcare + e.CompanyMcare;
}

void LiabilityFold::Entered(const EnteredAmounts& a, const JournalPlayer&) {
  const Cents liability = EnteredLiability(a);
  if (liability != 0) l_.ByDay[DateKey(a.Day)] += liability;
}

void LiabilityFold::SaveState(std::string& out) const {
  ByteWriter w(out);
  w.I32(l_.FirstPaycheck);
  w.U32(static_cast<uint32_t>(l_.ByDay.size()));
  for (const auto& [day, cents] : l_.ByDay) {
    w.I32(day);
    w.I64(cents);
  }
}

bool LiabilityFold::RestoreState(std::string_view bytes) {
  ByteReader r(bytes);
  TaxLiabilities l;
  l.FirstPaycheck = r.I32();
  const uint32_t days = r.Count(12);
  int32_t last = std::numeric_limits<int32_t>::min();
  for (uint32_t i = 0; i < days && r.ok(); ++i) {
    const int32_t day = r.I32();
    const Cents cents = r.I64();
    if (day <= last) r.Fail();  // in order, each day once
    last = day;
    l.ByDay.emplace_hint(l.ByDay.end(), day, cents);
  }
  // Amounts entered by hand may be liable on days before the first paycheck.
  if (!r.ok() || !r.AtEnd()) return false;
  l_ = std::move(l);
  return true;
}

KnownLine12 Line12Of(const Quarter& q, const TaxLiabilities& l, const ReportedReturns& reported) {
  if (auto it = reported.find(QuarterKey(q)); it != reported.end())
    return {KnownLine12::From::kReported, it->second};
  if (l.Holds(q)) return {KnownLine12::From::kJournal, l.OfQuarter(q)};
  return {};
}

namespace {

// The 15th of the month after, or the third business day after a semiweekly period's end.
Date NormalDue(const Date& period_end, bool semiweekly) {
  if (!semiweekly) {
    const Date fifteenth = period_end.month == 12 ? Date{period_end.year + 1, 1, 15}
                                                  : Date{period_end.year, period_end.month + 1, 15};
    return BusinessDayFrom(fifteenth);
  }
  Date d = period_end;
  for (int n = 0; n < 3; ++n) d = NextBusinessDay(d);
  return d;
}

// The last day of the deposit period that holds `d`: the month's, or the Friday of a Wednesday
// to Friday period, the Tuesday of a Saturday to Tuesday one.
Date PeriodEnd(const Date& d, bool semiweekly) {
  if (!semiweekly) return {d.year, d.month, DaysInMonth(d.year, d.month)};
  const int w = Weekday(d);
  const int to = w >= 3 && w <= 5 ? 5 - w : (2 - w + 7) % 7;
  return AddDaysTo(d, to);
}

struct Walk {
  std::vector<DepositDue> due;
  Date semiweekly_from{0, 0, 0};
  std::array<bool, 4> next_day{};  // by quarter
};

// The deposits of a year's pay dates, from the schedule it starts with: each deposit period's
// taxes (kept apart by quarter), a day that brings a period's taxes to 100,000.00 due the next
// business day and, for a monthly depositor, semiweekly from the day after.
Walk WalkYear(int year, bool semiweekly, const TaxLiabilities& l) {
  Walk w;
  struct Open {
    bool open = false;
    Date end, from, to;
    Quarter q;
    bool semiweekly = false;
    Cents amount = 0;
  } acc;
  auto close = [&](const Date& due, DepositDue::Rule rule) {
    if (acc.open && acc.amount > 0)
      w.due.push_back({due, acc.from, acc.to, acc.q, acc.amount, rule});
    acc = Open{};
  };
  const auto end = l.ByDay.upper_bound(year * 10000 + 1231);
  for (auto it = l.ByDay.lower_bound(year * 10000 + 101); it != end; ++it) {
    const Date d{it->first / 10000, it->first / 100 % 100, it->first % 100};
    const bool sw = semiweekly || (w.semiweekly_from.year != 0 && !(d < w.semiweekly_from));
    const Date period_end = PeriodEnd(d, sw);
    const Quarter q = QuarterOfDate(d);
    if (acc.open && (!(acc.end == period_end) || acc.q.Number != q.Number || acc.semiweekly != sw))
      close(NormalDue(acc.end, acc.semiweekly),
            acc.semiweekly ? DepositDue::Rule::kSemiweekly : DepositDue::Rule::kMonthly);
    if (!acc.open) {
      acc.open = true;
      acc.end = period_end;
      acc.from = d;
      acc.q = q;
      acc.semiweekly = sw;
    }
    acc.to = d;
    acc.amount += it->second;
    if (acc.amount >= kNextDayLimit) {
      w.next_day[static_cast<std::size_t>(q.Number - 1)] = true;
      if (!sw) w.semiweekly_from = AddDaysTo(d, 1);
      close(NextBusinessDay(d), DepositDue::Rule::kNextDay);
    }
  }
  close(NormalDue(acc.end, acc.semiweekly),
        acc.semiweekly ? DepositDue::Rule::kSemiweekly : DepositDue::Rule::kMonthly);
  return w;
}

// The schedule a year starts with. The year before is looked at (for its $100,000 days) as long as
// the journal holds paychecks of it.
DepositSchedule ScheduleOf(int year, const TaxLiabilities& l, const ReportedReturns& reported) {
  DepositSchedule s;
  s.Year = year;
  s.LookbackQuarters = {Quarter{year - 2, 3}, Quarter{year - 2, 4}, Quarter{year - 1, 1},
                        Quarter{year - 1, 2}};
  s.LookbackComplete = true;
  for (std::size_t i = 0; i < 4; ++i) {
    s.Lookback[i] = Line12Of(s.LookbackQuarters[i], l, reported);
    if (s.Lookback[i].Known()) {
      s.LookbackTotal += s.Lookback[i].Amount;
    } else {
      s.LookbackComplete = false;
    }
  }
  s.Semiweekly = s.LookbackTotal > kLookbackLimit;
  // A monthly depositor made semiweekly by a 100,000.00 day stays so for all of the next year.
  const int first_year = l.FirstPaycheck / 10000;
  if (l.FirstPaycheck != 0 && year - 1 >= first_year) {
    const DepositSchedule last = ScheduleOf(year - 1, l, reported);
    if (!last.Semiweekly && WalkYear(year - 1, false, l).semiweekly_from.year != 0) {
      s.SemiweeklyByLastYear = !s.Semiweekly;
      s.Semiweekly = true;
    }
  }
  return s;
}

}  // namespace

DepositYear WorkOutDeposits(int year, const TaxLiabilities& l, const ReportedReturns& reported,
                            const Date& as_of) {
  DepositYear y;
  y.Schedule = ScheduleOf(year, l, reported);
  Walk walk = WalkYear(year, y.Schedule.Semiweekly, l);
  y.Schedule.SemiweeklyFrom = walk.semiweekly_from;
  std::vector<DepositDue> due;
  for (int n = 1; n <= 4; ++n) {
    const std::size_t i = static_cast<std::size_t>(n - 1);
    QuarterDeposits& q = y.Quarters[i];
    q.Period = {year, n};
    q.Line12 = l.OfQuarter(q.Period);
    q.Prior = Line12Of(PreviousQuarter(q.Period), l, reported);
    q.NextDay = walk.next_day[i];
    q.Over = DateKey(as_of) > DateKey(QuarterEnd(q.Period));
    const bool prior_small = q.Prior.Known() && q.Prior.Amount < kDeMinimisLimit;
    q.DeMinimis = !q.NextDay && ((q.Over && q.Line12 < kDeMinimisLimit) || prior_small);
    q.Semiweekly =
        y.Schedule.Semiweekly || (walk.semiweekly_from.year != 0 &&
                                  DateKey(walk.semiweekly_from) <= DateKey(QuarterEnd(q.Period)));
    q.RecordAnyway = q.DeMinimis && prior_small && q.Line12 >= kNextDayLimit;
    if (q.DeMinimis) {
      // The quarter's taxes with the return, or deposited by its due date.
      if (q.Line12 > 0) {
        Date first{0, 0, 0}, last{0, 0, 0};
        for (const DepositDue& d : walk.due)
          if (d.Period.Number == n) {
            if (first.year == 0) first = d.From;
            last = d.To;
          }
        due.push_back(
            {Form941Due(q.Period), first, last, q.Period, q.Line12, DepositDue::Rule::kWithReturn});
      }
    } else {
      for (const DepositDue& d : walk.due)
        if (d.Period.Number == n) due.push_back(d);
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const DepositDue& a, const DepositDue& b) {
    return std::make_tuple(DateKey(a.Due), DateKey(a.From)) <
           std::make_tuple(DateKey(b.Due), DateKey(b.From));
  });
  y.Due = std::move(due);
  return y;
}

std::vector<FutaDepositDue> FutaDepositsDue(int year, const std::array<Cents, 4>& liability) {
  std::vector<FutaDepositDue> out;
  Cents carried = 0;
  int first = 1;
  for (int n = 1; n <= 4; ++n) {
    carried += liability[static_cast<std::size_t>(n - 1)];
    if (n < 4) {
      if (carried > kFutaDepositLimit) {
        const int m = n * 3 + 1;
        out.push_back({BusinessDayFrom({year, m, DaysInMonth(year, m)}), first, n, carried, false});
        carried = 0;
        first = n + 1;
      }
    } else if (carried > 0) {
      out.push_back(
          {BusinessDayFrom({year + 1, 1, 31}), first, 4, carried, carried <= kFutaDepositLimit});
    }
  }
  return out;
}

}  // namespace wl
