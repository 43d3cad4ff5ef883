// The reports' single pass against the whole-journal history: whatever the void lines, undos,
// changes of name and clearings, and wherever a void line stands from its line, the pass settles
// every paycheck with the same fate and leaves every employee with the same totals and key; and
// the register written row by row equals the register held whole, also when the journal's
// paychecks are out of pay-date order.
#include "reports/report_pass.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "journal/journal_appender.h"
#include "journal/journal_bytes.h"
#include "journal/journal_index.h"
#include "reports/deposit_schedule.h"
#include "reports/payroll_reports.h"
#include "reports/reconcile.h"
#include "reports/report_fixture.h"
#include "reports/tax_forms.h"
#include "support/test_machine.h"

namespace wl {
namespace {

struct FateFold : ReportFold {
  std::map<int, std::pair<PaycheckFate, int>> fates;  // by line: fate, line of the undo or void
  void Paycheck(const SettledPaycheck& p, const JournalPlayer&) override {
    EXPECT_EQ(fates.count(p.Line), 0u) << "line " << p.Line << " settled twice";
    fates[p.Line] = {p.Fate, p.UndoneAtLine};
  }
  void Restart() override { fates.clear(); }
};

std::string Record(const Date& d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.month, d.day, d.year % 100);
  return buf;
}

UndoEvent UndoOf(const PaycheckEvent& p) {
  return {p.PayDate, p.Ssn, p.Name, Record(p.PayDate), p.YtdBefore, ""};
}

// Ann and Bo paid weekly; `extra` lines put in after line `at` (0-based among the paychecks).
std::string Journal(int weeks, const std::vector<std::pair<int, std::string>>& extra) {
  std::vector<std::string> lines;
  YtdAmounts ann{}, bo{};
  Date d{2026, 1, 2};
  for (int w = 0; w < weeks; ++w, d = test::AddDays(d, 7)) {
    const PaycheckEvent a = test::SamplePaycheck(d, "111-11-1111", "Ann Lee", 100000, ann);
    ann = AddYtd(ann, a.YtdAdded());
    lines.push_back(JournalLine(a));
    const PaycheckEvent b = test::SamplePaycheck(d, "222-22-2222", "Bo Yu", 50000, bo);
    bo = AddYtd(bo, b.YtdAdded());
    lines.push_back(JournalLine(b));
  }
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    for (const auto& [at, line] : extra)
      if (at == static_cast<int>(i)) text += line;
  }
  return text;
}

std::string LineOf(int weeks, int index) {
  std::string j = Journal(weeks, {});
  std::size_t pos = 0;
  for (int i = 0; i < index; ++i) pos = j.find('\n', pos) + 1;
  return j.substr(pos, j.find('\n', pos) + 1 - pos);
}

PaycheckEvent EventOf(const std::string& line) {
  return std::get<PaycheckEvent>(ParseJournal(line).Entries.at(0).Event);
}

TEST(ReportPassTest, SettlesEveryPaycheckAsTheWholeHistoryDoes) {
  const int weeks = 30;
  const std::string last_bo = LineOf(weeks, 2 * weeks - 1);
  const std::string ann_10 = LineOf(weeks, 20);
  const std::string ann_last = LineOf(weeks, 2 * weeks - 2);
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> extra;
  } cases[] = {
      {"a void right after its line", {{20, VoidLineFor(ann_10, {2026, 3, 13})}}},
      {"a void forty lines after its line", {{60 - 1, VoidLineFor(ann_10, {2026, 5, 1})}}},
      {"a void of a line that is not there",
       {{5, JournalLine(VoidEvent{0x01020304, {2026, 1, 30}, "111-11-1111", "Ann Lee"})}}},
      {"Bo's last check taken back, then again", {{59, JournalLine(UndoOf(EventOf(last_bo)))},
                                                  {59, JournalLine(UndoOf(EventOf(last_bo)))}}},
      {"an undo voided, then the undo again",
       {{59, JournalLine(UndoOf(EventOf(last_bo)))},
        {59, VoidLineFor(JournalLine(UndoOf(EventOf(last_bo))), {2026, 7, 24})},
        {59, JournalLine(UndoOf(EventOf(last_bo)))}}},
      {"Ann renamed, then her last check taken back under the new name",
       {{58, JournalLine(RenameEvent{{2026, 7, 24}, "111-11-1111", "Ann Lee", "111-11-9999",
                                     "Ann Lee-Roy"})},
        {59, JournalLine([&] {
           UndoEvent u = UndoOf(EventOf(ann_last));
           u.Ssn = "111-11-9999";
           u.Name = "Ann Lee-Roy";
           return u;
         }())}}},
      {"WLCLEAR between the weeks", {{30, JournalLine(ClearEvent{{2026, 4, 1}, 2})}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = Journal(weeks, c.extra);
    const JournalHistory h = BuildHistory(ParseJournal(text));
    const ReportInput in = test::InputOf(text);
    FateFold fold;
    ASSERT_TRUE(RunJournalPass(in, {&fold}));
    ASSERT_EQ(fold.fates.size(), h.Paychecks.size());
    for (const JournalPaycheck& p : h.Paychecks) {
      ASSERT_EQ(fold.fates.count(p.Line), 1u) << "line " << p.Line;
      EXPECT_EQ(fold.fates[p.Line].first, p.Fate) << "line " << p.Line;
      EXPECT_EQ(fold.fates[p.Line].second, p.UndoneAtLine) << "line " << p.Line;
    }
    ASSERT_EQ(in.Journal.Employees.size(), h.Employees.size());
    for (const JournalEmployee& e : in.Journal.Employees) {
      ASSERT_EQ(h.Employees.count(e.Key), 1u) << e.Key;
      EXPECT_EQ(e.Totals, h.Employees.at(e.Key).Totals) << e.Key;
      EXPECT_EQ(e.Changes.size(), h.Employees.at(e.Key).Changes.size()) << e.Key;
    }
    EXPECT_EQ(in.Journal.Notes.size(), h.Notes.size());
  }
}

TEST(ReportPassTest, TheRegisterWrittenRowByRowEqualsTheRegisterHeldWhole) {
  const test::SampleYear y;
  // In pay-date order, and with the first quarter's paychecks booked after the rest; with a
  // paycheck whose checksum is good but one of whose values (of a key the rows do not show) is
  // not an amount: a line not read, which the rows read a second time leave out as well.
  const std::string good =
      JournalLine(test::SamplePaycheck({2026, 5, 1}, "444-44-4444", "Di Odd", 12345));
  JournalFields f;
  ASSERT_EQ(ParseJournalLine(good, f), "");
  JournalLineWriter w('P');
  for (const auto& [key, value] : f.Fields) w.Text(key, key == "w.fwh" ? "abc" : value);
  const std::string odd_line = w.Finish();
  // A paycheck with two state programs (their numbers apart): the rows hold their shares too.
  PaycheckEvent programs = test::SamplePaycheck({2026, 6, 5}, "555-55-5555", "Ev Prog", 80000);
  PaycheckProgram di;
  di.Id = "di";
  di.Kind = 'D';
  di.Wages = 80000;
  di.Employee = 720;
  di.Employer = 400;
  PaycheckProgram ui = di;
  ui.Id = "ui";
  ui.Kind = 'U';
  ui.Employee = 340;
  ui.Employer = 2100;
  programs.Programs = {di, ui};
  const std::string ordered = y.Journal() + odd_line + JournalLine(programs);
  const std::size_t april = ordered.rfind('\n', ordered.find("date=2026-04")) + 1;
  const std::string early = ordered.substr(0, april), late = ordered.substr(april);
  for (const std::string& text : {ordered, late + early}) {
    const ReportInput in = test::InputOf(text);
    for (bool csv : {false, true})
      for (std::size_t width : {kTextWidth, std::size_t{0}}) {
        const Report held = RegisterReport(in, {2026, 1, 1}, {2026, 12, 31});
        std::ostringstream streamed;
        ASSERT_TRUE(WriteRegister(in, {2026, 1, 1}, {2026, 12, 31}, csv, streamed, {}, width));
        EXPECT_EQ(streamed.str(), csv ? RenderCsv(held) : RenderText(held, width)) << width;
      }
    const Report r = RegisterReport(in, {2026, 1, 1}, {2026, 12, 31});
    for (std::size_t i = 1; i + 1 < r.Tables[0].Rows.size(); ++i)
      ASSERT_LE(r.Tables[0].Rows[i - 1][0].Text, r.Tables[0].Rows[i][0].Text) << "pay-date order";
    EXPECT_EQ(RenderText(r).find("Di Odd"), std::string::npos);
    // The programs' shares: the disability program's with SDI, the unemployment one's with SUI.
    const std::string wide = RenderText(r, 0);
    const std::size_t ev = wide.find("Ev Prog");
    ASSERT_NE(ev, std::string::npos);
    const std::string row = wide.substr(ev, wide.find('\n', ev) - ev);
    EXPECT_NE(row.find(" 7.20  3.40 "), std::string::npos) << row;
    ASSERT_EQ(in.Journal.Skipped.size(), 1u);
    EXPECT_EQ(in.Journal.Skipped[0].Reason, "malformed value of w.fwh");
  }
}

// Three years of Ann and Bo paid every other week, each year cleared by WLCLEAR at its start, with
// lines that tie the years together: a check of the first year booked late among the second's,
// the first year's last check of Bo's taken back early in the second, Ann renamed in the second
// and her name changed back in the third.
std::string ThreeYears(const std::vector<std::string>& extra_at_end = {}) {
  std::string text;
  YtdAmounts ann{}, bo{};
  PaycheckEvent last_bo;
  for (int year = 2025; year <= 2027; ++year) {
    if (year > 2025) {
      text += JournalLine(ClearEvent{{year, 1, 1}, 2});
      ann = bo = {};
    }
    Date d{year, 1, 9};
    for (int w = 0; w < 26; ++w, d = test::AddDays(d, 14)) {
      if (d.year != year) break;
      const char* name = year == 2026 && w >= 10 ? "Ann Lee-Roy" : "Ann Lee";
      const char* ssn = year == 2026 && w >= 10 ? "111-11-9999" : "111-11-1111";
      if (year == 2026 && w == 10)
        text += JournalLine(RenameEvent{d, "111-11-1111", "Ann Lee", ssn, name});
      if (year == 2027 && w == 0)
        text += JournalLine(RenameEvent{d, "111-11-9999", "Ann Lee-Roy", "111-11-1111", "Ann Lee"});
      const PaycheckEvent a = test::SamplePaycheck(d, ssn, name, 100000, ann);
      ann = AddYtd(ann, a.YtdAdded());
      text += JournalLine(a);
      if (year == 2026 && w == 0) {
        text += JournalLine(UndoOf(last_bo));  // after the clearing: totals the journal disputes
      }
      last_bo = test::SamplePaycheck(d, "222-22-2222", "Bo Yu", 50000, bo);
      bo = AddYtd(bo, last_bo.YtdAdded());
      text += JournalLine(last_bo);
      if (year == 2026 && w == 3)
        text += JournalLine(test::SamplePaycheck({2025, 12, 31}, "222-22-2222", "Bo Yu", 777));
    }
  }
  for (const std::string& line : extra_at_end) text += line;
  return text;
}

// What the reports' folds found, and the facts of the pass.
struct Found {
  Form941 q2;
  W2Year w2;
  std::string reconcile, register_text;
  std::vector<std::string> keys;
  std::vector<YtdAmounts> totals;
  std::vector<JournalWages> wages;                  // each tax's, and by state
  std::vector<std::pair<int, YtdAmounts>> changes;  // every employee's, in order
  std::vector<std::pair<int, std::string>> notes;
  std::vector<int> clears;
  std::size_t skipped = 0;
  TaxLiabilities liabilities;  // the deposit schedule's, of every year
  uint64_t start = 0;          // where the W-2s' pass started
  uint64_t start941 = 0, start_liabilities = 0;
  bool operator==(const Found& o) const {
    return q2.Line2 == o.q2.Line2 && q2.Line5dWages == o.q2.Line5dWages && q2.Line1 == o.q2.Line1 &&
           q2.Month == o.q2.Month && q2.Schedule.LookbackTotal == o.q2.Schedule.LookbackTotal &&
           q2.Schedule.Lookback[0].Source == o.q2.Schedule.Lookback[0].Source &&
           q2.Deposits.Line12 == o.q2.Deposits.Line12 && liabilities.ByDay == o.liabilities.ByDay &&
           liabilities.FirstPaycheck == o.liabilities.FirstPaycheck &&
           w2.Totals.Box1 == o.w2.Totals.Box1 && w2.Statements.size() == o.w2.Statements.size() &&
           reconcile == o.reconcile && register_text == o.register_text && keys == o.keys &&
           totals == o.totals && wages == o.wages && changes == o.changes && notes == o.notes &&
           clears == o.clears && skipped == o.skipped;
  }
};

Found Reports(const std::filesystem::path& dir, const std::filesystem::path& cache, int year) {
  ReportInput in;
  EXPECT_EQ(LoadReportInput(dir, in), "");
  in.CacheDir = cache;
  Found f;
  f.q2 = Compute941(in, {year, 2});  // its deposit schedule reads every year's liabilities
  f.start941 = in.Journal.PassStart;
  LiabilityFold liabilities;
  EXPECT_TRUE(RunJournalPass(in, {&liabilities}));
  f.liabilities = liabilities.Result();
  f.start_liabilities = in.Journal.PassStart;
  f.w2 = ComputeW2(in, year);
  f.start = in.Journal.PassStart;
  f.reconcile = RenderText(ReportReconcile(in, Reconcile(in, year)));
  std::ostringstream reg;
  EXPECT_TRUE(WriteRegister(in, {year, 3, 1}, {year, 8, 31}, false, reg));
  f.register_text = reg.str();
  for (const JournalEmployee& e : in.Journal.Employees) {
    f.keys.push_back(e.Key);
    f.totals.push_back(e.Totals);
    f.wages.push_back(e.Wages);
    for (const TotalsChangeLine& c : e.Changes) f.changes.emplace_back(c.Line, c.Delta);
  }
  for (const JournalNote& n : in.Journal.Notes) f.notes.emplace_back(n.Line, n.Text);
  f.clears = in.Journal.ClearLines;
  f.skipped = in.Journal.Skipped.size();
  return f;
}

// A report of a year starts at the year's first line once the journal has an index, and finds
// what it finds without one, whatever ties the years together; a void line that names a line
// before the start makes it read the whole journal.
TEST(ReportPassTest, AYearsReportStartsAtItsYearWithTheIndex) {
  const std::string text = ThreeYears();
  const test::TempDir dir, cache;
  std::ofstream(dir / "WAGELINE.JNL", std::ios::binary) << text;
  for (int year : {2025, 2026, 2027}) {
    SCOPED_TRACE(year);
    const Found without = Reports(dir.path(), {}, year);
    EXPECT_EQ(without.start, 0u);
    const Found first = Reports(dir.path(), cache.path(), year);
    const Found again = Reports(dir.path(), cache.path(), year);
    EXPECT_EQ(first, without);
    EXPECT_EQ(again, without);
    const std::size_t year_start = text.find("P\t1\tdate=" + std::to_string(year));
    EXPECT_EQ(again.start, year == 2025 ? 0u : year_start) << "the year's first paycheck";
    // The deposit schedule's liabilities of the years before come from the index.
    EXPECT_EQ(again.start941, year == 2025 ? 0u : year_start) << "the 941's pass";
    EXPECT_EQ(again.start_liabilities, text.size()) << "the liabilities alone: the index's end";
  }
  EXPECT_TRUE(
      std::filesystem::exists(JournalIndexStore(cache.path(), dir / "WAGELINE.JNL").File()));

  // A void line at the end naming the year 2026's first check of Ann's: read from the start.
  std::size_t at = text.find("date=2026-01");
  const std::size_t begin = text.rfind('\n', at) + 1;
  const std::string line = text.substr(begin, text.find('\n', at) + 1 - begin);
  const std::string voided = ThreeYears({VoidLineFor(line, {2027, 12, 30})});
  const test::TempDir dir2;
  std::ofstream(dir2 / "WAGELINE.JNL", std::ios::binary) << voided;
  const Found plain = Reports(dir2.path(), {}, 2027);
  std::ofstream(dir2 / "WAGELINE.JNL", std::ios::binary) << text;
  Reports(dir2.path(), cache.path(), 2027);  // the index made before the void line
  std::ofstream(dir2 / "WAGELINE.JNL", std::ios::binary) << voided;
  EXPECT_EQ(Reports(dir2.path(), cache.path(), 2027), plain);
  EXPECT_EQ(Reports(dir2.path(), cache.path(), 2027), plain);
}

// Amounts entered by hand at the turn of a year: a hand edit of Ann's dated after her last
// paycheck of 2025, then after the clearing a bonus of hers dated before her first paycheck of
// 2026 (both wait for that last paycheck of 2025 to be settled). With the index, the 2026 reports
// start at the bonus (the year's first line that reaches the forms), the edit of 2025 still
// waiting in the state kept there, and find what they find without the index.
TEST(ReportPassTest, AmountsEnteredByHandAtTheTurnOfAYearReachTheReportsWithTheIndex) {
  const std::string kAnn = "111-11-1111";
  auto edit = [&](Date day, const YtdAmounts& old, Money gross, Money fwh) {
    YtdEditEvent e;
    e.Day = day;
    e.Ssn = kAnn;
    e.Name = "Ann Lee";
    e.Old = old;
    YtdAmounts added{};
    added[static_cast<std::size_t>(YtdItem::kGross)] = gross;
    added[static_cast<std::size_t>(YtdItem::kFwh)] = fwh;
    e.New = AddYtd(old, added);
    e.HasWages = true;
    e.OldWages.fill(old[static_cast<std::size_t>(YtdItem::kGross)]);
    e.NewWages.fill(e.New[static_cast<std::size_t>(YtdItem::kGross)]);
    return e;
  };
  // Each paycheck with a disability program, whose year the index keeps with the state's wages.
  PaycheckProgram di;
  di.Id = "di";
  di.Kind = 'D';
  di.Wages = 100000;
  di.Employee = 900;
  di.Employer = 500;
  auto journal = [&](bool entered, std::size_t* bonus_at) {
    std::string text;
    YtdAmounts ann{};
    for (Date d{2025, 1, 10}; d.year == 2025; d = test::AddDays(d, 14)) {
      PaycheckEvent p = test::SamplePaycheck(d, kAnn, "Ann Lee", 100000, ann);
      p.Programs = {di};
      ann = AddYtd(ann, p.YtdAdded());
      text += JournalLine(p);
    }
    if (entered) {
      const YtdEditEvent late = edit({2025, 12, 30}, ann, 50000, 5000);
      ann = late.New;
      text += JournalLine(late);
    }
    text += JournalLine(ClearEvent{{2026, 1, 1}, 1});
    ann = {};
    if (bonus_at != nullptr) *bonus_at = text.size();
    if (entered) {
      const YtdEditEvent bonus = edit({2026, 1, 2}, ann, 100000, 10000);
      ann = bonus.New;
      text += JournalLine(bonus);
    }
    for (Date d{2026, 1, 9}; d.month <= 6; d = test::AddDays(d, 14)) {
      PaycheckEvent p = test::SamplePaycheck(d, kAnn, "Ann Lee", 100000, ann);
      p.Programs = {di};
      ann = AddYtd(ann, p.YtdAdded());
      text += JournalLine(p);
    }
    return text;
  };
  std::size_t bonus_at = 0;
  const test::TempDir dir, plain_dir, cache;
  std::ofstream(dir / "WAGELINE.JNL", std::ios::binary) << journal(true, &bonus_at);
  std::ofstream(plain_dir / "WAGELINE.JNL", std::ios::binary) << journal(false, nullptr);
  const Found without = Reports(dir.path(), {}, 2026);
  const Found plain = Reports(plain_dir.path(), {}, 2026);
  EXPECT_EQ(without.w2.Totals.Box1, plain.w2.Totals.Box1 + 100000) << "the bonus is on the W-2";
  ASSERT_FALSE(without.wages.empty());
  ASSERT_FALSE(without.wages[0].States.empty());
  EXPECT_FALSE(without.wages[0].States[0].Programs.empty()) << "the program's year";
  EXPECT_EQ(without.liabilities.ByDay.count(DateKey({2025, 12, 30})), 1u)
      << "the edit of 2025 is liable on its day";
  EXPECT_EQ(Reports(dir.path(), cache.path(), 2026), without);
  const Found again = Reports(dir.path(), cache.path(), 2026);
  EXPECT_EQ(again, without);
  EXPECT_EQ(again.start, bonus_at) << "the year's first line that reaches the forms";
  // A pass that needs no line (the liabilities alone) starts at the index's end: each tax's
  // wages of every employee, by state and program, come from the index whole.
  auto wages_after = [&](const std::filesystem::path& cache_dir, uint64_t& start) {
    ReportInput in;
    EXPECT_EQ(LoadReportInput(dir.path(), in), "");
    in.CacheDir = cache_dir;
    LiabilityFold l;
    EXPECT_TRUE(RunJournalPass(in, {&l}));
    start = in.Journal.PassStart;
    std::vector<JournalWages> w;
    for (const JournalEmployee& e : in.Journal.Employees) w.push_back(e.Wages);
    return w;
  };
  uint64_t from_index = 0, from_start = 0;
  EXPECT_EQ(wages_after(cache.path(), from_index), wages_after({}, from_start));
  EXPECT_EQ(from_index, std::filesystem::file_size(dir / "WAGELINE.JNL"));
  // The first quarter's Form 941 reads 2025's fourth quarter from the state kept at the year's
  // start: with the edit of December 30 that waited there.
  ReportInput in;
  ASSERT_EQ(LoadReportInput(dir.path(), in), "");
  const Form941 q1 = Compute941(in, {2026, 1});
  in.CacheDir = cache.path();
  const Form941 q1_indexed = Compute941(in, {2026, 1});
  EXPECT_EQ(in.Journal.PassStart, bonus_at);
  EXPECT_EQ(q1_indexed.Deposits.Prior.Amount, q1.Deposits.Prior.Amount);
  ReportInput plain_in;
  ASSERT_EQ(LoadReportInput(plain_dir.path(), plain_in), "");
  EXPECT_GT(q1.Deposits.Prior.Amount, Compute941(plain_in, {2026, 1}).Deposits.Prior.Amount);
}

// An index made by reports that keep no state of their own holds none of the deposit schedule's:
// the first Form 941 after them reads the whole journal and makes the index anew with its
// state, the next starts at its year; what they find is the same all along.
TEST(ReportPassTest, AnIndexWithoutAFoldsStateIsMadeAnewWithIt) {
  const std::string text = ThreeYears();
  const test::TempDir dir, cache;
  std::ofstream(dir / "WAGELINE.JNL", std::ios::binary) << text;
  const std::size_t year_start = text.find("P\t1\tdate=2027");
  auto run941 = [&](const std::filesystem::path& cache_dir, uint64_t& start) {
    ReportInput in;
    EXPECT_EQ(LoadReportInput(dir.path(), in), "");
    in.CacheDir = cache_dir;
    const Form941 f = Compute941(in, {2027, 3});
    start = in.Journal.PassStart;
    return f;
  };
  uint64_t start = 0;
  const Form941 without = run941({}, start);
  {
    ReportInput in;
    ASSERT_EQ(LoadReportInput(dir.path(), in), "");
    in.CacheDir = cache.path();
    ComputeW2(in, 2027);  // the index, with the player's states alone
    ComputeW2(in, 2027);
    EXPECT_EQ(in.Journal.PassStart, year_start);
  }
  const struct {
    const char* what;
    uint64_t start;
  } runs[] = {{"the first Form 941: the whole journal", 0},
              {"the next: its year", year_start},
              {"and again", year_start}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.what);
    const Form941 f = run941(cache.path(), start);
    EXPECT_EQ(start, r.start);
    EXPECT_EQ(f.Line12, without.Line12);
    EXPECT_EQ(f.Schedule.LookbackTotal, without.Schedule.LookbackTotal);
    EXPECT_EQ(f.Schedule.Lookback[2].Amount, without.Schedule.Lookback[2].Amount);
    EXPECT_EQ(f.Deposits.Prior.Amount, without.Deposits.Prior.Amount);
  }
  EXPECT_GT(without.Schedule.LookbackTotal, 0) << "the lookback reaches into 2025 and 2026";
}

// The deposit schedule's state in the index: every day's liabilities and the first paycheck
// come back as they went in, and bytes that are not such a state are refused.
TEST(ReportPassTest, TheLiabilitiesStateComesBackAsItWasKept) {
  LiabilityFold kept;
  const ReportInput in = test::InputOf(ThreeYears());
  ASSERT_TRUE(RunJournalPass(in, {&kept}));
  ASSERT_GT(kept.Result().ByDay.size(), 50u);
  std::string bytes;
  kept.SaveState(bytes);
  LiabilityFold back;
  ASSERT_TRUE(back.RestoreState(bytes));
  EXPECT_EQ(back.Result().ByDay, kept.Result().ByDay);
  EXPECT_EQ(back.Result().FirstPaycheck, kept.Result().FirstPaycheck);
  EXPECT_EQ(back.StateKind(), kept.StateKind());

  auto with_days = [](int32_t first, std::vector<std::pair<int32_t, Cents>> days, int extra) {
    std::string b;
    ByteWriter w(b);
    w.I32(first);
    w.U32(static_cast<uint32_t>(days.size()) + static_cast<uint32_t>(extra));
    for (const auto& [day, cents] : days) {
      w.I32(day);
      w.I64(cents);
    }
    return b;
  };
  const struct {
    const char* what;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"none", with_days(0, {}, 0), true},
      {"two days", with_days(20260102, {{20260102, 500}, {20260116, 700}}, 0), true},
      {"cut short", bytes.substr(0, bytes.size() - 3), false},
      {"more after", bytes + "x", false},
      {"a day counted but missing", with_days(20260102, {{20260102, 500}}, 1), false},
      {"days out of order", with_days(20260102, {{20260116, 700}, {20260102, 500}}, 0), false},
      {"a day twice", with_days(20260102, {{20260102, 500}, {20260102, 700}}, 0), false},
      // Amounts entered by hand are liable on their own day, before any paycheck or without one.
      {"a day before the first paycheck", with_days(20260110, {{20260102, 500}}, 0), true},
      {"days without a first paycheck", with_days(0, {{20260102, 500}}, 0), true},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LiabilityFold f;
    EXPECT_EQ(f.RestoreState(c.bytes), c.ok);
    if (!c.ok) {
      EXPECT_TRUE(f.Result().ByDay.empty()) << "a refused state leaves the fold as it was";
    }
  }
}

// The employee file is read when a report first asks for it (after the journal's pass), let go
// when the report is done with it, and refused when it changed since the report began: its
// records must be those of the journal's length the report reads.
TEST(ReportInputTest, TheEmployeeFileReadLateIsTheOneOfTheStart) {
  auto records = [](std::initializer_list<const char*> names) {
    std::string file(kEmployeeRecordSize, ' ');  // the template record, no employee
    int n = 0;
    for (const char* name : names) {
      const EmployeeRecord rec =
          test::RecordWithTotals(name, "111-11-111" + std::to_string(++n), {});
      file.append(rec.bytes.data(), rec.bytes.size());
    }
    return file;
  };
  const struct {
    const char* what;
    bool read_first;      // the records read (and let go) before the file changes
    bool changed;         // WAGELINE.TXT rewritten after the input was loaded
    std::size_t records;  // what Employees() gives at the end
  } cases[] = {
      {"unchanged, read once", false, false, 2},
      {"unchanged, read, let go and read again", true, false, 2},
      {"changed before the first read", false, true, 0},
      {"changed after a read let go", true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempDir dir;
    std::ofstream(dir / "WAGELINE.JNL", std::ios::binary)
        << JournalLine(test::SamplePaycheck({2026, 1, 9}, "111-11-1111", "Ann Lee", 1000));
    std::ofstream(dir / "WAGELINE.TXT", std::ios::binary) << records({"Ann Lee", "Bo Yu"});
    ReportInput in;
    ASSERT_EQ(LoadReportInput(dir.path(), in), "");
    if (c.read_first) {
      ASSERT_EQ(in.Employees().size(), 2u);
      ASSERT_NE(FindEmployeeRecord(in, EmployeeKey("111-11-1112", "Bo Yu")), nullptr);
      in.ReleaseEmployees();
    }
    if (c.changed)
      std::ofstream(dir / "WAGELINE.TXT", std::ios::binary)
          << records({"Ann Lee", "Bo Yu", "Cy Day"});
    EXPECT_EQ(in.Employees().size(), c.records);
    if (c.changed) {
      EXPECT_NE(in.EmployeeFileError().find("changed while the report was made"), std::string::npos)
          << in.EmployeeFileError();
      EXPECT_EQ(FindEmployeeRecord(in, EmployeeKey("111-11-1113", "Cy Day")), nullptr);
    } else {
      EXPECT_EQ(in.EmployeeFileError(), "");
      const EmployeeRecord* bo = FindEmployeeRecord(in, EmployeeKey("111-11-1112", "Bo Yu"));
      ASSERT_NE(bo, nullptr);
      EXPECT_EQ(bo->Trimmed(EmployeeField::FullName), "Bo Yu");
    }
  }
}

}  // namespace
}  // namespace wl
