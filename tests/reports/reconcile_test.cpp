// The year-end reconciliation over the sample year: no difference while WAGELINE.TXT holds what
// the journal booked; what the journal explains (a hand edit, totals from before the journal) is
// shown and is no difference; whatever it does not explain is listed.
#include "reports/reconcile.h"

#include <gtest/gtest.h>

#include "reports/report_fixture.h"

namespace wl {
namespace {

using test::RecordWithTotals;
using test::SampleYear;

YtdAmounts Sum(const std::vector<PaycheckEvent>& list) {
  YtdAmounts t{};
  for (const PaycheckEvent& p : list) t = AddYtd(t, p.YtdAdded());
  return t;
}

struct ReconcileTest : ::testing::Test {
  SampleYear year;
  std::vector<EmployeeRecord> FileMatchingTheJournal() const {
    return {RecordWithTotals("Ann Lee", "111-11-1111", Sum(year.ann)),
            RecordWithTotals("Bo Yu", "222-22-2222", Sum(year.bo)),
            RecordWithTotals("Cy Dee", "333-33-3333", Sum(year.cy))};
  }
};

TEST_F(ReconcileTest, NoDifferenceWhenTheFileHoldsWhatWasBooked) {
  const Reconciliation r = Reconcile(
      test::InputOf(year.Journal(), test::SampleSettings(), FileMatchingTheJournal()), 2026);
  ASSERT_EQ(r.Forms.size(), 6u);
  for (const ReconcileFormRow& row : r.Forms) EXPECT_EQ(row.Difference, 0) << row.Item;
  EXPECT_EQ(r.Forms[0].Quarters, (std::array<Cents, 4>{6850000, 5450000, 6250000, 5450000}));
  EXPECT_EQ(r.Forms[2].W3, 21650000);
  ASSERT_TRUE(r.FileCompared);
  ASSERT_EQ(r.Totals.size(), kYtdItemCount);
  for (const ReconcileTotalsRow& row : r.Totals) {
    EXPECT_EQ(row.Difference, 0);
    EXPECT_EQ(row.OtherChanges, 0);
  }
  EXPECT_EQ(r.Totals[static_cast<std::size_t>(YtdItem::kFica)].File, 1342300)
      << "Ann's 11,439.00 is read with its high character";
  EXPECT_TRUE(r.Explained.empty());
  EXPECT_TRUE(r.Differences.empty());
  const std::string text = RenderText(ReportReconcile(test::InputOf(year.Journal()), r));
  EXPECT_NE(text.find("No differences."), std::string::npos);
}

TEST_F(ReconcileTest, AHandEditIsExplainedAndAnUnjournaledChangeIsADifference) {
  // Cy's federal total was raised by 12.34 by hand after his last check.
  const YtdAmounts cy = Sum(year.cy);
  YtdAmounts edited = cy;
  edited[static_cast<std::size_t>(YtdItem::kFwh)] += 1234;
  const YtdEditEvent edit{{2026, 4, 2}, "333-33-3333", "Cy Dee", cy, edited};
  std::vector<EmployeeRecord> file = FileMatchingTheJournal();
  file[2] = RecordWithTotals("Cy Dee", "333-33-3333", edited);
  // Bo's state total in the file is 1.00 less than the journal's, and Ed is not in the journal.
  YtdAmounts bo = Sum(year.bo);
  bo[static_cast<std::size_t>(YtdItem::kSwh)] -= 100;
  file[1] = RecordWithTotals("Bo Yu", "222-22-2222", bo);
  file.push_back(RecordWithTotals("Ed Fox", "444-44-4444", {5000, 0, 0, 0, 0, 0, 0, 0, 0}));

  const Reconciliation r = Reconcile(
      test::InputOf(year.Journal() + JournalLine(edit), test::SampleSettings(), file), 2026);
  const ReconcileTotalsRow& fwh = r.Totals[static_cast<std::size_t>(YtdItem::kFwh)];
  EXPECT_EQ(fwh.OtherChanges, 1234);
  EXPECT_EQ(fwh.Journal, fwh.YearPaychecks + 1234);
  EXPECT_EQ(fwh.Difference, 0);
  EXPECT_EQ(r.Totals[static_cast<std::size_t>(YtdItem::kSwh)].Difference, -100);
  EXPECT_EQ(r.Totals[static_cast<std::size_t>(YtdItem::kGross)].Difference, 5000);
  ASSERT_EQ(r.Explained.size(), 1u);
  EXPECT_NE(r.Explained[0].find("edited by hand"), std::string::npos) << r.Explained[0];
  EXPECT_NE(r.Explained[0].find("Federal income tax +12.34"), std::string::npos) << r.Explained[0];
  ASSERT_EQ(r.Differences.size(), 2u);
  EXPECT_EQ(r.Differences[0],
            "Bo Yu (XXX-XX-2222): WAGELINE.TXT less the journal: State income tax -1.00");
  EXPECT_EQ(r.Differences[1],
            "Ed Fox (XXX-XX-4444): not in the journal; WAGELINE.TXT less the journal: Gross "
            "wages +50.00");
}

TEST_F(ReconcileTest, TheFileIsNotComparedOnceClearedForTheNextYear) {
  const ClearEvent clear{{2027, 1, 4}, 3};
  const Reconciliation r = Reconcile(
      test::InputOf(year.Journal() + JournalLine(clear), test::SampleSettings(), {}), 2026);
  EXPECT_FALSE(r.FileCompared);
  EXPECT_NE(r.FileNote.find("later year"), std::string::npos);
  EXPECT_TRUE(r.Differences.empty()) << "the forms still agree";
}

}  // namespace
}  // namespace wl
