// The check transaction as functions of their inputs: the booking of a payroll into the record,
// the key sequence of a check, and the hand-over to the key feeder.
#include "payrun/check_transaction.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "payrun_rig.h"
#include "support/test_machine.h"
#include "ui/screen.h"

namespace wl::payruntest {
namespace {

const std::string kF10F10("\0\x44\0\x44", 4);

// The entries as Compute Payroll loads them from the record.
FormSlots EntriesOf(const EmployeeRecord& rec) {
  FormSlots slots;
  for (std::size_t i = 0; i < kPayEntryFields.size(); ++i)
    slots[i].value = std::string(rec.Get(kPayEntryFields[i]));
  return slots;
}

// The pay of the example: 40 hours at 10.00.
PayResult ExamplePay() {
  PayResult p;
  p.GrossPay = p.GrossWages = p.AdjustedGross = 40000;
  p.FwhAmount = 4000;
  p.FicaAmount = p.CompanyFicaAmount = 2480;
  p.McareAmount = p.CompanyMcareAmount = 580;
  p.TotalHours = 4000;
  p.PeriodsPerYear = 52;
  p.NetPay = 32940;
  return p;
}

int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++n;
  return n;
}

TEST(ExampleCheck, IsBookedAndComposedByteForByte) {
  EmployeeRecord rec = AnnLee();
  const PayResult pay = ExamplePay();
  ASSERT_TRUE(BookPayroll(rec, EntriesOf(rec), pay, kToday));

  EXPECT_EQ(rec.Get(F::YtdGross), "4000.00  ");
  EXPECT_EQ(rec.Get(F::YtdFwh), "400.00 ");
  EXPECT_EQ(rec.Get(F::YtdFica), "248.00 ");
  EXPECT_EQ(rec.Get(F::YtdMcare), "58.00  ");
  EXPECT_EQ(rec.Get(F::YtdSwh), "0.00   ");
  EXPECT_EQ(rec.Get(F::PrevYtdGross), "3600.00  ");
  EXPECT_EQ(rec.Get(F::PrevYtdFwh), "360.00 ");
  EXPECT_EQ(rec.Get(F::PrevLastPayDate), "12/15/26");
  EXPECT_EQ(rec.Get(F::LastPayDate), kToday);
  EXPECT_EQ(rec.Get(F::Rate1Hours), "40    ");

  CheckSequence check = ComposeCheck(rec, Company(), pay, "", "");
  EXPECT_EQ(check.Keys, ExampleCheck());
  EXPECT_EQ(check.KeyItemCount, 11);  // header, 9 split lines, F10 F10
  EXPECT_EQ(SplitTotal(check.Keys), 32940);
}

TEST(BookPayroll, UndoRestoresTheYearAsItWas) {
  EmployeeRecord rec = AnnLee();
  const EmployeeRecord before = rec;
  ASSERT_TRUE(BookPayroll(rec, EntriesOf(rec), ExamplePay(), kToday));
  UndoLastPayroll(rec);
  for (F f : kYtdFields) EXPECT_EQ(TrimRight(rec.Get(f)), TrimRight(before.Get(f))) << Def(f).name;
  EXPECT_EQ(rec.Get(F::LastPayDate), before.Get(F::LastPayDate));
}

// A record of a file written before the high characters existed (zero bytes after ListPrivacy)
// is booked byte for byte as the 7-character fields always were.
TEST(BookPayroll, AnOlderRecordIsBookedByteForByteAsBefore) {
  EmployeeRecord rec = AnnLee();
  rec.Set(F::YtdSwh, "1500");  // a text as typed by hand
  EmployeeRecord want = rec;
  ASSERT_TRUE(BookPayroll(rec, EntriesOf(rec), ExamplePay(), kToday));
  for (std::size_t i = 0; i < kYtdFields.size(); ++i)
    want.Set(kPrevYtdFields[i], AnnLee().Get(kYtdFields[i]));
  want.Set(F::PrevYtdSwh, "1500");
  for (auto [f, text] : {std::pair{F::YtdGross, "4000.00"},
                         {F::YtdFwh, "400.00"},
                         {F::YtdSwh, "1500.00"},
                         {F::YtdLwh1, "0.00"},
                         {F::YtdLwh2, "0.00"},
                         {F::YtdSdi, "0.00"},
                         {F::YtdSui, "0.00"},
                         {F::YtdFica, "248.00"},
                         {F::YtdMcare, "58.00"}})
    want.Set(f, text);
  want.Set(F::PrevLastPayDate, "12/15/26");
  want.Set(F::LastPayDate, kToday);
  EXPECT_EQ(rec, want);
  const std::size_t tail = Def(F::W4Form).offset;
  EXPECT_EQ(std::string(rec.bytes.begin() + tail, rec.bytes.end()),
            std::string(kEmployeeRecordSize - tail, '\0'));
}

// Past 10,000.00 the amount goes on in the high character, is typed whole into the memo, and
// counts in whole dollars for the split lines; the other extension fields keep their bytes.
TEST(BookPayroll, AmountsPastTenThousandAreBookedAndTypedWhole) {
  EmployeeRecord rec = AnnLee();
  ASSERT_TRUE(WriteYtd(rec, F::YtdFwh, "9990.00"));
  ASSERT_TRUE(WriteYtd(rec, F::YtdFica, "11414.20"));
  rec.Set(F::W4Step3, "2000");
  rec.Set(F::Ded1W2Code, "D");
  const EmployeeRecord before = rec;
  ASSERT_TRUE(BookPayroll(rec, EntriesOf(rec), ExamplePay(), kToday));
  EXPECT_EQ(rec.Get(F::YtdFwh), "30.00  ");
  EXPECT_EQ(rec.Get(F::YtdFica), "1439.00");
  EXPECT_EQ(rec.Get(F::YtdHigh), std::string({'1', '\0', '\0', '\0', '\0', '\0', '1', '\0'}));
  EXPECT_EQ(rec.Get(F::PrevYtdHigh), before.Get(F::YtdHigh));
  for (F f : {F::W4Form, F::W4Step2, F::W4Step3, F::W4Step4a, F::W4Step4b, F::Ded1TaxMask,
              F::Ded2TaxMask, F::Ded1W2Code, F::Ded2W2Code, F::EmployeeNo})
    EXPECT_EQ(rec.Get(f), before.Get(f)) << Def(f).name;

  const std::string keys = ComposeCheck(rec, Company(), ExamplePay(), "", "").Keys;
  EXPECT_NE(keys.find("\r[Payroll-FWH]\tYTD Federal Tax $10030.00\t-40.00\r"), std::string::npos)
      << keys;
  EXPECT_NE(keys.find("\r[Payroll-FICA]\tYTD Social Sec. $11439.00\t-24.80\r"), std::string::npos)
      << keys;

  UndoLastPayroll(rec);
  EXPECT_EQ(rec.Get(F::YtdFwh), before.Get(F::YtdFwh));
  EXPECT_EQ(rec.Get(F::YtdFica), before.Get(F::YtdFica));
  EXPECT_EQ(rec.Get(F::YtdHigh), before.Get(F::YtdHigh));
}

// A high character that is none of "1"-"9", "A"-"Z", blank or zero: no booking at all.
TEST(BookPayroll, ADamagedAmountBooksNothing) {
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EmployeeRecord rec = AnnLee();
    rec.bytes[Def(F::YtdHigh).offset + i] = 'q';
    const EmployeeRecord before = rec;
    EXPECT_TRUE(YtdDamaged(rec));
    EXPECT_FALSE(BookPayroll(rec, EntriesOf(rec), ExamplePay(), kToday));
    EXPECT_EQ(rec, before);
  }
  EmployeeRecord copy_damaged = AnnLee();
  copy_damaged.bytes[Def(F::PrevYtdHigh).offset] = 'q';
  EXPECT_FALSE(YtdDamaged(copy_damaged)) << "the copies are only read by Clear Last Payroll";
  EXPECT_TRUE(BookPayroll(copy_damaged, EntriesOf(copy_damaged), ExamplePay(), kToday));
}

struct YtdCase {
  const char* name;
  F field;
  const char* stored;
  Money PayResult::*amount;
  Money value;
  const char* booked;  // nullptr: the sum does not fit and nothing is booked
};

class YtdFit : public ::testing::TestWithParam<YtdCase> {};

TEST_P(YtdFit, SumIsStoredWholeOrNothingIsBooked) {
  const YtdCase& c = GetParam();
  EmployeeRecord rec = AnnLee();
  ASSERT_TRUE(WriteYtd(rec, c.field, c.stored));
  PayResult pay;
  pay.*c.amount = c.value;
  FormSlots entries = EntriesOf(rec);
  entries[0].value = "45";
  const EmployeeRecord before = rec;
  const bool booked = BookPayroll(rec, entries, pay, kToday);
  if (c.booked == nullptr) {
    EXPECT_FALSE(booked);
    EXPECT_EQ(rec, before);
  } else {
    ASSERT_TRUE(booked);
    EXPECT_EQ(TrimRight(ReadYtd(rec, c.field).Text), c.booked);
    EXPECT_EQ(TrimRight(rec.Get(F::Rate1Hours)), "45");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, YtdFit,
    ::testing::Values(
        YtdCase{"FwhPassesTenThousand", F::YtdFwh, "9999.99", &PayResult::FwhAmount, 6, "10000.05"},
        YtdCase{"FwhBackBelowTenThousand", F::YtdFwh, "10000.00", &PayResult::FwhAmount, -1,
                "9999.99"},
        YtdCase{"FwhLastCentFits", F::YtdFwh, "359999.94", &PayResult::FwhAmount, 5, "359999.99"},
        YtdCase{"FwhLosesItsCent", F::YtdFwh, "359999.99", &PayResult::FwhAmount, 1, nullptr},
        YtdCase{"SuiLosesItsCent", F::YtdSui, "359999.99", &PayResult::SuiAmount, 6, nullptr},
        YtdCase{"GrossFits", F::YtdGross, "999599.99", &PayResult::GrossWages, 40000, "999999.99"},
        YtdCase{"GrossReachesAMillion", F::YtdGross, "999600.00", &PayResult::GrossWages, 40000,
                nullptr},
        YtdCase{"NegativeTooLong", F::YtdMcare, "-999.99", &PayResult::McareAmount, -1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A check of a plain 400.00 gross pay with nothing else, varied by each case.
struct Plain {
  EmployeeRecord rec = AnnLee();
  CompanySettings company = Company();
  PayResult pay;
  Plain() {
    for (F f : kYtdFields) rec.Set(f, "");
    pay.GrossPay = pay.GrossWages = pay.AdjustedGross = 40000;
  }
  std::string Keys(std::string_view prefix = "", std::string_view extra = "") const {
    return ComposeCheck(rec, company, pay, prefix, extra).Keys;
  }
};

struct LineCase {
  const char* name;
  std::function<void(Plain&)> setup;
  const char* piece;  // split line text (or a part of one)
  bool present;
};

class SplitLineCondition : public ::testing::TestWithParam<LineCase> {};

TEST_P(SplitLineCondition, LineAppearsExactlyWhenItsConditionHolds) {
  const LineCase& c = GetParam();
  Plain p;
  c.setup(p);
  const std::string keys = p.Keys();
  EXPECT_EQ(keys.find(c.piece) != std::string::npos, c.present) << keys;
  EXPECT_EQ(keys.substr(keys.size() - 4), kF10F10);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLineCondition,
    ::testing::Values(
        LineCase{"FwhYtdBelowADollar", [](Plain& p) { p.rec.Set(F::YtdFwh, "0.60"); },
                 "[Payroll-FWH]", false},
        LineCase{"FwhYtdOneDollar", [](Plain& p) { p.rec.Set(F::YtdFwh, "1.00"); },
                 "\r[Payroll-FWH]\tYTD Federal Tax $1.00   \t0.00\r", true},
        LineCase{"FwhYtdOfTenThousand",
                 [](Plain& p) { ASSERT_TRUE(WriteYtd(p.rec, F::YtdFwh, "10000.00")); },
                 "\r[Payroll-FWH]\tYTD Federal Tax $10000.00\t0.00\r", true},
        LineCase{"SuiYtdWithoutSuiThisPay", [](Plain& p) { p.rec.Set(F::YtdSui, "50.00"); },
                 "[Payroll-SUI]", false},
        LineCase{"SuiThisPay",
                 [](Plain& p) {
                   p.rec.Set(F::YtdSui, "2.00");
                   p.pay.SuiAmount = 200;
                 },
                 "\r[Payroll-SUI]\tYTD State Unemp.$2.00   \t-2.00\r", true},
        LineCase{"SwhYtdWithoutTable", [](Plain& p) { p.rec.Set(F::YtdSwh, "50.00"); },
                 "[Payroll-SWH", false},
        LineCase{"SwhYtdWithTable",
                 [](Plain& p) {
                   p.rec.Set(F::YtdSwh, "50.00");
                   p.pay.SwhTableCode = "CA";
                 },
                 "\r[Payroll-SWHCA]\tYTD State Tax   $50.00  \t0.00\r", true},
        LineCase{"SwhTableWithNothing", [](Plain& p) { p.pay.SwhTableCode = "CA"; }, "[Payroll-SWH",
                 false},
        LineCase{"LocalTable2",
                 [](Plain& p) {
                   p.pay.Lwh2TableCode = "07";
                   p.pay.Lwh2Amount = 150;
                   p.rec.Set(F::YtdLwh2, "1.50");
                 },
                 "\r[Payroll-LWH07]\tYTD Local Tax 2 $1.50   \t-1.50\r", true},
        LineCase{"SdiThisPay",
                 [](Plain& p) {
                   p.pay.SdiAmount = 360;
                   p.rec.Set(F::YtdSdi, "3.60");
                 },
                 "\r[Payroll-SDI]\tYTD Disability  $3.60   \t-3.60\r", true},
        LineCase{"GrossAdjustment",
                 [](Plain& p) {
                   p.pay.Adjust1Value = 2500;
                   p.pay.Adjust1CategoryText = "Payroll:Bonus";
                   p.pay.Adjust1DescText = "Holiday";
                 },
                 "\t400.00\rPayroll:Bonus\tHoliday\t25.00\r", true},
        LineCase{"ZeroAdjustment",
                 [](Plain& p) {
                   p.pay.Adjust2CategoryText = "Payroll:Bonus";
                   p.pay.Adjust2DescText = "Holiday";
                 },
                 "Payroll:Bonus", false},
        LineCase{"EmployeeDeduction",
                 [](Plain& p) {
                   p.rec.Set(F::EmployeeDed1Acct, "MED");
                   p.pay.EmployeeDed1Amount = 1500;
                 },
                 "\r[Payroll-MED]\tMED   \t-15.00\r", true},
        LineCase{"DeductionOfNothing", [](Plain& p) { p.rec.Set(F::EmployeeDed2Acct, "MED"); },
                 "[Payroll-MED]", false},
        LineCase{"CompanyDeductionOfEveryEmployee",
                 [](Plain& p) {
                   p.company.Set(S::CompanyEmployeeDed2Acct, "UNION");
                   p.pay.CompanyEmployeeDed2Amount = 500;
                 },
                 "\r[Payroll-UNION]\tUNION \t-5.00\r", true},
        LineCase{"EmployerDeductionPair",
                 [](Plain& p) {
                   p.company.Set(S::EmployerDed1Acct, "PENS");
                   p.pay.EmployerDed1Amount = 2000;
                 },
                 "\rPayroll:Comp PENS\tCompany PENS\t20.00\r[Payroll-PENS]\tCompany PENS\t-20.00\r",
                 true},
        LineCase{"FutaPair", [](Plain& p) { p.pay.FutaAmount = 320; },
                 "\rPayroll:Comp FUTA\tCompany FUTA\t3.20\r[Payroll-FUTA]\tCompany FUTA\t-3.20\r",
                 true},
        LineCase{"CompanySuiPair", [](Plain& p) { p.pay.CompanySuiAmount = 1080; },
                 "\rPayroll:Comp SUI\tCompany SUI\t10.80\r[Payroll-SUI]\tCompany SUI\t-10.80\r",
                 true},
        LineCase{"CompanySdiPair", [](Plain& p) { p.pay.CompanySdiAmount = 40; },
                 "\rPayroll:Comp SDI\tCompany SDI\t0.40\r[Payroll-SDI]\tCompany SDI\t-0.40\r",
                 true},
        LineCase{"NoHoursNoHoursLine", [](Plain&) {}, "Total Hours", false}),
    [](const auto& info) { return std::string(info.param.name); });

bool StartsWith(const std::string& keys, const std::string& start) {
  return keys.substr(0, start.size()) == start;
}

TEST(CheckHeader, AddressBlockHasThreeOrFourLines) {
  Plain p;
  EXPECT_TRUE(
      StartsWith(p.Keys(), "Ann Lee\t\t\tAnn Lee\t12 Oak St\tTown, ST 12345\r\rWeekly pay\x13"));
  p.rec.Set(F::Address2, "Apt 4");
  EXPECT_TRUE(StartsWith(p.Keys(),
                         "Ann Lee\t\t\tAnn Lee\t12 Oak St\tApt 4\tTown, ST 12345\rWeekly pay\x13"));
}

TEST(CheckHeader, TabsFromTheHostCursorAndTheCheckForm) {
  struct Case {
    int row, col;
    const char* extra;
    const char* start;
  };
  for (const Case& c :
       {Case{7, 17, "", "Ann Lee\t\t\tAnn Lee\t"}, Case{5, 52, "", "\tAnn Lee\t\t\tAnn Lee\t"},
        Case{21, 4, "", "\t\tAnn Lee\t\t\tAnn Lee\t"},
        Case{7, 17, "\t", "Ann Lee\t\t\t\tAnn Lee\t"},
        Case{21, 4, "\t", "\t\tAnn Lee\t\t\t\tAnn Lee\t"}}) {
    Plain p;
    EXPECT_TRUE(StartsWith(p.Keys(TabPrefixFor(c.row, c.col), c.extra), c.start))
        << c.row << "," << c.col << " " << c.extra;
  }
}

TEST(CheckClass, FollowsEveryCategoryButNotTheMemoLines) {
  Plain p;
  p.rec.Set(F::Class, "Shop");
  p.company.Set(S::VoucherChecks, "Y");
  p.pay.FwhAmount = 4000;
  p.pay.CompanyFicaAmount = p.pay.FicaAmount = 2480;
  p.pay.TotalHours = 4000;
  std::vector<SplitLine> lines = SplitLines(p.Keys());
  ASSERT_EQ(lines.size(), 18u);  // 4 lines, 12 fillers to the 16th, the FICA pair
  EXPECT_EQ(lines[0].category, "Payroll:Gross/Shop");
  EXPECT_EQ(lines[1].category, "[Payroll-FWH]/Shop");
  EXPECT_EQ(lines[2].category, "[Payroll-FICA]/Shop");
  EXPECT_EQ(lines[3].category, "");
  EXPECT_EQ(lines[3].memo, "Total Hours     :40.00");
  for (int i = 4; i < 16; ++i) {
    EXPECT_EQ(lines[static_cast<std::size_t>(i)].category, "") << i;
    EXPECT_EQ(lines[static_cast<std::size_t>(i)].memo, "-") << i;
  }
  EXPECT_EQ(lines[16].category, "Payroll:Comp FICA/Shop");
  EXPECT_EQ(lines[17].category, "[Payroll-FICA]/Shop");
}

TEST(VoucherCheck, FillsTheSplitToSixteenLinesBeforeTheCompanyLines) {
  EmployeeRecord rec = AnnLee();
  const PayResult pay = ExamplePay();
  ASSERT_TRUE(BookPayroll(rec, EntriesOf(rec), pay, kToday));
  CheckSequence check = ComposeCheck(rec, Company("Y"), pay, "", "");
  // 5 split lines (gross, FWH, FICA, MCARE, hours), then 11 fillers.
  EXPECT_EQ(Count(check.Keys, "\t-\t\r"), 11);
  std::vector<SplitLine> lines = SplitLines(check.Keys);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[15].memo, "-");
  EXPECT_EQ(lines[16].category, "Payroll:Comp FICA");
  EXPECT_EQ(check.KeyItemCount, 22);
  EXPECT_EQ(SplitTotal(check.Keys), 32940);
}

// Gross, two adjustments, seven withholdings, SUI and four deductions: 15 split lines, each
// amount `a`.
Plain FifteenLines(Money a = 1) {
  Plain p;
  p.pay.Adjust1Value = a;
  p.pay.Adjust2Value = -a;
  p.pay.FwhAmount = p.pay.SwhAmount = p.pay.Lwh1Amount = p.pay.Lwh2Amount = a;
  p.pay.SwhTableCode = "CA";
  p.pay.Lwh1TableCode = "07";
  p.pay.Lwh2TableCode = "12";
  p.pay.FicaAmount = p.pay.McareAmount = p.pay.SdiAmount = p.pay.SuiAmount = a;
  p.pay.EmployeeDed1Amount = p.pay.EmployeeDed2Amount = a;
  p.pay.CompanyEmployeeDed1Amount = p.pay.CompanyEmployeeDed2Amount = a;
  p.pay.TotalHours = 4000;
  p.company.Set(S::VoucherChecks, "Y");
  return p;
}

TEST(TotalHours, IsLeftOutWhenFifteenSplitLinesPrecedeIt) {
  Plain full = FifteenLines();
  CheckSequence check = ComposeCheck(full.rec, full.company, full.pay, "", "");
  EXPECT_EQ(check.Keys.find("Total Hours"), std::string::npos);
  EXPECT_EQ(SplitLines(check.Keys).size(), 16u);  // 15 lines and one filler
  Plain fourteen = FifteenLines();
  fourteen.pay.CompanyEmployeeDed2Amount = 0;
  check = ComposeCheck(fourteen.rec, fourteen.company, fourteen.pay, "", "");
  EXPECT_NE(check.Keys.find("\tTotal Hours     :40.00\t\r"), std::string::npos);
  EXPECT_EQ(Count(check.Keys, "\t-\t\r"), 1);
}

TEST(LongCheck, IsComposedWholeBeyondEighteenHundredKeys) {
  const Money a = 99999999;
  Plain p = FifteenLines(a);
  p.pay.GrossPay = 99999999;
  p.rec.Set(F::FullName, "Alexandra Konstantinopoulo");
  p.rec.Set(F::Address1, "1234 Long Meadow Boulevard");
  p.rec.Set(F::Address2, "Building 7, Apartment 1234");
  p.rec.Set(F::CityStateZip, "Springfield Hts, ST 123456");
  p.rec.Set(F::Memo, "Weekly pay for Dec 2026");
  p.rec.Set(F::Class, "Warehouse 1");
  p.rec.Set(F::EmployeeDed1Acct, "MEDICL");
  p.rec.Set(F::EmployeeDed2Acct, "UNIONS");
  p.company.Set(S::CompanyEmployeeDed1Acct, "PARKNG");
  p.company.Set(S::CompanyEmployeeDed2Acct, "CHARTY");
  p.company.Set(S::EmployerDed1Acct, "PENSON");
  p.company.Set(S::EmployerDed2Acct, "LIFEIN");
  // Categories of the record field's full 30 characters.
  p.pay.Adjust1CategoryText = "Payroll:Gross Holiday Overtime";
  p.pay.Adjust1DescText = "Holiday pay bonus";
  p.pay.Adjust2CategoryText = "Payroll:Uniforms And Equipment";
  p.pay.Adjust2DescText = "Uniforms and boots";
  p.pay.CompanyFicaAmount = p.pay.CompanyMcareAmount = p.pay.FutaAmount = a;
  p.pay.CompanySuiAmount = p.pay.CompanySdiAmount = a;
  p.pay.EmployerDed1Amount = p.pay.EmployerDed2Amount = a;
  CheckSequence check = ComposeCheck(p.rec, p.company, p.pay, "\t\t", "\t");
  EXPECT_GT(check.Keys.size(), 1800u);
  EXPECT_EQ(SplitLines(check.Keys).size(), 30u);  // 15 lines, a filler, 14 company lines
  const std::string last = "[Payroll-LIFEIN]/Warehouse 1\tCompany LIFEIN\t-999999.99\r" + kF10F10;
  EXPECT_EQ(check.Keys.substr(check.Keys.size() - last.size()), last);

  test::TestMachine t;
  TextScreen s(*t.m);
  KeyFeed feed;
  HandOverKeys(s, feed, check.Keys);
  EXPECT_EQ(feed.PendingKeys, check.Keys);
  EXPECT_EQ(feed.FeedLen, static_cast<int>(check.Keys.size()) + 1);
  EXPECT_EQ(feed.FeedPos, 1);
  EXPECT_FALSE(feed.FeedIdle);
  EXPECT_NE(t.m->In(0x21) & 0x02, 0);
}

TEST(DamagedRecord, ControlBytesAreTypedAsBlanks) {
  Plain p;
  p.rec.Set(F::FullName, std::string("Ann\rLee\0X", 9));
  p.rec.Set(F::Class, std::string("Sh\0p", 4));
  const std::string keys = p.Keys();
  // The only 0 bytes are those of the two F10 keys, and the keys are those of the readable name.
  EXPECT_EQ(Count(keys, std::string(1, '\0')), 2);
  Plain readable;
  readable.rec.Set(F::FullName, "Ann Lee X");
  readable.rec.Set(F::Class, "Sh p");
  EXPECT_EQ(keys, readable.Keys());
}

}  // namespace
}  // namespace wl::payruntest
