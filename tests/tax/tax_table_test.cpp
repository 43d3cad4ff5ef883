// The table programs: decoding and validation, and the withholding that the shipped 2026
// tables compute, checked against amounts worked out by hand.
#include "tax/tax_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "tax/tax_file.h"
#include "tax_test_support.h"

namespace wl {
namespace {

using F = TaxField;
using taxtest::ShippedTables;
using ::testing::HasSubstr;

// A parameter block in a memory image of its own, filled with what one call is given.
struct Call {
  Memory mem;
  TaxParams p{&mem, 0x2000, 0x0010};
  Call& Set(TaxField f, int32_t v) {
    p.Set(f, v);
    return *this;
  }
  int32_t Run(const TaxTable& t, TaxCall call, TaxField result) {
    RunTaxTable(t, call, p);
    return p.Get(result);
  }
};

TEST(ShippedTables, TheFileHoldsTheExpectedTablesInOrder) {
  std::vector<uint8_t> file = taxtest::ShippedTaxFile();
  TaxFileInfo info;
  std::string error;
  ASSERT_TRUE(ReadTaxFileInfo(file, info, error)) << error;
  EXPECT_EQ(info.Edition, "2026");
  std::vector<std::string> codes;
  for (const TaxDirectoryEntry& e : info.Entries) codes.push_back(e.Code);
  // The five first states, the other 37 with a wage tax (and DC), the nine without one, then
  // the local tables 01 to 28 (no 04 or 05, which the local tax screens refuse).
  std::vector<std::string> expected = {
      "US", "PA", "IL", "MI", "IN", "NC", "AL", "AZ", "AR", "CA", "CO", "CT", "DC",
      "DE", "GA", "HI", "IA", "ID", "KS", "KY", "LA", "MA", "MD", "ME", "MN", "MO",
      "MS", "MT", "NE", "NJ", "NM", "NY", "ND", "OH", "OK", "OR", "RI", "SC", "UT",
      "VA", "VT", "WI", "WV", "AK", "FL", "NH", "NV", "SD", "TN", "TX", "WA", "WY",
      "01", "02", "03", "06", "07", "08", "09", "10", "11", "12", "13", "14", "15",
      "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28"};
  EXPECT_EQ(codes, expected);
  EXPECT_LE(codes.size(), 80u) << "the directory has 80 slots";
  EXPECT_TRUE(CheckTaxFile(file).empty());
}

struct FederalCase {
  const char* what;
  int32_t status, allowances, periods, wages, extra, fed_off;
  int32_t fed_tax;
};

TEST(ShippedTables, FederalIncomeTaxByTheAnnualPercentageMethod) {
  const TaxTable& us = ShippedTables().at("US");
  std::vector<FederalCase> cases = {
      // adjusted 72,000 - 12,900 = 59,100: 2,480 + 12 % x 15,000 = 4,280 a year / 24.
      {"M, 3 allowances, semimonthly 3,000.00", 2, 3, 24, 300000, 0, 0, 17833},
      // adjusted 52,000 - 4,300 = 47,700: 1,240 + 12 % x 27,800 = 4,576 a year / 26.
      {"S, 1 allowance, biweekly 2,000.00", 1, 1, 26, 200000, 0, 0, 17600},
      {"the extra amount is added", 1, 1, 26, 200000, 1000, 0, 18600},
      // adjusted 52,000 - 8,600 = 43,400: 1,770 + 12 % x 10,150 = 2,988 a year / 52 = 57.4615.
      {"H, 2 allowances, weekly 1,000.00", 3, 2, 52, 100000, 0, 0, 5746},
      // 1,240 + 12 % x 23,500 = 4,060 a year / 52 = 78.0769.
      {"S, 2 allowances, weekly 1,000.00", 1, 2, 52, 100000, 0, 0, 7808},
      {"no filing status uses the single schedule", 0, 2, 52, 100000, 0, 0, 7808},
      // 1,200,000 - 788,000 = 412,000 at 37 % + 206,583.50 = 359,023.50 a year / 12.
      {"M, top bracket, monthly 100,000.00", 2, 0, 12, 10000000, 0, 0, 2991863},
      {"under the first taxed bracket", 1, 0, 52, 10000, 0, 0, 0},
      {"more allowances than wages", 1, 10, 52, 10000, 0, 0, 0},
      {"negative allowances count as none", 1, -5, 52, 10000, 0, 0, 0},
      {"negative wages", 1, 0, 52, -100000, 0, 0, 0},
      {"FedOff 1: no withholding", 1, 1, 26, 200000, 1000, 1, 0},
      {"no periods", 1, 1, 0, 200000, 0, 0, 0},
  };
  for (const FederalCase& c : cases) {
    SCOPED_TRACE(c.what);
    Call call;
    call.Set(F::FedStatus, c.status)
        .Set(F::FedExemptions, c.allowances)
        .Set(F::PeriodsPerYear, c.periods)
        .Set(F::Wages, c.wages)
        .Set(F::FedExtra, c.extra)
        .Set(F::FedOff, c.fed_off)
        .Set(F::FedTax, 999);
    EXPECT_EQ(call.Run(us, TaxCall::kFederal, F::FedTax), c.fed_tax);
  }
}

// A Form W-4 from 2020 or later, by Worksheet 1A of Publication 15-T (2026). Each amount is
// worked out by hand from the annual schedules in taxtables/2026/us.txt.
struct W4Case {
  const char* what;
  int32_t status, periods, wages;
  int32_t step2, step3, step4a, step4b;  // Step 3, 4(a) and 4(b): annual cents
  int32_t extra;                         // Step 4(c): FedExtra
  int32_t fed_tax;
};

TEST(ShippedTables, FederalIncomeTaxForAFormW4From2020ByWorksheet1A) {
  const TaxTable& us = ShippedTables().at("US");
  ASSERT_TRUE(us.HasW4From2020);
  std::vector<W4Case> cases = {
      // Filing status only: 72,000 - 12,900 = 59,100, as 3 allowances: 4,280 / 24.
      {"M, semimonthly 3,000.00", 2, 24, 300000, 0, 0, 0, 0, 0, 17833},
      // 52,000 - 8,600 = 43,400: 1,240 + 12 % x 23,500 = 4,060 / 26 = 156.1538.
      {"S, biweekly 2,000.00", 1, 26, 200000, 0, 0, 0, 0, 0, 15615},
      // Step 2: no wage adjustment, the Step 2 schedule: 52,000 from 33,250:
      // 2,900 + 22 % x 18,750 = 7,025 / 26 = 270.1923.
      {"S, biweekly 2,000.00, Step 2", 1, 26, 200000, 1, 0, 0, 0, 0, 27019},
      // 78,000 from 64,925: 8,077.50 + 24 % x 13,075 = 11,215.50 / 52 = 215.6827.
      {"H, weekly 1,500.00, Step 2", 3, 52, 150000, 1, 0, 0, 0, 0, 21568},
      // 78,000 - 12,900 = 65,100: 2,480 + 12 % x 21,000 = 5,000; less 4,000 of credits:
      // 1,000 / 26 = 38.4615.
      {"M, biweekly 3,000.00, Step 3 4,000", 2, 26, 300000, 0, 400000, 0, 0, 0, 3846},
      // 26,000 - 8,600 = 17,400: 10 % x 9,900 = 990, less 2,000 of credits: below 0.
      {"S, biweekly 1,000.00, Step 3 larger than the tax", 1, 26, 100000, 0, 200000, 0, 0, 0, 0},
      // The same, and Step 4(c) 10.00 is still withheld.
      {"Step 3 larger than the tax, Step 4(c) 10.00", 1, 26, 100000, 0, 200000, 0, 0, 1000, 1000},
      // 52,000 + 5,200 - 8,600 = 48,600: 1,770 + 12 % x 15,350 = 3,612 / 52 = 69.4615.
      {"H, weekly 1,000.00, Step 4(a) 5,200", 3, 52, 100000, 0, 0, 520000, 0, 0, 6946},
      // 60,000 - 6,000 - 8,600 = 45,400: 1,240 + 12 % x 25,500 = 4,300 / 24 = 179.1667.
      {"S, semimonthly 2,500.00, Step 4(b) 6,000", 1, 24, 250000, 0, 0, 0, 600000, 0, 17917},
      // 10,400 - 20,000 - 8,600: below 0, no tax.
      {"S, weekly 200.00, Step 4(b) above the wages", 1, 52, 20000, 0, 0, 0, 2000000, 0, 0},
      // 60,000 - 12,900 = 47,100: 2,480 + 12 % x 3,000 = 2,840 / 12 = 236.6667, plus 25.00.
      {"M, monthly 5,000.00, Step 4(c) 25.00", 2, 12, 500000, 0, 0, 0, 0, 2500, 26167},
      // 104,000 + 1,000 - 3,000 = 102,000, no adjustment; Step 2 schedule from 66,500:
      // 5,800 + 22 % x 35,500 = 13,610, less 2,000 = 11,610 / 26 = 446.5385, plus 15.00.
      {"M, biweekly 4,000.00, every step", 2, 26, 400000, 1, 200000, 100000, 300000, 1500, 46154},
      // No filing status: the single schedule and adjustment. 43,400 as above: 4,060 / 52.
      {"no filing status, weekly 1,000.00", 0, 52, 100000, 0, 0, 0, 0, 0, 7808},
      {"negative Step amounts count as none", 1, 26, 200000, 0, -500000, -100000, -100000, 0,
       15615},
  };
  for (const W4Case& c : cases) {
    SCOPED_TRACE(c.what);
    Call call;
    call.Set(F::W4Form, 2)
        .Set(F::FedStatus, c.status)
        .Set(F::FedExemptions, 7)  // allowances do not count on this form
        .Set(F::PeriodsPerYear, c.periods)
        .Set(F::Wages, c.wages)
        .Set(F::W4Step2, c.step2)
        .Set(F::W4Step3, c.step3)
        .Set(F::W4Step4a, c.step4a)
        .Set(F::W4Step4b, c.step4b)
        .Set(F::FedExtra, c.extra)
        .Set(F::FedTax, 999);
    EXPECT_EQ(call.Run(us, TaxCall::kFederal, F::FedTax), c.fed_tax);
    call.Set(F::FedOff, 1);
    EXPECT_EQ(call.Run(us, TaxCall::kFederal, F::FedTax), 0) << "FedOff 1: no withholding";
  }
}

// A federal module without the Worksheet 1A tables (built from an older source) withholds every
// employee by allowances, whatever the W-4 fields say; so does the shipped one for a form from
// 2019 or earlier.
TEST(ShippedTables, AModuleWithoutTheW4From2020TablesWithholdsByAllowances) {
  TaxTable old = ShippedTables().at("US");
  old.HasW4From2020 = false;
  old.W4WageAdjustment = {};
  old.Step2Schedules = {};
  std::vector<uint8_t> bytes = EncodeTaxModule(old);
  TaxTable decoded;
  ASSERT_EQ(DecodeTaxModule(bytes, decoded), "");
  EXPECT_EQ(decoded, old);
  EXPECT_EQ(bytes.size(), 8u + 24 + 3 * (1 + 8 * 12)) << "the body as a module without them";

  struct Case {
    const TaxTable* table;
    int32_t w4_form;
  } cases[] = {
      {&old, 2}, {&old, 0}, {&ShippedTables().at("US"), 0}, {&ShippedTables().at("US"), 1}};
  for (const Case& c : cases) {
    Call call;
    // S, 1 allowance, biweekly 2,000.00: 47,700 adjusted, 4,576 / 26 = 176.00.
    call.Set(F::W4Form, c.w4_form)
        .Set(F::W4Step2, 1)
        .Set(F::W4Step3, 100000)
        .Set(F::W4Step4a, 100000)
        .Set(F::FedStatus, 1)
        .Set(F::FedExemptions, 1)
        .Set(F::PeriodsPerYear, 26)
        .Set(F::Wages, 200000);
    EXPECT_EQ(call.Run(*c.table, TaxCall::kFederal, F::FedTax), 17600) << c.w4_form;
  }
  EXPECT_EQ(FederalMethods(old), "W-4 2019 or earlier");
  EXPECT_EQ(FederalMethods(ShippedTables().at("US")), "W-4 2019 or earlier, W-4 2020 or later");
}

// Social security stops at the wage base, and the pay that reaches it takes what is left of the
// year's 11,439.00 when the year's social security so far is what its pays' roundings allow
// (weekly: within 27 cents); otherwise the plain 6.2 % of the wages under the base. Medicare adds
// the additional rate above the threshold.
TEST(ShippedTables, SocialSecurityStopsAtTheWageBaseAndMedicareAddsAboveTheThreshold) {
  const TaxTable& us = ShippedTables().at("US");
  struct Case {
    const char* what;
    int32_t wages, ytd, ytd_fica, fica, mcare;
  };
  std::vector<Case> cases = {
      {"a plain pay", 100000, 0, 0, 6200, 1450},
      {"6.2 % of 333.33 is 20.66646", 33333, 0, 0, 2067, 483},
      // 500.00 of this pay stay under 184,500.00.
      {"crossing the wage base", 100000, 18400000, 0, 3100, 1450},
      {"the wage base already reached", 100000, 18450000, 0, 0, 1450},
      {"the wage base passed before", 100000, 19000000, 0, 0, 1450},
      // 1.45 % of 1,000.00 plus 0.9 % of the 500.00 above 200,000.00.
      {"crossing the additional Medicare threshold", 100000, 19950000, 0, 0, 1900},
      {"wholly above the threshold", 100000, 25000000, 0, 0, 2350},
      {"no wages", 0, 0, 0, 0, 0},
      {"negative wages", -100000, 0, 0, 0, 0},
      // 500.00 of 1,000.00 stay under 184,500.00: 31.00 plainly; 6.2 % of 184,000.00 is
      // 11,408.00, so the year's rounding so far is what the true-up looks at.
      {"the year's rounding made up", 100000, 18400000, 1140794, 3106, 1450},
      {"a cent taken too much before", 100000, 18400000, 1140801, 3099, 1450},
      {"at the edge of the tolerance", 100000, 18400000, 1140773, 3127, 1450},
      {"beyond it: plain", 100000, 18400000, 1140772, 3100, 1450},
      {"a year partly without social security: plain", 100000, 18400000, 500000, 3100, 1450},
      {"more than the maximum already: plain", 100000, 18400000, 1150000, 3100, 1450},
      // 1.45 % of 200,000.00; nothing above the threshold yet.
      {"the first pay reaches the base", 20000000, 0, 0, 1143900, 290000},
      {"below the base: never trued up", 100000, 10000000, 0, 6200, 1450},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Call call;
    call.Set(F::Wages, c.wages)
        .Set(F::YtdWages, c.ytd)
        .Set(F::YtdFica, c.ytd_fica)
        .Set(F::FedOff, 1)
        .Set(F::PeriodsPerYear, 52);
    RunTaxTable(us, TaxCall::kFederal, call.p);
    EXPECT_EQ(call.p.Get(F::FicaTax), c.fica);
    EXPECT_EQ(call.p.Get(F::McareTax), c.mcare);
    EXPECT_EQ(call.p.Get(F::FedTax), 0);
  }
}

TEST(ShippedTables, EveryStateAtOneWage) {
  // Weekly 1,000.00 (52,000.00 a year), single, 1 exemption unless the case says otherwise.
  struct Case {
    const char* code;
    const char* what;
    int32_t wages, status, exemptions, misc, extra;
    int32_t tax;
  };
  std::vector<Case> cases = {
      {"PA", "3.07 % of 1,000.00", 100000, 1, 1, 0, 0, 3070},
      {"PA", "with 5.00 extra", 100000, 1, 1, 0, 500, 3570},
      // (52,000 - 2,925) x 4.95 % = 2,429.2125 a year / 52 = 46.7156.
      {"IL", "one allowance of 2,925.00", 100000, 1, 1, 0, 0, 4672},
      // (52,000 - 5,900) x 4.25 % = 1,959.25 / 52 = 37.6779.
      {"MI", "one exemption of 5,900.00", 100000, 1, 1, 0, 0, 3768},
      // (52,000 - 1,000) x 2.95 % = 1,504.50 / 52 = 28.9327.
      {"IN", "no county rate", 100000, 1, 1, 0, 0, 2893},
      // (52,000 - 1,000) x (2.95 % + 1.2 %) = 2,116.50 / 52 = 40.7019.
      {"IN", "county rate 1.2 in Misc", 100000, 1, 1, 12000, 0, 4070},
      // (52,000 - 12,750 - 2,500) x 4.09 % = 1,503.075 / 52 = 28.905, to the dollar.
      {"NC", "single, one allowance", 100000, 1, 1, 0, 0, 2900},
      // (62,400 - 12,750) x 4.09 % = 2,030.685 / 52 = 39.05, to the dollar.
      {"NC", "the NC-30 worked case: weekly 1,200.00, single, 0", 120000, 1, 0, 0, 0, 3900},
      // (52,000 - 19,125) x 4.09 % = 1,344.5875 / 52 = 25.857.
      {"NC", "head of household, 0 allowances", 100000, 3, 0, 0, 0, 2600},
      {"IL", "more allowances than wages", 2000, 1, 5, 0, 0, 0},
      {"IL", "more allowances than wages, extra still added", 2000, 1, 5, 0, 300, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + ": " + c.what);
    Call call;
    // The state step writes the pay period's index, the status letter and the exemptions for the
    // program tables too (Illinois and Indiana are two).
    call.Set(F::Wages, c.wages)
        .Set(F::PeriodsPerYear, 52)
        .Set(F::PeriodIndex, 1)
        .Set(F::StateStatus, c.status)
        .Set(F::StateLetter, "SMH"[c.status - 1])
        .Set(F::StateExemptions, c.exemptions)
        .Set(F::CertExemptions, c.exemptions)
        .Set(F::StateMisc, c.misc)
        .Set(F::StateExtra, c.extra)
        .Set(F::StateTax, 999);
    EXPECT_EQ(call.Run(ShippedTables().at(c.code), TaxCall::kState, F::StateTax), c.tax);
  }
}

TEST(ShippedTables, LocalRatesAndExemptions) {
  struct Case {
    const char* code;
    const char* what;
    int32_t wages, periods, value1, value2;
    int32_t tax;
  };
  std::vector<Case> cases = {
      // (200.00 - 3 x 600.00 / 52) x 2.4 % = 165.3846 x 2.4 % = 3.969.
      {"01", "Detroit resident, weekly 200.00, 3 exemptions", 20000, 52, 300, 0, 397},
      {"02", "Detroit nonresident, the same pay", 20000, 52, 300, 0, 198},
      {"01", "more exemptions than wages", 20000, 52, 50000, 0, 0},
      {"03", "Columbus 2.5 %", 20000, 52, 300, 0, 500},
      {"06", "the rate from value 2: 1.5 %", 20000, 52, 0, 15000, 300},
      {"06", "no rate in value 2", 20000, 52, 0, 0, 0},
      {"06", "a negative rate in value 2", 20000, 52, 0, -15000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + ": " + c.what);
    Call call;
    call.Set(F::Wages, c.wages)
        .Set(F::PeriodsPerYear, c.periods)
        .Set(F::LocalValue1, c.value1)
        .Set(F::LocalValue2, c.value2)
        .Set(F::LocalTax, 999);
    EXPECT_EQ(call.Run(ShippedTables().at(c.code), TaxCall::kLocal, F::LocalTax), c.tax);
  }
}

TEST(ShippedTables, TheHeadTaxStopsAtItsYearlyAmount) {
  const TaxTable& head = ShippedTables().at("07");
  struct Case {
    const char* what;
    int32_t wages, periods, ytd;
    int32_t tax;
  };
  std::vector<Case> cases = {
      {"52.00 a year, weekly", 50000, 52, 0, 100},
      {"only what is left of the year", 50000, 52, 5150, 50},
      {"the yearly amount reached", 50000, 52, 5200, 0},
      {"semimonthly 2.17", 50000, 24, 0, 217},
      {"the last semimonthly pay: 52.00 - 23 x 2.17", 50000, 24, 4991, 209},
      {"no wages, no tax", 0, 52, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Call call;
    call.Set(F::Wages, c.wages)
        .Set(F::PeriodsPerYear, c.periods)
        .Set(F::LocalValue1, 5200)  // the yearly amount, 52.00, from value 1
        .Set(F::LocalYtdTax, c.ytd);
    EXPECT_EQ(call.Run(head, TaxCall::kLocal, F::LocalTax), c.tax);
  }
  TaxTable fixed = head;
  fixed.YearlyAmount = 1000;  // a table's own amount wins over value 1
  Call call;
  call.Set(F::Wages, 50000).Set(F::PeriodsPerYear, 4).Set(F::LocalValue1, 5200);
  EXPECT_EQ(call.Run(fixed, TaxCall::kLocal, F::LocalTax), 250);
}

TEST(TaxTable, AStateMayTakeAPercentageOfTheFederalWithholding) {
  TaxTable t;
  t.Kind = TaxKind::kStateOfFederal;
  t.Rate = 100000;  // 10 %
  Call call;
  call.Set(F::FedTaxSoFar, 12345).Set(F::StateExtra, 100);
  EXPECT_EQ(call.Run(t, TaxCall::kState, F::StateTax), 1235 + 100);
  t.Flags = kRoundToDollar;
  EXPECT_EQ(call.Run(t, TaxCall::kState, F::StateTax), 1200 + 100);
  call.Set(F::FedTaxSoFar, -5000).Set(F::StateExtra, 0);
  EXPECT_EQ(call.Run(t, TaxCall::kState, F::StateTax), 0);
}

TEST(TaxTable, LargeInputsNeitherOverflowNorGoNegative) {
  Call call;
  call.Set(F::Wages, 2147483647).Set(F::PeriodsPerYear, 65535).Set(F::FedExtra, 2147483647);
  call.Set(F::YtdWages, -2147483647 - 1).Set(F::LocalValue2, 1000000);
  RunTaxTable(ShippedTables().at("US"), TaxCall::kFederal, call.p);
  EXPECT_EQ(call.p.Get(F::FedTax), 2147483647);  // kept at the largest amount
  EXPECT_GT(call.p.Get(F::FicaTax), 0);
  EXPECT_GT(call.Run(ShippedTables().at("06"), TaxCall::kLocal, F::LocalTax), 0);
  EXPECT_GT(call.Run(ShippedTables().at("NC"), TaxCall::kState, F::StateTax), 0);
}

TEST(TaxTable, EncodingRoundTripsForEveryShippedTable) {
  for (const auto& [code, table] : ShippedTables()) {
    SCOPED_TRACE(code);
    std::vector<uint8_t> bytes = EncodeTaxModule(table);
    TaxTable back;
    ASSERT_EQ(DecodeTaxModule(bytes, back), "");
    EXPECT_EQ(back, table);
    // Bytes after the declared tables (a CodeSize larger than the module) are ignored.
    bytes.push_back(0xEE);
    EXPECT_EQ(DecodeTaxModule(bytes, back), "");
  }
}

TEST(TaxTable, EveryTruncationOfAModuleIsRejected) {
  for (const auto& [code, table] : ShippedTables()) {
    std::vector<uint8_t> bytes = EncodeTaxModule(table);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      TaxTable t;
      EXPECT_NE(DecodeTaxModule(std::span(bytes).first(n), t), "") << code << " cut to " << n;
    }
  }
}

TEST(TaxTable, MalformedTablesAreRejected) {
  const std::vector<uint8_t> state = EncodeTaxModule(ShippedTables().at("NC"));
  // Body offsets of the state kind: flags 8, reserved 9, allowance 10, credit 14, deductions
  // 18, schedules from 30 (count, then rows of over, base, rate).
  const TaxTable& us = ShippedTables().at("US");
  const std::vector<uint8_t> federal = EncodeTaxModule(us);
  TaxTable without_w4 = us;
  without_w4.HasW4From2020 = false;
  // Where the federal module's Form W-4 (2020 or later) part starts, and its Step 2 schedules.
  const std::size_t adjustments = EncodeTaxModule(without_w4).size();
  const std::size_t step2 = adjustments + 12;
  struct Case {
    const char* what;
    const std::vector<uint8_t>* valid;
    std::size_t at;
    uint8_t value;
    std::string_view message;
  };
  std::vector<Case> cases = {
      {"signature", &state, 0, 'X', "does not start with WLTM"},
      {"format version", &state, 4, 2, "format version"},
      {"kind 0", &state, 5, 0, "kind is unknown"},
      {"kind 8", &state, 5, 8, "kind is unknown"},
      {"declared size past the bytes", &state, 6, 0xFF, "past the end"},
      {"unknown flag", &state, 8, 0x40 | kProgramPartFlag, "flags"},
      {"reserved byte", &state, 9, 1, "flags"},
      {"negative allowance", &state, 13, 0x80, "negative"},
      {"no brackets", &state, 30, 0, "1 to 16 brackets"},
      {"17 brackets", &state, 30, 17, "1 to 16 brackets"},
      {"first bracket not at 0", &state, 31, 1, "start at 0"},
      {"rate above 100 %", &state, 41, 0x7F, "above 100 %"},
      {"negative wage adjustment", &federal, adjustments + 3, 0x80, "wage adjustment is negative"},
      {"Step 2 schedule without brackets", &federal, step2, 0, "1 to 16 brackets"},
      {"Step 2 schedule not starting at 0", &federal, step2 + 1, 1, "start at 0"},
  };
  for (const Case& c : cases)
    EXPECT_THAT(taxtest::DecodeDamaged(*c.valid, c.at, c.value), HasSubstr(c.message)) << c.what;
  // A federal body that ends inside the wage adjustments.
  std::vector<uint8_t> short_part(federal.begin(),
                                  federal.begin() + static_cast<long>(adjustments) + 6);
  const uint16_t body = static_cast<uint16_t>(short_part.size() - kModuleHeaderSize);
  short_part[6] = static_cast<uint8_t>(body);
  short_part[7] = static_cast<uint8_t>(body >> 8);
  TaxTable cut;
  EXPECT_EQ(DecodeTaxModule(short_part, cut),
            "the module ends inside its Form W-4 wage adjustments");
  // Brackets that do not rise.
  TaxTable t = taxtest::FlatState(10000);
  t.Schedules[1].Count = 2;
  t.Schedules[1].Rows[1] = {0, 0, 20000};
  TaxTable out;
  EXPECT_EQ(DecodeTaxModule(EncodeTaxModule(t), out), "the brackets of a schedule must rise");
}

}  // namespace
}  // namespace wl
