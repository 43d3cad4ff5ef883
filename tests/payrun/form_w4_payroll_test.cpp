// Paying an employee with a Form W-4 from 2020 or later through the Compute Payroll screen and
// the shipped 2026 tables: the wage-bracket amounts of the publication, hand-computed Worksheet
// 1A cases, the check's federal line, and the refusals of a damaged W-4 entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "payrun_rig.h"
#include "tax/tax_test_support.h"

namespace wl::payruntest {
namespace {

namespace k = test::keys;

const std::string& ShippedFile() {
  static const std::string file = taxtest::AsString(taxtest::ShippedTaxFile());
  return file;
}

// An employee paid a yearly salary, with a Form W-4 from 2020 or later and its filing status.
EmployeeRecord W4Employee(std::string_view status, std::string_view period,
                          std::string_view salary) {
  EmployeeRecord r = TemplateRecord();
  ApplyNewEmployeeSettings(r, "01/05/26");
  r.Set(F::FullName, "Dee Four");
  r.Set(F::PayPeriod, period);
  r.Set(F::FwhFilingStatus, status);
  r.Set(F::YearlySalary, salary);
  r.Set(F::W4Form, "2");
  return r;
}

// The payroll rig's simple tax file replaced by the shipped one.
void UseShippedTables(PayrunRig& r) {
  r.t.WriteFile("WAGELINE.DAT", ShippedFile());
  TaxModules fresh;
  fresh.ParamSeg = r.tax.ParamSeg;
  fresh.ParamOff = r.tax.ParamOff;
  r.tax = fresh;
  EXPECT_TRUE(LoadTaxModules(*r.t.m, r.tax));
}

// Opens Compute Payroll on the record buffer and leaves it with Esc. Returns the federal
// withholding; `fwh_line` gets the summary's second line as the screen showed it (the federal
// withholding's line when there is any).
Money Withholding(PayrunRig& r, std::string& fwh_line) {
  r.Snap(fwh_line, 15, 4, 17);
  r.Keys({k::Esc()});
  EXPECT_EQ(r.Run(), Key::kEsc);
  return r.pay.FwhAmount;
}

// A rig paying one employee with the shipped tables.
struct ShippedRig {
  PayrunRig rig;
  explicit ShippedRig(const EmployeeRecord& e) : rig({e}) { UseShippedTables(rig); }
};

// --- The wage-bracket tables -----------------------------------------------------------------
//
// The rows of the 2026 biweekly wage-bracket tables for a Form W-4 from 2020 or later were not
// available to us. The expected amounts are derived from the published annual schedules by the
// publication's construction rule for those tables: each row's amount is the percentage-method
// withholding on the midpoint of the row's wages, rounded to the dollar. The rows are taken as
// $20 wide from $0 up to $4,000 (about $104,000 a year, the tables' reach). The derivation below
// works from the publication's figures alone (annual schedules of p. 12 and the Worksheet 1A wage
// adjustments), not from the shipped tables.

struct Row {
  int64_t at_least;  // annual dollars
  int64_t base_cents;
  int64_t percent;
};

// Standard schedules ("Step 2 not checked") and Step 2 schedules, annual, 2026: at least (dollars),
// the tax at that amount (cents), the rate (percent) on the part above it.
// clang-format off
const std::vector<Row> kStandardM = {
    {0, 0, 0}, {19300, 0, 10}, {44100, 248000, 12}, {120100, 1160000, 22},
    {230700, 3593200, 24}, {422850, 8204800, 32}, {531750, 11689600, 35}, {788000, 20658350, 37},
};
const std::vector<Row> kStandardS = {
    {0, 0, 0}, {7500, 0, 10}, {19900, 124000, 12}, {57900, 580000, 22},
    {113200, 1796600, 24}, {209275, 4102400, 32}, {263725, 5844800, 35}, {648100, 19297925, 37},
};
const std::vector<Row> kStandardH = {
    {0, 0, 0}, {15550, 0, 10}, {33250, 177000, 12}, {83000, 774000, 22},
    {121250, 1615500, 24}, {217300, 3920700, 32}, {271750, 5663100, 35}, {656150, 19117100, 37},
};
const std::vector<Row> kStep2M = {
    {0, 0, 0}, {16100, 0, 10}, {28500, 124000, 12}, {66500, 580000, 22},
    {121800, 1796600, 24}, {217875, 4102400, 32}, {272325, 5844800, 35}, {400450, 10329175, 37},
};
const std::vector<Row> kStep2S = {
    {0, 0, 0}, {8050, 0, 10}, {14250, 62000, 12}, {33250, 290000, 22},
    {60900, 898300, 24}, {108938, 2051200, 32}, {136163, 2922400, 35}, {328350, 9648963, 37},
};
const std::vector<Row> kStep2H = {
    {0, 0, 0}, {12075, 0, 10}, {20925, 88500, 12}, {45800, 387000, 22},
    {64925, 807750, 24}, {112950, 1960350, 32}, {140175, 2831550, 35}, {332375, 9558550, 37},
};
// clang-format on

// The table amount, in dollars, for biweekly wages of `mid_cents`.
int64_t TableDollars(const std::vector<Row>& schedule, int64_t adjustment_dollars,
                     int64_t mid_cents) {
  int64_t annual = mid_cents * 26 - adjustment_dollars * 100;
  if (annual < 0) annual = 0;
  const Row* row = &schedule[0];
  for (const Row& r : schedule)
    if (r.at_least * 100 <= annual) row = &r;
  // Annual tax in hundredths of a cent; a period's share, rounded half up to the dollar.
  int64_t tax = row->base_cents * 100 + row->percent * (annual - row->at_least * 100);
  return (tax + 130000) / 260000;
}

TEST(FormW4Payroll, EveryBiweeklyWageBracketRowForMSAndH) {
  struct Column {
    const char* name;
    const char* status;
    bool step2;
    const std::vector<Row>* schedule;
    int64_t adjustment;
  } columns[] = {
      {"married filing jointly, standard", "M", false, &kStandardM, 12900},
      {"married filing jointly, Step 2 checked", "M", true, &kStep2M, 0},
      {"single, standard", "S", false, &kStandardS, 8600},
      {"single, Step 2 checked", "S", true, &kStep2S, 0},
      {"head of household, standard", "H", false, &kStandardH, 8600},
      {"head of household, Step 2 checked", "H", true, &kStep2H, 0},
  };
  for (const Column& c : columns) {
    SCOPED_TRACE(c.name);
    EmployeeRecord e = W4Employee(c.status, "B", "");
    e.Set(F::W4Step2, c.step2 ? "Y" : "N");
    ShippedRig shipped(e);
    PayrunRig& r = shipped.rig;
    int taxed_rows = 0;
    for (int64_t at_least = 0; at_least < 4000; at_least += 20) {
      const int64_t mid = (at_least + 10) * 100;
      SCOPED_TRACE(std::to_string(at_least) + " to " + std::to_string(at_least + 20));
      // A yearly salary of 26 times the midpoint pays the midpoint every two weeks.
      r.record.Set(F::YearlySalary, std::to_string(mid / 100 * 26));
      std::string line;
      const Money fwh = Withholding(r, line);
      ASSERT_EQ(r.pay.GrossPay, mid);
      EXPECT_EQ((fwh + 50) / 100, TableDollars(*c.schedule, c.adjustment, mid)) << fwh;
      if (fwh != 0) {
        ++taxed_rows;
        EXPECT_EQ(line.substr(0, 8), "FWH    $");
        EXPECT_EQ(ScaledValue(line.substr(8), 2), -fwh) << line;
      }
    }
    EXPECT_GT(taxed_rows, 100) << "most rows withhold something";
  }
}

// --- Worksheet 1A by hand ---------------------------------------------------------------------

TEST(FormW4Payroll, Worksheet1ACasesComputedByHand) {
  struct Case {
    const char* what;
    const char* status;
    const char* period;
    const char* salary;  // dollars a year
    std::vector<std::pair<F, const char*>> fields;
    Money fwh;
  };
  const std::vector<Case> cases = {
      // Weekly 800.00: 41,600 a year, no wage adjustment with Step 2; Step 2 schedule S from
      // 33,250: 2,900 + 22 % x 8,350 = 4,737 / 52 = 91.0962.
      {"Step 2 checked", "S", "W", "41600", {{F::W4Step2, "Y"}}, 9110},
      // Biweekly 2,500.00: 65,000 - 12,900 = 52,100; from 44,100: 2,480 + 12 % x 8,000 = 3,440,
      // less the 3,000 of Step 3 = 440 / 26 = 16.9231.
      {"Step 3 credits", "M", "B", "65000", {{F::W4Step3, "3000"}}, 1692},
      // Semimonthly 1,200.00: 28,800 - 8,600 = 20,200; from 15,550: 10 % x 4,650 = 465, less
      // 5,000 of credits: below 0, nothing withheld.
      {"Step 3 credits larger than the tax", "H", "S", "28800", {{F::W4Step3, "5000.00"}}, 0},
      // The same, with Step 4(c) 20.00: the extra amount is withheld all the same.
      {"credits larger than the tax, Step 4(c) 20.00",
       "H",
       "S",
       "28800",
       {{F::W4Step3, "5000"}, {F::FwhExtra, "20"}},
       2000},
      // Monthly 4,000.00: 48,000 + 6,000 - 8,600 = 45,400; from 19,900:
      // 1,240 + 12 % x 25,500 = 4,300 / 12 = 358.3333.
      {"Step 4(a) other income", "S", "M", "48000", {{F::W4Step4a, "  6000"}}, 35833},
      // Weekly 1,500.00: 78,000 - 10,000 - 12,900 = 55,100; from 44,100:
      // 2,480 + 12 % x 11,000 = 3,800 / 52 = 73.0769.
      {"Step 4(b) deductions", "M", "W", "78000", {{F::W4Step4b, "10000"}}, 7308},
      // Biweekly 1,800.00: 46,800 - 8,600 = 38,200; from 19,900: 1,240 + 12 % x 18,300 =
      // 3,436 / 26 = 132.1538, plus Step 4(c) 35.50.
      {"Step 4(c) extra withholding", "S", "B", "46800", {{F::FwhExtra, "35.50"}}, 16765},
      {"allowances do not count", "S", "B", "46800", {{F::FwhExemptions, "4"}}, 13215},
      {"no withholding", "S", "B", "46800", {{F::PayFwh, "N"}}, 0},
      // A form from 2019 or earlier with 1 allowance: 46,800 - 4,300 = 42,500; 1,240 + 12 % x
      // 22,600 = 3,952 / 26 = 152.00. Its Step fields are not read, whatever they hold.
      {"a 2019-or-earlier form ignores the Step fields",
       "S",
       "B",
       "46800",
       {{F::W4Form, " "}, {F::FwhExemptions, "1"}, {F::W4Step2, "Y"}, {F::W4Step3, "ABC"}},
       15200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRecord e = W4Employee(c.status, c.period, c.salary);
    for (const auto& [field, value] : c.fields) e.Set(field, value);
    ShippedRig r(e);
    std::string line;
    EXPECT_EQ(Withholding(r.rig, line), c.fwh);
  }
}

// Step fields of zero bytes, as a record from before them holds, read as empty.
TEST(FormW4Payroll, ZeroByteStepFieldsAreEmpty) {
  EmployeeRecord e = W4Employee("S", "B", "46800");
  ASSERT_EQ(e.Get(F::W4Step3), std::string(6, '\0'));
  ShippedRig r(e);
  std::string line;
  EXPECT_EQ(Withholding(r.rig, line), 13215);
}

TEST(FormW4Payroll, TheCheckCarriesTheWithholding) {
  EmployeeRecord e = W4Employee("S", "B", "46800");
  e.Set(F::FwhExtra, "35.50");
  ShippedRig shipped(e);
  PayrunRig& r = shipped.rig;
  r.Keys({k::CtrlEnter()});
  EXPECT_EQ(r.Run(), Key::kCtrlEnter);
  std::string amount;
  for (const SplitLine& l : SplitLines(r.feed.PendingKeys))
    if (l.category == "[Payroll-FWH]") amount = l.amount;
  EXPECT_EQ(amount, "-167.65");
  EXPECT_EQ(r.Stored(2).Trimmed(F::YtdFwh), "167.65");
}

// --- Refusals ---------------------------------------------------------------------------------

TEST(FormW4Payroll, ADamagedW4EntryIsRefusedNamingTheEmployee) {
  struct Case {
    std::vector<std::pair<F, const char*>> fields;
    bool shipped;  // the shipped tables, or the rig's simple ones without the 2020 method
    std::string line1, line2;
  } cases[] = {
      {{{F::W4Form, "X"}}, true, "Form W-4 Entry Damaged For", "Dee Four"},
      {{{F::W4Step2, "Q"}}, true, "Form W-4 Entry Damaged For", "Dee Four"},
      {{{F::W4Step3, "ABC"}}, true, "Form W-4 Entry Damaged For", "Dee Four"},
      {{{F::W4Step4a, "12.50"}}, true, "Form W-4 Entry Damaged For", "Dee Four"},
      {{{F::W4Step4b, "-300"}}, true, "Form W-4 Entry Damaged For", "Dee Four"},
      {{}, false, "Tax Tables Lack The Form", "W-4 2020 Or Later Method."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line1 + (c.fields.empty() ? "" : std::string(" ") + c.fields[0].second));
    EmployeeRecord e = W4Employee("S", "B", "46800");
    for (const auto& [field, value] : c.fields) e.Set(field, value);
    auto r = std::make_unique<PayrunRig>(std::vector<EmployeeRecord>{e});
    if (c.shipped) UseShippedTables(*r);
    const PayrunRig::Box box = r->RefusedOnOpening();
    EXPECT_EQ(box.line1, c.line1);
    EXPECT_EQ(box.line2, c.line2);
    EXPECT_EQ(r->pay.FwhAmount, 0) << "nothing computed";
  }
}

}  // namespace
}  // namespace wl::payruntest
