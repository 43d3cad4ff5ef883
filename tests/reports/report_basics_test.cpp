// What every report shares: amounts as text, the aligned text and CSV forms, the periods a
// report is asked for, the employee file's wide year-to-date amounts, the register and the
// earnings record.
#include <gtest/gtest.h>

#include "reports/payroll_reports.h"
#include "reports/report_fixture.h"

namespace wl {
namespace {

TEST(ReportTableTest, MoneyText) {
  struct Case {
    Cents cents;
    std::string text, plain;
  } cases[] = {{0, "0.00", "0.00"},
               {5, "0.05", "0.05"},
               {-5, "-0.05", "-0.05"},
               {123456, "1,234.56", "1234.56"},
               {-100000000, "-1,000,000.00", "-1000000.00"},
               {99999, "999.99", "999.99"},
               {INT64_MIN, "-92,233,720,368,547,758.08", "-92233720368547758.08"}};
  for (const Case& c : cases) {
    EXPECT_EQ(MoneyText(c.cents), c.text);
    EXPECT_EQ(MoneyText(c.cents, false), c.plain);
  }
}

TEST(ReportTableTest, TextAlignsColumnsAndCsvQuotes) {
  Report r;
  r.Title = "T";
  Table t;
  t.Headers = {"Name", "Amount"};
  t.Add({TextCell("Ann"), MoneyCell(123456)});
  t.Add({TextCell("Bo, \"B\""), MoneyCell(-5)});
  t.AddTotal({TextCell("Total"), MoneyCell(123451)});
  r.Tables.push_back(t);
  r.Notes.push_back("note");
  EXPECT_EQ(RenderText(r),
            "T\n\n"
            "Name       Amount\n"
            "-----------------\n"
            "Ann      1,234.56\n"
            "Bo, \"B\"     -0.05\n"
            "-----------------\n"
            "Total    1,234.51\n"
            "\nnote\n");
}

// The CSV form is one table a spreadsheet reads: the header in row 1, a value to a cell, every
// row as wide as the header, no total rows; the title, heading and notes are the "notes" table;
// a form printed over problems carries its notice in a last column of every row.
TEST(ReportTableTest, CsvIsOneTableForASpreadsheet) {
  Report r;
  r.Title = "T";
  r.Heading = {"for 2026"};
  Table a;
  a.Name = "people";
  a.Headers = {"Name", "Amount", "Code"};
  a.Add({TextCell("Ann"), MoneyCell(123456), TextCell("D")});
  a.Add({TextCell("Bo, \"B\""), MoneyCell(-5)});
  a.AddTotal({TextCell("Total"), MoneyCell(123451)});
  Table b;
  b.Headers = {"Count"};
  b.Add({CountCell(7)});
  r.Tables = {a, b};
  r.Notes = {"note"};
  struct Case {
    std::string table, incomplete, csv;
  } cases[] = {
      {"", "", "Name,Amount,Code\r\nAnn,1234.56,D\r\n\"Bo, \"\"B\"\"\",-0.05,\r\n"},
      {"people", "", "Name,Amount,Code\r\nAnn,1234.56,D\r\n\"Bo, \"\"B\"\"\",-0.05,\r\n"},
      {"table2", "", "Count\r\n7\r\n"},
      {"notes", "", "Note\r\nT\r\nfor 2026\r\nnote\r\n"},
      {"table2", "LEFT OUT", "Count,Incomplete\r\n7,LEFT OUT\r\n"},
      {"", "X", "Name,Amount,Code,Incomplete\r\nAnn,1234.56,D,X\r\n\"Bo, \"\"B\"\"\",-0.05,,X\r\n"},
      {"notes", "X", "Note,Incomplete\r\nT,X\r\nfor 2026,X\r\nnote,X\r\n"},
  };
  for (const Case& c : cases) {
    r.Incomplete = c.incomplete;
    EXPECT_EQ(RenderCsv(r, c.table), c.csv) << c.table << " " << c.incomplete;
  }
  EXPECT_EQ(CsvTableNames(r), (std::vector<std::string>{"people", "table2", "notes"}));
  EXPECT_TRUE(HasCsvTable(r, "notes"));
  EXPECT_FALSE(HasCsvTable(r, "w2"));
}

// The text form fitted to a width: a table that fits is as it was; a caption column wraps, its
// row's figures on the caption's last line; a table still too wide puts the columns that do not
// fit on further lines of each row, under the column after the row's name, shared out evenly;
// a further line with nothing in it is left out; width 0 is one line a row.
TEST(ReportTableTest, TextFitsTheWidth) {
  Table form;
  form.Headers = {"Line", "", "Amount"};
  form.Wrap = 1;
  form.Add({TextCell("5d"),
            TextCell("Taxable wages & tips subject to Additional Medicare Tax withholding"),
            MoneyCell(123456789)});
  form.Add({TextCell("6"), TextCell("Total taxes before adjustments"), MoneyCell(5)});
  Table wide;
  wide.Headers = {"Name", "One", "Two", "Three", "Four", "Five"};
  wide.Add({TextCell("Ann Lee"), MoneyCell(100000), MoneyCell(200000), MoneyCell(300000),
            MoneyCell(400000), MoneyCell(500000)});
  wide.AddTotal({TextCell("Total"), MoneyCell(100000), MoneyCell(0), MoneyCell(0),
                 TextCell(""), TextCell("")});
  Table keep2 = wide;
  keep2.Keep = 2;
  struct Case {
    const char* what;
    const Table* table;
    std::size_t width;
    std::string text;
  } cases[] = {
      {"a form that fits", &form, 0,
       "Line                                                                             Amount\n"
       "---------------------------------------------------------------------------------------\n"
       "5d    Taxable wages & tips subject to Additional Medicare Tax withholding  1,234,567.89\n"
       "6     Total taxes before adjustments                                               0.05\n"},
      {"its caption wrapped", &form, 60,
       "Line                                                  Amount\n"
       "------------------------------------------------------------\n"
       "5d    Taxable wages & tips subject to\n"
       "      Additional Medicare Tax withholding       1,234,567.89\n"
       "6     Total taxes before adjustments                    0.05\n"},
      {"one line a row", &wide, 80,
       "Name          One       Two     Three      Four      Five\n"
       "---------------------------------------------------------\n"
       "Ann Lee  1,000.00  2,000.00  3,000.00  4,000.00  5,000.00\n"
       "---------------------------------------------------------\n"
       "Total    1,000.00      0.00      0.00\n"},
      {"two lines a row", &wide, 40,
       "Name          One       Two     Three\n"
       "             Four      Five\n"
       "-------------------------------------\n"
       "Ann Lee  1,000.00  2,000.00  3,000.00\n"
       "         4,000.00  5,000.00\n"
       "-------------------------------------\n"
       "Total    1,000.00      0.00      0.00\n"},
      {"shared out evenly", &wide, 30,
       "Name          One       Two\n"
       "            Three      Four\n"
       "             Five\n"
       "---------------------------\n"
       "Ann Lee  1,000.00  2,000.00\n"
       "         3,000.00  4,000.00\n"
       "         5,000.00\n"
       "---------------------------\n"
       "Total    1,000.00      0.00\n"
       "             0.00\n"},
      {"two columns name the row", &keep2, 40,
       "Name          One       Two     Three\n"
       "                       Four      Five\n"
       "-------------------------------------\n"
       "Ann Lee  1,000.00  2,000.00  3,000.00\n"
       "                   4,000.00  5,000.00\n"
       "-------------------------------------\n"
       "Total    1,000.00      0.00      0.00\n"},
  };
  for (const Case& c : cases) {
    Report r;
    r.Title = "T";
    r.Tables.push_back(*c.table);
    EXPECT_EQ(RenderText(r, c.width), "T\n\n" + c.text) << c.what;
  }
  // Width 0 leaves every line as long as it is.
  Report r;
  r.Title = "T";
  r.Tables.push_back(wide);
  const std::string one = RenderText(r, 0);
  EXPECT_NE(one.find("Ann Lee  1,000.00  2,000.00  3,000.00  4,000.00  5,000.00\n"),
            std::string::npos);
}

TEST(ReportTableTest, TitlesHeadingsAndNotesWrapAtTheirBlanks) {
  struct Case {
    std::string text;
    std::size_t width, indent;
    std::vector<std::string> lines;
  } cases[] = {
      {"short", 10, 0, {"short"}},
      {"one two three four", 9, 0, {"one two", "three", "four"}},
      {"one two three four", 9, 2, {"one two", "  three", "  four"}},
      {"abcdefghijkl mn", 5, 0, {"abcde", "fghij", "kl mn"}},
      {"a  b", 0, 0, {"a  b"}},
      {"", 8, 0, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, c.width, c.indent), c.lines) << c.text;
  Report r;
  r.Title = "A title much longer than the page is wide";
  r.Heading.push_back("Employer: somebody");
  r.Notes.push_back("  Line 12: a note that runs on and on past the edge");
  EXPECT_EQ(RenderText(r, 24),
            "A title much longer than\n  the page is wide\nEmployer: somebody\n\n"
            "  Line 12: a note that\n    runs on and on past\n    the edge\n");
}

TEST(ReportInputTest, Periods) {
  Quarter q;
  EXPECT_TRUE(ParseQuarter("2026Q3", q));
  EXPECT_EQ(q.Year, 2026);
  EXPECT_EQ(q.Number, 3);
  EXPECT_TRUE(ParseQuarter("2027q1", q));
  for (const char* bad : {"2026Q0", "2026Q5", "26Q1", "2026-Q1", "2026Q", "Q12026", "2026Q11"})
    EXPECT_FALSE(ParseQuarter(bad, q)) << bad;
  Date d;
  struct Case {
    std::string text;
    bool ok;
    Date date;
  } dates[] = {{"2026-03-31", true, {2026, 3, 31}}, {"03/31/2026", true, {2026, 3, 31}},
               {"03/31/26", true, {2026, 3, 31}},   {"02/29/2028", true, {2028, 2, 29}},
               {"2026-02-29", false, {}},           {"3/31/2026", false, {}},
               {"31.03.2026", false, {}},           {"", false, {}}};
  for (const Case& c : dates) {
    EXPECT_EQ(ParseReportDate(c.text, d), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(d, c.date) << c.text;
    }
  }
}

TEST(ReportInputTest, WideYearToDateAmountsOfTheEmployeeFile) {
  EmployeeRecord rec = TemplateRecord();
  rec.Set(EmployeeField::YtdGross, "184500.00");
  rec.Set(EmployeeField::YtdFica, "1439.00");
  rec.Set(EmployeeField::YtdMcare, "675.25");
  rec.Set(EmployeeField::YtdFwh, "5.00");
  rec.Set(EmployeeField::YtdHigh, "B     1");  // Fwh 11 steps, Fica 1 step, Mcare none
  const YtdAmounts v = RecordTotals(rec);
  EXPECT_EQ(v[static_cast<std::size_t>(YtdItem::kGross)], 18450000);
  EXPECT_EQ(v[static_cast<std::size_t>(YtdItem::kFwh)], 11000500);
  EXPECT_EQ(v[static_cast<std::size_t>(YtdItem::kFica)], 1143900);
  EXPECT_EQ(v[static_cast<std::size_t>(YtdItem::kMcare)], 67525);
  EXPECT_EQ(RecordTotals(test::RecordWithTotals("A", "1", v)), v);
}

TEST(ReportInputTest, TheTemplateAndAPartialRecordAreNoEmployees) {
  std::string file(kEmployeeRecordSize, ' ');
  const EmployeeRecord ann = test::RecordWithTotals("Ann Lee", "111-11-1111", {});
  file.append(ann.bytes.data(), ann.bytes.size());
  file += std::string(100, 'x');
  ReportInput in;
  BuildReportInput("", false, "short", true, file, true, in);
  ASSERT_EQ(in.Employees().size(), 1u);
  EXPECT_EQ(in.Employees()[0].Trimmed(EmployeeField::FullName), "Ann Lee");
  EXPECT_EQ(in.Settings.Get(SettingsField::CompanyName).substr(0, 6), "short ")
      << "a short settings file is read as far as it goes";
}

TEST(RegisterTest, PaychecksOfTheSpanWithTotals) {
  test::SampleYear year;
  const ReportInput in = test::InputOf(year.Journal());
  const Report r = RegisterReport(in, {2026, 3, 27}, {2026, 4, 3});
  ASSERT_EQ(r.Tables.size(), 1u);
  const Table& t = r.Tables[0];
  // Mar 27: Ann and Bo; Mar 31: Cy; Apr 3: Bo.
  ASSERT_EQ(t.Rows.size(), 5u);
  EXPECT_EQ(t.Rows[0][0].Text, "2026-03-27");
  EXPECT_EQ(t.Rows[2][1].Text, "Cy Dee");
  EXPECT_EQ(t.Rows[3][0].Text, "2026-04-03");
  const std::vector<Cell>& total = t.Rows[4];
  EXPECT_EQ(total[1].Text, "4 paychecks");
  EXPECT_EQ(total[4].Value, 800000 + 50000 + 200000 + 50000);  // Gross
  // Every row's net is its gross and adjustments less its taxes and deductions.
  for (const auto& row : t.Rows) {
    Cents net = row[4].Value + row[5].Value;
    for (std::size_t i = 6; i <= 13; ++i) net -= row[i].Value;
    EXPECT_EQ(net, row[14].Value) << row[0].Text;
  }
}

TEST(EmployeeReportTest, ByPayDateAndByQuarter) {
  test::SampleYear year;
  const ReportInput in = test::InputOf(year.Journal(), test::SampleSettings(),
                                       {test::RecordWithTotals("Ann Lee", "111-11-1111", {})});
  std::string error;
  const std::string key = FindEmployee(in, "ANN LEE", error);
  ASSERT_EQ(key, "111111111") << error;
  const Report r = EmployeeReport(in, key, 2026);
  EXPECT_EQ(r.Heading[0], "Employee: Ann Lee   SSN XXX-XX-1111");
  EXPECT_EQ(r.Heading[1], "Address: 12 Oak St, Erie, PA 16502-1234");
  ASSERT_EQ(r.Tables.size(), 3u);
  EXPECT_EQ(r.Tables[0].Rows.size(), 27u) << "26 checks and the year";
  const Table& q = r.Tables[1];
  EXPECT_EQ(q.Rows[0][1].Value, 7);
  EXPECT_EQ(q.Rows[1][1].Value, 6);
  EXPECT_EQ(q.Rows[3][3].Value, 4800000) << "Q4 gross";
  const Table& taxed = r.Tables[2];
  EXPECT_EQ(taxed.Rows[3][2].Value, 2450000) << "Q4 social security wages";
  EXPECT_EQ(taxed.Rows[4][2].Value, 18450000) << "the year's social security wages";
}

}  // namespace
}  // namespace wl
