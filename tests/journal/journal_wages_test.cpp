// Each tax's wages as the journal gives them: what every kind of line does to an employee's
// wages of each tax (and to the gross they stand for), the rule for a gross that holds more than
// the journal explains, and the running program's ledger, which plays only the lines appended
// since its last update and the whole journal again when it changed in any other way.
#include "journal/journal_wages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal/journal_appender.h"
#include "journal/sample_paychecks.h"

namespace wl {
namespace {

using test::SamplePaycheck;

constexpr std::size_t kFica = static_cast<std::size_t>(TaxItem::kFica);
constexpr std::size_t kFuta = static_cast<std::size_t>(TaxItem::kFuta);
const std::string kAnn = "111-11-1111";

// A paycheck of Ann's of `gross`, of which `pretax` is taken out before every tax but FWH.
PaycheckEvent Check(Date day, Money gross, const YtdAmounts& before, Money pretax = 0) {
  PaycheckEvent p = SamplePaycheck(day, kAnn, "Ann Lee", gross, before);
  for (std::size_t i = 1; i < kTaxItemCount; ++i) p.SubjectWages[i] = gross - pretax;
  return p;
}

YtdAmounts After(const PaycheckEvent& p) { return AddYtd(p.YtdBefore, p.YtdAdded()); }

JournalWages Played(const std::string& text) {
  WageLedger ledger;
  MemoryJournalSource source(text);
  EXPECT_TRUE(ledger.Update(source, text.size()));
  const JournalWages* w = ledger.Find(kAnn, "Ann Lee");
  return w != nullptr ? *w : JournalWages{};
}

TaxWages All(Money m) {
  TaxWages w;
  w.fill(m);
  return w;
}

TEST(JournalWagesTest, EachKindOfLineMovesTheWages) {
  const PaycheckEvent p1 = Check({2026, 1, 2}, 100000, {}, 20000);
  const PaycheckEvent p2 = Check({2026, 1, 9}, 100000, After(p1), 20000);
  // A check written by hand after p2: the undo of p2 then restores the totals before p2 raised
  // by it.
  PaycheckEvent hand = Check({2026, 1, 12}, 50000, After(p2));
  hand.ByHand = true;
  const UndoEvent undo{
      {2026, 1, 12}, kAnn, "Ann Lee", "01/09/26", AddYtd(p2.YtdBefore, hand.YtdAdded()), ""};
  YtdEditEvent old_edit{{2026, 2, 1}, kAnn, "Ann Lee", After(p2), After(p2)};
  old_edit.New[static_cast<std::size_t>(YtdItem::kGross)] += 50000;
  YtdEditEvent edit = old_edit;
  edit.HasWages = true;
  edit.OldWages = All(180000);
  edit.NewWages = All(230000);
  edit.NewWages[kFica] = 200000;
  const OpeningEvent opening{{2026, 2, 2}, kAnn, "Ann Lee", "", After(p2), All(5), All(7)};
  const ClearEvent clear{{2027, 1, 2}, 1};
  const DeleteEvent deleted{{2026, 3, 1}, kAnn, "Ann Lee", "", After(p2), ""};

  struct Case {
    const char* what;
    std::string journal;
    Money fica, fwh, gross;  // the wages of two taxes and the gross they stand for
  };
  const Case cases[] = {
      {"paychecks add what each tax saw", test::JournalText(p1, p2), 160000, 200000, 200000},
      {"an undo takes its paycheck's wages back, not the check by hand",
       test::JournalText(p1, p2, hand, undo), 130000, 150000, 150000},
      {"a void takes its paycheck out",
       test::JournalText(p1, p2) + VoidLineFor(JournalLine(p2), {2026, 1, 9}), 80000, 100000,
       100000},
      {"an edit from before wages were kept changes no wages", test::JournalText(p1, p2, old_edit),
       160000, 200000, 200000},
      {"an edit with wages moves them by its change", test::JournalText(p1, p2, edit), 180000,
       250000, 250000},
      {"opening balances move the wages, not the gross", test::JournalText(p1, p2, opening), 160002,
       200002, 200000},
      {"WLCLEAR starts over", test::JournalText(p1, p2, clear), 0, 0, 0},
      {"a delete leaves nothing", test::JournalText(p1, p2, deleted), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const JournalWages w = Played(c.journal);
    EXPECT_EQ(w.Wages[kFica], c.fica);
    EXPECT_EQ(w.Wages[static_cast<std::size_t>(TaxItem::kFwh)], c.fwh);
    EXPECT_EQ(w.Gross, c.gross);
  }
}

// A change of number or name takes the wages along.
TEST(JournalWagesTest, TheWagesFollowANewNumber) {
  const PaycheckEvent p1 = Check({2026, 1, 2}, 100000, {}, 20000);
  const RenameEvent r{{2026, 1, 5}, kAnn, "Ann Lee", "111-11-1112", "Ann Lee"};
  const std::string text = test::JournalText(p1, r);
  WageLedger ledger;
  MemoryJournalSource source(text);
  ASSERT_TRUE(ledger.Update(source, text.size()));
  EXPECT_EQ(ledger.Find(kAnn, "Ann Lee"), nullptr);
  ASSERT_NE(ledger.Find("111-11-1112", "Ann Lee"), nullptr);
  EXPECT_EQ(ledger.Find("111-11-1112", "Ann Lee")->Wages[kFica], 80000);
}

// The gross the record holds beyond what the journal's wages stand for counts for every tax;
// without any line the gross is every tax's wages, as it always was.
TEST(JournalWagesTest, TheGrossTheJournalDoesNotExplainCountsForEveryTax) {
  JournalWages j;
  j.Wages = All(100000);
  j.Wages[kFica] = 80000;
  j.Wages[kFuta] = 0;  // out of FUTA
  j.Gross = 100000;
  struct Case {
    const char* what;
    const JournalWages* journal;
    Money ytd_gross;
    Money fica, futa, fwh;
  };
  const Case cases[] = {
      {"no line: the gross for every tax", nullptr, 300000, 300000, 300000, 300000},
      {"the journal explains the gross", &j, 100000, 80000, 0, 100000},
      {"totals from before the journal", &j, 400000, 380000, 300000, 400000},
      {"a gross lowered without a line", &j, 90000, 70000, 0, 90000},
      {"never below nothing", &j, -50000, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TaxWages w = YtdTaxWagesOf(c.journal, c.ytd_gross);
    EXPECT_EQ(w[kFica], c.fica);
    EXPECT_EQ(w[kFuta], c.futa);
    EXPECT_EQ(w[static_cast<std::size_t>(TaxItem::kFwh)], c.fwh);
  }
}

// A journal that grows by appended lines is played only from where the ledger stopped, and gives
// what playing it whole gives; one changed in any other way is played whole again.
class LedgerTest : public ::testing::Test {
 protected:
  WageLedger ledger;
  std::string journal;

  void Update() {
    MemoryJournalSource source(journal);
    ASSERT_TRUE(ledger.Update(source, journal.size()));
  }
  Money Fica() const {
    const JournalWages* w = ledger.Find(kAnn, "Ann Lee");
    return w != nullptr ? w->Wages[kFica] : -1;
  }
  // A paycheck of 1,000.00 (800.00 of it social security wages) after the last one.
  void Pay(int week) {
    YtdAmounts before{};
    before[0] = 100000 * (week - 1);
    journal += JournalLine(Check({2026, 1, 2 + 7 * (week - 1)}, 100000, before, 20000));
  }
};

TEST_F(LedgerTest, AppendedLinesArePlayedFromWhereItStopped) {
  for (int week = 1; week <= 3; ++week) Pay(week);
  Update();
  EXPECT_EQ(Fica(), 240000);
  EXPECT_EQ(ledger.Rebuilds(), 1);
  for (int week = 4; week <= 5; ++week) {
    Pay(week);
    Update();
    EXPECT_EQ(ledger.LastPlayed(), 1) << "only the new line";
  }
  Update();
  EXPECT_EQ(ledger.LastPlayed(), 0);
  EXPECT_EQ(Fica(), 400000);
  EXPECT_EQ(ledger.Rebuilds(), 1);
  EXPECT_EQ(Played(journal).Wages, ledger.Find(kAnn, "Ann Lee")->Wages);
}

TEST_F(LedgerTest, AJournalChangedOtherwiseIsPlayedWholeAgain) {
  for (int week = 1; week <= 3; ++week) Pay(week);
  Update();
  const std::string three = journal;

  // Shorter (a backup of two weeks restored).
  journal.resize(journal.rfind("P\t1\t"));
  Update();
  EXPECT_EQ(Fica(), 160000);
  EXPECT_EQ(ledger.Rebuilds(), 2);

  // The third week again is an appended line.
  journal = three;
  Update();
  EXPECT_EQ(ledger.Rebuilds(), 2);
  EXPECT_EQ(Fica(), 240000);
  // As long as before but a different last line.
  journal[journal.size() - 20] = journal[journal.size() - 20] == '1' ? '2' : '1';
  Update();
  EXPECT_EQ(ledger.Rebuilds(), 3);
  EXPECT_EQ(Fica(), 160000) << "the damaged third line is not read";
}

TEST_F(LedgerTest, AVoidLineHasEverythingPlayedAgain) {
  for (int week = 1; week <= 2; ++week) Pay(week);
  Update();
  const std::string second = journal.substr(journal.find("P\t1\t", 1));
  journal += VoidLineFor(second, {2026, 1, 9});
  Update();
  EXPECT_EQ(ledger.Rebuilds(), 2);
  EXPECT_EQ(Fica(), 80000);
  // Appending after the void plays on from there.
  Pay(2);
  Update();
  EXPECT_EQ(ledger.Rebuilds(), 2);
  EXPECT_EQ(Fica(), 160000);
}

TEST_F(LedgerTest, ATornLastLineWaitsUntilItIsWhole) {
  Pay(1);
  Pay(2);
  const std::string whole = journal;
  journal.resize(journal.size() - 10);  // the second line torn by a power cut
  Update();
  EXPECT_EQ(Fica(), 80000);
  // The next writer ends the torn line and appends: the torn bytes are skipped, the new line
  // played.
  journal += "\r\n" + whole.substr(whole.find("P\t1\t", 1));
  Update();
  EXPECT_EQ(Fica(), 160000);
  EXPECT_EQ(ledger.Rebuilds(), 1);
}

TEST_F(LedgerTest, AJournalThatCannotBeReadLeavesTheLedgerKnowingNothing) {
  Pay(1);
  Update();
  ASSERT_EQ(Fica(), 80000);
  class Failing : public JournalSource {
   public:
    int64_t ReadAt(uint64_t, char*, std::size_t) override { return -1; }
  } failing;
  EXPECT_FALSE(ledger.Update(failing, journal.size() + 100));
  EXPECT_EQ(ledger.Find(kAnn, "Ann Lee"), nullptr);
  Update();
  EXPECT_EQ(Fica(), 80000);
}

}  // namespace
}  // namespace wl
