// The reports' single pass against the whole-journal history: whatever the void lines, undos,
// changes of name and clearings, and wherever a void line stands from its line, the pass settles
// every paycheck with the same fate and leaves every employee with the same totals and key; and
// the register written row by row equals the register held whole, also when the journal's
// paychecks are out of pay-date order.
#include "reports/report_pass.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "journal/journal_appender.h"
#include "reports/payroll_reports.h"
#include "reports/report_fixture.h"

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
  // In pay-date order, and with the first quarter's paychecks booked after the rest.
  const std::string ordered = y.Journal();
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
  }
}

}  // namespace
}  // namespace wl
