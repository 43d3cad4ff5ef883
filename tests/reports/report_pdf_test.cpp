// The reports as pages, read back with pdftotext: the W-2 copies of every employee and the W-3
// hold exactly the W-2 report's figures, every pay stub holds its paycheck's amounts and the
// year to date the W-2 ends with, and the forms' worksheets give each line's figures.
#include "reports/report_pdf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "paper/amounts.h"
#include "reports/report_command.h"
#include "reports/report_fixture.h"
#include "support/pdf_text.h"
#include "support/test_machine.h"

namespace wl {
namespace {

using test::PdfPageTexts;
using test::Squeezed;

// Amounts without thousands separators, as the forms' pages print them; the stubs are compared
// through Commas instead, which gives 2,000.00. Using the wrong one makes a search miss as soon as
// an amount reaches a thousand.
std::string Figure(Cents v) { return paper::MoneyText(v, false); }
std::string Commas(Cents v) { return paper::MoneyText(v, true); }

// How many blank-separated words of the text are exactly `word`.
int Words(const std::string& text, const std::string& word) {
  // Splitting on blanks and comparing whole words keeps 50.00 from being counted inside 150.00,
  // which a substring search would do.
  std::istringstream in(text);
  int n = 0;
  for (std::string w; in >> w;) n += w == word;
  return n;
}

// GoogleTest builds a new fixture for each test, so each has its own directory and sample year.
// The members are ready before the constructor body writes the journal and settings that the
// command later reads.
struct ReportPdfTest : ::testing::Test {
  test::TempDir dir;
  test::SampleYear year;
  ReportPdfTest() {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test runs the command.
    std::ofstream(dir / "WAGELINE.JNL", std::ios::binary) << year.Journal();
    const CompanySettings s = test::SampleSettings();
    // The settings are raw bytes, so they are written with an explicit length; a zero byte among
    // them would otherwise end the string early.
    std::ofstream(dir / "WAGELINE.SET", std::ios::binary)
        << std::string(s.bytes.data(), s.bytes.size());
  }
  // Runs wlreport; returns the PDF it wrote (empty when none) and fails on any error.
  std::string Pdf(std::vector<std::string> args) {
    const std::string file = (dir / "OUT.PDF").string();
    // The caller gives just the report and its options: {"w2", "--year", "2026"} becomes --dir,
    // the directory, w2 --year 2026, then --pdf and the file.
    args.insert(args.begin(), {"--dir", dir.path().string()});
    args.insert(args.end(), {"--pdf", file});
    std::ostringstream out, err;
    // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot stand in a
    // function that returns a string. After a failure the code goes on, and a file that cannot be
    // opened reads as an empty string.
    EXPECT_EQ(RunReportCommand(args, out, err), kReportOk) << err.str();
    EXPECT_NE(out.str().find("PDF written: " + file), std::string::npos) << out.str();
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The expected figures are computed from the same journal text that the constructor put on disk,
  // so both sides start from equal data.
  ReportInput Input() { return test::InputOf(year.Journal()); }
};

// Every copy of every employee (and of the employer) holds the statement's figures, once per
// box: the page of each form is found by the employee's name.
TEST_F(ReportPdfTest, EveryW2CopyHoldsTheW2ReportsFigures) {
  const W2Year w = ComputeW2(Input(), 2026);
  ASSERT_EQ(w.Statements.size(), 3u);
  const std::vector<std::string> pages = PdfPageTexts(Pdf({"w2", "--year", "2026"}));
  // The loop and the W-3 check index pages 0 to 6, so a wrong count has to stop the test here.
  ASSERT_EQ(pages.size(), 3u + 3u + 1u) << "each form's copies on a page, then the W-3";
  for (std::size_t i = 0; i < 6; ++i) {
    const bool employee_set = i < 3;
    // Pages 0 to 2 are the employee sets and 3 to 5 the employer sets, both in statement order:
    // page 4 gives 4 % 3 = 1, the second statement.
    const W2Statement& s = w.Statements[i % 3];
    const std::string page = pages[i];
    // B, C and a Copy 2 for each state and locality; D and a Copy 1 for each.
    const int departments = static_cast<int>(s.States.size() + s.Locals.size());
    // With one state and one locality, departments is 2, so the employee's page has 2 + 2 = 4
    // copies and the employer's 1 + 2 = 3.
    const int copies = (employee_set ? 2 : 1) + departments;
    EXPECT_EQ(Words(page, "Copy"), copies) << s.Name << "\n" << page;
    // The escaped bytes are the UTF-8 em dash; with no blank around it, the copy's letter and the
    // next word count as one word.
    EXPECT_EQ(Words(page, "B\xE2\x80\x94To"), employee_set ? 1 : 0);
    // The literal is split because a hex escape takes in every hex digit that follows: the F of
    // "For" would be read as part of \x94.
    EXPECT_EQ(Words(page,
                    "D\xE2\x80\x94"
                    "For"),
              employee_set ? 0 : 1);
    EXPECT_EQ(static_cast<int>(Squeezed(page).find(s.Name) != std::string::npos), 1) << s.Name;
    std::map<std::string, int> figures;
    // Boxes can share an amount, so the map counts how often each figure is due on one copy. If
    // boxes 1, 3 and 5 are equal, that figure is due three times per copy, or 12 times on a page
    // of four copies.
    for (Cents v : {s.Box1, s.Box2, s.Box3, s.Box4, s.Box5, s.Box6}) ++figures[Figure(v)];
    for (const auto& [code, amount] : s.Box12) ++figures[Figure(amount)];
    for (const W2StateLine& l : s.States) ++figures[Figure(l.Wages)], ++figures[Figure(l.Tax)];
    for (const W2StateLine& l : s.Locals) ++figures[Figure(l.Wages)], ++figures[Figure(l.Tax)];
    for (const auto& [figure, times] : figures)
      EXPECT_EQ(Words(page, figure), times * copies) << s.Name << " " << figure << "\n" << page;
    // The mask keeps the last four characters, so 111-11-1111 is expected as XXX-XX-1111. The
    // number must have at least four, or substr throws.
    EXPECT_EQ(Words(page, "XXX-XX-" + s.Ssn.substr(s.Ssn.size() - 4)), copies);
    EXPECT_EQ(Words(page, "12-3456789"), copies) << "the EIN on every copy";
    // Box 13's retirement plan, marked for the 401(k) deferral (code D) as in the EFW2 file.
    EXPECT_EQ(Words(page, "X"), s.Box12.count("D") != 0 ? copies : 0) << s.Name;
  }
  // Caption and figure are searched as one string, which ties each total to its own box; the 3
  // ending the first line is the number of statements.
  const std::string w3 = Squeezed(pages[6]);
  const W3Totals& x = w.Totals;
  for (const std::string& line :
       std::vector<std::string>{std::string("c Total number of Forms W-2 3"),
                                "1 Wages, tips, other compensation " + Figure(x.Box1),
                                "2 Federal income tax withheld " + Figure(x.Box2),
                                "3 Social security wages " + Figure(x.Box3),
                                "4 Social security tax withheld " + Figure(x.Box4),
                                "5 Medicare wages and tips " + Figure(x.Box5),
                                "6 Medicare tax withheld " + Figure(x.Box6),
                                "7 Social security tips " + Figure(x.Box7),
                                "12a Deferred compensation " + Figure(x.Box12a),
                                std::string("15 State / Employer's state ID number: X (more than "
                                            "one state)"),
                                "16 State wages, tips, etc. " + Figure(x.Box16),
                                "17 State income tax " + Figure(x.Box17),
                                "18 Local wages, tips, etc. " + Figure(x.Box18),
                                "19 Local income tax " + Figure(x.Box19)})
    EXPECT_NE(w3.find(line), std::string::npos) << line << "\n" << w3;
}

TEST_F(ReportPdfTest, FullNumbersOnlyWhenAskedFor) {
  // The second run shows that the number does belong on this page, so its absence from the first
  // is due to masking and not to another employee's page.
  EXPECT_EQ(PdfPageTexts(Pdf({"w2", "--year", "2026"}))[0].find("111-11-1111"), std::string::npos);
  EXPECT_NE(PdfPageTexts(Pdf({"--full-ssn", "w2", "--year", "2026"}))[0].find("111-11-1111"),
            std::string::npos);
}

// The stubs of the year, in pay-date order: each with its check's amounts and the employee's
// year to date, which ends at the W-2's figures.
TEST_F(ReportPdfTest, EveryStubHoldsItsPaycheckAndTheYearToDate) {
  const ReportInput in = Input();
  // The year's booked paychecks in pay-date order (journal order within a day), from the
  // journal's whole history.
  const JournalHistory history = BuildHistory(ParseJournal(year.Journal()));
  // These point into history.Paychecks, so history must outlive them and stay unchanged.
  std::vector<const JournalPaycheck*> paychecks;
  for (const JournalPaycheck& p : history.Paychecks)
    if (p.Fate == PaycheckFate::kBooked && p.Event->PayDate.year == 2026) paychecks.push_back(&p);
  // Stubs are matched by position below, so checks of the same day must keep their journal order;
  // a plain sort could swap them.
  std::stable_sort(paychecks.begin(), paychecks.end(), [](const auto* a, const auto* b) {
    return DateKey(a->Event->PayDate) < DateKey(b->Event->PayDate);
  });
  const std::string text =
      Squeezed(test::PdfText(Pdf({"stubs", "--from", "2026-01-01", "--to", "2026-12-31"})));
  // Collects the two words after each occurrence of the caption, the check's amount and the year
  // to date: "401K 50.00 150.00" would give 50.00 and 150.00. The results follow the text's order,
  // so entry i belongs to stub i. The caption goes into the pattern unescaped and must hold no
  // regex characters.
  auto pairs = [&](const std::string& caption) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::regex re(caption + " (\\S+) (\\S+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
      out.emplace_back((*it)[1], (*it)[2]);
    return out;
  };
  const auto net = pairs("Net pay"), fwh = pairs("Federal income tax"),
             fica = pairs("Social security"), mcare = pairs("Medicare");
  const auto gross = pairs("Gross pay");
  ASSERT_EQ(net.size(), paychecks.size());
  ASSERT_EQ(fwh.size(), paychecks.size());
  ASSERT_EQ(gross.size(), paychecks.size());
  std::map<std::string, StubYearToDate> ytd;
  for (std::size_t i = 0; i < paychecks.size(); ++i) {
    const PaycheckEvent& e = *paychecks[i]->Event;
    StubYearToDate& y = ytd[paychecks[i]->Key];
    // Added before the comparison because a stub's year to date includes its own check: net pays
    // of 100.00 and then 150.00 must show 100.00 and then 250.00.
    y.Add(e);
    EXPECT_EQ(net[i], std::pair(Commas(e.NetPay), Commas(y.Net))) << i;
    EXPECT_EQ(fwh[i], std::pair(Commas(e.Fwh), Commas(y.Fwh))) << i;
    EXPECT_EQ(fica[i], std::pair(Commas(e.Fica), Commas(y.Fica))) << i;
    EXPECT_EQ(mcare[i], std::pair(Commas(e.Mcare), Commas(y.Mcare))) << i;
    EXPECT_EQ(gross[i], std::pair(Commas(e.AdjustedGross), Commas(y.Gross))) << i;
  }
  for (const W2Statement& s : ComputeW2(in, 2026).Statements) {
    // The running sums now stand at each employee's last stub. at() throws for a statement without
    // a paycheck, where [] would quietly supply a new entry.
    const StubYearToDate& y = ytd.at(s.Key);
    EXPECT_EQ(y.Fwh, s.Box2) << s.Name;
    EXPECT_EQ(y.Fica, s.Box4) << s.Name;
    EXPECT_EQ(y.Mcare, s.Box6) << s.Name;
  }
  // Cy's stubs: the state and local tax and the deduction, with their year to date.
  EXPECT_NE(text.find("State income tax IL 99.00 297.00"), std::string::npos);
  EXPECT_NE(text.find("Local tax 03 50.00 150.00"), std::string::npos);
  EXPECT_NE(text.find("401K 50.00 150.00"), std::string::npos);
  // 40.00 hours at 50.00 make 2,000.00.
  EXPECT_NE(text.find("Rate 1 40.00 50.00 2,000.00"), std::string::npos) << "hours and rates";
}

TEST_F(ReportPdfTest, StubsOfADayOrOfOneEmployee) {
  const std::vector<std::string> day = PdfPageTexts(Pdf({"stubs", "--date", "2026-01-30"}));
  ASSERT_EQ(day.size(), 2u) << "Ann, Bo and Cy: three stubs, two to a page";
  // The same day in the other date form, and the name in lower case although the stub prints it as
  // Cy Dee.
  const std::string one = test::PdfText(Pdf({"stubs", "cy", "--date", "01/30/2026"}));
  // Two per stub, so a second stub on the pages would raise the count to four.
  EXPECT_EQ(Words(one, "Earnings"), 2) << one;  // "Earnings statement" and the table
  EXPECT_NE(one.find("Cy Dee"), std::string::npos);
  EXPECT_EQ(one.find("Bo Yu"), std::string::npos);
  EXPECT_NE(one.find("Monthly"), std::string::npos);
  EXPECT_NE(one.find("Acme Tools Inc"), std::string::npos);
}

TEST_F(ReportPdfTest, TheFormsAreWorksheetsOfNumberedLines) {
  const ReportInput in = Input();
  const Form941 f = Compute941(in, Quarter{2026, 1});
  const std::string p941 = Squeezed(test::PdfText(Pdf({"941", "--quarter", "2026Q1"})));
  for (const std::string& line : std::vector<std::string>{
           "2 Wages, tips, and other compensation " + Figure(f.Line2),
           "3 Federal income tax withheld from wages, tips, and other compensation " +
               Figure(f.Line3),
           "5a Taxable social security wages (x 0.124) " + Figure(f.Line5aWages) + " " +
               Figure(f.Line5aTax),
           "5c Taxable Medicare wages & tips (x 0.029) " + Figure(f.Line5cWages) + " " +
               Figure(f.Line5cTax),
           "5e Total social security and Medicare taxes (column 2 of lines 5a to 5d) " +
               Figure(f.Line5e),
           "10 Total taxes after adjustments (lines 6 through 9) " + Figure(f.Line10),
           "14 Balance due (if line 12 is more than line 13, the difference) " + Figure(f.Line12),
           "Month 1 (January) " + Figure(f.Month[0]), "Month 3 (March) " + Figure(f.Month[2]),
           "the total for the quarter X"})
    EXPECT_NE(p941.find(line), std::string::npos) << line << "\n" << p941;
  EXPECT_NE(p941.find("EIN 12-3456789"), std::string::npos);
  // Searches for the schedule's heading up to "for", so a mere mention of Schedule B elsewhere on
  // the worksheet does not count.
  EXPECT_EQ(p941.find("Schedule B (Form 941) for"), std::string::npos)
      << "a monthly schedule depositor files no Schedule B";

  const Form940 g = Compute940(in, 2026);
  const std::string p940 = Squeezed(test::PdfText(Pdf({"940", "--year", "2026"})));
  for (const std::string& line : std::vector<std::string>{
           "multi-state employer (fill out Schedule A) X",
           "3 Total payments to all employees " + Figure(g.Line3),
           "7 Total taxable FUTA wages (line 3 - line 6 = line 7) " + Figure(g.Line7),
           "8 FUTA tax before adjustments (line 7 x 0.006 = line 8) " + Figure(g.Line8),
           "12 Total FUTA tax after adjustments (lines 8 + 9 + 10 + 11 = line 12) " +
               Figure(g.Line12),
           "Left blank: line 12 is $500 or less",
           // Schedule A: Ann and Bo in Pennsylvania, Cy (out of FUTA) in Illinois.
           "Schedule A (Form 940) for 2026", "X IL 0.00 ?", "X PA " + Figure(g.Line7) + " ?"})
    EXPECT_NE(p940.find(line), std::string::npos) << line << "\n" << p940;

  const std::vector<StateWageList> lists = ComputeStateWages(in, Quarter{2026, 1});
  const std::vector<std::string> sui = PdfPageTexts(Pdf({"state-ui", "--quarter", "2026Q1"}));
  ASSERT_EQ(sui.size(), lists.size()) << "a page for each state";
  const std::string pa = Squeezed(sui[1]);
  const StateWageList& list = lists[1];
  // Page and list are paired by index; if the order of states changed, this stops the test before
  // another state's rows are compared.
  ASSERT_EQ(list.State, "PA");
  // Name, masked number, gross and taxable wages are searched as one row, so a right figure beside
  // the wrong employee fails.
  for (const StateWageLine& l : list.Lines)
    EXPECT_NE(pa.find(l.Name + " XXX-XX-" + l.Ssn.substr(l.Ssn.size() - 4) + " " + Figure(l.Gross) +
                      " " + Figure(l.Taxable)),
              std::string::npos)
        << l.Name << "\n"
        << pa;
  EXPECT_NE(pa.find("Taxable wages " + Figure(list.Total.Taxable)), std::string::npos);
}

TEST_F(ReportPdfTest, APdfThatCannotBeWrittenFailsWithStatusOne) {
  std::ostringstream out, err;
  // Nothing creates missing-dir, so the file cannot be opened. The command is run directly because
  // Pdf() expects success.
  const std::string target = (dir / "missing-dir" / "OUT.PDF").string();
  EXPECT_EQ(RunReportCommand(
                {"--dir", dir.path().string(), "940", "--year", "2026", "--pdf", target}, out, err),
            kReportFailed);
  // rfind from position 0 tests for a prefix, which leaves the rest of the message free.
  EXPECT_EQ(err.str().rfind("wlreport: " + target + ": cannot be written", 0), 0u) << err.str();
  EXPECT_EQ(out.str(), "") << "no report claims a file that is not there";
}

}  // namespace
}  // namespace wl
