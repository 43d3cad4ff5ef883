// The printed pages read back with pdftotext: every figure a check, a stub, a W-2 copy and a
// form worksheet gives is on its page as text, in its place.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "paper/check_page.h"
#include "paper/form_worksheet.h"
#include "paper/pay_stub.h"
#include "paper/w2_copies.h"
#include "support/pdf_text.h"

namespace wl::paper {
namespace {

using test::PdfPageTexts;
using test::Squeezed;

PrintedCheck AnnsCheck() {
  PrintedCheck c;
  c.Number = "1001";
  c.Date = "12/22/26";
  c.Payee = "Ann Lee";
  c.Amount = 32940;
  c.Address = {"12 Oak St", "", "Town, ST 12345"};
  c.Memo = "Weekly pay";
  c.Split = {{"Payroll:Gross", "YTD Gross Wages $4000.00", 40000},
             {"[Payroll-FWH]", "YTD Federal Tax $400.00", -4000},
             {"[Payroll-FICA]", "YTD Social Sec. $248.00", -2480},
             {"[Payroll-MCARE]", "YTD Medicare    $58.00", -580},
             {"", "Total Hours     :40.00", std::nullopt}};
  return c;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(CheckPages, HoldTheCheckAndTwoStubsWithEverySplitLine) {
  PrintedCheck second = AnnsCheck();
  second.Number = "1002";
  second.Payee = "Bob Lee";
  second.Amount = 100000;
  const std::vector<std::string> pages = PdfPageTexts(RenderChecks({AnnsCheck(), second}, {}));
  ASSERT_EQ(pages.size(), 2u);
  const std::string ann = Squeezed(pages[0]);
  EXPECT_NE(ann.find("No. 1001"), std::string::npos) << ann;
  EXPECT_NE(ann.find("**329.40"), std::string::npos) << ann;
  EXPECT_NE(ann.find("Three hundred twenty-nine and 40/100 dollars *"), std::string::npos) << ann;
  EXPECT_NE(ann.find("Town, ST 12345"), std::string::npos) << ann;
  EXPECT_EQ(Count(ann, "Check No. 1001"), 2) << "both stubs";
  for (const char* line : {"Payroll:Gross YTD Gross Wages $4000.00 400.00",
                           "[Payroll-FWH] YTD Federal Tax $400.00 -40.00",
                           "[Payroll-FICA] YTD Social Sec. $248.00 -24.80",
                           "[Payroll-MCARE] YTD Medicare $58.00 -5.80", "Total Hours :40.00"})
    EXPECT_EQ(Count(ann, line), 2) << line << "\n" << ann;
  EXPECT_EQ(Count(ann, "REPRINT"), 0);
  const std::string bob = Squeezed(pages[1]);
  EXPECT_NE(bob.find("No. 1002"), std::string::npos);
  EXPECT_NE(bob.find("**1,000.00"), std::string::npos) << bob;
  EXPECT_NE(bob.find("One thousand and 00/100 dollars"), std::string::npos) << bob;
}

// The window shows the payee's name once: above the address lines, unless they start with it.
TEST(CheckPages, TheWindowNamesThePayeeOnce) {
  PrintedCheck with_name = AnnsCheck();
  with_name.Address.insert(with_name.Address.begin(), "Ann Lee");
  for (const PrintedCheck& c : {AnnsCheck(), with_name}) {
    const std::string page = PdfPageTexts(RenderChecks({c}, {}))[0];
    EXPECT_EQ(Count(page, "Ann Lee"), 4) << "payee line, window, two stubs\n" << page;
  }
}

TEST(CheckPages, AReprintIsMarkedOnTheCheckAndBothStubs) {
  PrintedCheck c = AnnsCheck();
  c.Reprint = true;
  const std::string page = PdfPageTexts(RenderChecks({c}, {}))[0];
  EXPECT_EQ(Count(page, "REPRINT"), 3) << page;
}

TEST(CheckPages, TheStubHoldsSixteenLinesAndLeavesOutTheFiller) {
  PrintedCheck c = AnnsCheck();
  while (c.Split.size() < kStubSplitLines) c.Split.push_back({"", "-", std::nullopt});
  c.Split.push_back({"Payroll:Comp FICA", "Company FICA", 2480});
  const std::string page = PdfPageTexts(RenderChecks({c}, {}))[0];
  EXPECT_EQ(page.find("Company FICA"), std::string::npos) << "the 17th line is not on the stub";
  EXPECT_EQ(std::regex_search(page, std::regex("(^|\n) *- *(\n|$)")), false) << page;
  EXPECT_EQ(Count(page, "Payroll:Gross"), 2);
}

// The alignment moves every figure by the offsets.
TEST(CheckPages, TheAlignmentOffsetMovesThePrint) {
  auto payee_at = [](const CheckAlignment& a) {
    for (const test::PdfWord& w : test::PdfWords(RenderChecks({AnnsCheck()}, a)))
      if (w.Text == "Ann") return std::pair(w.X, w.Y);  // the first: the payee line
    return std::pair(-1.0, -1.0);
  };
  const auto plain = payee_at({});
  ASSERT_GT(plain.first, 0);
  const auto moved = payee_at({.Right = 7.2, .Down = -3.6});
  EXPECT_NEAR(moved.first - plain.first, 7.2, 0.1);
  EXPECT_NEAR(moved.second - plain.second, -3.6, 0.1);
}

TEST(StubPages, ShowEachAmountWithItsYearToDateTwoToAPage) {
  PayStub s;
  s.Company = {"Oak Tools", "1 Mill Rd", "Town, ST 12345"};
  s.Employee = {"Ann Lee", "12 Oak St", "Town, ST 12345"};
  s.EmployeeId = "XXX-XX-6789";
  s.PayDate = "2026-03-06";
  s.Period = "Weekly";
  s.Earnings = {{"Rate 1", "40.00", "15.00", 60000}, {"Rate 2", "2.50", "22.50", 5625}};
  s.Gross = {"Gross pay", 65625, 712500};
  s.Taxes = {{"Federal income tax", 6100, 61000}, {"Social security", 4069, 44175}};
  s.Deductions = {{"401(k)", 2000, 20000}};
  s.Net = {"Net pay", 53456, 587325};
  s.TotalHours = "42.50";
  PayStub t = s;
  t.Employee = {"Bob Lee"};
  PayStub u = s;
  u.Employee = {"Cy Lee"};
  const std::vector<std::string> pages = PdfPageTexts(RenderPayStubs({s, t, u}));
  ASSERT_EQ(pages.size(), 2u);
  const std::string first = Squeezed(pages[0]);
  EXPECT_EQ(Count(first, "Earnings statement"), 2);
  for (const char* text :
       {"Oak Tools", "Ann Lee", "Bob Lee", "XXX-XX-6789", "2026-03-06", "Weekly",
        "Rate 1 40.00 15.00 600.00", "Rate 2 2.50 22.50 56.25", "Federal income tax 61.00 610.00",
        "Social security 40.69 441.75", "401(k) 20.00 200.00", "Net pay 534.56 5,873.25", "656.25",
        "7,125.00", "42.50"})
    EXPECT_NE(first.find(text), std::string::npos) << text << "\n" << first;
  EXPECT_NE(pages[1].find("Cy Lee"), std::string::npos);
}

W2Form SampleForm() {
  W2Form f;
  f.Year = 2026;
  f.Ssn = "XXX-XX-6789";
  f.Ein = "12-3456789";
  f.Employer = {"Oak Tools", "1 Mill Rd", "Town, ST 12345"};
  f.Employee = {"Ann Lee", "12 Oak St", "Town, ST 12345"};
  f.Box[1] = 2080000;
  f.Box[2] = 208012;
  f.Box[3] = 2100000;
  f.Box[4] = 130200;
  f.Box[5] = 2100000;
  f.Box[6] = 30450;
  f.Box12 = {{"D", 20000}};
  f.States = {{"PA", "99-88", 2100000, 64470, std::nullopt, std::nullopt, ""}};
  return f;
}

TEST(W2Pages, EachCopyCarriesItsCaptionNoticeAndEveryBox) {
  PdfPages pdf("W-2");
  DrawW2Copies(pdf, {W2CopiesOf(SampleForm(), W2Set::kEmployee)});
  const std::vector<std::string> pages = PdfPageTexts(pdf.Finish());
  ASSERT_EQ(pages.size(), 1u) << "B, C and one Copy 2 on one page";
  const std::string page = Squeezed(pages[0]);
  for (const char* text : {"Copy B", "FEDERAL Tax Return", "Copy C", "EMPLOYEE'S RECORDS", "Copy 2",
                           "being furnished to the Internal Revenue Service", "negligence penalty",
                           "Notice 797", "OMB No. 1545-0008", "Department of the Treasury"})
    EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
  for (const char* figure : {"20800.00", "2080.12", "21000.00", "1302.00", "304.50", "200.00",
                             "644.70", "12-3456789", "XXX-XX-6789", "99-88"})
    EXPECT_EQ(Count(page, figure), 3 * (std::string(figure) == "21000.00" ? 3 : 1))
        << figure << "\n"
        << page;
  EXPECT_EQ(Count(page, "Wage and Tax Statement"), 3);
}

TEST(W2Pages, MoreStatesMakeMoreFormsAndACopyForEachDepartment) {
  W2Form f = SampleForm();
  f.States = {{"PA", "1", 100, 1, 100, 2, "PHILA"},
              {"NJ", "2", 100, 3, std::nullopt, std::nullopt, ""},
              {"NY", "3", 100, 4, std::nullopt, std::nullopt, ""}};
  const std::vector<W2Page> employee = W2CopiesOf(f, W2Set::kEmployee);
  // First form: PA with Philadelphia and NJ (three departments); second: NY, no federal boxes.
  ASSERT_EQ(employee.size(), 2u + 3u + 2u + 1u);
  EXPECT_EQ(employee[0].Copy, W2Copy::kB);
  EXPECT_EQ(employee[4].Copy, W2Copy::k2);
  EXPECT_EQ(employee[5].Copy, W2Copy::kB);
  EXPECT_EQ(employee[5].Form.States.size(), 1u);
  EXPECT_FALSE(employee[5].Form.Box[1].has_value());
  EXPECT_EQ(employee[0].Form.Box[1], f.Box[1]);
  const std::vector<W2Page> employer = W2CopiesOf(f, W2Set::kEmployer);
  ASSERT_EQ(employer.size(), 1u + 3u + 1u + 1u);
  EXPECT_EQ(employer[0].Copy, W2Copy::kD);
  EXPECT_EQ(employer[1].Copy, W2Copy::k1);
}

// Box 14a holds three lines a form: New Jersey's three programs on the first form, a fourth
// line on a second form without the federal boxes; each line printed with its label.
TEST(W2Pages, Box14LinesBeyondThreeMakeAnotherForm) {
  W2Form f = SampleForm();
  f.Box14 = {{"UI/WF/SWF", 19040}, {"DI", 32509}, {"FLI", 39353}, {"DI P.P. #12345", 0}};
  const std::vector<W2Page> employee = W2CopiesOf(f, W2Set::kEmployee);
  std::vector<std::size_t> lines;
  for (const W2Page& page : employee)
    if (page.Copy == W2Copy::kB) lines.push_back(page.Form.Box14.size());
  EXPECT_EQ(lines, (std::vector<std::size_t>{3, 1}));
  PdfPages pdf("W-2");
  DrawW2Copies(pdf, {{employee[0]}});
  const std::string first = Squeezed(PdfPageTexts(pdf.Finish())[0]);
  for (const char* line : {"UI/WF/SWF 190.40", "DI 325.09", "FLI 393.53"})
    EXPECT_NE(first.find(line), std::string::npos) << line << "\n" << first;
  f.Box14.pop_back();
  EXPECT_EQ(W2CopiesOf(f, W2Set::kEmployee).size(), 2u + 1u) << "B, C and 2 on one form";
}

TEST(WorksheetPages, PrintEachLineWithItsNumberCaptionAndFigures) {
  FormWorksheet f;
  f.Title = "Form 941 for 2026, quarter 1";
  f.Heading = {"Employer: Oak Tools   EIN 12-3456789"};
  WorksheetSection part;
  part.Headers = {"Column 1", "Column 2"};
  part.Lines = {{"2", "Wages, tips, and other compensation", {"", "20800.00"}},
                {"5a", "Taxable social security wages", {"21000.00", "2604.00"}}};
  f.Sections = {part};
  f.Notes = {"Copy these figures onto the official form."};
  // A long form runs on to a second page.
  WorksheetSection many;
  for (int i = 0; i < 60; ++i) many.Lines.push_back({std::to_string(i), "Line", {"1.00"}});
  f.Sections.push_back(many);
  const std::vector<std::string> pages = PdfPageTexts(RenderWorksheets({f}));
  ASSERT_EQ(pages.size(), 2u);
  const std::string page = Squeezed(pages[0]);
  EXPECT_NE(page.find("2 Wages, tips, and other compensation 20800.00"), std::string::npos) << page;
  EXPECT_NE(page.find("5a Taxable social security wages 21000.00 2604.00"), std::string::npos);
  EXPECT_NE(pages[1].find("(continued)"), std::string::npos);
  EXPECT_NE(pages[1].find("Copy these figures"), std::string::npos);
}

}  // namespace
}  // namespace wl::paper
