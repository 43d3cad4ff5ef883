// A year-end over a year of payroll through the whole machine: four employees paid every Friday
// of 2026 in Pennsylvania and New Jersey (each state's ID from Set Up Company and WAGELINE.STX),
// one with overtime at the overtime rate and a 401(k), one a server with cash tips every week
// and a section 125 premium, one above the social security wage base, one with a hand edit and
// a Clear Last Payroll (paid, taken back, paid again). Every check is typed into the host and
// recorded in TILLBOX.REG.
//
// Every box of the W-2s and the W-3, and every field of the EFW2 file by its name, is checked
// against sums worked out here from the register alone; the EFW2 file passes the validator
// written from the publication (efw2_validator.h). Then each kind of trouble (a journal line
// removed, one written twice, one damaged, a check taken back that stays in the register) makes
// every form refuse with its reason, and the reconciliation exit 1 naming it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "data/employee_extras.h"
#include "data/state_settings.h"
#include "host/tillbox.h"
#include "payrun/payrun_rig.h"
#include "payrun/road_rig.h"
#include "reports/efw2.h"
#include "reports/efw2_validator.h"
#include "reports/form_check.h"
#include "reports/report_command.h"
#include "resident/wageline.h"
#include "support/register_text.h"
#include "tax/tax_test_support.h"

namespace wl::payruntest {
namespace {

namespace k = test::keys;
namespace v = test::efw2;

constexpr int kWeeks = 52;
constexpr int kHandEditWeek = 19;
constexpr int kClearLastWeek = 29;
constexpr std::size_t kAnn = 0, kBen = 1, kCora = 2, kDan = 3;

Date Friday(int week) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  Date d{2026, 1, 2};
  for (int n = 7 * week; n > 0; --n)
    if (++d.day > kDays[d.month - 1]) {
      d.day = 1;
      ++d.month;
    }
  return d;
}
std::string HostDate(const Date& d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.month, d.day, d.year % 100);
  return buf;
}
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// Ben's cash tips of a week: 180.00 and 2.50 more each week.
Cents TipsOf(int week) { return 18000 + 250 * week; }

EmployeeRecord Employee(const std::string& name, const std::string& ssn, const std::string& no,
                        const std::string& state) {
  EmployeeRecord r = TemplateRecord();
  ApplyNewEmployeeSettings(r, "01/02/26");
  r.Set(F::FullName, name);
  r.Set(F::Ssn, ssn);
  r.Set(F::EmployeeNo, no);
  r.Set(F::Address1, "1 " + name.substr(0, name.find(' ')) + " St");
  r.Set(F::CityStateZip, state == "NJ" ? "Trenton, NJ 08601" : "Erie, PA 16501");
  r.Set(F::Memo, "Payroll");
  r.Set(F::PayPeriod, "W");
  r.Set(F::FwhFilingStatus, "S");
  r.Set(F::FwhExemptions, "1");
  r.Set(F::SwhTable, state);
  r.Set(F::SwhFilingStatus, state == "NJ" ? "A" : "S");
  r.Set(F::SwhExemptions, "1");
  return r;
}

std::vector<EmployeeRecord> Staff() {
  EmployeeRecord ann = Employee("Ann Able", "201-11-1001", "0001", "PA");
  ann.Set(F::PayRate1, "22.50");
  ann.Set(F::Rate1Hours, "40");
  ann.Set(F::PayRate2, "33.75");  // time and a half: the overtime rate (ot.rate=2)
  ann.Set(F::Rate2Hours, "5");
  ann.Set(F::EmployeeDed1, "50.00");
  ann.Set(F::EmployeeDed1Acct, "401K");
  ann.SetWord(F::Ded1TaxMask, 0x05);  // before FWH and LWH: Pennsylvania taxes a deferral
  ann.Set(F::Ded1W2Code, "D");
  EmployeeRecord ben = Employee("Ben Brook", "201-11-1002", "0002", "NJ");
  ben.Set(F::PayRate1, "5.00");
  ben.Set(F::Rate1Hours, "30");
  ben.Set(F::EmployeeDed1, "20.00");
  ben.Set(F::EmployeeDed1Acct, "SEC125");
  ben.SetWord(F::Ded1TaxMask, 0xFF);  // a cafeteria plan's premium: before every tax
  EmployeeRecord cora = Employee("Cora Cole", "201-11-1003", "0003", "PA");
  cora.Set(F::YearlySalary, "260000");
  cora.Set(F::SalaryHours, "40");
  EmployeeRecord dan = Employee("Dan Dale", "201-11-1004", "0004", "NJ");
  dan.Set(F::PayRate1, "18.00");
  dan.Set(F::Rate1Hours, "40");
  return {ann, ben, cora, dan};
}

CompanySettings Company() {
  CompanySettings c = DefaultSettings();
  c.Set(S::CompanyName, "Harbor Grill LLC");
  c.Set(S::CompanyAddress, "9 Dock St");
  c.Set(S::CompanyCityStateZip, "Erie, PA 16501");
  c.Set(S::FederalId, "23-4567890");
  c.Set(S::StateId, "PA-55555");
  c.Set(S::VoucherChecks, "N");
  c.Set(S::FutaRate, "0.6");
  c.Set(S::FutaMax, "7000");
  c.Set(S::EmployerSuiRate, "2.7");
  c.Set(S::EmployerSuiMax, "10000");
  return c;
}

struct Year {
  test::TempDir dir;
  std::vector<EmployeeRecord> staff = Staff();

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Name(std::size_t i) const { return std::string(staff[i].Trimmed(F::FullName)); }

  Year() {
    Write("WAGELINE.TXT", EmployeeFileBytes(staff));
    Write("WAGELINE.SET", RecordBytes(Company()));
    Write("WAGELINE.DAT", taxtest::AsString(taxtest::ShippedTaxFile()));
    std::string names;
    for (const std::string& n : StandardPayrollNames()) names += n + "\r\n";
    Write("TILLBOX.CAT", names + "[Payroll-401K]\r\n[Payroll-SEC125]\r\n");
    StateSetting nj;
    nj.State = "NJ";
    nj.WithholdingAccount = "NJ-0001-222";
    nj.SuiRate = "2.6825";
    nj.SuiBase = 4480000;
    Write("WAGELINE.STX", StateSettingLine(nj));
    MachineConfig cfg;
    cfg.drive_c = dir.path();
    Machine m(cfg);
    CompanionFile extras;
    SetNumberCount(extras, 4);
    PutExtras(extras, "0001", EmployeeExtras{{{"ot.rate", "2"}}});
    PutExtras(extras, "0002", EmployeeExtras{{{"tips.occupations", "102"}}});
    EXPECT_TRUE(WriteEmployeeExtras(m.dos(), extras));
  }

  bool PayDay(int week) {
    CueFrontend cues;
    MachineConfig cfg;
    cfg.drive_c = dir.path();
    cfg.fixed_date = Friday(week);
    Machine m(cfg, &cues);
    m.dos().RegisterProgram("WAGELINE", WagelineProgram());
    m.dos().RegisterProgram("TILLBOX", TillboxProgram());
    cues.Press(k::Enter(), HostMenu());
    cues.Press(k::F(7), BlankCheck());
    for (std::size_t i = 0; i < staff.size(); ++i) {
      cues.Press(k::Enter(), OnEmployee(Name(i)));
      if (i == kBen) {
        cues.Press(k::Ctrl('T'), Paying(Name(i)));
        cues.Type(CentsToText(static_cast<Money>(TipsOf(week))));
        cues.Press(k::CtrlEnter());
      }
      cues.Press(k::CtrlEnter(), Paying(Name(i)));
    }
    const std::string last = Name(kDan);
    if (week == kClearLastWeek) {
      // Dan, paid today: Clear Last Payroll, then the check again.
      cues.Press(k::Enter(), OnEmployee(last));
      cues.Press(test::Ascii('1'), RowHas(10, "Payroll Already Computed"));
      cues.Press(k::CtrlEnter(), Paying(last));
    }
    if (week == kHandEditWeek) {
      // Edit Employee, Ctrl-Y, the sixth total (SDI) typed, done twice.
      cues.Press(k::Ctrl('E'), OnEmployee(last));
      cues.Press(k::Ctrl('Y'), RowHas(4, "Edit Employee"));
      for (int t = 0; t < 5; ++t) cues.Press(k::Tab(), t == 0 ? YtdScreen(true) : nullptr);
      cues.Press(k::CtrlBackspace());
      cues.Type("12.34");
      cues.Press(k::CtrlEnter());
      cues.Press(k::CtrlEnter(), YtdScreen(false));
    }
    cues.Press(k::Esc(), OnEmployee(last));
    cues.Press(k::Esc(), BlankCheck());
    cues.Press(k::Esc(), HostMenu());
    try {
      m.dos().Exec("WAGELINE", "");
      m.dos().Exec("TILLBOX", "");
    } catch (const MachineHalt&) {
      ADD_FAILURE() << "pay day " << IsoDate(Friday(week)) << " stopped";
      return false;
    }
    return cues.Done();
  }
};

// --- What the register says --------------------------------------------------------------------

struct Check {
  Date date;
  std::string payee;
  std::map<std::string, Cents> lines;  // the employee's, by category or account
  Cents Line(const std::string& category) const {
    auto it = lines.find(category);
    return it == lines.end() ? 0 : it->second;
  }
};

// The register's checks with the employee's lines: the memo tells a company pair's own line
// from the employee's.
std::vector<Check> Register(const std::string& text) {
  std::vector<Check> out;
  for (const test::RegisterEntry& e : test::ReadRegisterText(text)) {
    Check c{e.date, e.payee, {}};
    for (const test::RegisterSplit& s : e.split)
      if (s.memo.rfind("Company ", 0) != 0) c.lines[s.category] += s.amount;
    out.push_back(std::move(c));
  }
  return out;
}

// Each employee's W-2, worked out from their checks and what is known of each line.
struct Expected {
  Cents box1 = 0, box2 = 0, box3 = 0, box4 = 0, box5 = 0, box6 = 0, box7 = 0, d = 0, tp = 0, tt = 0,
        state_wages = 0, state_tax = 0;
  int checks = 0;
};

std::map<std::string, Expected> Work(const std::vector<Check>& checks) {
  std::map<std::string, Expected> out;
  std::map<std::string, Cents> ss_so_far;
  for (const Check& c : checks) {
    Expected& x = out[c.payee];
    const Cents gross = c.Line("Payroll:Gross"), tips = c.Line("Payroll:Tips");
    const Cents k401 = -c.Line("[Payroll-401K]"), sec125 = -c.Line("[Payroll-SEC125]");
    Cents swh = 0;
    for (const auto& [name, amount] : c.lines)
      if (name.rfind("[Payroll-SWH", 0) == 0) swh -= amount;
    const Cents ss_wages = gross - sec125;  // the 401(k) stays in social security's wages
    Cents& so_far = ss_so_far[c.payee];
    const Cents taxable = std::clamp<Cents>(18450000 - so_far, 0, ss_wages + tips);
    so_far += ss_wages + tips;
    const Cents wages_part = std::min(ss_wages, taxable);
    x.box1 += gross + tips - k401 - sec125;
    x.box2 += -c.Line("[Payroll-FWH]");
    x.box3 += wages_part;
    x.box4 += -c.Line("[Payroll-FICA]");
    x.box5 += gross + tips - sec125;
    x.box6 += -c.Line("[Payroll-MCARE]");
    x.box7 += taxable - wages_part;
    x.d += k401;
    x.tp += tips;
    // The overtime rate (5 hours at 33.75, 1.5 times 22.50): half the regular rate is
    // qualified, 5 x 11.25.
    if (c.payee == "Ann Able") x.tt += 5625;
    x.state_wages += gross + tips - sec125;
    x.state_tax += swh;
    ++x.checks;
  }
  return out;
}

// The year run once for all the tests of this file (the machine pays 208 checks).
class YearEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    year_ = new Year();
    for (int week = 0; week < kWeeks; ++week)
      if (!year_->PayDay(week)) {
        ADD_FAILURE() << "week " << week;
        return;
      }
  }
  static void TearDownTestSuite() {
    delete year_;
    year_ = nullptr;
  }
  static Year* year_;

  struct Outcome {
    int status = 0;
    std::string out, err;
  };
  static Outcome Run(const std::filesystem::path& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", dir.string()});
    std::ostringstream out, err;
    const int status = RunReportCommand(args, out, err);
    return {status, out.str(), err.str()};
  }
  // A copy of the year's data directory.
  static void CopyTo(const std::filesystem::path& to) {
    for (const auto& entry : std::filesystem::directory_iterator(year_->dir.path()))
      std::filesystem::copy_file(entry.path(), to / entry.path().filename());
  }
  // The register with Dan's first check of the Clear Last Payroll day voided (as the user does
  // in the host).
  static std::string VoidedRegister() {
    const std::string reg = year_->Read("TILLBOX.REG");
    const std::size_t at = reg.find("C\t" + HostDate(Friday(kClearLastWeek)) + "\tDan Dale\t");
    const std::size_t next = reg.find("\r\nC\t", at);
    return reg.substr(0, at) + reg.substr(next + 2);
  }
};
Year* YearEnd::year_ = nullptr;

std::vector<std::string> Efw2Args(const std::string& file) {
  return {"w2",
          "--year",
          "2026",
          "--efw2",
          file,
          "--bso-user-id",
          "HG12CD34",
          "--contact-name",
          "Pat Payroll",
          "--contact-phone",
          "8145550100",
          "--contact-email",
          "pay@harbor.example"};
}

TEST_F(YearEnd, TheW2sTheW3AndTheWageFileAgreeWithTheRegister) {
  ASSERT_NE(year_, nullptr);
  test::TempDir dir;
  CopyTo(dir.path());
  // Before Dan's first check of the Clear Last Payroll day is voided, every form refuses it.
  const Outcome before = Run(dir.path(), {"w2", "--year", "2026"});
  EXPECT_EQ(before.status, kReportFailed);
  EXPECT_NE(before.err.find("Tillbox's check to Dan Dale"), std::string::npos) << before.err;
  std::ofstream(dir / "TILLBOX.REG", std::ios::binary) << VoidedRegister();

  const std::vector<Check> checks = Register(VoidedRegister());
  ASSERT_EQ(checks.size(), 4u * kWeeks);
  const std::map<std::string, Expected> x = Work(checks);

  ReportInput in;
  ASSERT_EQ(LoadReportInput(dir.path(), in), "");
  FormCheck check;
  const W2Year w = ComputeW2(in, 2026, &check);
  EXPECT_FALSE(check.Refuses()) << check.Problems[0].Text;
  EXPECT_TRUE(check.RegisterCompared);
  ASSERT_EQ(w.Statements.size(), 4u);
  Expected sum;
  for (const W2Statement& s : w.Statements) {
    SCOPED_TRACE(s.Name);
    const Expected& e = x.at(s.Name);
    auto code = [&](const char* c) {
      auto it = s.Box12.find(c);
      return it == s.Box12.end() ? Cents{0} : it->second;
    };
    const struct {
      const char* box;
      Cents got, want;
    } boxes[] = {
        {"1", s.Box1, e.box1},
        {"2", s.Box2, e.box2},
        {"3", s.Box3, e.box3},
        {"4", s.Box4, e.box4},
        {"5", s.Box5, e.box5},
        {"6", s.Box6, e.box6},
        {"7", s.Box7, e.box7},
        {"12 D", code("D"), e.d},
        {"12 TP", code("TP"), e.tp},
        {"12 TT", code("TT"), e.tt},
        {"16", s.States.at(0).Wages, e.state_wages},
        {"17", s.States.at(0).Tax, e.state_tax},
    };
    for (const auto& b : boxes) EXPECT_EQ(b.got, b.want) << "box " << b.box;
    EXPECT_EQ(s.RetirementPlan, s.Name == "Ann Able") << "box 13: the 401(k)";
    EXPECT_EQ(s.Box14b,
              s.Name == "Ben Brook" ? std::vector<std::string>{"102"} : std::vector<std::string>{});
    EXPECT_EQ(s.States.at(0).Id, s.States[0].Code == "NJ" ? "NJ-0001-222" : "PA-55555") << "box 15";
    // The hand edit gave each tax's wages (the window beside Edit Year to Date): it reaches the
    // forms, its SDI box 14a.
    EXPECT_FALSE(s.ChangedOutsidePaychecks);
    if (s.Name == "Dan Dale") {
      const EmployeeRecord* rec = FindEmployeeRecord(in, s.Key);
      ASSERT_NE(rec, nullptr);
      Cents sdi = 0;
      for (const W2Amount& a : s.Box14)
        if (a.Label.ends_with("SDI")) sdi += a.Amount;
      EXPECT_EQ(sdi, RecordTotals(*rec)[static_cast<std::size_t>(YtdItem::kSdi)]) << "box 14a";
    }
    sum.box1 += e.box1, sum.box2 += e.box2, sum.box3 += e.box3, sum.box4 += e.box4;
    sum.box5 += e.box5, sum.box6 += e.box6, sum.box7 += e.box7, sum.d += e.d;
    sum.state_wages += e.state_wages, sum.state_tax += e.state_tax;
  }
  EXPECT_EQ(x.at("Cora Cole").box3, 18450000) << "the wage base";
  EXPECT_GT(x.at("Ben Brook").box7, 0);
  const W3Totals& t = w.Totals;
  EXPECT_EQ(t.Forms, 4);
  for (const auto& [box, got, want] :
       std::vector<std::tuple<const char*, Cents, Cents>>{{"1", t.Box1, sum.box1},
                                                          {"2", t.Box2, sum.box2},
                                                          {"3", t.Box3, sum.box3},
                                                          {"4", t.Box4, sum.box4},
                                                          {"5", t.Box5, sum.box5},
                                                          {"6", t.Box6, sum.box6},
                                                          {"7", t.Box7, sum.box7},
                                                          {"12a", t.Box12a, sum.d},
                                                          {"16", t.Box16, sum.state_wages},
                                                          {"17", t.Box17, sum.state_tax}})
    EXPECT_EQ(got, want) << "W-3 box " << box;
  EXPECT_EQ(t.Box15, "X");

  // The wage file, through wlreport, checked by the validator and then field by field.
  const std::string file = (dir / "W2REPORT").string();
  const Outcome efw2 = Run(dir.path(), Efw2Args(file));
  ASSERT_EQ(efw2.status, kReportOk) << efw2.err;
  EXPECT_EQ(efw2.err, "");
  std::ifstream f(file, std::ios::binary);
  const v::Validation val = v::Validate(std::string(std::istreambuf_iterator<char>(f), {}));
  for (const std::string& e : val.Errors) ADD_FAILURE() << e;
  std::map<std::string, std::vector<const v::Record*>> by_employee;  // RW, RO, RS, by last name
  std::string current;
  for (const v::Record& r : val.Records) {
    if (r.Id == "RW") current = r.Text("Employee Last Name");
    if (r.Id == "RW" || r.Id == "RO" || r.Id == "RS") by_employee[current].push_back(&r);
  }
  ASSERT_EQ(by_employee.size(), 4u);
  for (const auto& [name, e] : x) {
    SCOPED_TRACE(name);
    const std::string last = name == "Ann Able"    ? "ABLE"
                             : name == "Ben Brook" ? "BROOK"
                             : name == "Cora Cole" ? "COLE"
                                                   : "DALE";
    const std::vector<const v::Record*>& recs = by_employee.at(last);
    const v::Record& rw = *recs.at(0);
    const v::Record* ro = nullptr;
    const v::Record* rs = nullptr;
    for (const v::Record* r : recs) {
      if (r->Id == "RO") ro = r;
      if (r->Id == "RS") rs = r;
    }
    const struct {
      const char* field;
      Cents want;
    } rw_fields[] = {
        {"Wages, Tips and Other Compensation", e.box1},
        {"Federal Income Tax Withheld", e.box2},
        {"Social Security Wages", e.box3},
        {"Social Security Tax Withheld", e.box4},
        {"Medicare Wages and Tips", e.box5},
        {"Medicare Tax Withheld", e.box6},
        {"Social Security Tips", e.box7},
        {"Deferred Compensation Contributions to Section 401(k)", e.d},
    };
    for (const auto& fd : rw_fields) EXPECT_EQ(rw.Number(fd.field), fd.want) << fd.field;
    EXPECT_EQ(rw.Text("Employee First Name"), Upper(name.substr(0, name.find(' '))));
    EXPECT_EQ(rw.Text("Retirement Plan Indicator"), name == "Ann Able" ? "1" : "0");
    EXPECT_EQ(rw.Text("Primary Treasury Tipped Occupation Code"), name == "Ben Brook" ? "102" : "");
    ASSERT_EQ(ro != nullptr, e.tp != 0 || e.tt != 0) << "an RO record only with its amounts";
    if (ro != nullptr) {
      EXPECT_EQ(ro->Number("Cash Tips Reported to the Employer"), e.tp);
      EXPECT_EQ(ro->Number("Qualified Overtime Compensation"), e.tt);
    }
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->Number("State Taxable Wages"), e.state_wages);
    EXPECT_EQ(rs->Number("State Income Tax Withheld"), e.state_tax);
    const bool nj = name == "Ben Brook" || name == "Dan Dale";
    EXPECT_EQ(rs->Number("State Code"), nj ? 34 : 42);
    EXPECT_EQ(rs->Text("State Employer Account Number"), nj ? "NJ-0001-222" : "PA-55555");
  }
  const v::Record& rt = *std::find_if(val.Records.begin(), val.Records.end(),
                                      [](const v::Record& r) { return r.Id == "RT"; });
  EXPECT_EQ(rt.Number("Wages, Tips and Other Compensation"), sum.box1);
  EXPECT_EQ(rt.Number("Social Security Tips"), sum.box7);
  EXPECT_EQ(val.Records.back().Number("Number of RW Records"), 4);

  // And the reconciliation finds nothing.
  const Outcome r = Run(dir.path(), {"reconcile", "--year", "2026"});
  EXPECT_EQ(r.status, kReportOk) << r.out;
  EXPECT_NE(r.out.find("No differences."), std::string::npos);
}

// Each kind of trouble: every form refuses with the reason (nothing printed, no file written),
// and the reconciliation exits 1 naming it. A paycheck written twice is left out of every form,
// so it refuses the forms of its own quarter only (the year's forms hold every quarter).
TEST_F(YearEnd, EveryFormRefusesATroubledJournalAndReconcileNamesIt) {
  ASSERT_NE(year_, nullptr);
  const std::string journal = year_->Read("WAGELINE.JNL");
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < journal.size();) {
    const std::size_t end = journal.find('\n', pos) + 1;
    lines.push_back(journal.substr(pos, end - pos));
    pos = end;
  }
  // A line of Ben's in the second quarter.
  std::size_t ben = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("date=2026-05-08\tssn=201-11-1002") != std::string::npos) ben = i;
  ASSERT_GT(ben, 0u);
  auto joined = [&](std::vector<std::string> l) {
    std::string out;
    for (const std::string& s : l) out += s;
    return out;
  };
  struct Case {
    const char* trouble;
    std::string journal, reg;
    std::string reason;
    bool every_quarter = true;  // false: only the second quarter's forms refuse
  };
  std::vector<std::string> removed = lines, twice = lines, damaged = lines;
  removed.erase(removed.begin() + static_cast<std::ptrdiff_t>(ben));
  twice.insert(twice.begin() + static_cast<std::ptrdiff_t>(ben), lines[ben]);
  damaged[ben][50] ^= 1;
  const std::string line = std::to_string(ben + 1);
  const Case cases[] = {
      {"a line removed", joined(removed), VoidedRegister(),
       "are not the journal's: Gross wages +150.00"},
      {"a line written twice", joined(twice), VoidedRegister(),
       "journal line " + std::to_string(ben + 2) + " is the paycheck of line " + line + " again",
       false},
      {"a line damaged", joined(damaged), VoidedRegister(),
       "journal line " + line + " cannot be read (checksum does not match)"},
      {"a check taken back that stays in the register", journal, year_->Read("TILLBOX.REG"),
       "was taken back by Clear Last Payroll"},
  };
  const std::vector<std::vector<std::string>> forms = {
      {"941", "--quarter", "2026Q1"},     {"941", "--quarter", "2026Q2"},
      {"941", "--quarter", "2026Q3"},     {"941", "--quarter", "2026Q4"},
      {"940", "--year", "2026"},          {"w2", "--year", "2026"},
      {"state-ui", "--quarter", "2026Q2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trouble);
    test::TempDir dir;
    CopyTo(dir.path());
    std::ofstream(dir / "WAGELINE.JNL", std::ios::binary) << c.journal;
    std::ofstream(dir / "TILLBOX.REG", std::ios::binary) << c.reg;
    for (const std::vector<std::string>& form : forms) {
      const Outcome r = Run(dir.path(), form);
      if (!c.every_quarter && form[2].size() == 6 && form[2] != "2026Q2") {
        EXPECT_EQ(r.status, kReportOk) << form[0] << " " << form[2] << ": not its quarter";
        continue;
      }
      EXPECT_EQ(r.status, kReportFailed) << form[0] << " " << form[2];
      EXPECT_EQ(r.out, "") << form[0];
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << form[0] << ":\n" << r.err;
    }
    const std::string file = (dir / "W2REPORT").string();
    const Outcome efw2 = Run(dir.path(), Efw2Args(file));
    EXPECT_EQ(efw2.status, kReportFailed);
    EXPECT_FALSE(std::filesystem::exists(file)) << "no wage file";
    // --wide: each reason on one line, as the check names it.
    const Outcome r = Run(dir.path(), {"--wide", "reconcile", "--year", "2026"});
    EXPECT_EQ(r.status, kReportFailed);
    EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace wl::payruntest
