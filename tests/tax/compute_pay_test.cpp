// The pay computation: gross pay, adjustments, deductions, the withholding steps and what they
// hand to the modules, SDI, SUI and FUTA, the net pay and the summary on the screen.
#include "tax/compute_pay.h"

#include <gtest/gtest.h>

#include "data/settings_file.h"
#include "tax/tax_source.h"
#include "tax_test_support.h"

namespace wl {
namespace {

using F = EmployeeField;
using S = SettingsField;
using P = PayEntry;
using taxtest::EchoFederal;
using taxtest::FederalTable;
using taxtest::FlatState;
using taxtest::kHundredPercent;
using taxtest::LocalRateTable;
using taxtest::Module;
using taxtest::RawTaxFile;

// Round figures: federal income tax 10 % flat, social security 6.2 % up to 184,500.00,
// Medicare 1.45 % plus 0.9 % above 200,000.00; state ST 5 %; locals 01 at 1 % and 02 at 2 %.
std::vector<uint8_t> SimpleFile() {
  return RawTaxFile(
      {{"US", 1, Module(FederalTable(100000, 62000, 18450000, 14500, 9000, 20000000))},
       {"ST", 5, Module(FlatState(50000))},
       {"01", 6, Module(LocalRateTable(10000))},
       {"02", 7, Module(LocalRateTable(20000))}});
}

// Every module returns the wages of its call (the state adds StateExtra, the federal FedExtra).
std::vector<uint8_t> EchoFile() {
  return RawTaxFile({{"US", 1, Module(EchoFederal())},
                     {"ES", 5, Module(FlatState(kHundredPercent))},
                     {"07", 9, Module(LocalRateTable(kHundredPercent))}});
}

struct PayFixture : ::testing::Test {
  taxtest::TaxMachine x;
  TextScreen screen{x.m()};
  FormSlots entries{};
  EmployeeRecord e = TemplateRecord();
  CompanySettings s = DefaultSettings();
  PayResult r;

  void SetUp() override {
    DetectVideo(screen);
    screen.HintAttr = 0x1E;
    screen.FrameAttr = 0x17;
    Entry(P::Adjust1GrossNet, "G");
    Entry(P::Adjust2GrossNet, "G");
    UseFile(SimpleFile());
  }
  void UseFile(const std::vector<uint8_t>& file) {
    TaxModules fresh;
    fresh.ParamSeg = x.tax.ParamSeg;
    fresh.ParamOff = x.tax.ParamOff;
    x.tax = fresh;
    ASSERT_TRUE(x.Load(file));
  }
  void Entry(P p, std::string_view v) {
    entries[static_cast<std::size_t>(p)].value = std::string(v);
  }
  // A pay of `dollars` from rate 1 (hours at 1.00).
  void Pay(std::string_view hours) {
    e.Set(F::PayRate1, "1.00");
    Entry(P::Rate1Hours, hours);
  }
  PayContext Context() { return PayContext{x.m(), screen, x.tax, entries, e, s, r}; }
  void Compute() {
    PayContext ctx = Context();
    ComputePay(ctx);
  }
  std::string Line(int row, int col) { return x.t.ScreenText(row, col, 17); }
};

// --- Gross pay ---------------------------------------------------------------------------

TEST_F(PayFixture, GrossPayFromRatesCommissionAndSalary) {
  struct Case {
    const char* what;
    std::vector<std::pair<F, const char*>> record;
    std::vector<std::pair<P, const char*>> pay;
    Money gross;
    int32_t hours;
  };
  std::vector<Case> cases = {
      {"40.50 hours at 12.75: the half cent is dropped",
       {{F::PayRate1, "12.75"}},
       {{P::Rate1Hours, "40.50"}},
       51637,
       4050},
      {"three rates",
       {{F::PayRate1, "10.00"}, {F::PayRate2, "15.00"}, {F::PayRate3, "20.00"}},
       {{P::Rate1Hours, "10"}, {P::Rate2Hours, "5"}, {P::Rate3Hours, "2.5"}},
       22500,
       1750},
      {"salary 30000.00 weekly with every entry blank", {{F::YearlySalary, "30000"}}, {}, 57692, 0},
      {"salary hours count in the hours",
       {{F::YearlySalary, "30000"}},
       {{P::SalaryHours, "40"}},
       57692,
       4000},
      {"salary hours count without a salary",
       {{F::PayRate1, "10.00"}},
       {{P::Rate1Hours, "1"}, {P::SalaryHours, "40"}},
       1000,
       4100},
      {"salary hours N: no salary share, no hours",
       {{F::YearlySalary, "30000"}, {F::PayRate1, "1.00"}},
       {{P::Rate1Hours, "1"}, {P::SalaryHours, "N"}},
       100,
       100},
      {"monthly salary", {{F::YearlySalary, "30000"}, {F::PayPeriod, "M"}}, {}, 250000, 0},
      {"commission 7.5 % of 1500.00",
       {{F::CommissionPct, "7.5"}},
       {{P::CommissionAmount, "1500.00"}},
       11250,
       0},
      {"commission without a rate",
       {{F::PayRate1, "1.00"}},
       {{P::CommissionAmount, "1500.00"}, {P::Rate1Hours, "1"}},
       100,
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e = TemplateRecord();
    for (auto& [f, v] : c.record) e.Set(f, v);
    for (P p : {P::Rate1Hours, P::Rate2Hours, P::Rate3Hours, P::CommissionAmount, P::SalaryHours})
      Entry(p, "");
    for (auto& [p, v] : c.pay) Entry(p, v);
    Compute();
    EXPECT_EQ(r.GrossPay, c.gross);
    EXPECT_EQ(r.TotalHours, c.hours);
    EXPECT_EQ(r.GrossWages, c.gross);
    EXPECT_EQ(r.AdjustedGross, c.gross);
  }
}

TEST_F(PayFixture, AProductBeyond32BitsKeepsItsLow32Bits) {
  e.Set(F::PayRate1, "999.99");
  Entry(P::Rate1Hours, "9999.9");
  e.Set(F::PayFwh, "N");
  Compute();  // no signed overflow (the sanitizer build checks it)
  uint32_t low = static_cast<uint32_t>(uint64_t{999990} * 99999u);
  EXPECT_EQ(r.GrossPay, static_cast<int32_t>(low) / 100);
}

// A product or sum of the pay that leaves the range of a Money keeps its low 32 bits as before,
// but the pay is marked: no check may be written with a wrapped amount. Every part of a case
// but the one named fits.
TEST_F(PayFixture, AProductOrSumThatDoesNotFitMarksThePay) {
  struct Case {
    const char* what;
    std::vector<std::pair<F, const char*>> record;
    std::vector<std::pair<P, const char*>> pay;
    bool overflow;
  };
  // No taxes, so that the net shows only the gross, the adjustments and the deductions.
  const std::vector<std::pair<F, const char*>> untaxed = {
      {F::PayFwh, "N"}, {F::PayFica, "N"}, {F::PayMcare, "N"}};
  std::vector<Case> cases = {
      {"28634 hours at 15.00", {{F::PayRate1, "15.00"}}, {{P::Rate1Hours, "28634"}}, true},
      {"14316.55 hours at 15.00: the largest product that fits",
       {{F::PayRate1, "15.00"}},
       {{P::Rate1Hours, "14316.55"}},
       false},
      {"a commission of 9999 % of 999999.00",
       {{F::CommissionPct, "9999"}},
       {{P::CommissionAmount, "999999"}},
       true},
      {"a commission and a salary that each fit but not together",
       {{F::CommissionPct, "2100"}, {F::YearlySalary, "999999"}, {F::PayPeriod, "Y"}},
       {{P::CommissionAmount, "999999"}},
       true},
      {"a gross pay that fits, plus a gross adjustment",
       {{F::CommissionPct, "2147"}},
       {{P::CommissionAmount, "999999"}, {P::Adjust1Amount, "99999.99"}},
       true},
      {"the same gross pay alone",
       {{F::CommissionPct, "2147"}},
       {{P::CommissionAmount, "999999"}},
       false},
      {"an adjustment entry too large for a Money",
       {{F::PayRate1, "1.00"}},
       {{P::Rate1Hours, "1"}, {P::Adjust2Amount, "99999999"}},
       true},
      {"a deduction of 9999 % of the gross",
       {{F::CommissionPct, "100"}, {F::EmployeeDed1, "9999%"}},
       {{P::CommissionAmount, "999999"}},
       true},
      {"a negative deduction that lifts the net past the largest Money",
       {{F::CommissionPct, "2147"}, {F::EmployeeDed1, "-99999"}},
       {{P::CommissionAmount, "999999"}},
       true},
      {"40 hours at 15.00", {{F::PayRate1, "15.00"}}, {{P::Rate1Hours, "40"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e = TemplateRecord();
    for (auto& [f, v] : untaxed) e.Set(f, v);
    for (auto& [f, v] : c.record) e.Set(f, v);
    for (P p : {P::Rate1Hours, P::CommissionAmount, P::Adjust1Amount, P::Adjust2Amount})
      Entry(p, "");
    for (auto& [p, v] : c.pay) Entry(p, v);
    Compute();
    EXPECT_EQ(r.Overflow, c.overflow);
  }
  // A wrapped product keeps its low 32 bits, as it always did: 4,295,100,000 less 2^32.
  e = TemplateRecord();
  e.Set(F::PayRate1, "15.00");
  Entry(P::Rate1Hours, "28634");
  Compute();
  EXPECT_EQ(r.GrossPay, 1327);
  // The next computation starts unmarked.
  Entry(P::Rate1Hours, "40");
  Compute();
  EXPECT_FALSE(r.Overflow);
  EXPECT_EQ(r.GrossPay, 60000);
}

// --- Adjustments -------------------------------------------------------------------------

TEST_F(PayFixture, AGrossAdjustmentRaisesGrossWagesOnlyWhenItsCategoryNamesGross) {
  // 1000.00 pay: without adjustment the net is 1000 - 100 - 62 - 14.50 = 823.50. With a gross
  // adjustment of 100.00 every tax is figured on 1100.00: 110, 68.20, 15.95.
  Pay("1000");
  struct Case {
    const char* category;
    Money gross_wages;
  };
  for (const Case& c : std::vector<Case>{{"Payroll:Gross", 110000},
                                         {"payroll:gross", 110000},
                                         {"Bonus:GrOsS pay", 110000},
                                         {"Bonus", 100000}}) {
    SCOPED_TRACE(c.category);
    e.Set(F::Adjust1Category, c.category);
    Entry(P::Adjust1Amount, "100.00");
    Compute();
    EXPECT_EQ(r.Adjust1Value, 10000);
    EXPECT_EQ(r.Adjust1CategoryText, c.category);
    EXPECT_EQ(r.AdjustedGross, 110000);
    EXPECT_EQ(r.GrossWages, c.gross_wages);
    EXPECT_EQ(r.FwhAmount, 11000);
    EXPECT_EQ(r.FicaAmount, 6820);
    EXPECT_EQ(r.McareAmount, 1595);
    EXPECT_EQ(r.NetPay, 90585);
  }
}

TEST_F(PayFixture, NetAndUntypedAdjustmentsChangeOnlyTheNetPay) {
  Pay("1000");
  struct Case {
    const char* what;
    const char* amount;
    const char* type;
    Money value, net;
  };
  std::vector<Case> cases = {
      {"net -10 %: ten percent of the net after every tax", "-10%", "N", -8235, 74115},
      {"net fixed amount", "-25.00", "N", -2500, 79850},
      {"blank type, fixed", "50.00", "", 5000, 87350},
      {"blank type, a percentage of the gross pay", "10%", "", 10000, 92350},
      {"gross percentage of the gross pay", "10%", "G", 10000, 90585},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entry(P::Adjust1Amount, c.amount);
    Entry(P::Adjust1GrossNet, c.type);
    e.SetWord(F::Adjust1TaxMask, 0);
    Compute();
    EXPECT_EQ(r.Adjust1Value, c.value);
    EXPECT_EQ(r.NetPay, c.net);
    if (std::string_view(c.type) != "G") {
      EXPECT_EQ(r.FwhAmount, 10000);  // taxes unchanged
    }
  }
}

TEST_F(PayFixture, DeductionsTakeAPercentageOfTheAdjustedGrossOrAnAmount) {
  Pay("1000");
  Entry(P::Adjust1Amount, "200.00");  // adjusted gross 1200.00
  e.Set(F::EmployeeDed1, "5%");
  e.Set(F::EmployeeDed2, "-20.00");
  s.Set(S::CompanyEmployeeDed1, "10.00");
  s.Set(S::EmployerDed1, "1%");
  s.Set(S::EmployerDed2, "7.00");
  Compute();
  EXPECT_EQ(r.EmployeeDed1Amount, 6000);
  EXPECT_EQ(r.EmployeeDed2Amount, -2000);
  EXPECT_EQ(r.CompanyEmployeeDed1Amount, 1000);
  EXPECT_EQ(r.CompanyEmployeeDed2Amount, 0);
  EXPECT_EQ(r.EmployerDed1Amount, 1200);
  EXPECT_EQ(r.EmployerDed2Amount, 700);
  EXPECT_EQ(r.DeductionsTotal, 5000);
  // 1000 + 200 - 120 (FWH) - 74.40 (FICA) - 17.40 (MCARE) - 50 (deductions); employer
  // amounts never come off.
  EXPECT_EQ(r.NetPay, 93820);
}

// --- The early stop and the summary --------------------------------------------------------

TEST_F(PayFixture, NoPayAtAllLeavesTheSummaryBlankAndEveryAmountZero) {
  Pay("1000");
  e.Set(F::SwhTable, "ST");
  Compute();
  ASSERT_EQ(r.NetPay, 82350 - 5000);
  ASSERT_EQ(r.SwhTableCode, "ST");

  Entry(P::Rate1Hours, "");
  Entry(P::SalaryHours, "N");
  Compute();
  EXPECT_EQ(r.GrossPay, 0);
  EXPECT_EQ(r.NetPay, 0);
  EXPECT_EQ(r.FwhAmount, 0);
  EXPECT_EQ(r.SwhAmount, 0);
  EXPECT_EQ(r.FicaAmount, 0);
  EXPECT_EQ(r.SwhTableCode, "ST");  // kept from the computation before
  for (int row = 14; row <= 19; ++row) {
    EXPECT_EQ(x.t.ScreenText(row, 3, 76), std::string(76, ' ')) << row;
    EXPECT_EQ(x.t.Attr(row, 3), screen.FrameAttr);
    EXPECT_EQ(x.t.Attr(row, 78), screen.FrameAttr);
  }
}

TEST_F(PayFixture, TheSummaryShowsGrossTaxesAndNetInHintColour) {
  Pay("1000");
  Compute();
  EXPECT_EQ(Line(14, 4), "Gross  $  1000.00");
  EXPECT_EQ(Line(15, 4), "FWH    $  -100.00");
  EXPECT_EQ(Line(16, 4), "FICA   $   -62.00");
  EXPECT_EQ(Line(17, 4), "MCARE  $   -14.50");
  EXPECT_EQ(Line(18, 4), "-----------------");
  EXPECT_EQ(Line(19, 4), "NET    $   823.50");
  EXPECT_EQ(x.t.Attr(14, 4), screen.HintAttr);
  EXPECT_EQ(x.t.Attr(19, 20), screen.HintAttr);
  EXPECT_EQ(x.t.Attr(14, 3), screen.FrameAttr);
  EXPECT_EQ(x.t.Attr(14, 21), screen.FrameAttr);
}

TEST_F(PayFixture, TheFicaLineFollowsPayFicaNotTheAmount) {
  Pay("1000");
  e.Set(F::YtdGross, "190000.00");  // past the wage base: no social security due
  Compute();
  EXPECT_EQ(Line(16, 4), "FICA   $     0.00");

  e.Set(F::YtdGross, "");
  e.Set(F::PayFica, " ");  // blank: computed and taken off, but not shown
  Compute();
  EXPECT_EQ(r.FicaAmount, 6200);
  EXPECT_EQ(r.CompanyFicaAmount, 6200);
  EXPECT_EQ(Line(16, 4), "MCARE  $   -14.50");
  EXPECT_EQ(r.NetPay, 82350);
}

TEST_F(PayFixture, EveryLinePresentFillsThreeColumns) {
  Pay("1000");
  Entry(P::Adjust1Amount, "1.00");
  Entry(P::Adjust1Desc, "Bonus one");  // cut to 6 characters
  Entry(P::Adjust2Amount, "2.00");
  Entry(P::Adjust2Desc, "Tip");
  e.Set(F::SwhTable, "ST");
  e.Set(F::Lwh1Table, "01");
  e.Set(F::Lwh2Table, "02");
  e.Set(F::EmployeeSdiPct, "1");
  s.Set(S::EmployeeSuiRate, "1");
  e.Set(F::EmployeeDed1, "1.00");
  e.Set(F::EmployeeDed1Acct, "MED");
  e.Set(F::EmployeeDed2, "2.00");
  e.Set(F::EmployeeDed2Acct, "DENTAL");
  s.Set(S::CompanyEmployeeDed1, "3.00");
  s.Set(S::CompanyEmployeeDed1Acct, "UNION");
  s.Set(S::CompanyEmployeeDed2, "4.00");
  s.Set(S::CompanyEmployeeDed2Acct, "LIFE");
  Compute();
  std::vector<std::string> column4 = {"Gross  $  1000.00", "Bonus  $     1.00",
                                      "Tip    $     2.00", "FWH    $  -100.30",
                                      "FICA   $   -62.19", "MCARE  $   -14.54"};
  std::vector<std::string> column28 = {"SWH    $   -50.15", "LWH 1  $   -10.03",
                                       "LWH 2  $   -20.06", "SDI    $   -10.03",
                                       "SUI    $   -10.03", "MED    $    -1.00"};
  std::vector<std::string> column52 = {"DENTAL $    -2.00", "UNION  $    -3.00",
                                       "LIFE   $    -4.00", "-----------------"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Line(14 + i, 4), column4[static_cast<std::size_t>(i)]);
    EXPECT_EQ(Line(14 + i, 28), column28[static_cast<std::size_t>(i)]);
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Line(14 + i, 52), column52[static_cast<std::size_t>(i)]);
  // 1003.00 - 100.30 - 50.15 - 10.03 - 20.06 - 62.19 - 14.54 - 10.03 - 10.00 - 10.03
  EXPECT_EQ(Line(18, 52), "NET    $   715.67");
  EXPECT_EQ(r.NetPay, 71567);
  EXPECT_EQ(x.t.ScreenText(19, 52, 17), std::string(17, ' '));
}

// --- What the withholding steps hand to the modules -----------------------------------------

TEST_F(PayFixture, EachTaxIsFiguredOnItsOwnTaxableWages) {
  UseFile(EchoFile());
  Pay("1000");
  e.Set(F::SwhTable, "ES");
  e.Set(F::Lwh1Table, "7");
  Entry(P::Adjust1Amount, "50.00");
  struct Case {
    const char* what;
    const char* type;
    uint16_t mask;
    Money fwh, fica, mcare, swh, lwh;
  };
  std::vector<Case> cases = {
      {"a gross adjustment in every tax", "G", 0, 105000, 105000, 105000, 105000, 105000},
      {"bit 64 keeps it out of social security", "G", 64, 105000, 100000, 105000, 105000, 105000},
      {"bits 1, 2, 4 and 128", "G", 1 | 2 | 4 | 128, 100000, 105000, 100000, 100000, 100000},
      {"a net adjustment is in no tax, whatever its mask", "N", 0, 100000, 100000, 100000, 100000,
       100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entry(P::Adjust1GrossNet, c.type);
    e.SetWord(F::Adjust1TaxMask, c.mask);
    Compute();
    EXPECT_EQ(r.FwhAmount, c.fwh);
    EXPECT_EQ(r.FicaAmount, c.fica);
    EXPECT_EQ(r.McareAmount, c.mcare);
    EXPECT_EQ(r.SwhAmount, c.swh);
    EXPECT_EQ(r.Lwh1Amount, c.lwh);
    EXPECT_EQ(r.CompanyFicaAmount, r.FicaAmount);
    EXPECT_EQ(r.CompanyMcareAmount, r.McareAmount);
  }
}

// The Additional Medicare Tax (0.9 % of the year's wages above 200,000.00) is the employee's
// alone: the employer pays 1.45 % of the Medicare wages, nothing more.
TEST_F(PayFixture, TheEmployerPaysMedicareWithoutTheAdditionalTax) {
  Pay("10000");  // 10,000.00 in this pay
  struct Case {
    const char* ytd;
    Money employee, employer;
  } cases[] = {
      {"100000.00", 14500, 14500},         // the year stays under the threshold
      {"195000.00", 14500 + 4500, 14500},  // 5,000.00 of this pay lies above it
      {"250000.00", 14500 + 9000, 14500},  // all of it does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ytd);
    e.Set(F::YtdGross, c.ytd);
    Compute();
    EXPECT_EQ(r.McareAmount, c.employee);
    EXPECT_EQ(r.CompanyMcareAmount, c.employer);
    // The later modules see the employee's Medicare, as before.
    EXPECT_EQ(x.Params().Get(TaxField::McareTax), c.employee);
  }
  e.Set(F::PayMcare, "N");
  Compute();
  EXPECT_EQ(r.McareAmount, 0);
  EXPECT_EQ(r.CompanyMcareAmount, 0);
}

TEST_F(PayFixture, PayFwhNStillCallsTheModuleWithFedOffSet) {
  UseFile(EchoFile());
  Pay("1000");
  e.Set(F::PayFwh, "N");
  e.Set(F::PayFica, "N");
  e.Set(F::PayMcare, "N");
  e.Set(F::FwhExtra, "5.00");
  TaxParams p = x.Params();
  p.Set(TaxField::FicaTax, -1);
  Compute();
  EXPECT_EQ(r.FwhAmount, 0);
  EXPECT_EQ(r.FicaAmount, 0);
  EXPECT_EQ(r.McareAmount, 0);
  EXPECT_EQ(r.CompanyFicaAmount, 0);
  // The withholding call ran: the echo module also wrote its social security result.
  EXPECT_EQ(p.Get(TaxField::FedOff), 1);
  EXPECT_EQ(p.Get(TaxField::FicaTax), 100000);
  EXPECT_EQ(p.Get(TaxField::FedTax), 0);
  EXPECT_EQ(p.Get(TaxField::FedTaxSoFar), 0);

  e.Set(F::PayFwh, "Y");
  Compute();
  EXPECT_EQ(r.FwhAmount, 100500);         // wages plus the extra amount
  EXPECT_EQ(p.Get(TaxField::FedOff), 0);  // the only federal call was the withholding one
  EXPECT_EQ(p.Get(TaxField::FedTax), 100500);
  EXPECT_EQ(p.Get(TaxField::FedTaxSoFar), 100500);
}

TEST_F(PayFixture, StateAndLocalCodesAsTheSummaryShowsThem) {
  UseFile(EchoFile());
  Pay("1000");
  struct Case {
    const char* swh;
    const char* lwh1;
    const char* lwh2;
    std::string swh_code, lwh1_code, lwh2_code;
    Money swh_amount, lwh1_amount;
  };
  std::vector<Case> cases = {
      {"E", "", "", "E", "", "", 0, 0},        // one character: never matches ES
      {"XX", "", "", "XX", "", "", 0, 0},      // not in the file
      {"", "7", "", "", "07", "", 0, 100000},  // padded to 07
      {"", "ZZ", "7", "", "ZZ", "07", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("state \"") + c.swh + "\", locals \"" + c.lwh1 + "\" \"" + c.lwh2 +
                 "\"");
    e.Set(F::SwhTable, c.swh);
    e.Set(F::Lwh1Table, c.lwh1);
    e.Set(F::Lwh2Table, c.lwh2);
    Compute();
    EXPECT_EQ(r.SwhTableCode, c.swh_code);
    EXPECT_EQ(r.Lwh1TableCode, c.lwh1_code);
    EXPECT_EQ(r.Lwh2TableCode, c.lwh2_code);
    EXPECT_EQ(r.SwhAmount, c.swh_amount);
    EXPECT_EQ(r.Lwh1Amount, c.lwh1_amount);
  }
  // The single-character state code still shows its line, with 0.00.
  e.Set(F::SwhTable, "E");
  e.Set(F::Lwh1Table, "");
  e.Set(F::Lwh2Table, "");
  Compute();
  EXPECT_EQ(Line(18, 4), "SWH    $     0.00");
}

TEST_F(PayFixture, TableWordIsTheEntryWordOnlyWhenTheStepHadToLoad) {
  Pay("1000");
  e.Set(F::SwhTable, "ST");
  TaxParams p = x.Params();
  Compute();
  EXPECT_EQ(p.Get(TaxField::TableWord), 5);
  Compute();
  EXPECT_EQ(p.Get(TaxField::TableWord), 1);

  // Both local slots on one table: the second step finds it loaded.
  e.Set(F::SwhTable, "");
  e.Set(F::Lwh1Table, "01");
  e.Set(F::Lwh2Table, "1");
  x.tax.LoadedTableCode.clear();
  PayContext ctx = Context();
  ComputePay(ctx);
  EXPECT_EQ(p.Get(TaxField::TableWord), 1);
  LocalStep(ctx, 1);
  EXPECT_EQ(p.Get(TaxField::TableWord), 1);
  x.tax.LoadedTableCode.clear();
  LocalStep(ctx, 1);
  EXPECT_EQ(p.Get(TaxField::TableWord), 6);
  LocalStep(ctx, 2);
  EXPECT_EQ(p.Get(TaxField::TableWord), 1);
  EXPECT_EQ(r.Lwh1Amount, 1000);
  EXPECT_EQ(r.Lwh2Amount, 1000);
}

TEST_F(PayFixture, AfterAFailedLoadTheStateTableIsReadAgain) {
  Pay("1000");
  e.Set(F::SwhTable, "ST");
  e.Set(F::Lwh1Table, "ZZ");  // not in the file: leaves no table loaded
  TaxParams p = x.Params();
  Compute();
  EXPECT_EQ(x.tax.LoadedTableCode, "");
  Compute();
  EXPECT_EQ(p.Get(TaxField::TableWord), 5);  // ST had to be loaded again
  EXPECT_EQ(r.SwhAmount, 5000);
  EXPECT_EQ(Line(19, 4), "LWH 1  $     0.00");
}

TEST_F(PayFixture, BothLocalStepsSeeTheNetBeforeLocalTax) {
  Pay("1000");
  e.Set(F::Lwh1Table, "01");
  e.Set(F::Lwh2Table, "02");
  TaxParams p = x.Params();
  Compute();
  // 1000 - 100 - 62 - 14.50; both local taxes on the wages, then both off.
  EXPECT_EQ(p.Get(TaxField::LocalNet), 82350);
  EXPECT_EQ(r.Lwh1Amount, 1000);
  EXPECT_EQ(r.Lwh2Amount, 2000);
  EXPECT_EQ(r.NetPay, 82350 - 3000);
}

// The local call gets the whole year-to-date local tax, past 10,000.00 too: a yearly head tax
// of 20,000.00 with 19,990.00 paid takes the last 10.00, not another weekly share.
TEST_F(PayFixture, LocalCallGetsTheWholeYearToDateLocalTax) {
  TaxTable head;
  head.Kind = TaxKind::kLocalHeadTax;
  head.YearlyAmount = 2000000;
  UseFile(
      RawTaxFile({{"US", 1, Module(FederalTable(100000, 62000, 18450000, 14500, 9000, 20000000))},
                  {"08", 9, Module(head)}}));
  Pay("1000");
  e.Set(F::Lwh1Table, "08");
  struct Case {
    const char* ytd;
    Money tax;
  } cases[] = {{"9990.00", 38462}, {"19990.00", 1000}, {"20000.00", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ytd);
    ASSERT_TRUE(WriteYtd(e, F::YtdLwh1, c.ytd));
    Compute();
    EXPECT_EQ(r.Lwh1Amount, c.tax);
  }
}

TEST_F(PayFixture, TheParameterBlockHoldsEveryFieldAtItsOffset) {
  UseFile(EchoFile());
  x.FillBlock(0xEE);
  e.Set(F::PayPeriod, "S");
  Pay("1000");
  e.Set(F::FwhFilingStatus, "M");
  e.Set(F::FwhExemptions, "3");
  e.Set(F::FwhExtra, "2.50");
  e.Set(F::YtdGross, "1234.56");
  e.Set(F::SwhTable, "ES");
  e.Set(F::SwhFilingStatus, "H");
  e.Set(F::SwhExemptions, "2");
  e.Set(F::SwhExtra, "1.25");
  e.Set(F::JointFiling, "Y");
  e.Set(F::Misc, "1.2345");
  e.Set(F::Lwh1Table, "7");
  e.Set(F::Lwh1Value1, "3");
  e.Set(F::Lwh1Value2, "1.5");
  e.Set(F::YtdLwh1, "12.34");
  // Slot 2 has no table, but its step still writes its two values before it stops.
  e.Set(F::Lwh2Value1, "4");
  e.Set(F::Lwh2Value2, "2.5");
  Entry(P::Adjust1Amount, "40.00");
  e.SetWord(F::Adjust1TaxMask, 4);  // out of the local wages only
  Compute();

  EXPECT_EQ(x.Raw16(0), 3);          // PeriodIndex of S
  EXPECT_EQ(x.Raw16(2), 24);         // PeriodsPerYear
  EXPECT_EQ(x.Raw16(4), 2);          // FedStatus of M
  EXPECT_EQ(x.Raw32(6), 3u);         // FedExemptions
  EXPECT_EQ(x.Raw16(10), 1);         // FedOff as the last federal call left it
  EXPECT_EQ(x.Raw32(12), 100000u);   // Wages of the local call (the adjustment is out)
  EXPECT_EQ(x.Raw32(24), 250u);      // FedExtra
  EXPECT_EQ(x.Raw32(28), 104250u);   // FedTax = FwhAmount: 1040.00 + 2.50
  EXPECT_EQ(x.Raw32(32), 104250u);   // FedTaxSoFar
  EXPECT_EQ(x.Raw32(42), 123456u);   // YtdWages
  EXPECT_EQ(x.Raw32(62), 104000u);   // FicaTax
  EXPECT_EQ(x.Raw32(66), 104000u);   // McareTax
  EXPECT_EQ(x.Raw16(76), 9);         // TableWord: the local step had to load 07
  EXPECT_EQ(x.Raw32(78), 125u);      // StateExtra
  EXPECT_EQ(x.Raw32(84), 104125u);   // StateTax: the wages plus the extra amount
  EXPECT_EQ(x.Raw16(88), 3);         // StateStatus of H
  EXPECT_EQ(x.Raw32(90), 12345u);    // StateMisc with four decimals
  EXPECT_EQ(x.Raw32(94), 2u);        // StateExemptions
  EXPECT_EQ(x.Raw16(98), 1);         // StateJoint
  EXPECT_EQ(x.Raw16(100), 7);        // LocalTable
  EXPECT_EQ(x.Raw32(106), 100000u);  // LocalHours: 1000.00 hours
  EXPECT_EQ(x.Raw32(110), 1234u);    // LocalYtdTax
  EXPECT_EQ(x.Raw32(114), 400u);     // LocalValue1 of slot 2, with two decimals
  EXPECT_EQ(x.Raw32(118), 25000u);   // LocalValue2 of slot 2, with four decimals
  EXPECT_EQ(x.Raw32(122), 100000u);  // LocalTax
  // The net before local tax: gross wages 1000 (the category does not name gross wages) less
  // 1042.50, 1041.25, 1040 and 1040.
  EXPECT_EQ(static_cast<int32_t>(x.Raw32(102)), 100000 - 104250 - 104125 - 104000 - 104000);

  std::string block = x.Block();
  for (int i : {16, 17, 18, 19, 20, 21, 22, 23, 40, 41, 82, 83}) EXPECT_EQ(block[i], '\0') << i;
  for (int i = 46; i < 62; ++i) EXPECT_EQ(block[static_cast<std::size_t>(i)], '\0') << i;
  for (int i : {36, 37, 38, 39, 70, 71, 72, 73, 74, 75}) EXPECT_EQ(block[i], '\xEE') << i;

  PayContext ctx = Context();
  LocalStep(ctx, 1);
  EXPECT_EQ(x.Raw32(114), 300u);  // slot 1's values
  EXPECT_EQ(x.Raw32(118), 15000u);
}

// A program table of the given kind from its lines (after the code and kind).
std::vector<uint8_t> ProgramModule(const std::string& code, bool local, const std::string& lines) {
  TaxSource out;
  SourceError error;
  EXPECT_TRUE(ParseTaxSource(
      "code " + code + "\nkind " + (local ? "local" : "state") + "-program\n" + lines, "t.txt", out,
      error))
      << error.Text();
  return EncodeTaxModule(out.Table);
}

TEST_F(PayFixture, AProgramTableGetsTheInputsOfTheExtension) {
  // The state program echoes the wages; the local program the state's amount before SwhExtra.
  UseFile(RawTaxFile({{"US", 1, Module(FederalTable(100000, 62000, 18450000, 14500))},
                      {"PS", 1, ProgramModule("PS", false, "statuses ABC\nset r0 wages\n")},
                      {"09", 1, ProgramModule("09", true, "set r0 state-tax\n")}}));
  x.FillBlock(0xEE);
  Pay("1000");
  e.Set(F::SwhTable, "PS");
  e.Set(F::SwhFilingStatus, "B");
  e.Set(F::SwhExemptions, "3");
  e.Set(F::SwhExtra, "2.50");
  e.Set(F::Misc, "0");
  e.Set(F::YtdFica, "123.45");
  e.Set(F::YtdMcare, "67.89");
  e.Set(F::Lwh1Table, "9");
  e.Set(F::Lwh1Value2, "1");
  PayContext ctx = Context();
  ctx.PayDate = 20260704;
  ComputePay(ctx);
  EXPECT_FALSE(r.TableProblem);
  EXPECT_EQ(r.SwhAmount, 100250);
  EXPECT_EQ(r.Lwh1Amount, 100000) << "the state amount without the extra amount";
  EXPECT_EQ(x.Raw32(126), 20260704u);  // PayDate
  EXPECT_EQ(x.Raw32(146), 6200u);      // FicaSoFar: this check's social security
  EXPECT_EQ(x.Raw32(150), 1450u);      // McareSoFar
  EXPECT_EQ(x.Raw16(154), 'B');        // StateLetter
  EXPECT_EQ(x.Raw32(156), 12345u);     // YtdFica
  EXPECT_EQ(x.Raw32(160), 6789u);      // YtdMcare
  EXPECT_EQ(x.Raw32(164), 100000u);    // StateTaxSoFar
  EXPECT_EQ(x.Raw32(168), 3u);         // CertExemptions
  // InputsGiven: Misc and the exemptions typed, local value 2 but not value 1.
  EXPECT_EQ(x.Raw16(172), kGivenMisc | kGivenExemptions | kGivenLocalValue2);

  // Without a date in the context, the system date (12/22/26 on the test machine).
  ctx.PayDate = 0;
  ComputePay(ctx);
  EXPECT_EQ(x.Raw32(126), 20261222u);
}

TEST_F(PayFixture, ARefusedInputStopsItsTaxAndIsKeptForTheScreen) {
  UseFile(RawTaxFile(
      {{"US", 1, Module(FederalTable(100000, 62000, 18450000, 14500))},
       {"PS", 1, ProgramModule("PS", false, "statuses AB\nhint status A or B\nset r0 wages\n")},
       {"11", 1,
        ProgramModule("11", true,
                      "value1 required 0 9\nhint value1 Exemptions 0-9\n"
                      "set r0 wages\n")}}));
  Pay("1000");
  e.Set(F::SwhTable, "PS");
  e.Set(F::SwhFilingStatus, "C");
  e.Set(F::Lwh1Table, "11");
  Compute();
  ASSERT_TRUE(r.TableProblem);
  EXPECT_EQ(r.TableProblem->Field, TableInput::kFilingStatus) << "the state's refusal comes first";
  EXPECT_EQ(r.TableProblem->Line1, "Check Filing Status For PS:");
  EXPECT_EQ(r.TableProblem->Line2, "A or B");
  EXPECT_EQ(r.SwhAmount, 0);
  EXPECT_EQ(r.Lwh1Amount, 0);

  e.Set(F::SwhFilingStatus, "A");
  Compute();
  ASSERT_TRUE(r.TableProblem);
  EXPECT_EQ(r.TableProblem->Field, TableInput::kLocalValue1);
  EXPECT_EQ(r.TableProblem->Line1, "Check LWH Value 1 For 11:");
  EXPECT_EQ(r.SwhAmount, 100000);
  EXPECT_EQ(r.Lwh1Amount, 0);
  EXPECT_EQ(Line(19, 4), "LWH 1  $     0.00") << "the local line is still drawn";

  e.Set(F::Lwh1Value1, "0");
  Compute();
  EXPECT_FALSE(r.TableProblem) << "a value typed as 0 is a value";
  EXPECT_EQ(r.Lwh1Amount, 100000);
}

// --- Pre-tax deductions --------------------------------------------------------------------

// Each module echoes its wages and SDI, SUI and FUTA are 10 %, so every tax shows the wages it
// was figured on: 1000.00 of pay, deductions taken before the taxes their masks name.
TEST_F(PayFixture, APreTaxDeductionLowersTheWagesOfExactlyTheTaxesInItsMask) {
  UseFile(EchoFile());
  Pay("1000");
  e.Set(F::SwhTable, "ES");
  e.Set(F::Lwh1Table, "7");
  e.Set(F::EmployeeSdiPct, "10");
  for (auto f : {S::EmployeeSuiRate, S::FutaRate}) s.Set(f, "10");
  using namespace TaxBit;
  constexpr uint16_t kIncome = kFwh | kSwh | kLwh;
  constexpr uint16_t kAll = 0xFF;
  struct Case {
    const char* what;
    const char* ded1;
    uint16_t mask1;
    const char* ded2;
    uint16_t mask2;
    const char* adjust;  // a gross adjustment, every tax
    // The wages of FWH, SWH, LWH, SDI, SUI, FUTA, FICA, MCARE in whole dollars.
    std::array<Money, 8> wages;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"after every tax, as before", "50.00", 0, "", 0, "", {1000, 1000, 1000, 1000, 1000, 1000,
                                                             1000, 1000}},
      {"401(k) of 5 %: the income taxes only", "5%", kIncome, "", 0, "",
       {950, 950, 950, 1000, 1000, 1000, 1000, 1000}},
      {"section 125 of 100.00: every tax", "100.00", kAll, "", 0, "",
       {900, 900, 900, 900, 900, 900, 900, 900}},
      {"one bit at a time: SUI", "100.00", kSui, "", 0, "",
       {1000, 1000, 1000, 1000, 900, 1000, 1000, 1000}},
      {"both deductions, each with its own taxes", "50.00", kFica | kFwh, "30.00", kFwh | kSdi, "",
       {920, 1000, 1000, 970, 1000, 1000, 950, 1000}},
      {"a percentage of the adjusted gross, after the adjustment", "5%", kFwh, "", 0, "200.00",
       {1140, 1200, 1200, 1200, 1200, 1200, 1200, 1200}},
      {"larger than the wages: never below 0", "1500.00", kAll, "", 0, "",
       {0, 0, 0, 0, 0, 0, 0, 0}},
      {"the second takes nothing once the first took everything", "1000.00", kFwh, "5.00", kFwh,
       "", {0, 1000, 1000, 1000, 1000, 1000, 1000, 1000}},
      {"wages below 0 already are not lowered further", "10.00", kFwh, "", 0, "-1100.00",
       {-100, -100, -100, -100, -100, -100, -100, -100}},
      {"a negative deduction raises the wages", "-20.00", kFwh, "", 0, "",
       {1020, 1000, 1000, 1000, 1000, 1000, 1000, 1000}},
      {"a mask that names taxes that do not exist is never applied", "100.00", 0x1FF, "", 0, "",
       {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e.Set(F::EmployeeDed1, c.ded1);
    e.SetWord(F::Ded1TaxMask, c.mask1);
    e.Set(F::EmployeeDed2, c.ded2);
    e.SetWord(F::Ded2TaxMask, c.mask2);
    Entry(P::Adjust1Amount, c.adjust);
    Compute();
    PayContext ctx = Context();
    const std::array<Money, 8> figured = {r.FwhAmount,      r.SwhAmount,      r.Lwh1Amount,
                                          r.SdiAmount * 10, r.SuiAmount * 10, r.FutaAmount * 10,
                                          r.FicaAmount,     r.McareAmount};
    for (std::size_t i = 0; i < figured.size(); ++i) {
      EXPECT_EQ(TaxableWages(ctx, static_cast<uint16_t>(1u << i)), c.wages[i] * 100) << "tax " << i;
      // What each step handed to its module or rate (the modules take no tax off wages below 0).
      if (c.wages[i] >= 0) {
        EXPECT_EQ(figured[i], c.wages[i] * 100) << "tax " << i;
      }
    }
    // The deductions come off the net pay once, whatever their masks.
    Money taxes = 0;
    for (Money m : {r.FwhAmount, r.SwhAmount, r.Lwh1Amount, r.SdiAmount, r.SuiAmount, r.FicaAmount,
                    r.McareAmount})
      taxes += m;
    EXPECT_EQ(r.NetPay, r.AdjustedGross - taxes - r.EmployeeDed1Amount - r.EmployeeDed2Amount);
  }
}

// The company's deductions and the employer's stay after tax: only the employee's own two have
// masks.
TEST_F(PayFixture, OnlyTheEmployeesOwnDeductionsArePreTax) {
  UseFile(EchoFile());
  Pay("1000");
  e.SetWord(F::Ded1TaxMask, 0xFF);
  e.SetWord(F::Ded2TaxMask, 0xFF);
  s.Set(S::CompanyEmployeeDed1, "100.00");
  s.Set(S::EmployerDed1, "100.00");
  Compute();
  EXPECT_EQ(r.FwhAmount, 100000);
  EXPECT_EQ(r.FicaAmount, 100000);
}

// --- SDI, SUI and FUTA --------------------------------------------------------------------

TEST_F(PayFixture, YearlyCeilingsOfSdiSuiAndFuta) {
  Pay("500");
  for (auto f : {F::EmployeeSdiPct, F::EmployerSdiPct}) e.Set(f, "1");
  e.Set(F::SdiMaxEarnings, "7000");
  for (auto f : {S::EmployeeSuiRate, S::EmployerSuiRate, S::FutaRate}) s.Set(f, "1");
  for (auto f : {S::EmployeeSuiMax, S::EmployerSuiMax, S::FutaMax}) s.Set(f, "7000.00");
  struct Case {
    const char* ytd;
    Money each;
  };
  for (const Case& c : std::vector<Case>{{"6900.00", 100},  // 1 % of the 100.00 left
                                         {"6500.00", 500},  // exactly to the ceiling: in full
                                         {"7000.00", 0},
                                         {"7100.00", 0},
                                         {"", 500}}) {
    SCOPED_TRACE(std::string("YtdGross ") + c.ytd);
    e.Set(F::YtdGross, c.ytd);
    Compute();
    EXPECT_EQ(r.SdiAmount, c.each);
    EXPECT_EQ(r.CompanySdiAmount, c.each);
    EXPECT_EQ(r.SuiAmount, c.each);
    EXPECT_EQ(r.CompanySuiAmount, c.each);
    EXPECT_EQ(r.FutaAmount, c.each);
  }
  // Without ceilings the whole pay counts, however high the year already is.
  e.Set(F::SdiMaxEarnings, "");
  for (auto f : {S::EmployeeSuiMax, S::EmployerSuiMax, S::FutaMax}) s.Set(f, "");
  e.Set(F::YtdGross, "99999.00");
  Compute();
  EXPECT_EQ(r.SdiAmount, 500);
  EXPECT_EQ(r.SuiAmount, 500);
  EXPECT_EQ(r.FutaAmount, 500);
}

TEST_F(PayFixture, EachSuiShareHasItsOwnCeiling) {
  Pay("500");
  s.Set(S::EmployeeSuiRate, "1");
  s.Set(S::EmployerSuiRate, "2");
  s.Set(S::EmployeeSuiMax, "7000");
  s.Set(S::EmployerSuiMax, "9000");
  e.Set(F::YtdGross, "6900.00");
  Compute();
  EXPECT_EQ(r.SuiAmount, 100);          // 1 % of 100.00
  EXPECT_EQ(r.CompanySuiAmount, 1000);  // 2 % of 500.00
}

TEST_F(PayFixture, SdiOnHours) {
  Pay("40");  // 40.00 hours
  s.Set(S::SdiBasis, "H");
  e.Set(F::EmployeeSdiPct, "5");
  e.Set(F::EmployerSdiPct, "2.5");
  Compute();
  EXPECT_EQ(r.SdiAmount, 200);  // 5 cents an hour
  EXPECT_EQ(r.CompanySdiAmount, 100);

  // A pay that would pass the ceiling gives no SDI on hours at all.
  e.Set(F::SdiMaxEarnings, "7000");
  e.Set(F::YtdGross, "6990.00");
  Compute();
  EXPECT_EQ(r.SdiAmount, 0);
  EXPECT_EQ(r.CompanySdiAmount, 0);
}

TEST_F(PayFixture, TheSdiLimitIsPerPay) {
  Pay("1234");
  e.Set(F::EmployeeSdiPct, "1");
  e.Set(F::EmployerSdiPct, "1");
  e.Set(F::EmployeeSdiMax, "10.00");
  for (int pay = 0; pay < 2; ++pay) {
    Compute();
    EXPECT_EQ(r.SdiAmount, 1000);
    EXPECT_EQ(r.CompanySdiAmount, 1234);
    e.Set(F::YtdSdi, "10.00");  // a year-to-date amount does not matter
  }
}

TEST_F(PayFixture, SuiAndFutaCanBeLeftOut) {
  Pay("1000");
  for (auto f : {S::EmployeeSuiRate, S::EmployerSuiRate, S::FutaRate}) s.Set(f, "1");
  e.Set(F::PaySui, "N");
  e.Set(F::PayFuta, "N");
  Compute();
  EXPECT_EQ(r.SuiAmount, 0);
  EXPECT_EQ(r.CompanySuiAmount, 0);
  EXPECT_EQ(r.FutaAmount, 0);
  EXPECT_EQ(Line(18, 4), "-----------------");  // no SUI line
}

TEST_F(PayFixture, AMaskBitKeepsAnAdjustmentOutOfThatContributionOnly) {
  Pay("500");
  Entry(P::Adjust1Amount, "100.00");
  e.SetWord(F::Adjust1TaxMask, 16);  // not SUI
  e.Set(F::EmployeeSdiPct, "1");
  for (auto f : {S::EmployeeSuiRate, S::FutaRate}) s.Set(f, "1");
  Compute();
  EXPECT_EQ(r.SdiAmount, 600);
  EXPECT_EQ(r.FutaAmount, 600);
  EXPECT_EQ(r.SuiAmount, 500);
}

TEST_F(PayFixture, ContributionRatesAreRoundedToTheCent) {
  Pay("1000");
  s.Set(S::FutaRate, "0.8");
  Compute();
  EXPECT_EQ(r.FutaAmount, 800);

  Pay("333.33");
  s.Set(S::EmployeeSuiRate, "2.7");  // 899.991 cents
  Compute();
  EXPECT_EQ(r.SuiAmount, 900);
}

TEST(CapWages, WagesUnderTheCeiling) {
  taxtest::TaxMachine x;
  TextScreen screen{x.m()};
  FormSlots entries{};
  EmployeeRecord e = TemplateRecord();
  CompanySettings s = DefaultSettings();
  PayResult r;
  PayContext ctx{x.m(), screen, x.tax, entries, e, s, r};
  struct Case {
    const char* ytd;
    Money wages, ceiling, capped;
  };
  for (const Case& c : std::vector<Case>{{"6900.00", 50000, 700000, 10000},
                                         {"6500.00", 50000, 700000, 50000},
                                         {"7100.00", 50000, 700000, 0},
                                         {"7100.00", 50000, 0, 50000},
                                         {"", -5000, 700000, -5000}}) {
    e.Set(F::YtdGross, c.ytd);
    EXPECT_EQ(CapWages(ctx, TaxBit::kSui, c.wages, c.ceiling), c.capped) << c.ytd << " " << c.wages;
  }
}

// Every yearly ceiling is measured on its own tax's wages of the year when they are given: the
// year-to-date gross (100,000.00 here) no longer stands for them. 1,000.00 in this pay.
TEST_F(PayFixture, EachCeilingIsMeasuredOnItsOwnTaxsWages) {
  Pay("1000");
  e.Set(F::YtdGross, "100000.00");
  e.Set(F::EmployeeSdiPct, "1");
  e.Set(F::SdiMaxEarnings, "150000");
  s.Set(S::FutaRate, "1");
  s.Set(S::FutaMax, "7000");
  s.Set(S::EmployerSuiRate, "1");
  s.Set(S::EmployerSuiMax, "101000");
  s.Set(S::EmployeeSuiRate, "1");
  s.Set(S::EmployeeSuiMax, "200000");
  struct Case {
    const char* what;
    std::size_t tax;  // the bit number of the tax given wages of its own
    Money ytd;
    Money PayResult::*amount;
    Money want;        // the amount with the tax's own wages
    Money gross_only;  // the amount when the gross stands for every tax
  };
  const Case cases[] = {
      {"social security: 400.00 left under 184,500.00", 6, 18410000, &PayResult::FicaAmount, 2480,
       6200},
      {"Additional Medicare: 500.00 of this pay above 200,000.00", 7, 19950000,
       &PayResult::McareAmount, 1450 + 450, 1450},
      {"FUTA: 100.00 left under 7,000.00", 5, 690000, &PayResult::FutaAmount, 100, 0},
      {"employer SUI: nothing left, the employee's share in full", 4, 10200000,
       &PayResult::CompanySuiAmount, 0, 1000},
      {"SDI: 600.00 left under 150,000.00", 3, 14940000, &PayResult::SdiAmount, 600, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TaxWageSums ytd;
    ytd.fill(10000000);  // every other tax's wages as the gross
    ytd[c.tax] = c.ytd;
    PayContext ctx = Context();
    ctx.YtdWages = &ytd;
    ComputePay(ctx);
    EXPECT_EQ(r.*c.amount, c.want);
    EXPECT_EQ(YtdWagesOf(ctx, static_cast<uint16_t>(1u << c.tax)), c.ytd);
    Compute();
    EXPECT_EQ(r.*c.amount, c.gross_only) << "without them, as before";
  }
  // The employee's SUI share has a ceiling of its own over the same SUI wages.
  TaxWageSums ytd;
  ytd.fill(10000000);
  ytd[4] = 10200000;
  PayContext ctx = Context();
  ctx.YtdWages = &ytd;
  ComputePay(ctx);
  EXPECT_EQ(r.SuiAmount, 1000);
}

// --- Overtime and cash tips ----------------------------------------------------------------

TEST(QualifiedOvertime, TheHalfOfTheRegularRate) {
  struct Case {
    int32_t hours;  // hundredths
    Money rate;
    int32_t multiple;  // hundredths
    Money qoc;
  } cases[] = {
      {500, 3000, 150, 5000},   // 5 h at 30.00, time and a half: regular 20.00, half 10.00
      {500, 4000, 200, 5000},   // double time: regular 20.00, still only its half
      {1050, 2550, 150, 8925},  // 10.5 h at 25.50: regular 17.00, 8.50 x 10.5
      {100, 1001, 150, 334},    // 3.3367 rounded half up
      {0, 3000, 150, 0},
      {-500, 3000, 150, 0},
      {500, 0, 150, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QualifiedOvertime(c.hours, c.rate, c.multiple), c.qoc)
        << c.hours << " " << c.rate << " " << c.multiple;
}

TEST_F(PayFixture, QualifiedOvertimeOfTheOvertimeRate) {
  e.Set(F::PayRate1, "20.00");
  e.Set(F::PayRate2, "30.00");
  Entry(P::Rate1Hours, "40");
  Entry(P::Rate2Hours, "5");
  struct Case {
    int rate;
    int32_t multiple;
    Money qoc;
  } cases[] = {{2, 150, 5000}, {0, 150, 0}, {3, 150, 0}, {2, 200, 3750}, {1, 150, 26667}};
  for (const Case& c : cases) {
    PayContext ctx = Context();
    ctx.Overtime = {c.rate, c.multiple};
    ComputePay(ctx);
    EXPECT_EQ(r.QualifiedOvertime, c.qoc) << c.rate << " " << c.multiple;
    EXPECT_EQ(r.GrossPay, 95000) << "the overtime is paid as the rates say";
  }
}

// Tips are wages of every tax and are not paid: the net is the pay less every tax, the tips'
// taxes included.
TEST_F(PayFixture, CashTipsAreTaxedAndTakenBackFromTheNet) {
  Pay("200");
  e.Set(F::SwhTable, "ST");
  e.Set(F::SwhFilingStatus, "S");
  for (auto f : {S::EmployeeSuiRate, S::EmployerSuiRate, S::FutaRate}) s.Set(f, "1");
  PayContext ctx = Context();
  ctx.Tips = 12000;
  ComputePay(ctx);
  EXPECT_EQ(r.GrossPay, 20000);
  EXPECT_EQ(r.GrossWages, 20000) << "the tips are no gross wages of the year";
  EXPECT_EQ(r.Tips, 12000);
  EXPECT_EQ(r.FwhAmount, 3200) << "10 % of 320.00";
  EXPECT_EQ(r.FicaAmount, 1984) << "6.2 % of 320.00";
  EXPECT_EQ(r.McareAmount, 464);
  EXPECT_EQ(r.CompanyFicaAmount, 1984);
  EXPECT_EQ(r.SwhAmount, 1600) << "5 % of 320.00";
  EXPECT_EQ(r.SuiAmount, 320);
  EXPECT_EQ(r.CompanySuiAmount, 320);
  EXPECT_EQ(r.FutaAmount, 320);
  EXPECT_EQ(r.NetPay, 20000 - 3200 - 1984 - 464 - 1600 - 320);
  EXPECT_EQ(r.UncollectedFica + r.UncollectedMcare + r.UncollectedFwh, 0);
  EXPECT_EQ(TaxableWages(ctx, TaxBit::kFica), 32000);
  // The summary adds up without them: gross less the taxes shown is the net.
  EXPECT_EQ(Line(14, 4), "Gross  $   200.00");
  EXPECT_EQ(Line(15, 4), "FWH    $   -32.00");
}

// Tips whose taxes the pay cannot cover: what it cannot is not withheld, the income taxes on the
// tips first, social security last; the net is then 0, and what the regular wages owe is always
// withheld.
TEST_F(PayFixture, TheTipsTaxesThePayCannotCoverAreUncollected) {
  // 50.00 of pay and 800.00 of tips, with the simple file (10 % FWH, 6.2 %, 1.45 %): the pay
  // alone owes FWH 5.00, FICA 3.10 and MCARE 0.73, which leaves 41.17 of it; the tips' own taxes
  // are FWH 80.00, FICA 49.60 and MCARE 11.60 (85.00, 52.70 and 12.33 less the pay's). The
  // shortfall of 100.03 takes the tips' income tax whole, then their Medicare whole, then 8.43
  // of their social security.
  Pay("50");
  PayContext ctx = Context();
  ctx.Tips = 80000;
  ComputePay(ctx);
  EXPECT_EQ(r.FwhAmount, 500);
  EXPECT_EQ(r.UncollectedFwh, 8000);
  EXPECT_EQ(r.McareAmount, 73);
  EXPECT_EQ(r.UncollectedMcare, 1160);
  EXPECT_EQ(r.FicaAmount, 4427);
  EXPECT_EQ(r.UncollectedFica, 843);
  EXPECT_EQ(r.NetPay, 0);
  EXPECT_EQ(r.CompanyFicaAmount, 5270) << "the employer's share is owed whole";
  EXPECT_EQ(r.CompanyMcareAmount, 1233);

  // A pay that covers the tips' taxes withholds them all.
  Pay("500");
  ctx.Tips = 10000;
  ComputePay(ctx);
  EXPECT_EQ(r.FwhAmount, 6000);
  EXPECT_EQ(r.FicaAmount, 3720);
  EXPECT_EQ(r.UncollectedFwh + r.UncollectedFica + r.UncollectedMcare, 0);
  EXPECT_EQ(r.NetPay, 50000 - 6000 - 3720 - 870);
  // Tips alone, with no pay at all: nothing can be withheld.
  Entry(P::Rate1Hours, "");
  ctx.Tips = 10000;
  ComputePay(ctx);
  EXPECT_EQ(r.NetPay, 0);
  EXPECT_EQ(r.FwhAmount + r.FicaAmount + r.McareAmount, 0);
  EXPECT_EQ(r.UncollectedFwh, 1000);
  EXPECT_EQ(r.UncollectedFica, 620);
  EXPECT_EQ(r.UncollectedMcare, 145);
}

}  // namespace
}  // namespace wl
