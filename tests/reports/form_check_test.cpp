// The check every form runs over the journal before it prints: over the sample year and its
// employee file, each kind of trouble a journal can hold (a damaged line, a paycheck written
// twice, a line removed, a last paycheck missing, totals changed outside the journal), what it
// names and with which amount, which period it touches, and what stays a note (a torn line, a
// hand edit, an employee no longer in the file).
#include "reports/form_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "reports/report_fixture.h"
#include "reports/tax_forms.h"
#include "support/test_machine.h"

namespace wl {
namespace {

using test::SampleYear;

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    out.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return out;
}
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l;
  return out;
}

struct FormCheckTest : ::testing::Test {
  SampleYear year;
  std::vector<std::string> lines = SplitLines(year.Journal());

  static YtdAmounts Sum(const std::vector<PaycheckEvent>& checks) {
    YtdAmounts t{};
    for (const PaycheckEvent& p : checks) t = AddYtd(t, p.YtdAdded());
    return t;
  }
  std::vector<EmployeeRecord> File() const {
    return {test::RecordWithTotals("Ann Lee", "111-11-1111", Sum(year.ann)),
            test::RecordWithTotals("Bo Yu", "222-22-2222", Sum(year.bo)),
            test::RecordWithTotals("Cy Dee", "333-33-3333", Sum(year.cy))};
  }
  // The line number (1-based) of the first line holding `text`.
  int LineOf(const std::string& text) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return static_cast<int>(i + 1);
    return 0;
  }
  FormCheck Check(const std::string& journal, const FormPeriod& period,
                  const std::vector<EmployeeRecord>& file) const {
    const ReportInput in = test::InputOf(journal, test::SampleSettings(), file);
    FormCheck c;
    EXPECT_TRUE(RunFormPass(in, period, {}, c));
    return c;
  }
};

std::string Kinds(const FormCheck& c) {
  std::string out;
  for (const FormProblem& p : c.Problems)
    out += std::to_string(static_cast<int>(p.Kind)) + "@" + std::to_string(p.Line) + " ";
  return out;
}

TEST_F(FormCheckTest, ASoundYearHasNoProblem) {
  for (const FormPeriod& p : {FormPeriod::OfYear(2026), FormPeriod::OfQuarter({2026, 3})}) {
    const FormCheck c = Check(Join(lines), p, File());
    EXPECT_FALSE(c.Refuses()) << p.Name() << ": " << (c.Problems.empty() ? "" : c.Problems[0].Text);
    EXPECT_TRUE(c.LeavesOut().empty());
    EXPECT_EQ(c.PageNotice(), "");
  }
}

TEST_F(FormCheckTest, ADamagedLineRefusesTheFormsOfItsYear) {
  const int line = LineOf("date=2026-02-13\tssn=111-11-1111");
  ASSERT_GT(line, 0);
  std::vector<std::string> damaged = lines;
  damaged[static_cast<std::size_t>(line - 1)][60] ^= 1;  // a byte changed: the checksum fails
  const FormCheck c = Check(Join(damaged), FormPeriod::OfYear(2026), File());
  ASSERT_EQ(c.Problems.size(), 2u) << Kinds(c);
  EXPECT_EQ(c.Problems[0].Kind, FormProblemKind::kUnreadableLine);
  EXPECT_EQ(c.Problems[0].Line, line);
  EXPECT_EQ(c.Problems[0].Text,
            "journal line " + std::to_string(line) +
                " cannot be read (checksum does not match): a paycheck of Ann Lee of "
                "2026-02-13, left out of these figures");
  // Ann's next paycheck found totals larger by the check the journal lost: its true amount.
  EXPECT_EQ(c.Problems[1].Kind, FormProblemKind::kUnexplained);
  EXPECT_NE(c.Problems[1].Text.find("Gross wages +8,000.00, Federal income tax +800.00"),
            std::string::npos)
      << c.Problems[1].Text;
  // Every quarter of the year refuses: the quarter's check looks at its year's lines.
  EXPECT_TRUE(Check(Join(damaged), FormPeriod::OfQuarter({2026, 4}), File()).Refuses());
  // A damaged line dated in another year is no problem of 2026's forms.
  std::vector<std::string> other = lines;
  PaycheckEvent old = test::SamplePaycheck({2025, 12, 19}, "444-44-4444", "Di Old", 10000);
  std::string old_line = JournalLine(old);
  old_line[40] ^= 1;
  other.insert(other.begin(), old_line);
  EXPECT_FALSE(Check(Join(other), FormPeriod::OfYear(2026), File()).Refuses());
  EXPECT_TRUE(Check(Join(other), FormPeriod::OfYear(2025), {}).Refuses());
}

TEST_F(FormCheckTest, ATornLineIsANoteNotAProblem) {
  // Torn at the end (a power cut while it was written), and torn in the middle: the next line
  // was written after it on a line of its own.
  const std::string cut = lines[5].substr(0, 70);
  const std::string later =
      JournalLine(test::SamplePaycheck({2027, 1, 8}, "444-44-4444", "Di New", 10000));
  for (const std::string& journal : {Join(lines) + cut, Join(lines) + cut + "\r\n" + later}) {
    const FormCheck c = Check(journal, FormPeriod::OfYear(2026), {});
    EXPECT_FALSE(c.Refuses()) << Kinds(c) << (c.Problems.empty() ? "" : c.Problems[0].Text);
    ASSERT_EQ(c.Notes.size(), 1u);
    EXPECT_NE(c.Notes[0].Text.find("was torn while it was written (a paycheck of "),
              std::string::npos)
        << c.Notes[0].Text;
  }
}

TEST_F(FormCheckTest, APaycheckWrittenTwiceIsNamedWithItsOwnAmountAndCountedOnce) {
  const int line = LineOf("date=2026-04-03\tssn=222-22-2222");
  ASSERT_GT(line, 0);
  std::vector<std::string> twice = lines;
  twice.insert(twice.begin() + line, lines[static_cast<std::size_t>(line - 1)]);
  const std::string journal = Join(twice);
  const FormCheck c = Check(journal, FormPeriod::OfQuarter({2026, 2}), File());
  ASSERT_EQ(c.Problems.size(), 1u) << Kinds(c);
  EXPECT_EQ(c.Problems[0].Kind, FormProblemKind::kDuplicate);
  EXPECT_EQ(c.Problems[0].Text,
            "journal line " + std::to_string(line + 1) + " is the paycheck of line " +
                std::to_string(line) +
                " again (Bo Yu (XXX-XX-2222), paid 2026-04-03): a paycheck of 500.00 gross pay "
                "and 396.40 net counted twice; the second is left out");
  // Another quarter of the year is not touched by it.
  EXPECT_FALSE(Check(journal, FormPeriod::OfQuarter({2026, 1}), File()).Refuses());
  // The forms count it once, as the journal without the copy.
  const ReportInput in = test::InputOf(journal, test::SampleSettings(), File());
  const ReportInput sound = test::InputOf(Join(lines), test::SampleSettings(), File());
  EXPECT_EQ(ComputeW2(in, 2026).Totals.Box1, ComputeW2(sound, 2026).Totals.Box1);
  EXPECT_EQ(Compute941(in, {2026, 2}).Line12, Compute941(sound, {2026, 2}).Line12);
  // A copy far from its line (the journal put together again from two copies): found by a
  // second look at Bo's paychecks, named, and left out too.
  std::vector<std::string> far = lines;
  far.push_back(lines[static_cast<std::size_t>(line - 1)]);
  const std::string far_journal = Join(far);
  const FormCheck f = Check(far_journal, FormPeriod::OfQuarter({2026, 2}), File());
  ASSERT_FALSE(f.Problems.empty());
  EXPECT_EQ(f.Problems[0].Kind, FormProblemKind::kDuplicate) << Kinds(f);
  EXPECT_NE(f.Problems[0].Text.find("journal line " + std::to_string(far.size()) +
                                    " is the paycheck of line " + std::to_string(line) + " again"),
            std::string::npos)
      << f.Problems[0].Text;
  const ReportInput far_in = test::InputOf(far_journal, test::SampleSettings(), File());
  EXPECT_EQ(ComputeW2(far_in, 2026).Totals.Box1, ComputeW2(sound, 2026).Totals.Box1);
  // Two paychecks alike but for the totals before them are two paychecks (two weeks paid on one
  // day): no problem.
  PaycheckEvent again = year.bo.back();
  again.YtdBefore = Sum(year.bo);
  std::vector<std::string> two = lines;
  two.push_back(JournalLine(again));
  std::vector<EmployeeRecord> file = File();
  file[1] = test::RecordWithTotals("Bo Yu", "222-22-2222", AddYtd(Sum(year.bo), again.YtdAdded()));
  const FormCheck both = Check(Join(two), FormPeriod::OfQuarter({2026, 4}), file);
  EXPECT_FALSE(both.Refuses()) << Kinds(both);
}

TEST_F(FormCheckTest, AMissingPaycheckIsTheDifferenceOfItsOwnAmount) {
  // A paycheck of Cy's removed between two others: the next one found more than the journal had.
  const int feb = LineOf("date=2026-02-27\tssn=333-33-3333");
  const int mar = LineOf("date=2026-03-31\tssn=333-33-3333");
  ASSERT_GT(feb, 0);
  ASSERT_GT(mar, feb);
  std::vector<std::string> removed = lines;
  removed.erase(removed.begin() + (feb - 1));
  FormCheck c = Check(Join(removed), FormPeriod::OfQuarter({2026, 1}), File());
  ASSERT_EQ(c.Problems.size(), 1u) << Kinds(c);
  EXPECT_EQ(c.Problems[0].Kind, FormProblemKind::kUnexplained);
  EXPECT_EQ(
      c.Problems[0].Text,
      "the totals before journal line " + std::to_string(mar - 1) +
          " (Cy Dee (XXX-XX-3333), 2026-03-31) are not the journal's: Gross wages "
          "+2,000.00, Federal income tax +200.00, State income tax +99.00, Local tax 1 "
          "+50.00, Social security +124.00, Medicare +29.00 changed with no journal line for it (a "
          "paycheck missing from the journal, or a change made outside Wageline), left "
          "out of these figures");
  // Cy's last paycheck removed: only WAGELINE.TXT shows it.
  removed = lines;
  removed.erase(removed.begin() + (mar - 1));
  c = Check(Join(removed), FormPeriod::OfYear(2026), File());
  ASSERT_EQ(c.Problems.size(), 1u) << Kinds(c);
  EXPECT_EQ(c.Problems[0].Kind, FormProblemKind::kFileDiffers);
  EXPECT_EQ(c.Problems[0].Text,
            "Cy Dee (XXX-XX-3333): WAGELINE.TXT's totals less the journal's: Gross wages "
            "+2,000.00, Federal income tax +200.00, State income tax +99.00, Local tax 1 +50.00, "
            "Social security +124.00, Medicare +29.00 (a paycheck missing from the journal, or a "
            "change made "
            "outside Wageline)");
  // An employee of the file the journal never named, with totals.
  std::vector<EmployeeRecord> file = File();
  file.push_back(test::RecordWithTotals("Di New", "444-44-4444", {300000}));
  c = Check(Join(lines), FormPeriod::OfYear(2026), file);
  ASSERT_EQ(c.Problems.size(), 1u) << Kinds(c);
  EXPECT_EQ(c.Problems[0].Text,
            "Di New (XXX-XX-4444): WAGELINE.TXT's totals less the journal's: Gross wages "
            "+3,000.00 (the journal does not know the employee)");
}

TEST_F(FormCheckTest, WhatTheJournalExplainsIsANote) {
  std::vector<std::string> edited = lines;
  YtdEditEvent edit;
  edit.Day = {2026, 12, 30};
  edit.Ssn = "222-22-2222";
  edit.Name = "Bo Yu";
  edit.Old = Sum(year.bo);
  edit.New = edit.Old;
  edit.New[static_cast<std::size_t>(YtdItem::kSdi)] = 1234;
  edited.push_back(JournalLine(edit));
  std::vector<EmployeeRecord> file = File();
  file[1] = test::RecordWithTotals("Bo Yu", "222-22-2222", edit.New);
  // Ann is no longer in the file (deleted after her last check): her W-2 still comes from the
  // journal, and nothing is missing.
  file.erase(file.begin());
  const FormCheck c = Check(Join(edited), FormPeriod::OfYear(2026), file);
  EXPECT_FALSE(c.Refuses()) << Kinds(c) << (c.Problems.empty() ? "" : c.Problems[0].Text);
  ASSERT_EQ(c.Notes.size(), 1u);
  EXPECT_NE(c.Notes[0].Text.find("Bo Yu (XXX-XX-2222), 2026-12-30): year-to-date totals edited "
                                 "by hand: SDI +12.34"),
            std::string::npos)
      << c.Notes[0].Text;
  // After WLCLEAR the file holds the next year: 2026 is not compared with it any more.
  std::vector<std::string> cleared = lines;
  cleared.push_back(JournalLine(ClearEvent{{2027, 1, 2}, 3}));
  EXPECT_FALSE(Check(Join(cleared), FormPeriod::OfYear(2026), {}).Refuses());
}

TEST_F(FormCheckTest, WhatAForcedFormSays) {
  std::vector<std::string> removed = lines;
  removed.erase(removed.begin() + (LineOf("date=2026-03-31\tssn=333-33-3333") - 1));
  const FormCheck c = Check(Join(removed), FormPeriod::OfQuarter({2026, 1}), File());
  ASSERT_TRUE(c.Refuses());
  EXPECT_EQ(c.PageNotice(),
            "INCOMPLETE: printed with --force over 1 problem of the journal in 2026 (listed with "
            "the report; wlreport reconcile shows them)");
  const std::vector<std::string> leaves = c.LeavesOut();
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_EQ(leaves[0],
            "INCOMPLETE: printed with --force over 1 problem of the journal in 2026; these "
            "figures leave out:");
  EXPECT_EQ(leaves[1], "  - " + c.Problems[0].Text);
  Report r;
  r.Title = "Form 941";
  Table t;
  t.Headers = {"Line"};
  r.Tables.push_back(t);
  MarkForced(c, r);
  EXPECT_EQ(r.Title, "Form 941 (INCOMPLETE)");
  EXPECT_EQ(r.Heading, leaves);
  EXPECT_EQ(r.Incomplete, c.PageNotice());
}

// MM/DD/YY, as the host writes a check's date.
std::string HostDate(const Date& d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.month, d.day, d.year % 100);
  return buf;
}

// The host's register holds a check for every paycheck (by payee and amount), and none for a
// paycheck taken back; every way it can disagree with the journal is a problem of every form.
struct RegisterCheckTest : FormCheckTest {
  test::TempDir dir;
  // The register of the sample year: a check of each paycheck, with its split lines.
  std::string Register(const std::vector<const PaycheckEvent*>& skip = {}) const {
    std::string text = "C\t01/05/26\tCity Water\t45.00\tbill\r\nS\tUtilities\t\t-45.00\r\n";
    for (const auto* list : {&year.ann, &year.bo, &year.cy})
      for (const PaycheckEvent& p : *list) {
        if (std::find(skip.begin(), skip.end(), &p) != skip.end()) continue;
        text += "C\t" + HostDate(p.PayDate) + "\t" + p.Name + "\t" + CentsToText(p.NetPay) +
                "\tPayroll\r\nS\tPayroll:Gross\tYTD Gross Wages\t" + CentsToText(p.GrossPay) +
                "\r\n";
      }
    return text;
  }
  FormCheck CheckWith(const std::string& journal, const std::string& reg,
                      const std::vector<EmployeeRecord>& file) {
    std::ofstream(dir / "TILLBOX.REG", std::ios::binary) << reg;
    ReportInput in = test::InputOf(journal, test::SampleSettings(), file);
    in.DataDir = dir.path();
    FormCheck c;
    EXPECT_TRUE(RunFormPass(in, FormPeriod::OfYear(2026), {}, c));
    return c;
  }
};

TEST_F(RegisterCheckTest, EveryDisagreementWithTheRegisterIsNamed) {
  const std::string journal = Join(lines);
  FormCheck c = CheckWith(journal, Register(), File());
  EXPECT_TRUE(c.RegisterCompared);
  EXPECT_FALSE(c.Refuses()) << c.Problems[0].Text;

  // A booked paycheck whose check never reached the register.
  const PaycheckEvent& bo = year.bo[10];
  c = CheckWith(journal, Register({&bo}), File());
  ASSERT_EQ(c.Problems.size(), 1u);
  EXPECT_EQ(c.Problems[0].Kind, FormProblemKind::kRegister);
  EXPECT_EQ(c.Problems[0].Text,
            "the paycheck of journal line " + std::to_string(LineOf("date=2026-03-13\tssn=222")) +
                " (Bo Yu (XXX-XX-2222), paid 2026-03-13, net 396.40) has no check in "
                "TILLBOX.REG: it never reached Tillbox (write the check there, or take the "
                "paycheck back with Clear Last Payroll and pay it again)");

  // A payroll check no paycheck stands for (a check to the water works is none of Wageline's).
  c = CheckWith(journal,
                Register() +
                    "C\t12/31/26\tDi New\t100.00\tPayroll\r\nS\tPayroll:Gross\t\t"
                    "120.00\r\nC\t12/31/26\tCity Water\t45.00\tbill\r\n",
                File());
  ASSERT_EQ(c.Problems.size(), 1u);
  EXPECT_TRUE(
      c.Problems[0].Text.starts_with("Tillbox's check to Di New for 100.00 dated 12/31/26 "
                                     "(register entry "))
      << c.Problems[0].Text;
  EXPECT_TRUE(
      c.Problems[0].Text.ends_with("is a payroll check that no paycheck of the journal "
                                   "stands for (written outside Wageline, or its journal "
                                   "line is missing)"));

  // Bo's last paycheck taken back by Clear Last Payroll while its check stays in the register.
  UndoEvent undo;
  undo.Day = year.bo.back().PayDate;
  undo.Ssn = "222-22-2222";
  undo.Name = "Bo Yu";
  undo.ClearedPayDate = HostDate(year.bo.back().PayDate);
  undo.Restored = year.bo.back().YtdBefore;
  std::vector<EmployeeRecord> file = File();
  file[1] = test::RecordWithTotals("Bo Yu", "222-22-2222", undo.Restored);
  const std::string undone = journal + JournalLine(undo);
  c = CheckWith(undone, Register(), file);
  ASSERT_EQ(c.Problems.size(), 1u);
  EXPECT_NE(c.Problems[0].Text.find("Tillbox's check to Bo Yu for 396.40 dated 12/25/26"),
            std::string::npos)
      << c.Problems[0].Text;
  EXPECT_NE(
      c.Problems[0].Text.find("stays in the register, but its paycheck (journal line " +
                              std::to_string(lines.size()) +
                              ", Bo Yu (XXX-XX-2222)) was taken back by Clear Last Payroll "
                              "(line " +
                              std::to_string(lines.size() + 1) + "): void the check in Tillbox"),
      std::string::npos)
      << c.Problems[0].Text;
  // Voided in the host: nothing left to say.
  EXPECT_FALSE(CheckWith(undone, Register({&year.bo.back()}), file).Refuses());
  // A register that does not exist is not compared (a copy of the data directory without it).
  std::filesystem::remove(dir / "TILLBOX.REG");
  ReportInput in = test::InputOf(journal, test::SampleSettings(), File());
  in.DataDir = dir.path();
  FormCheck none;
  ASSERT_TRUE(RunFormPass(in, FormPeriod::OfYear(2026), {}, none));
  EXPECT_FALSE(none.RegisterCompared);
  EXPECT_FALSE(none.Refuses());
}
// A check written by hand is a paycheck of the journal (a copy of its line is a paycheck written
// twice) but one Wageline never typed into the host: it is never missing from the register, and
// a payroll check the user recorded there for it is its own.
TEST_F(RegisterCheckTest, ACheckWrittenByHandIsAPaycheckButNeverMissingFromTheRegister) {
  PaycheckEvent hand =
      test::SamplePaycheck({2026, 12, 28}, "222-22-2222", "Bo Yu", 30000, Sum(year.bo));
  hand.ByHand = true;
  std::vector<EmployeeRecord> file = File();
  file[1] = test::RecordWithTotals("Bo Yu", "222-22-2222", AddYtd(Sum(year.bo), hand.YtdAdded()));
  const std::string journal = Join(lines) + JournalLine(hand);
  const std::string recorded = "C\t12/28/26\tBo Yu\t" + CentsToText(hand.NetPay) +
                               "\tBonus\r\nS\tPayroll:Gross\t\t" + CentsToText(hand.GrossPay) +
                               "\r\n";
  for (const std::string& reg : {Register(), Register() + recorded}) {
    const FormCheck c = CheckWith(journal, reg, file);
    EXPECT_TRUE(c.RegisterCompared);
    EXPECT_FALSE(c.Refuses()) << Kinds(c) << (c.Problems.empty() ? "" : c.Problems[0].Text);
  }
  // The same check again, right after it: written twice, and counted once.
  const std::string twice = journal + JournalLine(hand);
  const FormCheck c = CheckWith(twice, Register(), file);
  ASSERT_EQ(c.Problems.size(), 1u) << Kinds(c);
  EXPECT_EQ(c.Problems[0].Kind, FormProblemKind::kDuplicate);
  EXPECT_EQ(c.Problems[0].Line, static_cast<int>(lines.size()) + 2);
  const ReportInput in = test::InputOf(twice, test::SampleSettings(), file);
  EXPECT_EQ(
      ComputeW2(in, 2026).Totals.Box1,
      ComputeW2(test::InputOf(Join(lines), test::SampleSettings(), File()), 2026).Totals.Box1 +
          30000);
  // A paycheck Wageline typed is still looked for when a check written by hand has the same
  // payee and amount: the register's one check is the paycheck's.
  PaycheckEvent same = year.bo.back();
  same.ByHand = true;
  same.PayDate = {2026, 12, 29};
  same.YtdBefore = Sum(year.bo);
  file[1] = test::RecordWithTotals("Bo Yu", "222-22-2222", AddYtd(Sum(year.bo), same.YtdAdded()));
  const FormCheck alike = CheckWith(Join(lines) + JournalLine(same), Register(), file);
  EXPECT_FALSE(alike.Refuses()) << Kinds(alike)
                                << (alike.Problems.empty() ? "" : alike.Problems[0].Text);
  const FormCheck lost =
      CheckWith(Join(lines) + JournalLine(same), Register({&year.bo.back()}), file);
  ASSERT_EQ(lost.Problems.size(), 1u) << Kinds(lost);
  EXPECT_NE(lost.Problems[0].Text.find("paid 2026-12-25, net 396.40) has no check in TILLBOX.REG"),
            std::string::npos)
      << lost.Problems[0].Text;
}

// Opening balances and a delete are changes the journal explains: notes, never a problem; a line
// of these kinds that cannot be read is named by its kind.
TEST_F(FormCheckTest, OpeningBalancesAndADeleteAreExplained) {
  // Di came with totals from before the journal, which her opening balances bring to the forms;
  // Ann was deleted after her last paycheck.
  const YtdAmounts before = {300000, 30000, 0, 0, 0, 0, 0, 18600, 4350};
  const PaycheckEvent di =
      test::SamplePaycheck({2026, 6, 5}, "444-44-4444", "Di New", 100000, before);
  TaxWages wages{};
  wages.fill(400000);
  const YtdAmounts totals = AddYtd(before, di.YtdAdded());
  const OpeningEvent o{{2026, 6, 8}, "444-44-4444", "Di New", {}, totals, wages, wages};
  const DeleteEvent d{{2026, 12, 30}, "111-11-1111", "Ann Lee", {}, Sum(year.ann), "12/18/26"};
  std::vector<EmployeeRecord> file = File();
  file.erase(file.begin());
  file.push_back(test::RecordWithTotals("Di New", "444-44-4444", o.Totals));
  const std::string journal = Join(lines) + test::JournalText(di, o, d);
  const FormCheck c = Check(journal, FormPeriod::OfYear(2026), file);
  EXPECT_FALSE(c.Refuses()) << Kinds(c) << (c.Problems.empty() ? "" : c.Problems[0].Text);
  ASSERT_EQ(c.Notes.size(), 2u);
  EXPECT_EQ(c.Notes[0].Text,
            "journal line " + std::to_string(lines.size() + 1) +
                " (Di New (XXX-XX-4444), 2026-06-05): the year's totals also hold Gross wages "
                "3,000.00, Federal income tax 300.00, Social security 186.00, Medicare 43.50 "
                "from before the journal, which the opening balances bring to the forms");
  EXPECT_EQ(c.Notes[1].Text,
            "journal line " + std::to_string(lines.size() + 3) +
                " (Ann Lee (XXX-XX-1111), 2026-12-30): deleted from WAGELINE.TXT with the totals "
                "Gross wages 208,000.00, Federal income tax 20,800.00, State income tax 6,385.60, "
                "Social security 11,439.00, Medicare 3,016.00; the paychecks stay on the forms");
  // Damaged, each line is named by its kind.
  const struct {
    std::string line;
    std::string what;
  } damaged[] = {
      {JournalLine(o), "opening balances of Di New of 2026-06-08"},
      {JournalLine(d), "a delete of Ann Lee of 2026-12-30"},
      {[&] {
         PaycheckEvent hand = di;
         hand.ByHand = true;
         return JournalLine(hand);
       }(),
       "a check written by hand of Di New of 2026-06-05"},
  };
  for (const auto& k : damaged) {
    std::string bad = k.line;
    char& digit = bad[bad.size() - 3];  // the checksum's last digit, before CR LF
    digit = digit == '0' ? '1' : '0';
    const FormCheck b = Check(Join(lines) + bad, FormPeriod::OfYear(2026), File());
    ASSERT_FALSE(b.Problems.empty());
    EXPECT_EQ(b.Problems[0].Kind, FormProblemKind::kUnreadableLine);
    EXPECT_NE(b.Problems[0].Text.find(k.what), std::string::npos) << b.Problems[0].Text;
  }
}
}  // namespace
}  // namespace wl
