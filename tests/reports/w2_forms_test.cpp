// The 2026 boxes of Form W-2 and the W-3 from paychecks with cash tips, qualified overtime, tips'
// taxes the pay could not cover, deductions of several codes, two states, a locality and the
// state programs withheld: each box by name against sums worked out by hand.
#include "reports/w2_forms.h"

#include <gtest/gtest.h>

#include <sstream>

#include "reports/report_fixture.h"

namespace wl {
namespace {

constexpr std::size_t Tax(TaxItem t) { return static_cast<std::size_t>(t); }

// A paycheck of `wages` and `tips` (part of every tax's wages, as the journal keeps them), taxed
// for social security on what lies under the 184,500.00 base after `ytd` of the year.
PaycheckEvent Tipped(Date day, Money wages, Money tips, Money ytd) {
  PaycheckEvent p = test::SamplePaycheck(day, "444-44-4444", "Di Tip", wages);
  p.Tips = tips;
  p.TipOccupations = "102";
  p.SubjectWages.fill(wages + tips);
  p.TaxableWages.fill(wages + tips);
  const Money taxable = std::clamp<Money>(18450000 - ytd, 0, wages + tips);
  p.TaxableWages[Tax(TaxItem::kFica)] = taxable;
  p.Fica = static_cast<Money>((int64_t{taxable} * 62 + 50) / 1000);
  p.Mcare = static_cast<Money>((int64_t{wages + tips} * 145 + 5000) / 10000);
  p.YtdBefore[static_cast<std::size_t>(YtdItem::kGross)] = ytd;
  return p;
}

TEST(SocialSecuritySplitTest, WagesComeFirstUnderTheBase) {
  struct Case {
    Money wages, tips, ytd;
    Cents box3, box7;
  } cases[] = {
      {100000, 20000, 0, 100000, 20000},         // all under the base
      {100000, 20000, 18400000, 50000, 0},       // the base reached within the wages
      {100000, 20000, 18340000, 100000, 10000},  // within the tips
      {100000, 20000, 18450000, 0, 0},           // above the base already
      {0, 30000, 0, 0, 30000},                   // tips only
  };
  for (const Case& c : cases) {
    const SocialSecurityParts p = SocialSecuritySplit(Tipped({2026, 3, 6}, c.wages, c.tips, c.ytd));
    EXPECT_EQ(p.Wages, c.box3) << c.wages << " " << c.tips << " " << c.ytd;
    EXPECT_EQ(p.Tips, c.box7) << c.wages << " " << c.tips << " " << c.ytd;
  }
  // An employee out of social security has neither.
  PaycheckEvent out = Tipped({2026, 3, 6}, 100000, 20000, 0);
  out.SubjectWages[Tax(TaxItem::kFica)] = out.TaxableWages[Tax(TaxItem::kFica)] = 0;
  EXPECT_EQ(SocialSecuritySplit(out).Wages, 0);
  EXPECT_EQ(SocialSecuritySplit(out).Tips, 0);
}

struct W2BoxesTest : ::testing::Test {
  std::vector<PaycheckEvent> checks;
  CompanySettings settings = test::SampleSettings();

  void SetUp() override {
    // Di: two tipped paychecks in New Jersey, overtime in the second, tips of three occupations
    // over the year ("000" among them), a 401(k) (D), a 457(b) (G), an employer's Trump account
    // contribution (TA), SDI and the employee's unemployment share withheld, the tips' social
    // security and Medicare partly uncovered (A, B).
    PaycheckEvent a = Tipped({2026, 3, 6}, 100000, 30000, 0);
    a.SwhTable = "NJ";
    a.Swh = 2000;
    a.Sdi = 300;
    a.Sui = 400;
    a.TipOccupations = "102,000";
    a.EmployeeDeductions[0] = {5000, "401K", "D", 0x7};
    a.EmployeeDeductions[1] = {2000, "457B", "G", 0x7};
    a.EmployerDeductions[0] = {10000, "TRUMP", "TA", 0};
    a.Uncollected[Tax(TaxItem::kFica)] = 120;
    a.Uncollected[Tax(TaxItem::kMcare)] = 28;
    PaycheckEvent b = Tipped({2026, 3, 20}, 120000, 10000, 130000);
    b.SwhTable = "NJ";
    b.Swh = 2200;
    b.Sdi = 320;
    b.TipOccupations = "310";
    b.QualifiedOvertime = 7500;
    b.Lwh1Table = "NW";
    b.Lwh1 = 1000;
    b.YtdBefore = AddYtd(a.YtdBefore, a.YtdAdded());
    // Moved to Pennsylvania: a third paycheck without tips.
    PaycheckEvent c = Tipped({2026, 6, 5}, 50000, 0, 260000);
    c.SwhTable = "PA";
    c.Swh = 1535;
    c.YtdBefore = AddYtd(b.YtdBefore, b.YtdAdded());
    checks = {a, b, c};
  }
  ReportInput Input(const std::string& stx = {}) const {
    std::string text;
    for (const PaycheckEvent& p : checks) text += JournalLine(p);
    ReportInput in = test::InputOf(text, settings);
    in.StateSettings = ParseStateSettings(stx);
    return in;
  }
};

TEST_F(W2BoxesTest, EveryBoxAsTheInstructionsHaveIt) {
  const W2Year w = ComputeW2(
      Input(StateSettingLine({"NJ", "123-456-789/000", "NJUI", "", 0, 0, false, {}, {}})), 2026);
  ASSERT_EQ(w.Statements.size(), 1u);
  const W2Statement& s = w.Statements[0];
  const Cents wages = 100000 + 120000 + 50000, tips = 30000 + 10000;
  struct Box {
    const char* name;
    Cents got, want;
  } boxes[] = {
      {"1 wages, tips, other compensation", s.Box1, wages + tips},
      {"2 federal income tax", s.Box2, 10000 + 12000 + 5000},
      {"3 social security wages (no tips)", s.Box3, wages},
      {"4 social security tax", s.Box4, checks[0].Fica + checks[1].Fica + checks[2].Fica},
      {"5 Medicare wages and tips", s.Box5, wages + tips},
      {"6 Medicare tax", s.Box6, checks[0].Mcare + checks[1].Mcare + checks[2].Mcare},
      {"7 social security tips", s.Box7, tips},
      {"8 allocated tips", s.Box8, 0},
      {"10 dependent care", s.Box10, 0},
      {"12 A uncollected social security tax on tips", s.Box12.at("A"), 120},
      {"12 B uncollected Medicare tax on tips", s.Box12.at("B"), 28},
      {"12 D 401(k)", s.Box12.at("D"), 5000},
      {"12 G 457(b)", s.Box12.at("G"), 2000},
      {"12 TA Trump account", s.Box12.at("TA"), 10000},
      {"12 TP cash tips", s.Box12.at("TP"), tips},
      {"12 TT qualified overtime", s.Box12.at("TT"), 7500},
      {"16 NJ wages", s.States.at(0).Wages, 100000 + 30000 + 120000 + 10000},
      {"17 NJ tax", s.States.at(0).Tax, 4200},
      {"16 PA wages", s.States.at(1).Wages, 50000},
      {"17 PA tax", s.States.at(1).Tax, 1535},
      {"18 local wages", s.Locals.at(0).Wages, 130000},
      {"19 local tax", s.Locals.at(0).Tax, 1000},
  };
  for (const Box& b : boxes) EXPECT_EQ(b.got, b.want) << b.name;
  EXPECT_EQ(s.Box12.size(), 7u);
  EXPECT_TRUE(s.RetirementPlan) << "box 13: the 401(k); a 457(b) alone would not check it";
  ASSERT_EQ(s.Box14.size(), 2u);
  EXPECT_EQ(s.Box14[0].Label, "NJ SDI");
  EXPECT_EQ(s.Box14[0].Amount, 620);
  EXPECT_EQ(s.Box14[1].Label, "NJ UI");
  EXPECT_EQ(s.Box14[1].Amount, 400);
  // Three occupations: "000" must be one of the two.
  EXPECT_EQ(s.Box14b, (std::vector<std::string>{"102", "000"}));
  ASSERT_EQ(s.Notes.size(), 1u);
  EXPECT_EQ(s.Notes[0],
            "tips of 3 occupations (102, 000, 310): box 14b holds two of them, as the "
            "instructions allow");
  // Box 15: New Jersey's own account from WAGELINE.STX; Pennsylvania, the company's state
  // (Erie, PA), Set Up Company's.
  EXPECT_EQ(s.States[0].Code, "NJ");
  EXPECT_EQ(s.States[0].Id, "123-456-789/000");
  EXPECT_EQ(s.States[1].Code, "PA");
  EXPECT_EQ(s.States[1].Id, "PA-998877");
  EXPECT_TRUE(w.Warnings.empty()) << w.Warnings[0];
  // The W-3.
  const W3Totals& t = w.Totals;
  EXPECT_EQ(t.Forms, 1);
  EXPECT_EQ(t.Box3 + t.Box7, s.Box3 + s.Box7);
  EXPECT_EQ(t.Box7, tips);
  EXPECT_EQ(t.Box12a, 5000 + 2000) << "deferred compensation: D and G, not TA, TP or TT";
  EXPECT_EQ(t.Box15, "X") << "more than one state";
  EXPECT_EQ(t.Box16, s.States[0].Wages + s.States[1].Wages);
  EXPECT_EQ(t.Box18, 130000);
}

PaycheckProgram Program(const char* id, const char* label, char kind, Money employee,
                        char status = 'W', const char* plan = "") {
  PaycheckProgram p;
  p.Id = id;
  p.Label = label;
  p.Kind = kind;
  p.Status = status;
  p.PlanNumber = plan;
  p.Employee = employee;
  return p;
}

std::vector<std::pair<std::string, Cents>> Box14Of(const W2Statement& s) {
  std::vector<std::pair<std::string, Cents>> out;
  for (const W2Amount& a : s.Box14) out.emplace_back(a.Label, a.Amount);
  return out;
}

// Box 14a: after Set Up Company's SUI and the own SDI rate, a line per state program with the
// state's label, summed over the year; a private plan by its label and number; a label two
// states share named with each state.
TEST_F(W2BoxesTest, Box14HasALinePerStateProgram) {
  for (PaycheckEvent* nj : {&checks[0], &checks[1]})
    nj->Programs = {Program("ui", "UI/WF/SWF", 'U', nj == &checks[0] ? 425 : 510),
                    Program("di", "DI P.P.", 'D', 0, 'P', "12345"),
                    Program("fli", "FLI", 'I', nj == &checks[0] ? 230 : 276)};
  checks[2].Programs = {Program("uc", "PA UC", 'U', 35), Program("xx", "PA XX", 'I', 0)};
  const W2Statement s = ComputeW2(Input(), 2026).Statements.at(0);
  EXPECT_EQ(Box14Of(s), (std::vector<std::pair<std::string, Cents>>{{"NJ SDI", 620},
                                                                    {"NJ UI", 400},
                                                                    {"UI/WF/SWF", 935},
                                                                    {"DI P.P. #12345", 0},
                                                                    {"FLI", 506},
                                                                    {"PA UC", 35}}))
      << "a program with nothing withheld and no plan has no line";

  // Rhode Island's TDI, then Hawaii's.
  for (PaycheckEvent& p : checks) {
    p.Sdi = p.Sui = 0;
    p.SwhTable = &p == &checks[2] ? "HI" : "RI";
    p.Programs = {Program("tdi", "TDI", 'D', &p == &checks[2] ? 50 : 100)};
  }
  EXPECT_EQ(Box14Of(ComputeW2(Input(), 2026).Statements.at(0)),
            (std::vector<std::pair<std::string, Cents>>{{"RI TDI", 200}, {"HI TDI", 50}}));
}

TEST_F(W2BoxesTest, AStateWithoutItsIdIsLeftBlankWithAWarning) {
  settings.Set(SettingsField::CompanyCityStateZip, "Trenton, NJ 08601");
  const W2Year w = ComputeW2(Input(), 2026);
  const W2Statement& s = w.Statements.at(0);
  EXPECT_EQ(s.States[0].Id, "PA-998877") << "Set Up Company's ID is the company's state's";
  EXPECT_EQ(s.States[1].Id, "") << "not Pennsylvania's";
  ASSERT_EQ(w.Warnings.size(), 1u);
  EXPECT_EQ(w.Warnings[0],
            "no employer's state ID for PA: enter its withholding account in State Settings (Set "
            "Up Company, Ctrl-S); box 15 is left blank");
  // With one state only, Set Up Company's ID is that state's.
  checks.pop_back();
  EXPECT_EQ(ComputeW2(Input(), 2026).Statements.at(0).States.at(0).Id, "PA-998877");
}

TEST_F(W2BoxesTest, BoxesThreeAndSevenAboveTheBaseAreNamed) {
  // Totals edited back to 0 by hand between two large paychecks: each taxed social security up
  // to the base, so the year's boxes 3 and 7 lie above it. The W-2 is wrong: it is named, and the
  // report and the W-3 show no such figure.
  checks = {Tipped({2026, 3, 6}, 10000000, 30000, 0), Tipped({2026, 3, 20}, 9000000, 10000, 0)};
  ASSERT_EQ(checks[1].TaxableWages[Tax(TaxItem::kFica)], 9010000);
  const ReportInput in = Input();
  const W2Year w = ComputeW2(in, 2026);
  const W2Statement& s = w.Statements.at(0);
  EXPECT_EQ(s.Box3, 19000000) << "as the paychecks taxed them";
  EXPECT_EQ(s.Box7, 40000);
  EXPECT_TRUE(AboveWageBase(s, 2026));
  ASSERT_EQ(w.AboveBase.size(), 1u);
  EXPECT_NE(w.AboveBase[0].find("Di Tip (XXX-XX-4444): social security wages and tips (boxes 3 "
                                "and 7) of 190,400.00 lie above the 2026 wage base of 184,500.00"),
            std::string::npos)
      << w.AboveBase[0];
  std::ostringstream text;
  WriteText(ReportW2(in, w), text, 0);
  EXPECT_EQ(text.str().find("190,000.00"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("ABOVE BASE"), std::string::npos);
  EXPECT_NE(text.str().find("ATTENTION: boxes 3 and 7"), std::string::npos);

  // The rule is the sum's: at the base exactly a form is right, a cent more is not, tips or not.
  struct Case {
    Cents box3, box7;
    int year;
    bool above;
  } cases[] = {
      {18450000, 0, 2026, false},    {18450001, 0, 2026, true}, {18400000, 50000, 2026, false},
      {18400000, 50001, 2026, true}, {0, 18450001, 2026, true}, {99999999, 0, 2019, false},
  };
  for (const Case& c : cases) {
    W2Statement t;
    t.Box3 = c.box3;
    t.Box7 = c.box7;
    EXPECT_EQ(AboveWageBase(t, c.year), c.above) << c.box3 << " + " << c.box7 << " in " << c.year;
  }
}

TEST(W2CodesTest, RetirementAndDeferredCompensation) {
  for (const char* code : {"D", "E", "F", "H", "S", "AA", "BB"})
    EXPECT_TRUE(RetirementCode(code)) << code;
  for (const char* code : {"G", "EE", "Y", "W", "DD", "TA", "TT", "TP", "C"})
    EXPECT_FALSE(RetirementCode(code)) << code;
  for (const char* code : {"D", "E", "F", "G", "H", "S", "Y", "AA", "BB", "EE"})
    EXPECT_TRUE(DeferredCompensationCode(code)) << code;
  for (const char* code : {"W", "DD", "TA", "TT", "TP", "A", "B", "FF", "C"})
    EXPECT_FALSE(DeferredCompensationCode(code)) << code;
  EXPECT_EQ(SocialSecurityWageBase(2026), 18450000);
  EXPECT_EQ(SocialSecurityMaxTax(2026), 1143900);
  EXPECT_EQ(SocialSecurityWageBase(2019), 0) << "a year the forms do not know";
}

}  // namespace
}  // namespace wl
