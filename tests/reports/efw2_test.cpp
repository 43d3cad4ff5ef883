// The EFW2 wage file of the sample year: every record 512 characters and CR LF, the records in
// their order, and the fields at the positions of SSA Publication 42-007 (tax year 2026). Each
// check names the field and its positions (1-based, as the publication counts them).
#include "reports/efw2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "reports/efw2_validator.h"
#include "reports/report_fixture.h"

namespace wl {
namespace {

using test::RecordWithTotals;
using test::SampleYear;

Efw2Options Options() {
  Efw2Options o;
  o.UserId = "AB12CD34";
  o.ContactName = "Pat Payroll";
  o.ContactPhone = "(814) 555-0100";
  o.ContactEmail = "pay@acme.example";
  return o;
}

// The characters from position `from` to position `to` of a record, both included.
std::string At(const std::string& record, int from, int to) {
  return record.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

struct Efw2Test : ::testing::Test {
  SampleYear year;
  ReportInput in = [this] {
    EmployeeRecord ann = RecordWithTotals("Ann Q Lee Jr.", "111-11-1111", {});
    ann.Set(EmployeeField::Address2, "Apt 4");
    return test::InputOf(year.Journal(), test::SampleSettings(),
                         {ann, RecordWithTotals("Bo Yu", "222-22-2222", {}),
                          RecordWithTotals("Cy Dee", "333333333", {})});
  }();
  Efw2File file = MakeEfw2(in, ComputeW2(in, 2026), Options());

  std::vector<std::string> Records() const {
    std::vector<std::string> out;
    for (std::size_t pos = 0; pos < file.Bytes.size(); pos += kEfw2RecordLength + 2) {
      out.push_back(file.Bytes.substr(pos, kEfw2RecordLength));
      EXPECT_EQ(file.Bytes.substr(pos + kEfw2RecordLength, 2), "\r\n")
          << "after record " << out.size();
    }
    return out;
  }
};

TEST_F(Efw2Test, RecordsAre512CharactersInTheirOrder) {
  ASSERT_TRUE(file.Errors.empty());
  ASSERT_EQ(file.Bytes.size() % (kEfw2RecordLength + 2), 0u);
  std::vector<std::string> ids;
  for (const std::string& r : Records()) ids.push_back(r.substr(0, 2));
  // W-2 statements by name: Ann (state PA), Bo (PA), Cy (IL with local 03).
  EXPECT_EQ(ids,
            (std::vector<std::string>{"RA", "RE", "RW", "RS", "RW", "RS", "RW", "RS", "RT", "RF"}));
}

TEST_F(Efw2Test, SubmitterRecordRA) {
  const std::string ra = Records().at(0);
  EXPECT_EQ(At(ra, 1, 2), "RA");
  EXPECT_EQ(At(ra, 3, 11), "123456789") << "Submitter's EIN";
  EXPECT_EQ(At(ra, 12, 19), "AB12CD34") << "User Identification (BSO User ID)";
  EXPECT_EQ(At(ra, 20, 23), "    ") << "Software Vendor Code: blank with software code 98";
  EXPECT_EQ(At(ra, 29, 29), "0") << "Resub Indicator";
  EXPECT_EQ(At(ra, 30, 35), "      ") << "Resub WFID";
  EXPECT_EQ(At(ra, 36, 37), "98") << "Software Code";
  EXPECT_EQ(At(ra, 38, 94), "ACME TOOLS INC" + std::string(43, ' ')) << "Company Name";
  EXPECT_EQ(At(ra, 95, 116), std::string(22, ' ')) << "Company Location Address";
  EXPECT_EQ(At(ra, 117, 138), "1 MAIN ST" + std::string(13, ' ')) << "Company Delivery Address";
  EXPECT_EQ(At(ra, 139, 160), "ERIE" + std::string(18, ' ')) << "Company City";
  EXPECT_EQ(At(ra, 161, 162), "PA") << "Company State Abbreviation";
  EXPECT_EQ(At(ra, 163, 167), "16501") << "Company ZIP Code";
  EXPECT_EQ(At(ra, 168, 171), "    ") << "Company ZIP Code Extension";
  EXPECT_EQ(At(ra, 217, 273), "ACME TOOLS INC" + std::string(43, ' ')) << "Submitter Name";
  EXPECT_EQ(At(ra, 296, 317), "1 MAIN ST" + std::string(13, ' ')) << "Submitter Delivery Address";
  EXPECT_EQ(At(ra, 318, 339), "ERIE" + std::string(18, ' ')) << "Submitter City";
  EXPECT_EQ(At(ra, 340, 341), "PA") << "Submitter State Abbreviation";
  EXPECT_EQ(At(ra, 342, 346), "16501") << "Submitter ZIP Code";
  EXPECT_EQ(At(ra, 396, 422), "PAT PAYROLL" + std::string(16, ' ')) << "Contact Name";
  EXPECT_EQ(At(ra, 423, 437), "8145550100     ") << "Contact Phone Number";
  EXPECT_EQ(At(ra, 446, 485), "pay@acme.example" + std::string(24, ' '))
      << "Contact E-Mail, the one field not in upper case";
  EXPECT_EQ(At(ra, 500, 500), "L") << "Preparer Code";
  EXPECT_EQ(At(ra, 501, 512), std::string(12, ' ')) << "Blank";
}

TEST_F(Efw2Test, EmployerRecordRE) {
  const std::string re = Records().at(1);
  EXPECT_EQ(At(re, 1, 2), "RE");
  EXPECT_EQ(At(re, 3, 6), "2026") << "Tax Year";
  EXPECT_EQ(At(re, 7, 7), " ") << "Agent Indicator Code";
  EXPECT_EQ(At(re, 8, 16), "123456789") << "Employer / Agent EIN";
  EXPECT_EQ(At(re, 26, 26), "0") << "Terminating Business Indicator";
  EXPECT_EQ(At(re, 40, 96), "ACME TOOLS INC" + std::string(43, ' ')) << "Employer Name";
  EXPECT_EQ(At(re, 119, 140), "1 MAIN ST" + std::string(13, ' ')) << "Delivery Address";
  EXPECT_EQ(At(re, 141, 162), "ERIE" + std::string(18, ' ')) << "City";
  EXPECT_EQ(At(re, 163, 164), "PA") << "State Abbreviation";
  EXPECT_EQ(At(re, 165, 169), "16501") << "ZIP Code";
  EXPECT_EQ(At(re, 174, 174), "N") << "Kind of Employer";
  EXPECT_EQ(At(re, 219, 219), "R") << "Employment Code (Form 941)";
  EXPECT_EQ(At(re, 220, 220), " ") << "Tax Jurisdiction Code";
  EXPECT_EQ(At(re, 221, 221), "0") << "Third-Party Sick Pay Indicator";
  EXPECT_EQ(At(re, 222, 248), "PAT PAYROLL" + std::string(16, ' ')) << "Employer Contact Name";
  EXPECT_EQ(At(re, 249, 263), "8145550100     ") << "Employer Contact Phone Number";
  EXPECT_EQ(At(re, 279, 318), "pay@acme.example" + std::string(24, ' '))
      << "Employer Contact E-Mail";
  EXPECT_EQ(At(re, 319, 328), std::string(10, ' ')) << "Employer Signature PIN (none)";
  EXPECT_EQ(At(re, 329, 512), std::string(184, ' ')) << "Blank";
}

TEST_F(Efw2Test, EmployeeWageRecordRW) {
  const std::string rw = Records().at(2);
  EXPECT_EQ(At(rw, 1, 2), "RW");
  EXPECT_EQ(At(rw, 3, 11), "111111111") << "Social Security Number";
  EXPECT_EQ(At(rw, 12, 26), "ANN" + std::string(12, ' ')) << "Employee First Name";
  EXPECT_EQ(At(rw, 27, 41), "Q" + std::string(14, ' ')) << "Employee Middle Name or Initial";
  EXPECT_EQ(At(rw, 42, 61), "LEE" + std::string(17, ' ')) << "Employee Last Name";
  EXPECT_EQ(At(rw, 62, 65), "JR  ") << "Employee Suffix";
  EXPECT_EQ(At(rw, 66, 87), "APT 4" + std::string(17, ' ')) << "Location Address";
  EXPECT_EQ(At(rw, 88, 109), "12 OAK ST" + std::string(13, ' ')) << "Delivery Address";
  EXPECT_EQ(At(rw, 110, 131), "ERIE" + std::string(18, ' ')) << "City";
  EXPECT_EQ(At(rw, 132, 133), "PA") << "State Abbreviation";
  EXPECT_EQ(At(rw, 134, 138), "16502") << "ZIP Code";
  EXPECT_EQ(At(rw, 139, 142), "1234") << "ZIP Code Extension";
  EXPECT_EQ(At(rw, 188, 198), "00020800000") << "Wages, Tips and Other Compensation";
  EXPECT_EQ(At(rw, 199, 209), "00002080000") << "Federal Income Tax Withheld";
  EXPECT_EQ(At(rw, 210, 220), "00018450000") << "Social Security Wages";
  EXPECT_EQ(At(rw, 221, 231), "00001143900") << "Social Security Tax Withheld";
  EXPECT_EQ(At(rw, 232, 242), "00020800000") << "Medicare Wages and Tips";
  EXPECT_EQ(At(rw, 243, 253), "00000301600") << "Medicare Tax Withheld";
  EXPECT_EQ(At(rw, 254, 264), "00000000000") << "Social Security Tips";
  EXPECT_EQ(At(rw, 265, 275), std::string(11, ' ')) << "Blank";
  EXPECT_EQ(At(rw, 287, 297), "00000000000") << "Code D, 401(k)";
  EXPECT_EQ(At(rw, 486, 486), "0") << "Statutory Employee Indicator";
  EXPECT_EQ(At(rw, 488, 488), "0") << "Retirement Plan Indicator";
  EXPECT_EQ(At(rw, 489, 489), "0") << "Third-Party Sick Pay Indicator";
  EXPECT_EQ(At(rw, 490, 495), std::string(6, ' ')) << "Tipped occupation codes: no tips";
  EXPECT_EQ(At(rw, 496, 512), std::string(17, ' ')) << "Blank";

  const std::string cy = Records().at(6);
  EXPECT_EQ(At(cy, 3, 11), "333333333");
  EXPECT_EQ(At(cy, 287, 297), "00000015000") << "Code D, 401(k)";
  EXPECT_EQ(At(cy, 488, 488), "1") << "Retirement Plan Indicator: a 401(k) deferral";
}

TEST_F(Efw2Test, StateRecordRS) {
  const std::string pa = Records().at(3);
  EXPECT_EQ(At(pa, 1, 2), "RS");
  EXPECT_EQ(At(pa, 3, 4), "42") << "State Code (Pennsylvania)";
  EXPECT_EQ(At(pa, 5, 9), "     ") << "Taxing Entity Code";
  EXPECT_EQ(At(pa, 10, 18), "111111111") << "Social Security Number";
  EXPECT_EQ(At(pa, 19, 33), "ANN" + std::string(12, ' ')) << "Employee First Name";
  EXPECT_EQ(At(pa, 49, 68), "LEE" + std::string(17, ' ')) << "Employee Last Name";
  EXPECT_EQ(At(pa, 95, 116), "12 OAK ST" + std::string(13, ' ')) << "Delivery Address";
  EXPECT_EQ(At(pa, 139, 140), "PA") << "State Abbreviation";
  EXPECT_EQ(At(pa, 141, 145), "16502") << "ZIP Code";
  EXPECT_EQ(At(pa, 197, 202), "122026") << "Reporting Period";
  EXPECT_EQ(At(pa, 248, 267), "PA-998877" + std::string(11, ' '))
      << "State Employer Account Number";
  EXPECT_EQ(At(pa, 274, 275), "42") << "State Code";
  EXPECT_EQ(At(pa, 276, 286), "00020800000") << "State Taxable Wages";
  EXPECT_EQ(At(pa, 287, 297), "00000638560") << "State Income Tax Withheld";
  EXPECT_EQ(At(pa, 308, 308), " ") << "Tax Type Code: no local line";

  const std::string il = Records().at(7);
  EXPECT_EQ(At(il, 3, 4), "17") << "State Code (Illinois)";
  EXPECT_EQ(At(il, 276, 286), "00000600000") << "State Taxable Wages";
  EXPECT_EQ(At(il, 287, 297), "00000029700") << "State Income Tax Withheld";
  EXPECT_EQ(At(il, 308, 308), "F") << "Tax Type Code";
  EXPECT_EQ(At(il, 309, 319), "00000600000") << "Local Taxable Wages";
  EXPECT_EQ(At(il, 320, 330), "00000015000") << "Local Income Tax Withheld";
}

TEST_F(Efw2Test, TotalAndFinalRecords) {
  const std::string rt = Records().at(8);
  EXPECT_EQ(At(rt, 1, 2), "RT");
  EXPECT_EQ(At(rt, 3, 9), "0000003") << "Number of RW Records";
  EXPECT_EQ(At(rt, 10, 24), "000000024000000") << "Wages, Tips and Other Compensation";
  EXPECT_EQ(At(rt, 25, 39), "000000002400000") << "Federal Income Tax Withheld";
  EXPECT_EQ(At(rt, 40, 54), "000000021650000") << "Social Security Wages";
  EXPECT_EQ(At(rt, 55, 69), "000000001342300") << "Social Security Tax Withheld";
  EXPECT_EQ(At(rt, 70, 84), "000000024000000") << "Medicare Wages and Tips";
  EXPECT_EQ(At(rt, 85, 99), "000000000348000") << "Medicare Tax Withheld";
  EXPECT_EQ(At(rt, 100, 114), "000000000000000") << "Social Security Tips";
  EXPECT_EQ(At(rt, 145, 159), "000000000015000") << "Code D, 401(k)";
  EXPECT_EQ(At(rt, 415, 512), std::string(98, ' ')) << "Blank";

  const std::string rf = Records().at(9);
  EXPECT_EQ(At(rf, 1, 2), "RF");
  EXPECT_EQ(At(rf, 3, 7), "     ") << "Blank";
  EXPECT_EQ(At(rf, 8, 16), "000000003") << "Number of RW Records";
  EXPECT_EQ(At(rf, 17, 512), std::string(496, ' ')) << "Blank";
}

TEST(Efw2OptionsTest, WhatTheFileCannotDoWithoutIsRefused) {
  SampleYear year;
  struct Case {
    std::string name;
    std::function<void(CompanySettings&, Efw2Options&)> change;
    std::string error;
  } cases[] = {
      {"no EIN", [](CompanySettings& s, Efw2Options&) { s.Set(SettingsField::FederalId, ""); },
       "the employer identification number (Set Up Company) is not 9 digits"},
      {"no user ID", [](CompanySettings&, Efw2Options& o) { o.UserId = ""; },
       "the BSO user ID (--bso-user-id) must be 8 characters"},
      {"no contact", [](CompanySettings&, Efw2Options& o) { o.ContactName = ""; },
       "a contact name (--contact-name) is needed"},
      {"off-the-shelf without vendor",
       [](CompanySettings&, Efw2Options& o) { o.SoftwareCode = "99"; },
       "software code 99 needs the four-digit vendor code (--vendor-code)"},
  };
  for (const Case& c : cases) {
    CompanySettings s = test::SampleSettings();
    Efw2Options o = Options();
    c.change(s, o);
    const ReportInput in = test::InputOf(year.Journal(), s);
    const Efw2File f = MakeEfw2(in, ComputeW2(in, 2026), o);
    EXPECT_TRUE(f.Bytes.empty()) << c.name;
    ASSERT_EQ(f.Errors.size(), 1u) << c.name;
    EXPECT_EQ(f.Errors[0], c.error);
  }
}

TEST(Efw2PartsTest, NamesAddressesAndStateCodes) {
  struct NameCase {
    std::string full;
    std::string first, middle, last, suffix;
    std::string error;  // the start of the refusal, or empty
  } names[] = {
      {"Ann Lee", "ANN", "", "LEE", "", ""},
      {"Ann Q. Lee", "ANN", "Q", "LEE", "", ""},
      {"Mary Ann de la Cruz", "MARY", "ANN DE LA", "CRUZ", "", ""},
      {"John Smith Sr.", "JOHN", "", "SMITH", "SR", ""},
      {"John Smith III", "JOHN", "", "SMITH", "III", ""},
      {"Smith, John", "JOHN", "", "SMITH", "", ""},
      {"Smith Jones, Ann Marie", "ANN", "MARIE", "SMITH JONES", "", ""},
      {"Smith Jr., John", "JOHN", "", "SMITH", "JR", ""},
      {"Smith, John, Jr.", "JOHN", "", "SMITH", "JR", ""},
      {"O'Brien-Kay, Sean", "SEAN", "", "O'BRIEN-KAY", "", ""},
      {"Jos\x82 N\xa3\xa4"
       "ez",
       "JOSE", "", "NUNEZ", "", ""},  // code page 437: é, ú, ñ
      {"\x90mile Stra\xe1"
       "e",
       "EMILE", "", "STRASSE", "", ""},
      {"Dr. Ann Lee", "ANN", "", "LEE", "", ""},
      {"Ann Lee MD", "ANN", "", "LEE", "", ""},
      {"Ann Christabel Maximiliana Lee", "ANN", "C", "LEE", "", ""},
      {"Prince", "", "", "", "", "first and last name cannot be told apart"},
      {"Ann Lee 2", "", "", "", "", "the name holds characters the file cannot carry (\"2\")"},
      {"Ann & Bo Lee", "", "", "", "", "the name holds characters the file cannot carry (\"&\")"},
      {"Ann \x9b Lee", "", "", "", "", "the name holds characters"},  // ¢
      {"Lee, Ann, Bo", "", "", "", "", "the name holds more than one comma"},
  };
  for (const NameCase& c : names) {
    const PersonName n = SplitName(c.full);
    EXPECT_TRUE(n.Error.starts_with(c.error) && (c.error.empty() == n.Error.empty()))
        << c.full << ": " << n.Error;
    if (!c.error.empty()) continue;
    EXPECT_EQ(n.First, c.first) << c.full;
    EXPECT_EQ(n.Middle, c.middle) << c.full;
    EXPECT_EQ(n.Last, c.last) << c.full;
    EXPECT_EQ(n.Suffix, c.suffix) << c.full;
  }
  EXPECT_EQ(SplitName("Dr. Ann Lee").Notes, std::vector<std::string>{"the title DR is left out"});
  const CityStateZip a = SplitCityStateZip("Saint Paul, MN 55101-1234");
  EXPECT_TRUE(a.Parsed);
  EXPECT_EQ(a.City, "Saint Paul");
  EXPECT_EQ(a.State, "MN");
  EXPECT_EQ(a.Zip, "55101");
  EXPECT_EQ(a.ZipExtension, "1234");
  const CityStateZip b = SplitCityStateZip("Somewhere far away");
  EXPECT_FALSE(b.Parsed);
  EXPECT_EQ(b.City, "Somewhere far away");
  EXPECT_EQ(StateNumericCode("pa"), 42);
  EXPECT_EQ(StateNumericCode("NC"), 37);
  EXPECT_EQ(StateNumericCode("03"), 0);
}

// A year of one W-2 made by hand, for the checks made before anything is written.
struct Efw2RefusalTest : ::testing::Test {
  ReportInput in = test::InputOf("");
  W2Year w;
  W2Statement& s;
  Efw2RefusalTest() : s(Statement()) {}
  W2Statement& Statement() {
    w.Year = 2026;
    W2Statement st;
    st.Name = "Ann Lee";
    st.Ssn = "123-45-6789";
    st.Address1 = "1 Oak St";
    st.CityStateZip = "Erie, PA 16501";
    st.Box1 = st.Box3 = st.Box5 = 5000000;
    st.Box2 = 500000;
    st.Box4 = 310000;
    st.Box6 = 72500;
    w.Statements.push_back(st);
    w.Totals.Forms = 1;
    return w.Statements.back();
  }
  std::vector<std::string> Refused() { return MakeEfw2(in, w, Options()).Refused; }
};

TEST_F(Efw2RefusalTest, SocialSecurityNumbersSsaNeverIssues) {
  struct Case {
    std::string ssn, refusal;  // empty: accepted
  } cases[] = {
      {"123-45-6789", ""},
      {"000-12-3456", "has an area number (000) that is never issued"},
      {"666-12-3456", "has an area number (666) that is never issued"},
      {"900-12-3456", "has an area number (900) that is never issued"},
      {"999-99-9999", "has an area number (999) that is never issued"},
      {"123-00-4567", "has the group number 00, never issued"},
      {"123-45-0000", "has the serial number 0000, never issued"},
      {"12-345-678", "is not nine digits"},
      {"123-45-6789X", "is not nine digits"},
  };
  for (const Case& c : cases) {
    s.Ssn = c.ssn;
    const std::vector<std::string> r = Refused();
    if (c.refusal.empty()) {
      EXPECT_TRUE(r.empty()) << c.ssn << ": " << r[0];
      continue;
    }
    ASSERT_EQ(r.size(), 1u) << c.ssn;
    EXPECT_TRUE(r[0].starts_with("Ann Lee: the social security number ")) << r[0];
    EXPECT_NE(r[0].find(c.refusal), std::string::npos) << r[0];
  }
  // No number yet (applied for): zeros, with a warning, as the W-2 instructions have it.
  for (const char* applied : {"", "000-00-0000"}) {
    s.Ssn = applied;
    const Efw2File f = MakeEfw2(in, w, Options());
    EXPECT_TRUE(f.Refused.empty()) << applied;
    EXPECT_NE(f.Bytes.find("\r\nRW000000000ANN"), std::string::npos) << applied;
    EXPECT_NE(std::find(f.Warnings.begin(), f.Warnings.end(),
                        "Ann Lee: no social security number (applied for): written as zeros; "
                        "file a W-2c when the number comes"),
              f.Warnings.end());
  }
}

TEST_F(Efw2RefusalTest, SsasRelationalEditsAreCheckedBeforeWriting) {
  struct Case {
    std::string what;
    std::function<void(W2Statement&)> change;
    std::string refusal;
  } cases[] = {
      {"Medicare wages below social security wages and tips",
       [](W2Statement& s) { s.Box7 = 10000; },
       "Medicare wages and tips (box 5, 50,000.00) are less than social security wages and tips "
       "(boxes 3 and 7, 50,100.00)"},
      {"social security tax without wages", [](W2Statement& s) { s.Box3 = 0; },
       "social security tax (box 4, 3,100.00) without social security wages or tips"},
      {"Medicare tax without wages", [](W2Statement& s) { s.Box5 = s.Box3 = s.Box4 = 0; },
       "Medicare tax (box 6, 725.00) without Medicare wages"},
      {"above the wage base", [](W2Statement& s) { s.Box3 = s.Box5 = 18460000; },
       "social security wages and tips (184,600.00) above the 2026 wage base 184,500.00"},
      {"social security tax above its maximum", [](W2Statement& s) { s.Box4 = 1144000; },
       "social security tax (box 4, 11,440.00) above the 2026 maximum 11,439.00: refund the "
       "excess to the employee first"},
      {"a negative amount", [](W2Statement& s) { s.Box2 = -5; }, "box 2 is negative (-0.05)"},
      {"tips without an occupation code", [](W2Statement& s) { s.Box12["TP"] = 2000; },
       "cash tips (box 12 TP) without a Treasury Tipped Occupation Code (box 14b): give the "
       "employee's codes in Edit Employee, Overtime and Tips (Ctrl-O)"},
      {"a code of no field", [](W2Statement& s) { s.Box12["XX"] = 2000; },
       "box 12 code XX has no field in the file"},
  };
  for (const Case& c : cases) {
    const W2Statement kept = s;
    c.change(s);
    const Efw2File f = MakeEfw2(in, w, Options());
    EXPECT_TRUE(f.Bytes.empty()) << c.what << ": no file";
    ASSERT_EQ(f.Refused.size(), 1u) << c.what;
    EXPECT_EQ(f.Refused[0], "Ann Lee: " + c.refusal) << c.what;
    s = kept;
  }
  EXPECT_TRUE(Refused().empty());
  // Every refusal of every employee is listed.
  s.Ssn = "666-00-1234";
  s.Name = "Ann 2 Lee";
  EXPECT_EQ(Refused().size(), 2u);
}

TEST_F(Efw2RefusalTest, TheCompanysAddressIsNeeded) {
  CompanySettings c = test::SampleSettings();
  c.Set(SettingsField::CompanyAddress, "");
  in.Settings = c;
  Efw2File f = MakeEfw2(in, w, Options());
  EXPECT_EQ(f.Errors, std::vector<std::string>{"the company's address (Set Up Company) is blank"});
  c = test::SampleSettings();
  c.Set(SettingsField::CompanyCityStateZip, "Erie Pennsylvania");
  in.Settings = c;
  f = MakeEfw2(in, w, Options());
  EXPECT_EQ(f.Errors, std::vector<std::string>{"the company's city, state and ZIP code (Set Up "
                                               "Company) are not \"City, ST 12345\""});
}

// The optional record of a tipped employee: codes A, B, TP and TT in RO, the occupation codes
// in RW, and the RU totals after RT.
TEST_F(Efw2RefusalTest, TipsAndOvertimeGoIntoTheOptionalRecords) {
  s.Box7 = 400000;
  s.Box3 = 4600000;
  s.Box12 = {{"A", 1234}, {"B", 289}, {"TP", 400000}, {"TT", 75000}, {"D", 100000}};
  s.Box14b = {"102", "000"};
  const Efw2File f = MakeEfw2(in, w, Options());
  ASSERT_TRUE(f.Refused.empty()) << f.Refused[0];
  std::vector<std::string> records;
  for (std::size_t pos = 0; pos < f.Bytes.size(); pos += kEfw2RecordLength + 2)
    records.push_back(f.Bytes.substr(pos, kEfw2RecordLength));
  std::vector<std::string> ids;
  for (const std::string& r : records) ids.push_back(r.substr(0, 2));
  EXPECT_EQ(ids, (std::vector<std::string>{"RA", "RE", "RW", "RO", "RT", "RU", "RF"}));
  const std::string& rw = records[2];
  EXPECT_EQ(At(rw, 254, 264), "00000400000") << "Social Security Tips";
  EXPECT_EQ(At(rw, 490, 492), "102") << "Primary Treasury Tipped Occupation Code";
  EXPECT_EQ(At(rw, 493, 495), "000") << "Secondary Treasury Tipped Occupation Code";
  const std::string& ro = records[3];
  EXPECT_EQ(At(ro, 3, 11), std::string(9, ' ')) << "Blank";
  EXPECT_EQ(At(ro, 23, 33), "00000000000") << "Codes A and B together: zero from 2026";
  EXPECT_EQ(At(ro, 155, 165), "00000001234") << "Code A";
  EXPECT_EQ(At(ro, 166, 176), "00000000289") << "Code B";
  EXPECT_EQ(At(ro, 232, 242), "00000400000") << "Code TP";
  EXPECT_EQ(At(ro, 243, 253), "00000075000") << "Code TT";
  EXPECT_EQ(At(ro, 254, 274), std::string(21, ' ')) << "Blank";
  const std::string& ru = records[5];
  EXPECT_EQ(At(ru, 3, 9), "0000001") << "Number of RO Records";
  EXPECT_EQ(At(ru, 205, 219), "000000000001234") << "Code A";
  EXPECT_EQ(At(ru, 310, 324), "000000000400000") << "Code TP";
  EXPECT_EQ(At(ru, 325, 339), "000000000075000") << "Code TT";
  EXPECT_EQ(At(records[4], 100, 114), "000000000400000") << "RT Social Security Tips";
}

// The validator written from the publication takes the sample year's file and the tipped
// employee's, and finds what a damaged file gets wrong.
TEST_F(Efw2RefusalTest, TheValidatorOfThePublicationAcceptsTheFiles) {
  SampleYear year;
  const ReportInput sample = test::InputOf(year.Journal());
  const Efw2File a = MakeEfw2(sample, ComputeW2(sample, 2026), Options());
  EXPECT_EQ(test::efw2::Validate(a.Bytes).Errors, std::vector<std::string>{});
  s.Box3 = 4600000;
  s.Box7 = 400000;
  s.Box12 = {{"TP", 400000}, {"TT", 75000}, {"A", 1200}};
  s.Box14b = {"102"};
  const Efw2File b = MakeEfw2(in, w, Options());
  ASSERT_FALSE(b.Bytes.empty());
  EXPECT_EQ(test::efw2::Validate(b.Bytes).Errors, std::vector<std::string>{});
  // One digit of an RT total changed, the RO record dropped, a name in lower case.
  std::string bad = a.Bytes;
  const std::size_t rt = bad.find("\r\nRT") + 2;
  bad[rt + 20] = bad[rt + 20] == '9' ? '8' : static_cast<char>(bad[rt + 20] + 1);
  std::vector<std::string> errors = test::efw2::Validate(bad).Errors;
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("RT Wages, Tips and Other Compensation is not the sum"),
            std::string::npos)
      << errors[0];
  bad = b.Bytes;
  bad.erase(bad.find("\r\nRO") + 2, 514);
  errors = test::efw2::Validate(bad).Errors;
  EXPECT_FALSE(errors.empty());
  bad = b.Bytes;
  bad[bad.find("\r\nRW") + 2 + 11] = 'a';
  errors = test::efw2::Validate(bad).Errors;
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Employee First Name"), std::string::npos) << errors[0];
}
}  // namespace
}  // namespace wl
