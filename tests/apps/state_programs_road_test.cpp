// A company with employees in three states, paid every Friday of 2026 through the wageline
// executable (one scripted run per pay day, with --date) with each state's settings in
// WAGELINE.STX: Ann in Pennsylvania (its employee UC on all wages), Ben in New York (DBL and
// PFL, above PFL's yearly maximum), Cora in New Jersey on a salary above every base (UI/WF/SWF,
// DI with the employer's share, FLI, and the social security wage base). Every figure is checked
// against sums worked out here from Tillbox's register (TILLBOX.REG) alone: the programs withheld
// at their own rates up to their own bases and nothing of one state withheld in another, the W-2s'
// box 14 lines and state lines, the EFW2 file's RS records, the state unemployment lists per
// state and Form 940's Schedule A.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "apps/launch_rig.h"
#include "data/records.h"
#include "data/settings_file.h"
#include "data/state_settings.h"
#include "host/tillbox.h"
#include "journal/journal_reader.h"
#include "reports/efw2.h"
#include "reports/efw2_validator.h"
#include "reports/form940.h"
#include "reports/form_check.h"
#include "reports/payroll_reports.h"
#include "reports/report_command.h"
#include "reports/report_fixture.h"
#include "reports/tax_forms.h"
#include "support/register_text.h"
#include "support/test_machine.h"
#include "tax/tax_test_support.h"

namespace wl {
namespace {

using F = EmployeeField;
using S = SettingsField;
namespace v = test::efw2;

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string IsoDay(const Date& d) { return IsoDate(d); }

EmployeeRecord Employee(const std::string& name, const std::string& ssn, const std::string& state,
                        const std::string& city) {
  EmployeeRecord e = TemplateRecord();
  ApplyNewEmployeeSettings(e, "01/02/26");
  e.Set(F::FullName, name);
  e.Set(F::Ssn, ssn);
  e.Set(F::Address1, "1 " + name.substr(0, name.find(' ')) + " St");
  e.Set(F::CityStateZip, city);
  e.Set(F::PayPeriod, "W");
  e.Set(F::FwhFilingStatus, "S");
  e.Set(F::FwhExemptions, "1");
  e.Set(F::SwhTable, state);
  e.Set(F::SwhFilingStatus, state == "NJ" ? "A" : "S");
  e.Set(F::SwhExemptions, "1");
  return e;
}

constexpr std::size_t kAnn = 0, kBen = 1, kCora = 2;
const char* const kNames[] = {"Ann Able", "Ben Brook", "Cora Cole"};
const char* const kStates[] = {"PA", "NY", "NJ"};

StateSetting State(const std::string& code, const std::string& wh, const std::string& ui,
                   const std::string& rate, Money base,
                   std::vector<std::pair<std::string, char>> programs) {
  StateSetting s;
  s.State = code;
  s.WithholdingAccount = wh;
  s.UnemploymentAccount = ui;
  s.SuiRate = rate;
  s.SuiBase = base;
  for (const auto& [id, choice] : programs) s.Programs.push_back({id, choice, "", ""});
  return s;
}

// The data directory: the shipped tables, the company (its own SUI lines, which no employee of
// these three states pays any more), the three employees and their states' settings.
void DataDir(const test::TempDir& dir) {
  std::vector<EmployeeRecord> staff;
  EmployeeRecord ann = Employee(kNames[kAnn], "201-11-1001", "PA", "Erie, PA 16501");
  ann.Set(F::PayRate1, "22.50");
  ann.Set(F::Rate1Hours, "40");
  EmployeeRecord ben = Employee(kNames[kBen], "201-11-1002", "NY", "Buffalo, NY 14201");
  ben.Set(F::YearlySalary, "104000");
  ben.Set(F::SalaryHours, "40");
  EmployeeRecord cora = Employee(kNames[kCora], "201-11-1003", "NJ", "Trenton, NJ 08601");
  cora.Set(F::YearlySalary, "260000");
  cora.Set(F::SalaryHours, "40");
  const EmployeeRecord templ = TemplateRecord();
  std::string file(templ.bytes.begin(), templ.bytes.end());
  for (const EmployeeRecord& e : {ann, ben, cora}) file.append(e.bytes.begin(), e.bytes.end());
  std::ofstream(dir / "WAGELINE.TXT", std::ios::binary) << file;

  CompanySettings company = DefaultSettings();
  company.Set(S::CompanyName, "Tri State Movers");
  company.Set(S::CompanyAddress, "9 Dock St");
  company.Set(S::CompanyCityStateZip, "Erie, PA 16501");
  company.Set(S::FederalId, "23-4567890");
  company.Set(S::StateId, "PA-55555");
  company.Set(S::VoucherChecks, "N");
  company.Set(S::FutaRate, "0.6");
  company.Set(S::FutaMax, "7000");
  company.Set(S::EmployeeSuiRate, "0.07");
  company.Set(S::EmployerSuiRate, "2.7");
  company.Set(S::EmployerSuiMax, "10000");
  std::ofstream(dir / "WAGELINE.SET", std::ios::binary)
      << std::string(company.bytes.begin(), company.bytes.end());
  const std::vector<uint8_t> tax = taxtest::ShippedTaxFile();
  std::ofstream(dir / "WAGELINE.DAT", std::ios::binary) << std::string(tax.begin(), tax.end());
  std::string names;
  for (const std::string& n : StandardPayrollNames()) names += n + "\r\n";
  std::ofstream(dir / "TILLBOX.CAT", std::ios::binary) << names;
  std::ofstream(dir / "WAGELINE.STX", std::ios::binary)
      << StateSettingLine(State("PA", "PA-1111-000", "PA-UC-2222", "3.5", 1000000, {{"uc", 'Y'}}))
      << StateSettingLine(
             State("NY", "NY-3333-000", "NY-UI-4444", "4.1", 1760000, {{"dbl", 'Y'}, {"pfl", 'Y'}}))
      << StateSettingLine(State("NJ", "NJ-5555-000", "NJ-UI-6666", "2.6825", 4480000,
                                {{"ui", 'Y'}, {"di", 'Y'}, {"fli", 'Y'}}));
}

// One run of the wageline executable on `day`: Tillbox's blank check, F7, and each of the three
// employees paid as the pop-up comes back for the next one; then out of both programs.
void PayDay(const test::TempDir& dir, const Date& day) {
  std::string keys = "wait 5\nkey Enter\nwait 5\nkey F7\nwait 5\n";
  for (int i = 0; i < 3; ++i) keys += "key Enter\nwait 3\nkey Ctrl-Enter\nwait 400\n";
  keys += "key Esc\nwait 3\nkey Esc\nwait 3\n";
  const test::Launched run = test::RunWagelineScript(dir.path(), IsoDay(day), keys);
  ASSERT_EQ(run.status, 0) << IsoDay(day) << "\n" << run.out << run.err;
}

// --- What the register says ---------------------------------------------------------------------

struct Check {
  std::string payee;
  std::map<std::string, Cents> employee;  // the employee's lines, by category or account
  std::map<std::string, Cents> company;   // the company's own lines (memo "Company ...")
  Cents Line(const std::string& name) const {
    auto it = employee.find(name);
    return it == employee.end() ? 0 : it->second;
  }
  Cents Company(const std::string& name) const {
    auto it = company.find(name);
    return it == company.end() ? 0 : it->second;
  }
};

std::vector<Check> Register(const std::string& text) {
  std::vector<Check> out;
  for (const test::RegisterEntry& e : test::ReadRegisterText(text)) {
    Check c{e.payee, {}, {}};
    for (const test::RegisterSplit& s : e.split)
      (s.memo.rfind("Company ", 0) == 0 ? c.company : c.employee)[s.category] += s.amount;
    out.push_back(std::move(c));
  }
  return out;
}

// The year's sums of each employee from the register.
struct Year {
  Cents gross = 0;
  std::map<std::string, Cents> withheld;  // by account, as amounts withheld (positive)
  std::map<std::string, Cents> employer;  // the employer's shares, by category
  int checks = 0;
};
std::map<std::string, Year> Sums(const std::vector<Check>& checks) {
  std::map<std::string, Year> out;
  for (const Check& c : checks) {
    Year& y = out[c.payee];
    ++y.checks;
    y.gross += c.Line("Payroll:Gross");
    for (const auto& [name, amount] : c.employee)
      if (name.rfind("[Payroll-", 0) == 0) y.withheld[name] -= amount;
    for (const auto& [name, amount] : c.company)
      if (name.rfind("Payroll:Comp ", 0) == 0) y.employer[name] += amount;
  }
  return out;
}

Cents Rounded(int64_t num, int64_t den) { return (num * 2 + den) / (den * 2); }

// A rate in millionths on each of 52 weekly pays of `wages` up to a yearly base (0: none), each
// pay rounded to the cent.
Cents PerPay(Cents wages, Cents base, int64_t millionths) {
  Cents sum = 0, so_far = 0;
  for (int week = 0; week < 52; ++week) {
    const Cents taxable = base == 0 ? wages : std::clamp<Cents>(base - so_far, 0, wages);
    so_far += wages;
    sum += Rounded(taxable * millionths, 1000000);
  }
  return sum;
}

class StatesRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    DataDir(*dir_);
    Date d{2026, 1, 2};
    for (int week = 0; week < 52; ++week, d = test::AddDays(d, 7)) {
      PayDay(*dir_, d);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Report(std::vector<std::string> args, int want = kReportOk) {
    args.insert(args.begin(), {"--dir", dir_->path().string(), "--wide"});
    std::ostringstream out, err;
    EXPECT_EQ(RunReportCommand(args, out, err), want) << err.str();
    return out.str();
  }
  static test::TempDir* dir_;
};
test::TempDir* StatesRoad::dir_ = nullptr;

TEST_F(StatesRoad, EachStateWithholdsItsOwnProgramsAtItsRatesUpToItsBases) {
  ASSERT_NE(dir_, nullptr);
  const std::vector<Check> checks = Register(ReadAll(*dir_ / "TILLBOX.REG"));
  ASSERT_EQ(checks.size(), 3u * 52);
  const std::map<std::string, Year> sums = Sums(checks);
  const Year& ann = sums.at(kNames[kAnn]);
  const Year& ben = sums.at(kNames[kBen]);
  const Year& cora = sums.at(kNames[kCora]);
  EXPECT_EQ(ann.gross, 52 * 90000);
  EXPECT_EQ(ben.gross, 52 * 200000);
  EXPECT_EQ(cora.gross, 52 * 500000);

  struct Case {
    const char* what;
    Cents got, want;
  };
  const Case cases[] = {
      // Pennsylvania's UC: 0.07 % of all wages, 0.63 a week, no base.
      {"PA UC", ann.withheld.at("[Payroll-PAUC]"), PerPay(90000, 0, 700)},
      // New York's DBL: 0.5 % of 2,000.00, at most 0.60 a week.
      {"NY DBL", ben.withheld.at("[Payroll-NYDBL]"), 52 * 60},
      // New York's PFL: 0.432 % a week until the year's 411.91.
      {"NY PFL", ben.withheld.at("[Payroll-NYPFL]"), 41191},
      // New Jersey: UI/WF/SWF 0.425 % up to 44,800.00; DI 0.19 % and FLI 0.23 % up to
      // 171,100.00, to the published maxima; the employer's DI 0.5 % up to 44,800.00.
      {"NJ UI/WF/SWF", cora.withheld.at("[Payroll-NJUI]"), 19040},
      {"NJ DI", cora.withheld.at("[Payroll-NJDI]"), 32509},
      {"NJ FLI", cora.withheld.at("[Payroll-NJFLI]"), 39353},
      {"NJ DI employer", cora.employer.at("Payroll:Comp NJDI"), 22400},
      // The employer's SUI at each state's own rate up to its own base.
      {"PA SUI", ann.employer.at("Payroll:Comp SUI"), PerPay(90000, 1000000, 35000)},
      {"NY SUI", ben.employer.at("Payroll:Comp SUI"), PerPay(200000, 1760000, 41000)},
      {"NJ SUI", cora.employer.at("Payroll:Comp SUI"), PerPay(500000, 4480000, 26825)},
      // Rounded a pay at a time, 2.6825 % of the base comes to 0.04 more than of it at once.
      {"NJ SUI, the year", cora.employer.at("Payroll:Comp SUI") - 4,
       Rounded(Cents{4480000} * 26825, 1000000)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  // Nothing of one state is withheld in another, and no employee SUI of Set Up Company's 0.07 %.
  for (const auto& [payee, year] : sums) {
    SCOPED_TRACE(payee);
    EXPECT_EQ(year.withheld.count("[Payroll-SUI]"), 0u);
    EXPECT_EQ(year.withheld.count("[Payroll-SDI]"), 0u);
    const std::string state = payee == kNames[kAnn] ? "PA" : payee == kNames[kBen] ? "NY" : "NJ";
    for (const auto& [account, amount] : year.withheld) {
      if (account.rfind("[Payroll-SWH", 0) == 0 || account == "[Payroll-FWH]" ||
          account == "[Payroll-FICA]" || account == "[Payroll-MCARE]")
        continue;
      EXPECT_EQ(account.substr(9, 2), state) << account;
    }
    EXPECT_EQ(year.checks, 52);
  }
}

// The W-2 of each employee: box 14 a line per program with the state's own label, boxes 15 to
// 17 with each state's ID; the EFW2 file's RS records with each state's ID; all as the register
// has them.
TEST_F(StatesRoad, TheFormsCarryEachStatesProgramsAndIds) {
  ASSERT_NE(dir_, nullptr);
  const std::map<std::string, Year> sums = Sums(Register(ReadAll(*dir_ / "TILLBOX.REG")));
  ReportInput in;
  ASSERT_EQ(LoadReportInput(dir_->path(), in), "");
  FormCheck check;
  const W2Year w = ComputeW2(in, 2026, &check);
  EXPECT_FALSE(check.Refuses()) << check.Problems[0].Text;
  ASSERT_EQ(w.Statements.size(), 3u);
  const std::map<std::string, std::vector<std::pair<std::string, std::string>>> box14 = {
      {kNames[kAnn], {{"PA UC", "[Payroll-PAUC]"}}},
      {kNames[kBen], {{"SDI", "[Payroll-NYDBL]"}, {"PFL", "[Payroll-NYPFL]"}}},
      {kNames[kCora],
       {{"UI/WF/SWF", "[Payroll-NJUI]"}, {"DI", "[Payroll-NJDI]"}, {"FLI", "[Payroll-NJFLI]"}}}};
  const std::map<std::string, std::string> ids = {
      {"PA", "PA-1111-000"}, {"NY", "NY-3333-000"}, {"NJ", "NJ-5555-000"}};
  for (const W2Statement& s : w.Statements) {
    SCOPED_TRACE(s.Name);
    const Year& y = sums.at(s.Name);
    std::vector<std::pair<std::string, Cents>> want, got;
    for (const auto& [label, account] : box14.at(s.Name))
      want.emplace_back(label, y.withheld.at(account));
    for (const W2Amount& a : s.Box14) got.emplace_back(a.Label, a.Amount);
    EXPECT_EQ(got, want) << "box 14";
    ASSERT_EQ(s.States.size(), 1u);
    const std::string state = s.States[0].Code;
    EXPECT_EQ(s.States[0].Id, ids.at(state)) << "box 15";
    EXPECT_EQ(s.States[0].Wages, y.gross) << "box 16";
    EXPECT_EQ(s.States[0].Tax, y.withheld.at("[Payroll-SWH" + state + "]")) << "box 17";
  }
  // The W-2 report's spreadsheet table of box 14.
  const std::string csv = Report({"w2", "--year", "2026", "--csv", "--csv-table", "box14"});
  EXPECT_NE(csv.find("Cora Cole,XXX-XX-1003,UI/WF/SWF,190.40"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Ben Brook,XXX-XX-1002,PFL,411.91"), std::string::npos) << csv;

  const std::string file = (dir_->path() / "W2REPORT").string();
  Report({"w2", "--year", "2026", "--efw2", file, "--bso-user-id", "TS12CD34", "--contact-name",
          "Pat Payroll", "--contact-phone", "8145550100", "--contact-email", "pay@tri.example"});
  const v::Validation val = v::Validate(ReadAll(file));
  for (const std::string& e : val.Errors) ADD_FAILURE() << e;
  std::map<std::string, std::string> rs_ids;  // by the RS record's state code
  for (const v::Record& r : val.Records)
    if (r.Id == "RS")
      rs_ids[std::to_string(r.Number("State Code"))] = r.Text("State Employer Account Number");
  EXPECT_EQ(rs_ids, (std::map<std::string, std::string>{
                        {"42", "PA-1111-000"}, {"36", "NY-3333-000"}, {"34", "NJ-5555-000"}}));
}

// The state unemployment lists: one per state, each with its own account number, wage base and
// rate, and its employee's wages, taxable wages and SUI as the register has them.
TEST_F(StatesRoad, EachStatesUnemploymentListHasItsOwnAccountBaseAndRate) {
  ASSERT_NE(dir_, nullptr);
  const std::map<std::string, Year> sums = Sums(Register(ReadAll(*dir_ / "TILLBOX.REG")));
  ReportInput in;
  ASSERT_EQ(LoadReportInput(dir_->path(), in), "");
  Cents q1_wages[3] = {13 * 90000, 13 * 200000, 13 * 500000};
  const std::vector<StateWageList> lists = ComputeStateWages(in, Quarter{2026, 1});
  ASSERT_EQ(lists.size(), 3u);
  struct Want {
    const char* state;
    const char* account;
    Cents base;
    const char* rate;
    std::size_t who;
    Cents taxable;
  };
  const Want wants[] = {{"NJ", "NJ-UI-6666", 4480000, "2.6825", kCora, 4480000},
                        {"NY", "NY-UI-4444", 1760000, "4.1", kBen, 1760000},
                        {"PA", "PA-UC-2222", 1000000, "3.5", kAnn, 1000000}};
  for (std::size_t i = 0; i < 3; ++i) {
    const Want& want = wants[i];
    const StateWageList& l = lists[i];
    SCOPED_TRACE(want.state);
    EXPECT_EQ(l.State, want.state);
    EXPECT_EQ(l.Account, want.account);
    EXPECT_EQ(l.Base, want.base);
    EXPECT_EQ(l.Rate, want.rate);
    ASSERT_EQ(l.Lines.size(), 1u);
    EXPECT_EQ(l.Lines[0].Gross, q1_wages[want.who]);
    EXPECT_EQ(l.Lines[0].Taxable, std::min(want.taxable, q1_wages[want.who]));
  }
  // The year's employer SUI of each state's list is the register's, and the employee's share of
  // Pennsylvania and New Jersey is their unemployment program.
  Cents employer[3] = {}, employee[3] = {};
  for (int q = 1; q <= 4; ++q)
    for (const StateWageList& l : ComputeStateWages(in, Quarter{2026, q})) {
      const std::size_t who = l.State == "PA" ? kAnn : l.State == "NY" ? kBen : kCora;
      employer[who] += l.Total.EmployerSui;
      employee[who] += l.Total.EmployeeSui;
    }
  for (std::size_t who : {kAnn, kBen, kCora}) {
    const Year& y = sums.at(kNames[who]);
    SCOPED_TRACE(kNames[who]);
    EXPECT_EQ(employer[who], y.employer.at("Payroll:Comp SUI"));
    const char* ui = who == kAnn ? "[Payroll-PAUC]" : who == kCora ? "[Payroll-NJUI]" : nullptr;
    EXPECT_EQ(employee[who], ui == nullptr ? 0 : y.withheld.at(ui));
  }
  const std::string text = Report({"state-ui", "--quarter", "2026Q1"});
  EXPECT_NE(text.find("NJ-UI-6666"), std::string::npos) << text;
  EXPECT_NE(text.find("44,800.00"), std::string::npos) << text;
  EXPECT_NE(text.find("2.6825%"), std::string::npos) << text;
}

// Form 940's Schedule A names every state where FUTA wages were paid, each with its FUTA wages.
TEST_F(StatesRoad, ScheduleANamesEveryStateOfTheFutaWages) {
  ASSERT_NE(dir_, nullptr);
  ReportInput in;
  ASSERT_EQ(LoadReportInput(dir_->path(), in), "");
  const Form940 f = Compute940(in, 2026);
  EXPECT_TRUE(f.Line1b) << "a multi-state employer";
  std::map<std::string, Cents> states;
  for (const ScheduleAState& l : f.ScheduleA) states[l.State] = l.FutaWages;
  EXPECT_EQ(states, (std::map<std::string, Cents>{{"NJ", 700000}, {"NY", 700000}, {"PA", 700000}}));
  const std::string rec = Report({"reconcile", "--year", "2026"});
  EXPECT_NE(rec.find("No differences."), std::string::npos) << rec;
}

// The register writes its rows from the few keys a row shows of each line, its totals from the
// whole lines: the programs withheld are among those keys, so the rows add up to the totals and
// each state's programs show in its employee's SDI or SUI. A second run, which reads the
// journal's index, prints every report as one without the index.
TEST_F(StatesRoad, TheRegistersRowsAndTheIndexCarryThePrograms) {
  ASSERT_NE(dir_, nullptr);
  ReportInput in;
  ASSERT_EQ(LoadReportInput(dir_->path(), in), "");
  const wl::Report r = RegisterReport(in, {2026, 1, 1}, {2026, 12, 31});
  ASSERT_FALSE(r.Tables.empty());
  const Table& t = r.Tables[0];
  ASSERT_EQ(t.Rows.size(), 3u * 52 + 1);
  auto column = [&](const std::string& name) {
    const auto it = std::find(t.Headers.begin(), t.Headers.end(), name);
    EXPECT_NE(it, t.Headers.end()) << name;
    return static_cast<std::size_t>(it - t.Headers.begin());
  };
  std::map<std::string, std::map<std::string, Cents>> by_employee;
  for (const std::string name : {"SDI", "SUI", "Employer"}) {
    const std::size_t c = column(name);
    Cents rows = 0;
    for (std::size_t i = 0; i + 1 < t.Rows.size(); ++i) {
      rows += t.Rows[i][c].Value;
      by_employee[t.Rows[i][1].Text][name] += t.Rows[i][c].Value;
    }
    EXPECT_EQ(rows, t.Rows.back()[c].Value) << name;
  }
  EXPECT_GT(by_employee[kNames[kAnn]]["SUI"], 0) << "Pennsylvania's UC";
  EXPECT_GT(by_employee[kNames[kBen]]["SDI"], 0) << "New York's DBL and PFL";
  EXPECT_GT(by_employee[kNames[kCora]]["SUI"], 0) << "New Jersey's UI/WF/SWF";
  EXPECT_GT(by_employee[kNames[kCora]]["SDI"], 0) << "New Jersey's DI and FLI";

  test::TempDir cache;
  const std::vector<std::vector<std::string>> reports = {
      {"register", "--from", "2026-01-01", "--to", "2026-12-31"},
      {"941", "--quarter", "2026Q3"},
      {"940", "--year", "2026"},
      {"w2", "--year", "2026"},
      {"state-ui", "--quarter", "2026Q4"},
      {"reconcile", "--year", "2026"},
  };
  for (const std::vector<std::string>& args : reports) {
    SCOPED_TRACE(args[0]);
    std::vector<std::string> cached = args, uncached = args;
    cached.insert(cached.end(), {"--cache-dir", cache.path().string()});
    uncached.push_back("--no-cache");
    const std::string without = Report(uncached);
    EXPECT_EQ(Report(cached), without);  // makes the index (or extends it)
    EXPECT_EQ(Report(cached), without);  // reads from it
  }
}

}  // namespace
}  // namespace wl
