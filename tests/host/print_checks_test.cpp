// TILLBOX's Print Checks: the recorded checks printed to a PDF on voucher stock, numbered once in
// the register and the PDF, printed again only on request and then marked, with the printer's
// alignment kept as a setting.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/check_register.h"
#include "host/tillbox_fixture.h"
#include "support/pdf_text.h"

namespace wl {
namespace {

using test::Lines;
using test::Squeezed;
using test::TillboxTest;
namespace keys = test::keys;

// Two paychecks as WAGELINE types them and TILLBOX records them (an older register: no numbers).
const std::string kAnn =
    "C\t12/22/26\tAnn Lee\t329.40\tWeekly pay\tAnn Lee\t12 Oak St\tTown, ST 12345\r\n"
    "S\tPayroll:Gross\tYTD Gross Wages $4000.00\t400.00\r\n"
    "S\t[Payroll-FWH]\tYTD Federal Tax $400.00\t-40.00\r\n"
    "S\t[Payroll-FICA]\tYTD Social Sec. $248.00\t-24.80\r\n"
    "S\t[Payroll-MCARE]\tYTD Medicare    $58.00\t-5.80\r\n"
    "S\t\tTotal Hours     :40.00\t\r\n";
const std::string kBob =
    "C\t12/22/26\tBob Lee\t1234.56\t\tBob Lee\t4 Elm Rd\tTown, ST 12345\r\n"
    "S\tPayroll:Gross\tYTD Gross Wages $1500.00\t1500.00\r\n"
    "S\t[Payroll-FWH]\tYTD Federal Tax $265.44\t-265.44\r\n";
const std::string kCy = "C\t12/23/26\tCy Lee\t10.00\tRent\r\nS\tRent\t\t10.00\r\n";

struct PrintChecksTest : TillboxTest {
  // From the main menu to Print Checks (the item above Exit), the window's fields typed over,
  // Enter to print, the message read and closed, and out of the menu.
  void Print(const std::vector<std::string>& typed = {}) {
    steps.Press(keys::End());
    steps.Press(keys::Up());
    steps.Press(keys::Enter());
    for (std::size_t i = 0; i < typed.size(); ++i) {
      if (i > 0) steps.Press(keys::Tab());
      steps.Type(typed[i]);
    }
    steps.Press(keys::Enter());
    steps.Then([this](Machine&) { message = Screen(); });
    steps.Press(keys::Enter());
    steps.Press(keys::Esc());
    Run();
  }
  std::vector<std::string> PdfPages(const std::string& name) {
    return test::PdfPageTexts(t.ReadFile(name));
  }
  std::string message;
};

std::vector<std::string> Numbers(Dos& dos) {
  std::vector<std::string> out;
  tillbox::ForEachRegisterCheck(dos, [&](tillbox::RegisterCheck&& c) {
    out.push_back(c.Payee + "=" + std::to_string(c.Number));
  });
  return out;
}

TEST_F(PrintChecksTest, TheMenuHasTheItemAboveExitAndKeepsItsCells) {
  steps.Then([&](Machine&) {
    EXPECT_EQ(t.ScreenText(17, 32, 12), "Print Checks");
    EXPECT_EQ(t.ScreenText(18, 32, 4), "Exit");
    EXPECT_EQ(t.ScreenText(9, 37, 1), "T");
    EXPECT_EQ(t.ScreenText(10, 36, 1), "M");
    EXPECT_EQ(t.ScreenText(18, 35, 1), "t");
  });
  steps.Press(keys::Esc());
  Run();
}

TEST_F(PrintChecksTest, EveryCheckNotYetPrintedIsNumberedInTheRegisterAndThePdf) {
  t.WriteFile("TILLBOX.REG", kAnn + kBob);
  Print();
  EXPECT_NE(message.find("2 checks printed to C0001001.PDF,"), std::string::npos) << message;
  EXPECT_NE(message.find("numbers 1001 to 1002."), std::string::npos) << message;
  // The register: each C line followed by its number and the day it was printed; nothing else
  // changed.
  std::string expected = kAnn + kBob;
  expected.insert(expected.find("\r\n") + 2, "N\t1001\t12/22/26\r\n");
  expected.insert(expected.find("C\t12/22/26\tBob"), "");
  expected.insert(expected.find("\r\n", expected.find("Bob Lee")) + 2, "N\t1002\t12/22/26\r\n");
  EXPECT_EQ(t.ReadFile("TILLBOX.REG"), expected);
  EXPECT_FALSE(t.FileExists("TILLBOX.$RE"));
  EXPECT_NE(t.ReadFile("TILLBOX.CFG").find("NEXTCHECK=1003\r\n"), std::string::npos);

  const std::vector<std::string> pages = PdfPages("C0001001.PDF");
  ASSERT_EQ(pages.size(), 2u);
  const std::string ann = Squeezed(pages[0]);
  for (const char* text :
       {"No. 1001", "Ann Lee", "**329.40", "Three hundred twenty-nine and 40/100 dollars",
        "12 Oak St", "Payroll:Gross YTD Gross Wages $4000.00 400.00",
        "[Payroll-FWH] YTD Federal Tax $400.00 -40.00",
        "[Payroll-FICA] YTD Social Sec. $248.00 -24.80",
        "[Payroll-MCARE] YTD Medicare $58.00 -5.80", "Total Hours :40.00"})
    EXPECT_NE(ann.find(text), std::string::npos) << text << "\n" << ann;
  const std::string bob = Squeezed(pages[1]);
  for (const char* text : {"No. 1002", "Bob Lee", "**1,234.56",
                           "One thousand two hundred thirty-four and 56/100 dollars",
                           "[Payroll-FWH] YTD Federal Tax $265.44 -265.44"})
    EXPECT_NE(bob.find(text), std::string::npos) << text << "\n" << bob;
  EXPECT_EQ(ann.find("REPRINT"), std::string::npos);
}

TEST_F(PrintChecksTest, PrintingAgainPrintsNothingNewAndARangeIsAMarkedReprint) {
  t.WriteFile("TILLBOX.REG", kAnn + kBob);
  Print();
  const std::string numbered = t.ReadFile("TILLBOX.REG");
  t.m->dos().Delete("C0001001.PDF");
  Print();
  EXPECT_NE(message.find("No checks to print:"), std::string::npos) << message;
  EXPECT_EQ(t.ReadFile("TILLBOX.REG"), numbered);
  EXPECT_FALSE(t.FileExists("C0001001.PDF"));

  Print({"R", "2", "2"});
  EXPECT_NE(message.find("1 check printed again to R0001002.PDF,"), std::string::npos) << message;
  EXPECT_EQ(t.ReadFile("TILLBOX.REG"), numbered);
  const std::vector<std::string> pages = PdfPages("R0001002.PDF");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("No. 1002"), std::string::npos);
  EXPECT_NE(pages[0].find("REPRINT"), std::string::npos);

  // A range over a printed check and a new one: the new one gets the next number.
  std::string reg = numbered + kCy;
  t.WriteFile("TILLBOX.REG", reg);
  Print({"R", "2", "3"});
  EXPECT_NE(message.find("2 checks printed to C0001003.PDF,"), std::string::npos) << message;
  EXPECT_EQ(Numbers(t.m->dos()),
            (std::vector<std::string>{"Ann Lee=1001", "Bob Lee=1002", "Cy Lee=1003"}));
  const std::vector<std::string> both = PdfPages("C0001003.PDF");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_NE(both[0].find("REPRINT"), std::string::npos);
  EXPECT_EQ(both[1].find("REPRINT"), std::string::npos);
  EXPECT_NE(both[1].find("No. 1003"), std::string::npos);
}

// However the next number is set, no number is given twice: a setting below a number in the
// register yields to the register.
TEST_F(PrintChecksTest, ANumberInTheRegisterIsNeverGivenAgain) {
  t.WriteFile("TILLBOX.REG", kAnn + "N\t2001\t12/01/26\r\n" + kBob);
  t.WriteFile("TILLBOX.CFG", "NEXTCHECK=5\r\n");
  Print({"A", "", "", "1500"});
  EXPECT_EQ(Numbers(t.m->dos()), (std::vector<std::string>{"Ann Lee=2001", "Bob Lee=2002"}));
  EXPECT_NE(t.ReadFile("TILLBOX.CFG").find("NEXTCHECK=2003"), std::string::npos);
  // A number above the register's is taken as given (a new checkbook).
  t.WriteFile("TILLBOX.REG", t.ReadFile("TILLBOX.REG") + kCy);
  Print({"A", "", "", "5000"});
  EXPECT_EQ(Numbers(t.m->dos()).back(), "Cy Lee=5000");
}

TEST_F(PrintChecksTest, TheAlignmentIsASettingThatMovesThePrint) {
  auto payee_at = [&](const std::string& file) {
    for (const test::PdfWord& w : test::PdfWords(t.ReadFile(file)))
      if (w.Text == "name") return std::pair(w.X, w.Y);  // "Payee's name"
    return std::pair(-1.0, -1.0);
  };
  Print({"T"});
  EXPECT_NE(message.find("The alignment test is in ALIGN.PDF:"), std::string::npos) << message;
  const auto plain = payee_at("ALIGN.PDF");
  ASSERT_GT(plain.first, 0);
  Print({"T", "", "", "", ".25", "-0.1"});
  const auto moved = payee_at("ALIGN.PDF");
  EXPECT_NEAR(moved.first - plain.first, 18, 0.1);  // a quarter inch
  EXPECT_NEAR(moved.second - plain.second, -7.2, 0.1);
  const std::vector<std::string> cfg = Lines(t.ReadFile("TILLBOX.CFG"));
  EXPECT_NE(std::find(cfg.begin(), cfg.end(), "ALIGNRIGHT=25"), cfg.end());
  EXPECT_NE(std::find(cfg.begin(), cfg.end(), "ALIGNDOWN=-10"), cfg.end());
  EXPECT_NE(PdfPages("ALIGN.PDF")[0].find("VOID"), std::string::npos);
  EXPECT_FALSE(t.FileExists("TILLBOX.REG")) << "a test numbers nothing";
}

struct BadEntry {
  const char* name;
  std::vector<std::string> typed;
  const char* says;
};

class RefusedPrint : public PrintChecksTest, public ::testing::WithParamInterface<BadEntry> {};

// A wrong entry is said and the window stays for the correction (Esc leaves it): nothing printed.
TEST_P(RefusedPrint, SaysWhatIsWrongAndPrintsNothing) {
  t.WriteFile("TILLBOX.REG", kAnn);
  steps.Press(keys::End());
  steps.Press(keys::Up());
  steps.Press(keys::Enter());
  for (std::size_t i = 0; i < GetParam().typed.size(); ++i) {
    if (i > 0) steps.Press(keys::Tab());
    steps.Type(GetParam().typed[i]);
  }
  steps.Press(keys::Enter());
  steps.Then([this](Machine&) { message = Screen(); });
  steps.Press(keys::Enter());
  steps.Then([this](Machine&) {
    EXPECT_NE(Screen().find("Print Checks"), std::string::npos) << "the window stays";
  });
  steps.Press(keys::Esc());
  steps.Press(keys::Esc());
  Run();
  EXPECT_NE(message.find(GetParam().says), std::string::npos) << message;
  EXPECT_EQ(t.ReadFile("TILLBOX.REG"), kAnn);
  EXPECT_FALSE(t.FileExists("C0001001.PDF"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPrint,
    ::testing::Values(BadEntry{"Choice", {"X"}, "Please choose what to print:"},
                      BadEntry{"NoRange", {"R"}, "Please give the range of the register:"},
                      BadEntry{"BackwardsRange", {"R", "3", "2"}, "entries from and to"},
                      BadEntry{"RangeOutside", {"R", "5", "9"}, "the register has no such entries"},
                      BadEntry{"NumberZero", {"A", "", "", "0"}, "the next check number:"},
                      BadEntry{"NumberText", {"A", "", "", "1/2"}, "the next check number:"},
                      BadEntry{"TooFarRight", {"A", "", "", "", "1.5"}, "the alignment:"},
                      BadEntry{"ThreeDecimals", {"A", "", "", "", "0.125"}, "the alignment:"}),
    [](const auto& info) { return std::string(info.param.name); });

// A full disk: the PDF cannot be written, so no check is numbered and nothing is left behind.
TEST_F(PrintChecksTest, AFullDiskNumbersNothing) {
  t.WriteFile("TILLBOX.REG", kAnn + kBob);
  t.WriteFile("TILLBOX.CFG", "NEXTCHECK=1001\r\n");
  t.WriteFile("TILLBOX.CAT", "Payroll:Gross\r\n");
  std::uint64_t used = 0;
  for (const auto& e : std::filesystem::directory_iterator(t.dir.path())) used += e.file_size();
  t.m->dos().Drive('C').quota_bytes = used + 4000;  // less than a page of PDF
  Print();
  EXPECT_NE(message.find("could not be written to C0001001.PDF:"), std::string::npos) << message;
  EXPECT_EQ(t.ReadFile("TILLBOX.REG"), kAnn + kBob);
  EXPECT_FALSE(t.FileExists("C0001001.PDF"));
  EXPECT_FALSE(t.FileExists("C0001001.$PD"));
}

}  // namespace
}  // namespace wl

namespace wl {
namespace {

struct NumberingCase {
  const char* name;
  std::string before;
  std::map<int, int32_t> numbers;
  std::string after;
};

class Numbering : public test::TillboxTest, public ::testing::WithParamInterface<NumberingCase> {};

// The register rewritten with the numbers: every other byte as it was.
TEST_P(Numbering, AddsOnlyTheNewNumbers) {
  const NumberingCase& c = GetParam();
  t.WriteFile("TILLBOX.REG", c.before);
  ASSERT_TRUE(tillbox::NumberRegisterChecks(t.m->dos(), c.numbers, "12/24/26"));
  EXPECT_EQ(t.ReadFile("TILLBOX.REG"), c.after);
  EXPECT_FALSE(t.FileExists("TILLBOX.$RE"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Numbering,
    ::testing::Values(NumberingCase{"Second",
                                    "C\ta\r\nS\tx\r\nC\tb\r\nS\ty\r\n",
                                    {{2, 7}},
                                    "C\ta\r\nS\tx\r\nC\tb\r\nN\t7\t12/24/26\r\nS\ty\r\n"},
                      NumberingCase{"KeepsAnOldNumber",
                                    "C\ta\r\nN\t5\t12/01/26\r\nS\tx\r\n",
                                    {{1, 9}},
                                    "C\ta\r\nN\t5\t12/01/26\r\nS\tx\r\n"},
                      NumberingCase{"OtherKindsAndBareLineEnds",
                                    "X\tnote\r\nC\ta\nS\tx\r\n",
                                    {{1, 3}},
                                    "X\tnote\r\nC\ta\nN\t3\t12/24/26\r\nS\tx\r\n"},
                      NumberingCase{"LastLineWithoutItsEnd",
                                    "C\ta\r\nC\tb",
                                    {{2, 4}},
                                    "C\ta\r\nC\tb\r\nN\t4\t12/24/26\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintChecksTest, TheRegisterViewShowsEachCheckWithItsRefNumber) {
  t.WriteFile("TILLBOX.REG", kAnn + "N\t1001\t12/22/26\r\n" + kBob);
  steps.Press(keys::Down());
  steps.Press(keys::Enter());  // Check Register
  steps.Then([&](Machine&) {
    EXPECT_EQ(Squeezed(t.ScreenText(7, 8, 65)), " 1 12/22/26 1001 Ann Lee 329.40");
    EXPECT_EQ(Squeezed(t.ScreenText(8, 8, 65)), " 2 12/22/26 Bob Lee 1234.56");
  });
  steps.Press(keys::Esc());
  steps.Press(keys::Esc());
  Run();
}

}  // namespace
}  // namespace wl
