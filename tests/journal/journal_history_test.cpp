// What the journal's lines add up to: which paychecks stay booked after voids and undos, and the
// year-to-date totals that WAGELINE.TXT holds according to the journal.
#include "journal/journal_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal/sample_paychecks.h"

namespace wl {
namespace {

using test::SamplePaycheck;

const std::string kAnn = "111-11-1111";

// Ann's paychecks of 1000.00 each, every one booked on the totals the one before left.
struct AnnsYear {
  PaycheckEvent p1 = SamplePaycheck({2026, 1, 2}, kAnn, "Ann Lee", 100000);
  PaycheckEvent p2 = SamplePaycheck({2026, 1, 9}, kAnn, "Ann Lee", 100000, p1.YtdAdded());
  YtdAmounts after2 = AddYtd(p2.YtdBefore, p2.YtdAdded());

  UndoEvent UndoOf(const PaycheckEvent& p, const YtdAmounts& restored, std::string paid) const {
    return UndoEvent{p.PayDate, kAnn, "Ann Lee", std::move(paid), restored, ""};
  }
};

std::vector<PaycheckFate> Fates(const JournalHistory& h) {
  std::vector<PaycheckFate> out;
  for (const JournalPaycheck& p : h.Paychecks) out.push_back(p.Fate);
  return out;
}

JournalHistory HistoryOf(const std::string& text) {
  JournalContents c = ParseJournal(text);
  EXPECT_TRUE(c.Skipped.empty());
  return BuildHistory(std::move(c));
}

const JournalEmployee& Ann(const JournalHistory& h) { return h.Employees.at("111111111"); }

// The player's table of employees keeps each at its number across its blocks, as new ones come
// and as they are taken from the front (each going back whole, the rest where they were).
TEST(JournalHistoryTest, TheTableOfEmployeesKeepsEachAtItsNumber) {
  PlayedEmployees t;
  std::vector<const PlayedEmployee*> places;
  for (int i = 0; i < 200; ++i) {
    PlayedEmployee& e = t.emplace_back();
    EXPECT_TRUE(e.Key.empty() && !e.Held && e.Changes.empty());
    e.Key = "K" + std::to_string(i);
    places.push_back(&e);
  }
  ASSERT_EQ(t.size(), 200u);
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].Key, "K" + std::to_string(i));
    EXPECT_EQ(&t[i], places[i]);  // never moved by those that came after
  }
  std::size_t seen = 0;
  for (const PlayedEmployee& e : t) EXPECT_EQ(e.Key, "K" + std::to_string(seen++));
  EXPECT_EQ(seen, 200u);
  for (int i = 0; i < 130; ++i) {
    EXPECT_EQ(t.front().Key, "K" + std::to_string(i));
    t.pop_front();
  }
  ASSERT_EQ(t.size(), 70u);
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].Key, "K" + std::to_string(130 + i));
    EXPECT_EQ(&t[i], places[130 + i]);
  }
  EXPECT_EQ(t.back().Key, "K199");
  while (!t.empty()) t.pop_front();
  t.clear();
  EXPECT_TRUE(t.emplace_back().Key.empty());
  EXPECT_EQ(t.size(), 1u);
}

TEST(JournalHistoryTest, ClearLastPayrollTakesBackTheLastPaycheckOnce) {
  AnnsYear y;
  const UndoEvent undo = y.UndoOf(y.p2, y.p2.YtdBefore, "01/09/26");
  const JournalHistory h = HistoryOf(test::JournalText(y.p1, y.p2, undo, undo));
  EXPECT_EQ(Fates(h), (std::vector{PaycheckFate::kBooked, PaycheckFate::kTakenBack}))
      << "the second undo restores the same totals and takes nothing more back";
  EXPECT_EQ(h.Paychecks[1].UndoneAtLine, 3);
  EXPECT_EQ(Ann(h).Totals, y.p1.YtdAdded());
  EXPECT_TRUE(Ann(h).Changes.empty());
  EXPECT_TRUE(h.Notes.empty());
}

// An undo takes back a paycheck only if it is the one the record's copies were made before:
// the same pay date and the same totals before it.
TEST(JournalHistoryTest, AnUndoThatDoesNotMatchTheLastPaycheckTakesNothingBack) {
  AnnsYear y;
  struct Case {
    std::string name;
    UndoEvent undo;
  } cases[] = {
      {"another pay date", y.UndoOf(y.p2, y.p2.YtdBefore, "01/16/26")},
      {"other totals", y.UndoOf(y.p2, {1, 0, 0, 0, 0, 0, 0, 0, 0}, "01/09/26")},
      {"no pay date", y.UndoOf(y.p2, y.p2.YtdBefore, "")},
  };
  for (const Case& c : cases) {
    const JournalHistory h = HistoryOf(test::JournalText(y.p1, y.p2, c.undo));
    EXPECT_EQ(Fates(h), (std::vector{PaycheckFate::kBooked, PaycheckFate::kBooked})) << c.name;
    EXPECT_EQ(Ann(h).Totals, c.undo.Restored) << c.name << ": the record holds what was restored";
    ASSERT_EQ(Ann(h).Changes.size(), 1u) << c.name;
    EXPECT_EQ(Ann(h).Changes[0].Kind, TotalsChange::kUndo);
    EXPECT_EQ(Ann(h).Changes[0].Delta, SubtractYtd(c.undo.Restored, y.after2)) << c.name;
  }
}

TEST(JournalHistoryTest, AVoidedPaycheckIsAsIfNeverWritten) {
  AnnsYear y;
  const std::string p2_line = JournalLine(y.p2);
  JournalContents parsed = ParseJournal(p2_line);
  ASSERT_EQ(parsed.Entries.size(), 1u);
  const VoidEvent v{parsed.Entries[0].Id, y.p2.PayDate, kAnn, "Ann Lee"};
  // After the void, an undo takes back the paycheck before it, as the record's copies say.
  const UndoEvent undo = y.UndoOf(y.p1, y.p1.YtdBefore, "01/02/26");
  const JournalHistory h =
      HistoryOf(JournalLine(y.p1) + p2_line + JournalLine(v) + JournalLine(undo));
  EXPECT_EQ(Fates(h), (std::vector{PaycheckFate::kTakenBack, PaycheckFate::kVoided}));
  EXPECT_EQ(h.Paychecks[1].UndoneAtLine, 3);
  EXPECT_EQ(Ann(h).Totals, YtdAmounts{});
  EXPECT_TRUE(Ann(h).Changes.empty());

  // A void whose paycheck is not there changes nothing and is noted.
  const JournalHistory stray = HistoryOf(JournalLine(y.p1) + JournalLine(v));
  EXPECT_EQ(Fates(stray), (std::vector{PaycheckFate::kBooked}));
  ASSERT_EQ(stray.Notes.size(), 1u);
  EXPECT_EQ(stray.Notes[0].Line, 2);
}

TEST(JournalHistoryTest, TotalsFollowHandEditsClearingsAndChangesOutsideTheJournal) {
  AnnsYear y;
  // The journal began with Ann's totals already at 5000.00 gross.
  const YtdAmounts start{500000, 50000, 0, 0, 0, 0, 0, 31000, 7250};
  const PaycheckEvent first = SamplePaycheck({2026, 6, 5}, kAnn, "Ann Lee", 100000, start);
  const YtdAmounts after_first = AddYtd(start, first.YtdAdded());
  YtdAmounts edited = after_first;
  edited[1] += 2500;  // a hand edit raises the federal total by 25.00
  const YtdEditEvent edit{{2026, 6, 6}, kAnn, "Ann Lee", after_first, edited};
  // The next paycheck finds 1.00 more gross than the journal knows.
  YtdAmounts found = edited;
  found[0] += 100;
  const PaycheckEvent second = SamplePaycheck({2026, 6, 12}, kAnn, "Ann Lee", 100000, found);
  const ClearEvent clear{{2027, 1, 4}, 1};
  const PaycheckEvent next_year = SamplePaycheck({2027, 1, 8}, kAnn, "Ann Lee", 100000);

  const JournalHistory h = HistoryOf(test::JournalText(first, edit, second, clear, next_year));
  const JournalEmployee& ann = Ann(h);
  ASSERT_EQ(ann.Changes.size(), 4u);
  EXPECT_EQ(ann.Changes[0].Kind, TotalsChange::kBeforeJournal);
  EXPECT_EQ(ann.Changes[0].Delta, start);
  EXPECT_EQ(ann.Changes[1].Kind, TotalsChange::kHandEdit);
  EXPECT_EQ(ann.Changes[1].Delta, (YtdAmounts{0, 2500, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ann.Changes[2].Kind, TotalsChange::kUnexplained);
  EXPECT_EQ(ann.Changes[2].Line, 3);
  EXPECT_EQ(ann.Changes[2].Delta, (YtdAmounts{100, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ann.Changes[3].Kind, TotalsChange::kCleared);
  EXPECT_EQ(ann.Changes[3].Delta, SubtractYtd({}, AddYtd(found, second.YtdAdded())));
  EXPECT_EQ(ann.Totals, next_year.YtdAdded());
  EXPECT_EQ(h.ClearLines, std::vector<int>{4});
  ASSERT_EQ(h.Notes.size(), 1u);
  EXPECT_EQ(h.Notes[0].Line, 3);
}

// WLCLEAR after a paycheck, then "Clear Last Payroll": the record gets back the totals before
// that paycheck (last year's), and the journal says so.
TEST(JournalHistoryTest, AnUndoAfterClearingRestoresLastYearsTotals) {
  AnnsYear y;
  const ClearEvent clear{{2027, 1, 2}, 1};
  const UndoEvent undo = y.UndoOf(y.p2, y.p2.YtdBefore, "01/09/26");
  const JournalHistory h = HistoryOf(test::JournalText(y.p1, y.p2, clear, undo));
  EXPECT_EQ(Fates(h), (std::vector{PaycheckFate::kBooked, PaycheckFate::kTakenBack}));
  EXPECT_EQ(Ann(h).Totals, y.p2.YtdBefore);
  ASSERT_EQ(Ann(h).Changes.size(), 2u);
  EXPECT_EQ(Ann(h).Changes[1].Kind, TotalsChange::kUndo);
  // Cleared to 0, less the paycheck taken back, then restored to the totals before it.
  EXPECT_EQ(Ann(h).Changes[1].Delta, AddYtd(y.p2.YtdBefore, y.p2.YtdAdded()));
}

// A corrected social security number takes the employee's paychecks and totals along: the year
// stays one employee's, and Clear Last Payroll after the correction finds the last paycheck.
TEST(JournalHistoryTest, ACorrectedNumberKeepsTheEmployeesYearTogether) {
  AnnsYear y;
  const RenameEvent fix{{2026, 1, 12}, kAnn, "Ann Lee", "111-11-1112", "Ann Lee"};
  PaycheckEvent p3 = SamplePaycheck({2026, 1, 16}, "111-11-1112", "Ann Lee", 100000, y.after2);
  const UndoEvent undo{p3.PayDate, "111-11-1112", "Ann Lee", "01/16/26", p3.YtdBefore, ""};
  const JournalHistory h = HistoryOf(test::JournalText(y.p1, y.p2, fix, p3, undo));
  ASSERT_EQ(h.Employees.size(), 1u);
  const JournalEmployee& ann = h.Employees.at("111111112");
  EXPECT_EQ(ann.Ssn, "111-11-1112");
  EXPECT_EQ(ann.Paychecks.size(), 3u);
  for (const JournalPaycheck& p : h.Paychecks) EXPECT_EQ(p.Key, "111111112");
  EXPECT_EQ(Fates(h),
            (std::vector{PaycheckFate::kBooked, PaycheckFate::kBooked, PaycheckFate::kTakenBack}));
  EXPECT_EQ(ann.Totals, y.after2);
  EXPECT_TRUE(ann.Changes.empty());
  EXPECT_TRUE(h.Notes.empty());

  // A change onto a number the journal already knows cannot tell two employees apart: noted.
  const RenameEvent onto{{2026, 1, 12}, kAnn, "Ann Lee", "222-22-2222", "Bo Yu"};
  const PaycheckEvent bo = SamplePaycheck({2026, 1, 2}, "222-22-2222", "Bo Yu", 50000);
  const JournalHistory clash = HistoryOf(test::JournalText(y.p1, bo, onto));
  EXPECT_EQ(clash.Employees.size(), 2u);
  ASSERT_EQ(clash.Notes.size(), 1u);
  EXPECT_EQ(clash.Notes[0].Line, 3);
}

}  // namespace
}  // namespace wl
