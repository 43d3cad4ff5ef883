// The state programs of the shipped tables: a year of pays per program, each pay fed the
// program's own year-to-date wages and amounts as the journal will give them, with the year's
// totals worked out from the publications, the pay that crosses each base, the employer-size
// tiers, private plans and an employee's own SDI rate; the part's encoding and its damage.
#include "tax/state_programs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "tax/company_programs.h"
#include "tax_test_support.h"

namespace wl {
namespace {

using ::testing::HasSubstr;

constexpr int kWeekly = 1, kBiweekly = 2, kMonthly = 4;

const StateProgramSet& Shipped(const std::string& code) {
  const TaxTable& t = taxtest::ShippedTables().at(code);
  EXPECT_TRUE(t.Programs.Present) << code;
  return t.Programs;
}

CompanyProgramChoice Choice(std::string id, ProgramChoice choice, std::string plan = "") {
  CompanyProgramChoice c;
  c.Id = std::move(id);
  c.Choice = choice;
  c.PlanNumber = std::move(plan);
  return c;
}

CompanyPrograms TakeAll(const StateProgramSet& set, int employees = 0, bool small = false) {
  CompanyPrograms c;
  c.Employees = employees;
  c.SmallEmployer = small;
  for (const StateProgram& p : set.Programs)
    c.Programs.push_back(Choice(p.Id, ProgramChoice::kTaken));
  return c;
}

// One program's pays over a year of equal wages, each pay seeing the sums of the pays before it.
struct Year {
  int32_t employee = 0, employer = 0, wages = 0;
  std::vector<StateProgramLine> pays;
};

Year PayYear(const StateProgramSet& set, const CompanyPrograms& company, const std::string& id,
             int period, int32_t wages, bool own_sdi = false) {
  Year y;
  for (int n = 0; n < kPeriodsPerYear[static_cast<std::size_t>(period)]; ++n) {
    ProgramPay pay{period, own_sdi, {{id, wages, y.wages, y.employee, y.employer}}};
    std::vector<StateProgramLine> lines = StatePrograms(set, company, pay);
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const StateProgramLine& l) { return l.Id == id; });
    EXPECT_NE(it, lines.end()) << id;
    if (it == lines.end()) return y;
    y.employee += it->EmployeeAmount;
    y.employer += it->EmployerAmount;
    y.wages += wages;
    y.pays.push_back(*it);
  }
  return y;
}

struct YearCase {
  const char* state;
  const char* program;
  int period;
  int32_t wages;     // each pay
  int employees;     // 0: not given
  bool small;        // claims the small-employer rate
  int32_t employee;  // the year's employee total
  int32_t employer;  // the year's employer total
  int crossing;      // the pay (from 1) that reaches the employee's base; 0: none
  int32_t crossing_taxable;
  int32_t crossing_amount;
};

void PrintTo(const YearCase& c, std::ostream* os) {
  *os << c.state << " " << c.program << " period " << c.period << " wages " << c.wages
      << " employees " << c.employees << (c.small ? " small" : "");
}

class ProgramYears : public ::testing::TestWithParam<YearCase> {};

TEST_P(ProgramYears, ComeToTheYearsFiguresAndStopAtTheirBases) {
  const YearCase& c = GetParam();
  const StateProgramSet& set = Shipped(c.state);
  Year y = PayYear(set, TakeAll(set, c.employees, c.small), c.program, c.period, c.wages);
  EXPECT_EQ(y.employee, c.employee);
  EXPECT_EQ(y.employer, c.employer);
  if (c.crossing != 0) {
    const StateProgramLine& cross = y.pays.at(static_cast<std::size_t>(c.crossing - 1));
    EXPECT_EQ(cross.EmployeeTaxable, c.crossing_taxable);
    EXPECT_EQ(cross.EmployeeAmount, c.crossing_amount);
    EXPECT_EQ(cross.Wages, c.wages);
    // Every pay after it is above the base: wages still reported, nothing withheld.
    const StateProgramLine& after = y.pays.at(static_cast<std::size_t>(c.crossing));
    EXPECT_EQ(after.EmployeeTaxable, 0);
    EXPECT_EQ(after.EmployeeAmount, 0);
    EXPECT_EQ(after.Wages, c.wages);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Shipped2026, ProgramYears, ::testing::Values(
    // NJ UI/WF/SWF 0.425 % to 44,800.00 = 190.40: 22 pays of 2,000.00 (8.50 each) reach
    // 44,000.00; the 23rd has 800.00 under the base (3.40).
    YearCase{"NJ", "ui", kBiweekly, 200000, 0, false, 19040, 0, 23, 80000, 340},
    // Weekly 1,234.57: 5.25 a pay (5.2469 rounded up) for 36 pays is 189.00; the 37th has 355.48
    // under the base (1.51 by itself) and takes what is left of 190.40 instead: 1.40.
    YearCase{"NJ", "ui", kWeekly, 123457, 0, false, 19040, 0, 37, 35548, 140},
    // NJ DI 0.19 % to 171,100.00 = 325.09; the employer 0.5 % to 44,800.00 = 224.00. Weekly
    // 4,000.00: 42 pays reach 168,000.00, the 43rd has 3,100.00 (5.89).
    YearCase{"NJ", "di", kWeekly, 400000, 0, false, 32509, 22400, 43, 310000, 589},
    // NJ FLI 0.23 % to 171,100.00 = 393.53, no employer share.
    YearCase{"NJ", "fli", kWeekly, 400000, 0, false, 39353, 0, 43, 310000, 713},
    // NY DBL 0.5 %, at most 0.60 a week (1.20 every two weeks, 2.60 a month): 31.20 a year.
    YearCase{"NY", "dbl", kWeekly, 200000, 0, false, 3120, 0, 0, 0, 0},
    YearCase{"NY", "dbl", kBiweekly, 200000, 0, false, 3120, 0, 0, 0, 0},
    YearCase{"NY", "dbl", kMonthly, 20000, 0, false, 1200, 0, 0, 0, 0},  // 0.5 % of 200.00 = 1.00
    // NY PFL 0.432 %, at most 411.91 a year: 8.64 a week for 47 weeks (406.08), then 5.83.
    YearCase{"NY", "pfl", kWeekly, 200000, 0, false, 41191, 0, 0, 0, 0},
    // PA UC 0.07 % of all wages: 7.00 a pay of 10,000.00, 182.00 on 260,000.00.
    YearCase{"PA", "uc", kBiweekly, 1000000, 0, false, 18200, 0, 0, 0, 0},
    // CA SDI 1.3 % with no wage limit: 26 x 130.00.
    YearCase{"CA", "sdi", kBiweekly, 1000000, 0, false, 338000, 0, 0, 0, 0},
    // RI TDI 1.1 % to 100,000.00 = 1,100.00; biweekly 5,000.00 reaches it at the 20th pay.
    YearCase{"RI", "tdi", kBiweekly, 500000, 0, false, 110000, 0, 20, 500000, 5500},
    // HI TDI 0.5 % of the weekly wages up to 1,500.21, at most 7.50 a week: 52 x 7.50.
    YearCase{"HI", "tdi", kWeekly, 200000, 0, false, 39000, 0, 0, 0, 0},
    // WA PFML 1.13 % (employee 71.43 %, employer 28.57 %) of 2,000.00: 16.14 and 6.46 a pay;
    // an employer of fewer than 50 pays no share.
    YearCase{"WA", "pfml", kBiweekly, 200000, 0, false, 41964, 16796, 0, 0, 0},
    YearCase{"WA", "pfml", kBiweekly, 200000, 49, false, 41964, 0, 0, 0, 0},
    YearCase{"WA", "pfml", kBiweekly, 200000, 50, false, 41964, 16796, 0, 0, 0},
    // WA PFML stops at 184,500.00: biweekly 10,000.00 (80.72 and 32.28 a pay) for 18 pays is
    // 180,000.00; the 19th has 4,500.00 under the base (36.32 and 14.53 by themselves) and takes
    // what is left of the year's 0.807159 % and 0.322841 % of 184,500.00: 1,489.21 - 1,452.96
    // = 36.25 and 595.64 - 581.04 = 14.60.
    YearCase{"WA", "pfml", kBiweekly, 1000000, 0, false, 148921, 59564, 19, 450000, 3625},
    YearCase{"WA", "ltc", kBiweekly, 1000000, 0, false, 150800, 0, 0, 0, 0},
    // MA 0.46 % employee, 0.42 % employer (none below 25 covered individuals).
    YearCase{"MA", "pfml", kMonthly, 1000000, 0, false, 55200, 50400, 0, 0, 0},
    YearCase{"MA", "pfml", kMonthly, 1000000, 24, false, 55200, 0, 0, 0, 0},
    // CT 0.5 % to 184,500.00 = 922.50.
    YearCase{"CT", "pl", kMonthly, 2000000, 0, false, 92250, 0, 10, 450000, 2250},
    // OR 1 %: employee 60 %, employer 40 % (none below 25).
    YearCase{"OR", "pl", kMonthly, 1000000, 0, false, 72000, 48000, 0, 0, 0},
    YearCase{"OR", "pl", kMonthly, 1000000, 10, false, 72000, 0, 0, 0, 0},
    // CO FAMLI 0.88 %, half each (none from an employer below 10).
    YearCase{"CO", "famli", kMonthly, 1000000, 0, false, 52800, 52800, 0, 0, 0},
    YearCase{"CO", "famli", kMonthly, 1000000, 9, false, 52800, 0, 0, 0, 0},
    // DE 0.8 %, half each; 10 to 24 employees parental only (0.32 %); below 10 not covered.
    YearCase{"DE", "pl", kMonthly, 1000000, 0, false, 48000, 48000, 0, 0, 0},
    YearCase{"DE", "pl", kMonthly, 1000000, 24, false, 19200, 19200, 0, 0, 0},
    YearCase{"DE", "pl", kMonthly, 1000000, 9, false, 0, 0, 0, 0, 0},
    // MN 0.44 % each; a small employer that claims it pays 0.22 %, which one of 31 cannot.
    YearCase{"MN", "pl", kMonthly, 1000000, 0, false, 52800, 52800, 0, 0, 0},
    YearCase{"MN", "pl", kMonthly, 1000000, 30, true, 52800, 26400, 0, 0, 0},
    YearCase{"MN", "pl", kMonthly, 1000000, 30, false, 52800, 52800, 0, 0, 0},
    YearCase{"MN", "pl", kMonthly, 1000000, 31, true, 52800, 52800, 0, 0, 0},
    // ME 1 %, half each (no employer share below 15).
    YearCase{"ME", "pfml", kMonthly, 1000000, 14, false, 60000, 0, 0, 0, 0},
    // AK 0.5 % to 54,200.00 = 271.00.
    YearCase{"AK", "ui", kMonthly, 1000000, 0, false, 27100, 0, 6, 420000, 2100}));
// clang-format on

TEST(StatePrograms, OnlyTheProgramsTakenHaveLinesInTheModulesOrder) {
  const StateProgramSet& nj = Shipped("NJ");
  CompanyPrograms company{
      0,
      false,
      {Choice("fli", ProgramChoice::kTaken), Choice("ui", ProgramChoice::kTaken),
       Choice("di", ProgramChoice::kNotTaken)}};
  ProgramPay pay{kBiweekly, false, {{"ui", 200000}, {"fli", 200000}, {"di", 200000}}};
  std::vector<StateProgramLine> lines = StatePrograms(nj, company, pay);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Id, "ui");
  EXPECT_EQ(lines[0].Name, "NJ UI/WF/SWF");
  EXPECT_EQ(lines[0].Label, "UI/WF/SWF");
  EXPECT_EQ(lines[0].Role, ProgramRole::kUnemployment);
  EXPECT_EQ(lines[1].Id, "fli");
  EXPECT_EQ(lines[1].EmployeeAmount, 460);
  // A program taken but without wages in this pay has a line with nothing in it.
  pay.Programs = {{"ui", 200000}};
  lines = StatePrograms(nj, company, pay);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].Wages, 0);
  EXPECT_EQ(lines[1].EmployeeAmount, 0);
}

TEST(StatePrograms, AnEmployeesOwnSdiRateStandsInForEveryInsuranceProgramOfHisState) {
  // An existing setup typed New Jersey's TDI and FLI together as the one SDI rate: neither is
  // withheld again from the table, and the UI/WF/SWF share (never an SDI rate) is.
  const StateProgramSet& nj = Shipped("NJ");
  for (const char* id : {"di", "fli"}) {
    Year y = PayYear(nj, TakeAll(nj), id, kBiweekly, 200000, true);
    EXPECT_EQ(y.employee + y.employer, 0) << id;
    EXPECT_EQ(y.pays[0].Status, ProgramStatus::kOwnSdiRate) << id;
    EXPECT_EQ(y.pays[0].Wages, 200000) << id;  // the wages are still the program's
  }
  Year ui = PayYear(nj, TakeAll(nj), "ui", kBiweekly, 200000, true);
  EXPECT_EQ(ui.employee, 19040);
  EXPECT_EQ(ui.pays[0].Status, ProgramStatus::kWithheld);
  // New York's DBL and PFL, Washington's paid leave and WA Cares alike.
  const StateProgramSet& ny = Shipped("NY");
  EXPECT_EQ(PayYear(ny, TakeAll(ny), "dbl", kWeekly, 200000, true).employee, 0);
  EXPECT_EQ(PayYear(ny, TakeAll(ny), "pfl", kWeekly, 200000, true).employee, 0);
  const StateProgramSet& wa = Shipped("WA");
  EXPECT_EQ(PayYear(wa, TakeAll(wa), "pfml", kWeekly, 200000, true).employer, 0);
  EXPECT_EQ(PayYear(wa, TakeAll(wa), "ltc", kWeekly, 200000, true).employee, 0);
  // Without an own rate the same pays are withheld.
  EXPECT_EQ(PayYear(nj, TakeAll(nj), "fli", kBiweekly, 200000).employee, 26 * 460);
  EXPECT_EQ(PayYear(ny, TakeAll(ny), "pfl", kWeekly, 200000).employee, 41191);
}

TEST(StatePrograms, APrivatePlanWithholdsNothingAndNamesThePlan) {
  const StateProgramSet& nj = Shipped("NJ");
  CompanyPrograms company = TakeAll(nj);
  company.Programs[1] = Choice("di", ProgramChoice::kPrivatePlan, "12345");
  ProgramPay pay{kBiweekly, false, {{"di", 200000}, {"ui", 200000}}};
  std::vector<StateProgramLine> lines = StatePrograms(nj, company, pay);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].Status, ProgramStatus::kPrivatePlan);
  EXPECT_EQ(lines[1].Label, "DI P.P.");
  EXPECT_EQ(lines[1].PlanNumber, "12345");
  EXPECT_EQ(lines[1].EmployeeAmount + lines[1].EmployerAmount, 0);
  EXPECT_EQ(lines[0].EmployeeAmount, 850);  // UI/WF/SWF has no private plan and stays
  // A program that allows no private plan is withheld whatever the choice says.
  company.Programs[0] = Choice("ui", ProgramChoice::kPrivatePlan, "9");
  lines = StatePrograms(nj, company, pay);
  EXPECT_EQ(lines[0].Status, ProgramStatus::kWithheld);
  EXPECT_EQ(lines[0].EmployeeAmount, 850);
}

TEST(StatePrograms, TheEmployersOwnRateReplacesTheTablesEmployerShare) {
  const StateProgramSet& nj = Shipped("NJ");
  CompanyPrograms company = TakeAll(nj);
  company.Programs[1].HasEmployerRate = true;
  company.Programs[1].EmployerRate = 2500;  // 0.25 %
  Year y = PayYear(nj, company, "di", kWeekly, 400000);
  EXPECT_EQ(y.employer, 11200);  // 0.25 % of 44,800.00
  EXPECT_EQ(y.employee, 32509);  // the employee's share is the state's
}

TEST(StatePrograms, SumsEnteredByHandKeepThePlainFigureAtTheBase) {
  // The pay that reaches the base takes what is left of the year's maximum only when the year so
  // far agrees with its pays' roundings; a total typed by hand (here 150.00 where the pays give
  // 187.00) keeps the rate on the wages under the base.
  const StateProgramSet& nj = Shipped("NJ");
  ProgramPay pay{kBiweekly, false, {{"ui", 200000, 4400000, 15000, 0}}};
  std::vector<StateProgramLine> lines = StatePrograms(nj, TakeAll(nj), pay);
  EXPECT_EQ(lines[0].EmployeeTaxable, 80000);
  EXPECT_EQ(lines[0].EmployeeAmount, 340);
  // Already above the base before this pay: nothing.
  pay.Programs[0].YtdWages = 4500000;
  EXPECT_EQ(StatePrograms(nj, TakeAll(nj), pay)[0].EmployeeAmount, 0);
}

TEST(StatePrograms, APayPeriodNotTakenGivesLinesWithoutAmounts) {
  const StateProgramSet& ny = Shipped("NY");
  for (int period : {-1, 7}) {
    ProgramPay pay{period, false, {{"dbl", 200000}, {"pfl", 200000}}};
    std::vector<StateProgramLine> lines = StatePrograms(ny, TakeAll(ny), pay);
    ASSERT_EQ(lines.size(), 2u);
    for (const StateProgramLine& l : lines) {
      EXPECT_EQ(l.EmployeeAmount, 0) << l.Id;
      EXPECT_EQ(l.Wages, 200000) << l.Id;
    }
  }
}

TEST(StatePrograms, EveryShippedStateOfTheIssueCarriesItsPrograms) {
  // clang-format off
  const std::vector<std::pair<const char*, std::vector<std::string>>> expected = {
      {"NJ", {"ui", "di", "fli"}}, {"NY", {"dbl", "pfl"}}, {"CA", {"sdi"}}, {"RI", {"tdi"}},
      {"HI", {"tdi"}}, {"WA", {"pfml", "ltc"}}, {"MA", {"pfml"}}, {"CT", {"pl"}},
      {"OR", {"pl"}}, {"CO", {"famli"}}, {"DE", {"pl"}}, {"MN", {"pl"}}, {"ME", {"pfml"}},
      {"PA", {"uc"}}, {"AK", {"ui"}}, {"MD", {}}, {"TX", {}}};
  // clang-format on
  for (const auto& [code, ids] : expected) {
    std::vector<std::string> got;
    for (const StateProgram& p : Shipped(code).Programs) {
      got.push_back(p.Id);
      EXPECT_FALSE(p.Source.empty()) << code << " " << p.Id;
    }
    EXPECT_EQ(got, ids) << code;
  }
  // Every state carries its unemployment base or says why it does not.
  for (const auto& [code, t] : taxtest::ShippedTables()) {
    if (!IsStateKind(t.Kind)) continue;
    EXPECT_TRUE(t.Programs.Present) << code;
    EXPECT_FALSE(t.Programs.SuiNote.empty()) << code;
    if (t.Programs.SuiBase == 0) {
      EXPECT_THAT(t.Programs.SuiNote, HasSubstr("NOT CONFIRMED")) << code;
    }
  }
  EXPECT_EQ(Shipped("NJ").SuiBase, 4480000);
  EXPECT_EQ(Shipped("NY").SuiBase, 1760000);
  EXPECT_EQ(Shipped("PA").SuiBase, 1000000);
}

TEST(CompanyPrograms, TheSettingsOfAStatePayItsPrograms) {
  const StateProgramSet& nj = Shipped("NJ");
  // A state added anew takes every program and the base the module ships.
  StateSetting added = NewStateSetting("NJ", nj);
  EXPECT_EQ(added.State, "NJ");
  EXPECT_EQ(added.SuiBase, 4480000);
  ASSERT_EQ(added.Programs.size(), 3u);
  for (const StateProgramSetting& p : added.Programs) EXPECT_EQ(p.Choice, 'Y') << p.Id;
  // Then the company names a private plan for DI with its own employer rate, and leaves FLI out.
  StateSetting s = added;
  s.Programs[1] = {"di", 'P', "PP-4455", "0.25"};
  s.Programs[2].Choice = 'N';
  s.Employees = 40;
  CompanyPrograms c = CompanyProgramsFor(s);
  EXPECT_EQ(c.Employees, 40);
  ASSERT_EQ(c.Programs.size(), 3u);
  EXPECT_EQ(c.Programs[0].Choice, ProgramChoice::kTaken);
  EXPECT_EQ(c.Programs[1].Choice, ProgramChoice::kPrivatePlan);
  EXPECT_EQ(c.Programs[1].PlanNumber, "PP-4455");
  EXPECT_TRUE(c.Programs[1].HasEmployerRate);
  EXPECT_EQ(c.Programs[1].EmployerRate, 2500u);
  EXPECT_EQ(c.Programs[2].Choice, ProgramChoice::kNotTaken);
  ProgramPay pay{kBiweekly, false, {{"ui", 200000}, {"di", 200000}, {"fli", 200000}}};
  std::vector<StateProgramLine> lines = StatePrograms(nj, c, pay);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].EmployeeAmount, 850);
  EXPECT_EQ(lines[1].Status, ProgramStatus::kPrivatePlan);
  EXPECT_EQ(lines[1].PlanNumber, "PP-4455");
  // The employer's own rate for a program withheld: 0.25 % of 2,000.00.
  s.Programs[1].Choice = 'Y';
  lines = StatePrograms(nj, CompanyProgramsFor(s), pay);
  EXPECT_EQ(lines[1].EmployerAmount, 500);
  EXPECT_EQ(lines[1].EmployeeAmount, 380);
  // An employer rate that is not a percentage of at most 100 leaves the state's rate.
  for (const char* bad : {"abc", "101", "-1"}) {
    s.Programs[1].EmployerRate = bad;
    EXPECT_FALSE(CompanyProgramsFor(s).Programs[1].HasEmployerRate) << bad;
  }
  // A module without the part: no programs, no base.
  StateSetting plain = NewStateSetting("CA", StateProgramSet{});
  EXPECT_TRUE(plain.Programs.empty());
  EXPECT_EQ(plain.SuiBase, 0);
}

TEST(StatePrograms, TheSamplePayShowsEachStatesPrograms) {
  // What `wltax sample` prints below each state: biweekly 2,000.00, every program taken.
  std::map<std::string, std::vector<std::pair<int32_t, int32_t>>> got;
  for (const SampleRow& row : SampleWithholding(taxtest::ShippedTaxFile(), SamplePay{})) {
    for (const StateProgramLine& l : row.Programs)
      got[row.Code].emplace_back(l.EmployeeAmount, l.EmployerAmount);
  }
  using Amounts = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ(got["NJ"], (Amounts{{850, 0}, {380, 1000}, {460, 0}}));
  EXPECT_EQ(got["NY"], (Amounts{{120, 0}, {864, 0}}));
  EXPECT_EQ(got["WA"], (Amounts{{1614, 646}, {1160, 0}}));
  EXPECT_EQ(got["HI"], (Amounts{{1000, 0}}));
  EXPECT_EQ(got["PA"], (Amounts{{140, 0}}));
  EXPECT_EQ(got.count("TX"), 0u);  // no programs
}

// --- The part's bytes ---------------------------------------------------------------------

StateProgramSet FullSet() {
  StateProgramSet s;
  s.Present = true;
  s.SuiBase = 4480000;
  s.SuiNote = "note";
  StateProgram a;
  a.Id = "di";
  a.Name = "XX DI";
  a.Label = "DI";
  a.PrivatePlanLabel = "DI P.P.";
  a.Role = ProgramRole::kDisability;
  a.Flags = kProgramPrivatePlan;
  a.EmployeeBase = 17110000;
  a.EmployerBase = 4480000;
  a.EmployeeYearMax = 41191;
  a.PeriodWageCap = {1, 2, 3, 4, 5, 6, 7};
  a.PeriodEmployeeMax = {14, 60, 120, 130, 260, 780, 3120};
  a.Tiers = {{9, kTierNotCovered, 0, kRateScale, 0, kRateScale},
             {30, kTierClaimed, 8800, 500000, 2200, kRateScale},
             {0, 0, 11300, 714300, 11300, 285700}};
  a.Source = "source";
  a.Note = "doubt";
  StateProgram b = a;
  b.Id = "fli";
  b.Role = ProgramRole::kInsurance;
  s.Programs = {a, b};
  return s;
}

TEST(StateProgramPart, RoundTripsInEveryStateKindAndAModuleWithoutItReadsAsBefore) {
  TaxTable of_federal;
  of_federal.Kind = TaxKind::kStateOfFederal;
  of_federal.Rate = 167500;
  TaxTable program = taxtest::ShippedTables().at("NJ");
  program.Programs = {};
  for (TaxTable t : {taxtest::FlatState(30700), of_federal, program}) {
    SCOPED_TRACE(std::string(TaxKindName(t.Kind)));
    const std::vector<uint8_t> plain = EncodeTaxModule(t);
    EXPECT_EQ(plain[8] & kProgramPartFlag, 0);
    t.Programs = FullSet();
    const std::vector<uint8_t> with = EncodeTaxModule(t);
    EXPECT_NE(with[8] & kProgramPartFlag, 0);
    TaxTable back;
    ASSERT_EQ(DecodeTaxModule(with, back), "");
    EXPECT_EQ(back, t);
    // The same module without the part: no programs, and the state call withholds the same.
    TaxTable old;
    ASSERT_EQ(DecodeTaxModule(plain, old), "");
    EXPECT_FALSE(old.Programs.Present);
    Memory mem;
    TaxParams p{&mem, 0x2000, 0};
    p.Set(TaxField::PeriodsPerYear, 26);
    p.Set(TaxField::PeriodIndex, 2);
    p.Set(TaxField::Wages, 200000);
    p.Set(TaxField::FedTaxSoFar, 17600);
    p.Set(TaxField::StateLetter, 'A');
    p.Set(TaxField::CertExemptions, 1);
    p.Set(TaxField::InputsGiven, kGivenExemptions);
    RunTaxTable(old, TaxCall::kState, p);
    const int32_t before = p.Get(TaxField::StateTax);
    RunTaxTable(back, TaxCall::kState, p);
    EXPECT_EQ(p.Get(TaxField::StateTax), before);
    EXPECT_GT(before, 0);
    // Every cut of the module is refused, the part's bytes included.
    for (std::size_t n = 0; n < with.size(); ++n) {
      TaxTable cut;
      EXPECT_NE(DecodeTaxModule(std::span(with).first(n), cut), "") << "cut to " << n;
    }
  }
}

TEST(StateProgramPart, EveryValueItRefusesIsNamed) {
  struct Case {
    const char* what;
    void (*damage)(StateProgramSet&);
    const char* message;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"upper-case id", [](StateProgramSet& s) { s.Programs[0].Id = "DI"; }, "lower-case letters"},
      {"empty id", [](StateProgramSet& s) { s.Programs[0].Id = ""; }, "lower-case letters"},
      {"same id", [](StateProgramSet& s) { s.Programs[1].Id = "di"; }, "same id"},
      {"no name", [](StateProgramSet& s) { s.Programs[0].Name = ""; }, "name is 1 to 16"},
      {"long label", [](StateProgramSet& s) { s.Programs[0].Label = "1234567890123"; }, "1 to 12"},
      {"plan label without plan", [](StateProgramSet& s) { s.Programs[0].Flags = 0; }, "must allow a private plan"},
      {"role 3", [](StateProgramSet& s) { s.Programs[0].Role = static_cast<ProgramRole>(3); }, "role is unknown"},
      {"two disability", [](StateProgramSet& s) { s.Programs[1].Role = ProgramRole::kDisability; }, "one disability"},
      {"two unemployment", [](StateProgramSet& s) { s.Programs[0].Role = s.Programs[1].Role = ProgramRole::kUnemployment; }, "one employee unemployment"},
      {"negative base", [](StateProgramSet& s) { s.Programs[0].EmployerBase = -1; }, "negative"},
      {"negative pay limit", [](StateProgramSet& s) { s.Programs[0].PeriodEmployeeMax[6] = -1; }, "negative"},
      {"no tiers", [](StateProgramSet& s) { s.Programs[0].Tiers.clear(); }, "1 to 4 rate tiers"},
      {"rate above 100 %", [](StateProgramSet& s) { s.Programs[0].Tiers[2].EmployerRate = kRateScale + 1; }, "above 100 %"},
      {"share above 100 %", [](StateProgramSet& s) { s.Programs[0].Tiers[0].EmployeeShare = kRateScale + 1; }, "above 100 %"},
      {"last tier by size", [](StateProgramSet& s) { s.Programs[0].Tiers.back().UpTo = 99; }, "serve every employer"},
      {"last tier claimed", [](StateProgramSet& s) { s.Programs[0].Tiers.back().Flags = kTierClaimed; }, "serve every employer"},
      {"unknown tier flag", [](StateProgramSet& s) { s.Programs[0].Tiers[0].Flags = 4; }, "tier's flags"},
      {"unknown flag", [](StateProgramSet& s) { s.Programs[0].Flags = 3; }, "program's flags"},
      {"unprintable note", [](StateProgramSet& s) { s.Programs[0].Note = "a\tb"; }, "printable"},
      {"negative SUI base", [](StateProgramSet& s) { s.SuiBase = -5; }, "negative"},
  };
  // clang-format on
  for (const Case& c : cases) {
    StateProgramSet set = FullSet();
    c.damage(set);
    EXPECT_THAT(std::string(CheckStateProgramSet(set)), HasSubstr(c.message)) << c.what;
    TaxTable t = taxtest::FlatState(30700);
    t.Programs = set;
    TaxTable back;
    EXPECT_THAT(std::string(DecodeTaxModule(EncodeTaxModule(t), back)), HasSubstr(c.message))
        << c.what;
  }
  EXPECT_EQ(CheckStateProgramSet(FullSet()), "");
}

TEST(StateProgramPart, DamagedBytesAreRefused) {
  TaxTable t = taxtest::FlatState(30700);
  t.Programs = FullSet();
  const std::vector<uint8_t> good = EncodeTaxModule(t);
  const std::size_t body_end = good.size();
  const std::size_t part_size = good[body_end - 2] | (good[body_end - 1] << 8);
  const std::size_t part = body_end - 2 - part_size;
  struct Case {
    const char* what;
    std::size_t at;
    uint8_t value;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"signature", part, 'X', "do not start with WLSP"},
      {"version", part + 4, 2, "format version"},
      {"inner size", part + 5, 0xFF, "run past the end"},
      {"outer size", body_end - 1, 0x7F, "past the start of the tables"},
      {"program count", part + 7 + 4 + 1 + 4, 9, "at most 8 programs"},
  };
  for (const Case& c : cases)
    EXPECT_THAT(taxtest::DecodeDamaged(good, c.at, c.value), HasSubstr(c.message)) << c.what;
  // The flag on a module that has no part: its last bytes are read as a part, which fails.
  std::vector<uint8_t> plain = EncodeTaxModule(taxtest::FlatState(30700));
  EXPECT_NE(taxtest::DecodeDamaged(plain, 8, kProgramPartFlag), "");
}

}  // namespace
}  // namespace wl
