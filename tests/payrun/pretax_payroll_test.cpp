// Paying an employee with pre-tax deductions through the Compute Payroll screen and the shipped
// 2026 tables: the taxes on the lowered wages, the check and the year-to-date totals it books,
// a state table that follows the mask the user set, and the refusal of damaged settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "journal/journal_history.h"
#include "payrun/key_feed.h"
#include "payrun_rig.h"
#include "reports/efw2.h"
#include "reports/tax_forms.h"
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

std::unique_ptr<PayrunRig> ShippedRig(const EmployeeRecord& e,
                                      const CompanySettings& company = Company()) {
  auto r = std::make_unique<PayrunRig>(std::vector<EmployeeRecord>{e}, company);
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

// Two checks with a 401(k) of 5 % (before federal and local tax, after Pennsylvania's, which
// taxes it) and an HSA contribution of 50.00 through a cafeteria plan (before every tax), booked
// through the journal into the employer's forms.
TEST(PretaxPayroll, TheJournalCarriesThemIntoTheForms) {
  EmployeeRecord e = BeaPine("5%", 0x05, "D");
  e.Set(F::Ssn, "123-45-6789");
  e.Set(F::SwhTable, "PA");
  e.Set(F::SwhFilingStatus, "S");
  e.Set(F::EmployeeDed2, "50.00");
  e.Set(F::EmployeeDed2Acct, "HSA");
  e.SetWord(F::Ded2TaxMask, 0xFF);
  e.Set(F::Ded2W2Code, "W");
  CompanySettings company = Company();
  company.Set(S::CompanyAddress, "1 Main St");
  company.Set(S::CompanyCityStateZip, "Erie, PA 16501");
  company.Set(S::FederalId, "12-3456789");
  company.Set(S::StateId, "PA-998877");
  auto r = ShippedRig(e, company);
  Money fwh = 0, swh = 0, fica = 0, mcare = 0;
  for (int check = 0; check < 2; ++check) {
    r->Select(2);
    r->Keys({k::CtrlEnter()});
    ASSERT_EQ(r->Run(), Key::kCtrlEnter);
    EXPECT_EQ(r->pay.FwhAmount, 17785) << "federal tax on 1,850.00";
    fwh += r->pay.FwhAmount;
    swh += r->pay.SwhAmount;
    fica += r->pay.FicaAmount;
    mcare += r->pay.McareAmount;
    EndKeyFeed(r->s, r->feed, FeedEnd::kCompleted);  // the host took the check
  }
  EXPECT_EQ(swh, 2 * 5987) << "3.07 % of 1,950.00";
  EXPECT_EQ(fica, 2 * 12090) << "6.2 % of 1,950.00";

  // Each check's journal line: the deductions with their codes and taxes, each tax's wages.
  const JournalContents j = ParseJournal(r->t.ReadFile("WAGELINE.JNL"));
  ASSERT_EQ(j.Entries.size(), 2u);
  for (const JournalEntry& entry : j.Entries) {
    const auto& p = std::get<PaycheckEvent>(entry.Event);
    EXPECT_EQ(p.EmployeeDeductions[0], (PaycheckDeduction{10000, "401K", "D", 0x05}));
    EXPECT_EQ(p.EmployeeDeductions[1], (PaycheckDeduction{5000, "HSA", "W", 0xFF}));
    const auto wages = [&](TaxItem t) { return p.SubjectWages[static_cast<std::size_t>(t)]; };
    EXPECT_EQ(wages(TaxItem::kFwh), 185000);
    EXPECT_EQ(wages(TaxItem::kSwh), 195000);
    for (TaxItem t : {TaxItem::kSui, TaxItem::kFuta, TaxItem::kFica, TaxItem::kMcare})
      EXPECT_EQ(wages(t), 195000) << TaxItemKey(t);
    EXPECT_EQ(p.GrossWages, 200000) << "the gross wages are the whole pay";
  }

  ReportInput in;
  BuildReportInput(r->t.ReadFile("WAGELINE.JNL"), true, r->t.ReadFile("WAGELINE.SET"), true,
                   r->t.ReadFile("WAGELINE.TXT").substr(kEmployeeRecordSize), true, in);
  const W2Year w2 = ComputeW2(in, 2026);
  ASSERT_EQ(w2.Statements.size(), 1u);
  const W2Statement& w = w2.Statements[0];
  EXPECT_EQ(w.Box1, 2 * (200000 - 10000 - 5000)) << "less both deductions";
  EXPECT_EQ(w.Box2, fwh);
  EXPECT_EQ(w.Box3, 2 * (200000 - 5000)) << "less the HSA only";
  EXPECT_EQ(w.Box4, fica);
  EXPECT_EQ(w.Box5, 2 * (200000 - 5000));
  EXPECT_EQ(w.Box6, mcare);
  EXPECT_EQ(w.Box12, (std::map<std::string, Cents>{{"D", 20000}, {"W", 10000}}));
  ASSERT_EQ(w.States.size(), 1u);
  EXPECT_EQ(w.States[0].Code, "PA");
  EXPECT_EQ(w.States[0].Wages, 2 * 195000) << "Pennsylvania's wages keep the 401(k)";
  EXPECT_EQ(w.States[0].Tax, swh);
  EXPECT_EQ(w2.Totals.Box12a, 20000) << "the 401(k) is deferred compensation, the HSA is not";
  const Report report = ReportW2(in, w2);
  const Table& box12 = report.Tables.at(1);  // a row for each code: employee, SSN, code, amount
  ASSERT_EQ(box12.Rows.size(), 2u) << "box 12";
  EXPECT_EQ(box12.Rows[0][2].Text, "D");
  EXPECT_EQ(box12.Rows[0][3].Value, 20000);
  EXPECT_EQ(box12.Rows[1][2].Text, "W");
  EXPECT_EQ(box12.Rows[1][3].Value, 10000);

  const Form941 f941 = Compute941(in, Quarter{2026, 4});
  EXPECT_EQ(f941.Line2, w.Box1);
  EXPECT_EQ(f941.Line5aWages, w.Box3);
  EXPECT_EQ(f941.Line5cWages, w.Box5);
  const Form940 f940 = Compute940(in, 2026);
  EXPECT_EQ(f940.Line3, 2 * 200000);
  EXPECT_EQ(f940.Line4, 2 * 5000) << "the HSA is a payment exempt from FUTA, the 401(k) is not";

  // The wage file: boxes 1, 3 and 5 and the two codes' fields of the RW record, the retirement
  // plan box checked.
  Efw2Options o;
  o.UserId = "AB12CD34";
  o.ContactName = "Pat Payroll";
  o.ContactPhone = "8145550100";
  o.ContactEmail = "pay@example.com";
  const Efw2File file = MakeEfw2(in, w2, o);
  for (const std::string& e : file.Errors) ADD_FAILURE() << e;
  const std::size_t rw_at = file.Bytes.find("\r\nRW");
  ASSERT_NE(rw_at, std::string::npos);
  const std::string rw = file.Bytes.substr(rw_at + 2, kEfw2RecordLength);
  auto field = [&](int from, int width) {
    return rw.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(width));
  };
  EXPECT_EQ(field(188, 11), "00000370000");
  EXPECT_EQ(field(210, 11), "00000390000");
  EXPECT_EQ(field(232, 11), "00000390000");
  EXPECT_EQ(field(287, 11), "00000020000") << "code D";
  EXPECT_EQ(field(364, 11), "00000010000") << "code W";
  EXPECT_EQ(field(488, 1), "1");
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
    const PayrunRig::Box box = r.RefusedOnOpening();
    EXPECT_EQ(box.line1, "Pre-Tax Deduction Damaged For");
    EXPECT_EQ(box.line2, "Bea Pine");
    EXPECT_EQ(r.pay.GrossPay, 0) << "nothing computed";
  }
}

}  // namespace
}  // namespace wl::payruntest
