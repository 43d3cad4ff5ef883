// Paying an employee with pre-tax deductions through the Compute Payroll screen and the shipped
// 2026 tables: the taxes on the lowered wages, the check and the year-to-date totals it books,
// a state table that follows the mask the user set, and the refusal of damaged settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "payrun_rig.h"
#include "tax/tax_test_support.h"

namespace wl::payruntest {
namespace {

namespace k = test::keys;

// Bea Pine: 52,000.00 a year paid every two weeks (2,000.00 a pay), single, no allowances, on a
// Form W-4 from 2019 or earlier, with deduction 1 as given.
EmployeeRecord BeaPine(std::string_view amount, uint16_t mask, std::string_view code) {
  EmployeeRecord r = TemplateRecord();
  ApplyNewEmployeeSettings(r, "01/05/26");
  r.Set(F::FullName, "Bea Pine");
  r.Set(F::PayPeriod, "B");
  r.Set(F::FwhFilingStatus, "S");
  r.Set(F::YearlySalary, "52000");
  r.Set(F::EmployeeDed1, amount);
  r.Set(F::EmployeeDed1Acct, "401K");
  r.SetWord(F::Ded1TaxMask, mask);
  r.Set(F::Ded1W2Code, code);
  return r;
}

std::unique_ptr<PayrunRig> ShippedRig(const EmployeeRecord& e) {
  auto r = std::make_unique<PayrunRig>(std::vector<EmployeeRecord>{e});
  r->t.WriteFile("WAGELINE.DAT", taxtest::AsString(taxtest::ShippedTaxFile()));
  TaxModules fresh;
  fresh.ParamSeg = r->tax.ParamSeg;
  fresh.ParamOff = r->tax.ParamOff;
  r->tax = fresh;
  EXPECT_TRUE(LoadTaxModules(*r->t.m, r->tax));
  return r;
}

std::string Amount(const std::string& keys, std::string_view category) {
  for (const SplitLine& l : SplitLines(keys))
    if (l.category == category) return l.amount;
  return "none";
}

// Federal withholding by the 2026 annual percentage method for a 2019-or-earlier form, single,
// no allowances: 1,240.00 + 12 % of the year's wages above 19,900.00, shared over 26 pays.
//   2,000.00 a pay: 52,000 -> 1,240 + 3,852 = 5,092 / 26 = 195.846
//   1,900.00 a pay: 49,400 -> 1,240 + 3,540 = 4,780 / 26 = 183.846
TEST(PretaxPayroll, TaxesOnTheLoweredWagesAndTheCheck) {
  struct Case {
    const char* what;
    const char* amount;
    uint16_t mask;
    const char* code;
    Money fwh, fica, mcare;
  } cases[] = {
      {"a deduction after tax, as before", "100.00", 0, "", 19585, 12400, 2900},
      {"401(k) of 5 %: federal tax on 1,900.00, social security and Medicare on 2,000.00", "5%",
       0x07, "D", 18385, 12400, 2900},
      {"section 125 of 100.00: every tax on 1,900.00", "100.00", 0xFF, "", 18385, 11780, 2755},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = ShippedRig(BeaPine(c.amount, c.mask, c.code));
    r->Keys({k::CtrlEnter()});
    EXPECT_EQ(r->Run(), Key::kCtrlEnter);
    EXPECT_EQ(r->pay.GrossPay, 200000);
    EXPECT_EQ(r->pay.EmployeeDed1Amount, 10000);
    EXPECT_EQ(r->pay.FwhAmount, c.fwh);
    EXPECT_EQ(r->pay.FicaAmount, c.fica);
    EXPECT_EQ(r->pay.McareAmount, c.mcare);
    // The deduction comes off the net pay once.
    EXPECT_EQ(r->pay.NetPay, 200000 - c.fwh - c.fica - c.mcare - 10000);

    // The check keeps its form: the gross, each tax, the deduction's own line, and a total that
    // is the net pay.
    const std::string& keys = r->feed.PendingKeys;
    EXPECT_EQ(Amount(keys, "Payroll:Gross"), "2000.00");
    EXPECT_EQ(ScaledValue(Amount(keys, "[Payroll-FWH]"), 2), -c.fwh);
    EXPECT_EQ(ScaledValue(Amount(keys, "[Payroll-FICA]"), 2), -c.fica);
    EXPECT_EQ(Amount(keys, "[Payroll-401K]"), "-100.00");
    EXPECT_EQ(SplitTotal(keys), r->pay.NetPay);
    // The year's gross wages are the whole pay; the taxes those withheld.
    const EmployeeRecord stored = r->Stored(2);
    EXPECT_EQ(stored.Trimmed(F::YtdGross), "2000.00");
    EXPECT_EQ(ScaledValue(stored.Get(F::YtdFwh), 2), c.fwh);
    EXPECT_EQ(ScaledValue(stored.Get(F::YtdFica), 2), c.fica);
    EXPECT_EQ(stored.Word(F::Ded1TaxMask), c.mask) << "the settings stay as they were";
  }
}

// Pennsylvania's table does not exclude a 401(k) deferral by itself: the state tax follows the
// SWH answer the user gave (3.07 % of the wages).
TEST(PretaxPayroll, TheStateTaxFollowsTheMaskTheUserSet) {
  struct Case {
    const char* what;
    uint16_t mask;
    Money swh;
  } cases[] = {
      {"SWH answered N, as Pennsylvania taxes 401(k) deferrals: 3.07 % of 2,000.00", 0x05, 6140},
      {"SWH answered Y: 3.07 % of 1,900.00", 0x07, 5833},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRecord e = BeaPine("5%", c.mask, "D");
    e.Set(F::SwhTable, "PA");
    e.Set(F::SwhFilingStatus, "S");
    auto r = ShippedRig(e);
    r->Keys({k::Esc()});
    EXPECT_EQ(r->Run(), Key::kEsc);
    EXPECT_EQ(r->pay.SwhAmount, c.swh);
    EXPECT_EQ(r->pay.FwhAmount, 18385) << "the federal tax on 1,900.00 either way";
  }
}

TEST(PretaxPayroll, DamagedSettingsAreRefusedNamingTheEmployee) {
  struct Case {
    const char* what;
    F field;
    uint16_t mask;     // for a mask field
    const char* code;  // for a code field
  } cases[] = {
      {"deduction 1's mask names a tax that does not exist", F::Ded1TaxMask, 0x0107, nullptr},
      {"deduction 2's mask, its highest bit", F::Ded2TaxMask, 0x8000, nullptr},
      {"deduction 1's code is no box 12 code", F::Ded1W2Code, 0, "X"},
      {"deduction 2's code", F::Ded2W2Code, 0, "CC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRecord e = BeaPine("5%", 0x07, "D");
    if (c.code)
      e.Set(c.field, c.code);
    else
      e.SetWord(c.field, c.mask);
    PayrunRig r({e});
    const std::string file = r.t.ReadFile("WAGELINE.TXT");
    std::string line1, line2, row4;
    r.SnapBox(line1, line2);
    r.Snap(row4, 4, 3, 76);
    r.Keys({k::Enter()});
    EXPECT_EQ(r.Run(), Key::kNone);
    EXPECT_EQ(line1, "Pre-Tax Deduction Damaged For");
    EXPECT_EQ(line2, "Bea Pine");
    EXPECT_EQ(PayrunRig::Trim(row4).find("Compute Payroll"), std::string::npos) << "no window";
    EXPECT_EQ(r.pay.GrossPay, 0) << "nothing computed";
    EXPECT_EQ(r.t.ReadFile("WAGELINE.TXT"), file);
    EXPECT_TRUE(r.feed.FeedIdle);
  }
}

}  // namespace
}  // namespace wl::payruntest
