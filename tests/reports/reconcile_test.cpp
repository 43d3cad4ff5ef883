// The year-end reconciliation over the sample year: no difference while WAGELINE.TXT holds what
// the journal booked; what the journal explains (a hand edit, totals from before the journal) is
// shown and is no difference; whatever it does not explain is listed.
#include "reports/reconcile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "reports/report_command.h"
#include "reports/report_fixture.h"
#include "support/test_machine.h"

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
            "Bo Yu (XXX-XX-2222): WAGELINE.TXT's totals less the journal's: State income tax "
            "-1.00 (a paycheck missing from the journal, or a change made outside Wageline)");
  EXPECT_EQ(r.Differences[1],
            "Ed Fox (XXX-XX-4444): WAGELINE.TXT's totals less the journal's: Gross wages +50.00 "
            "(the journal does not know the employee)");
}

TEST_F(ReconcileTest, TheFileIsNotComparedOnceClearedForTheNextYear) {
  const ClearEvent clear{{2027, 1, 4}, 3};
  const Reconciliation r = Reconcile(
      test::InputOf(year.Journal() + JournalLine(clear), test::SampleSettings(), {}), 2026);
  EXPECT_FALSE(r.FileCompared);
  EXPECT_NE(r.FileNote.find("later year"), std::string::npos);
  EXPECT_TRUE(r.Differences.empty()) << "the forms still agree";
}

// Whatever stops a form is a difference of the reconciliation, stated with its own amount: a
// paycheck line written twice is that paycheck once (500.00 of Bo's), not the change of his
// totals it seems to make; a damaged line is named; wlreport exits 1 and still prints it all.
TEST_F(ReconcileTest, TheFormsProblemsAreDifferencesWithTheirOwnAmounts) {
  std::string journal = year.Journal();
  const std::size_t at = journal.find("date=2026-04-03\tssn=222");
  const std::size_t start = journal.rfind('\n', at) + 1;
  const std::size_t end = journal.find('\n', at) + 1;
  const std::string twice =
      journal.substr(0, end) + journal.substr(start, end - start) + journal.substr(end);
  const Reconciliation r =
      Reconcile(test::InputOf(twice, test::SampleSettings(), FileMatchingTheJournal()), 2026);
  ASSERT_EQ(r.Differences.size(), 1u) << r.Differences[0];
  EXPECT_NE(r.Differences[0].find("(Bo Yu (XXX-XX-2222), paid 2026-04-03): a paycheck of 500.00 "
                                  "gross pay and 396.40 net counted twice"),
            std::string::npos)
      << r.Differences[0];
  for (const ReconcileFormRow& row : r.Forms)
    EXPECT_EQ(row.Difference, 0) << row.Item << ": the copy is left out of every form";

  test::TempDir dir;
  std::ofstream(dir / "WAGELINE.JNL", std::ios::binary) << twice;
  std::string file(kEmployeeRecordSize, ' ');
  for (const EmployeeRecord& rec : FileMatchingTheJournal())
    file.append(rec.bytes.data(), rec.bytes.size());
  std::ofstream(dir / "WAGELINE.TXT", std::ios::binary) << file;
  std::ostringstream out, err;
  EXPECT_EQ(
      RunReportCommand({"--dir", dir.path().string(), "reconcile", "--year", "2026"}, out, err),
      kReportFailed);
  EXPECT_NE(out.str().find("Differences:\n  journal line "), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("No differences."), std::string::npos);
}
}  // namespace
}  // namespace wl
