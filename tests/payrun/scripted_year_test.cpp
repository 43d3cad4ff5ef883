// A year of payroll through the whole machine, one pay day after another: eleven employees in
// five states, six paid weekly and five every other week, with a gross adjustment to the gross
// wages, a bonus outside FUTA and SUI, a net advance, a local tax, a salary above the social
// security wage base, one hand edit of year-to-date amounts and one Clear Last Payroll. Every
// check is typed into the host and recorded in TILLBOX.REG. The reports from the journal are
// then checked against sums worked out here from the register alone, and the reconciliation
// with WAGELINE.TXT must find no difference.
//
// It links the resident program, the host and the reports (wl_resident, wl_host, wl_reports).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/record_journal.h"
#include "host/tillbox.h"
#include "payrun/payrun_rig.h"
#include "payrun/road_rig.h"
#include "platform/bios.h"
#include "reports/payroll_reports.h"
#include "reports/reconcile.h"
#include "reports/report_command.h"
#include "reports/tax_forms.h"
#include "resident/wageline.h"
#include "support/register_text.h"
#include "tax/tax_test_support.h"

namespace wl::payruntest {
namespace {

namespace k = test::keys;

// --- The company and its employees ---------------------------------------------------------------

struct Staff {
  std::string name, ssn, state;
  bool weekly;
};

EmployeeRecord Employee(const std::string& name, const std::string& ssn, char period,
                        const std::string& state) {
  EmployeeRecord r = TemplateRecord();
  ApplyNewEmployeeSettings(r, "01/02/26");
  r.Set(F::FullName, name);
  r.Set(F::Ssn, ssn);
  r.Set(F::Address1, "1 " + name.substr(0, name.find(' ')) + " St");
  r.Set(F::CityStateZip, "Erie, PA 16501");
  r.Set(F::Memo, "Payroll");
  r.Set(F::PayPeriod, std::string(1, period));
  r.Set(F::FwhFilingStatus, "S");
  r.Set(F::FwhExemptions, "1");
  r.Set(F::SwhTable, state);
  r.Set(F::SwhFilingStatus, "S");
  r.Set(F::SwhExemptions, "1");
  return r;
}

std::vector<EmployeeRecord> Employees() {
  std::vector<EmployeeRecord> out;
  auto hourly = [&](const std::string& name, const std::string& ssn, char period,
                    const std::string& state, const char* rate, const char* hours) {
    EmployeeRecord r = Employee(name, ssn, period, state);
    r.Set(F::PayRate1, rate);
    r.Set(F::Rate1Hours, hours);
    out.push_back(r);
    return &out.back();
  };
  auto salaried = [&](const std::string& name, const std::string& ssn, const std::string& state,
                      const char* salary) {
    EmployeeRecord r = Employee(name, ssn, 'B', state);
    r.Set(F::YearlySalary, salary);
    r.Set(F::SalaryHours, "80");
    out.push_back(r);
  };
  hourly("Ann Able", "100-00-0001", 'W', "PA", "22.50", "40");
  {
    EmployeeRecord* ben = hourly("Ben Brook", "100-00-0002", 'W', "IL", "18.00", "40");
    ben->Set(F::Adjust1Amount, "25.00");
    ben->Set(F::Adjust1GrossNet, "G");
    ben->Set(F::Adjust1Category, "Payroll:Gross");
    ben->Set(F::Adjust1Desc, "Shift pay");
  }
  {
    EmployeeRecord* cora = hourly("Cora Cole", "100-00-0003", 'W', "MI", "30.00", "38");
    cora->Set(F::Adjust1Amount, "50.00");
    cora->Set(F::Adjust1GrossNet, "G");
    cora->Set(F::Adjust1Category, "Bonus");
    cora->Set(F::Adjust1Desc, "Bonus");
    cora->SetWord(F::Adjust1TaxMask, TaxBit::kFuta | TaxBit::kSui);
  }
  {
    EmployeeRecord* dan = hourly("Dan Dale", "100-00-0004", 'W', "IN", "16.25", "40");
    dan->Set(F::Adjust1Amount, "-20.00");
    dan->Set(F::Adjust1GrossNet, "N");
    dan->Set(F::Adjust1Category, "Advances");
    dan->Set(F::Adjust1Desc, "Advance back");
  }
  {
    EmployeeRecord* eve = hourly("Eve East", "100-00-0005", 'W', "NC", "20.00", "40");
    eve->Set(F::PayRate2, "30.00");
    eve->Set(F::Rate2Hours, "5");
  }
  {
    EmployeeRecord* finn = hourly("Finn Ford", "100-00-0006", 'W', "PA", "25.00", "40");
    finn->Set(F::Lwh1Table, "03");
  }
  salaried("Gina Gray", "100-00-0007", "PA", "260000");
  salaried("Hal Hill", "100-00-0008", "IL", "52000");
  hourly("Ivy Irwin", "100-00-0009", 'B', "MI", "21.00", "80");
  salaried("Jack Jones", "100-00-0010", "NC", "78000");
  hourly("Kim Kent", "100-00-0011", 'B', "IN", "19.50", "80");
  return out;
}

CompanySettings Settings() {
  CompanySettings c = DefaultSettings();
  c.Set(S::CompanyName, "Lakeside Tools Inc");
  c.Set(S::CompanyAddress, "1 Main St");
  c.Set(S::CompanyCityStateZip, "Erie, PA 16501");
  c.Set(S::FederalId, "12-3456789");
  c.Set(S::StateId, "PA-55555");
  c.Set(S::VoucherChecks, "N");
  c.Set(S::FutaRate, "0.6");
  c.Set(S::FutaMax, "7000");
  c.Set(S::EmployerSuiRate, "2.7");
  c.Set(S::EmployerSuiMax, "10000");
  return c;
}

constexpr int kWeeks = 52;          // every Friday of 2026, from January 2
constexpr int kHandEditWeek = 19;   // Ann's year-to-date SDI is set by hand before her check
constexpr int kClearLastWeek = 29;  // Finn is paid, cleared and paid again

Date Friday(int week) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  Date d{2026, 1, 2};
  for (int n = 7 * week; n > 0; --n) {
    if (++d.day > kDays[d.month - 1]) {
      d.day = 1;
      ++d.month;
    }
  }
  return d;
}

// MM/DD/YY, as the host's register writes a check's date.
std::string RecordDate(const Date& d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.month, d.day, d.year % 100);
  return buf;
}

// The year, run pay day by pay day on one data directory.
struct ScriptedYear {
  test::TempDir dir;
  std::vector<EmployeeRecord> staff = Employees();

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Name(std::size_t i) const { return std::string(staff[i].Trimmed(F::FullName)); }

  ScriptedYear() {
    Write("WAGELINE.TXT", EmployeeFileBytes(staff));
    Write("WAGELINE.SET", RecordBytes(Settings()));
    Write("WAGELINE.DAT", taxtest::AsString(taxtest::ShippedTaxFile()));
    std::string names;
    for (const std::string& n : StandardPayrollNames()) names += n + "\r\n";
    Write("TILLBOX.CAT", names + "Bonus\r\nAdvances\r\n");
  }

  // One pay day: WAGELINE installed on a machine of that date, the host run, the employees paid
  // one after the other as the pop-up comes back for each.
  bool PayDay(int week) {
    CueFrontend cues;
    MachineConfig cfg;
    cfg.drive_c = dir.path();
    cfg.fixed_date = Friday(week);
    Machine m(cfg, &cues);
    m.dos().RegisterProgram("WAGELINE", WagelineProgram());
    m.dos().RegisterProgram("TILLBOX", TillboxProgram());

    const std::size_t paid = week % 2 == 0 ? staff.size() : 6;  // biweekly on even weeks
    cues.Press(k::Enter(), HostMenu());
    cues.Press(k::F(7), BlankCheck());
    for (std::size_t i = 0; i < paid; ++i) {
      if (week == kHandEditWeek && i == 0) {
        // Edit Employee, Ctrl-Y, the sixth total (SDI) emptied and typed, done twice.
        cues.Press(k::Ctrl('E'), OnEmployee(Name(0)));
        cues.Press(k::Ctrl('Y'), RowHas(4, "Edit Employee"));
        for (int t = 0; t < 5; ++t)
          cues.Press(k::Tab(), t == 0 ? YtdScreen(true) : CueFrontend::Condition{});
        cues.Press(k::CtrlBackspace());
        cues.Type("12.34");
        cues.Press(k::CtrlEnter());
        cues.Press(k::CtrlEnter(), YtdScreen(false));
      }
      cues.Press(k::Enter(), OnEmployee(Name(i)));
      cues.Press(k::CtrlEnter(), Paying(Name(i)));
    }
    const std::string next = Name(std::min(paid, staff.size() - 1));
    if (week == kClearLastWeek) {
      // Back to Finn, paid today: Clear Last Payroll, then the check again.
      cues.Press(k::Up(), OnEmployee(next));
      cues.Press(k::Enter(), OnEmployee(Name(5)));
      cues.Press(test::Ascii('1'), RowHas(10, "Payroll Already Computed"));
      cues.Press(k::CtrlEnter(), Paying(Name(5)));
    }
    cues.Press(k::Esc(), OnEmployee(next));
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

// --- What the register says ----------------------------------------------------------------------

using Check = test::RegisterEntry;

// The state of the check's state withholding account ("[Payroll-SWHPA]": PA).
std::string StateOf(const Check& c) {
  for (const test::RegisterSplit& s : c.split)
    if (s.category.rfind("[Payroll-SWH", 0) == 0) return s.category.substr(12, 2);
  return {};
}

// What one check tells, worked out from its split lines and what is known of each category.
struct Paid {
  Date date;
  std::string name, state;
  Cents gross = 0, shift = 0, bonus = 0, advance = 0, net = 0;
  Cents fwh = 0, swh = 0, lwh = 0, fica = 0, co_fica = 0, mcare = 0, co_mcare = 0, futa = 0,
        co_sui = 0;
  // Taxable wages: "Payroll:Gross" adjustments count for every tax and the gross wages; the
  // bonus for every tax but FUTA and SUI; the advance for none.
  Cents Wages() const { return gross + shift + bonus; }
  Cents UnemploymentWages() const { return gross + shift; }
};

Paid FromCheck(const Check& c) {
  Paid p;
  p.date = c.date;
  p.name = c.payee;
  p.state = StateOf(c);
  p.net = c.total;
  p.gross = c.Line("Payroll:Gross", "YTD Gross Wages");
  p.shift = c.Line("Payroll:Gross", "Shift pay");
  p.bonus = c.Line("Bonus");
  p.advance = c.Line("Advances");
  p.fwh = -c.Line("[Payroll-FWH]");
  p.swh = p.state.empty() ? 0 : -c.Line("[Payroll-SWH" + p.state + "]");
  p.lwh = -c.Line("[Payroll-LWH03]");
  p.fica = -c.Line("[Payroll-FICA]", "YTD Social Sec.");
  p.co_fica = c.Line("Payroll:Comp FICA");
  p.mcare = -c.Line("[Payroll-MCARE]", "YTD Medicare");
  p.co_mcare = c.Line("Payroll:Comp MCARE");
  p.futa = c.Line("Payroll:Comp FUTA");
  p.co_sui = c.Line("Payroll:Comp SUI");
  return p;
}

// Each employee's year so far, for the wage bases.
struct Running {
  Cents gross_wages = 0, medicare = 0, futa = 0, sui = 0;
};

struct Expected {
  // Form 941 by quarter, W-2 by employee, the 940 and the state lists.
  struct Quarter {
    Cents wages = 0, fwh = 0, ss_wages = 0, medicare = 0, extra_medicare = 0, withheld_owed = 0;
    std::array<Cents, 3> month{};
    Cents futa_taxable = 0;
    std::map<std::string, std::pair<Cents, Cents>> sui;  // name: wages, taxable
  };
  std::array<Quarter, 4> q;
  struct W2 {
    Cents box1 = 0, box2 = 0, box3 = 0, box4 = 0, box5 = 0, box6 = 0, state_wages = 0,
          state_tax = 0, local_wages = 0, local_tax = 0;
  };
  std::map<std::string, W2> w2;
  Cents payments = 0, exempt = 0, futa_booked = 0;
  std::map<std::string, Cents> futa_wages;
  int checks = 0;
  Cents gross = 0, net = 0;
};

Expected Work(const std::vector<Paid>& paid) {
  Expected x;
  std::map<std::string, Running> year;
  for (const Paid& p : paid) {
    Running& r = year[p.name];
    Expected::Quarter& q = x.q[static_cast<std::size_t>((p.date.month - 1) / 3)];
    const Cents ss = std::clamp<Cents>(18450000 - r.gross_wages, 0, p.Wages());
    const Cents extra = std::max<Cents>(0, r.medicare + p.Wages() - 20000000) -
                        std::max<Cents>(0, r.medicare - 20000000);
    const Cents futa = std::clamp<Cents>(700000 - r.futa, 0, p.UnemploymentWages());
    const Cents sui = std::clamp<Cents>(1000000 - r.sui, 0, p.UnemploymentWages());
    r.gross_wages += p.gross + p.shift;
    r.medicare += p.Wages();
    r.futa += p.UnemploymentWages();
    r.sui += p.UnemploymentWages();
    q.wages += p.Wages();
    q.fwh += p.fwh;
    q.ss_wages += ss;
    q.medicare += p.Wages();
    q.extra_medicare += extra;
    q.withheld_owed += p.fica + p.co_fica + p.mcare + p.co_mcare;
    q.month[static_cast<std::size_t>((p.date.month - 1) % 3)] +=
        p.fwh + p.fica + p.co_fica + p.mcare + p.co_mcare;
    q.futa_taxable += futa;
    auto& s = q.sui[p.name];
    s.first += p.UnemploymentWages();
    s.second += sui;
    Expected::W2& w = x.w2[p.name];
    w.box1 += p.Wages();
    w.box2 += p.fwh;
    w.box3 += ss;
    w.box4 += p.fica;
    w.box5 += p.Wages();
    w.box6 += p.mcare;
    w.state_wages += p.Wages();
    w.state_tax += p.swh;
    if (p.lwh != 0 || p.name == "Finn Ford") {
      w.local_wages += p.Wages();
      w.local_tax += p.lwh;
    }
    x.payments += p.Wages();
    x.exempt += p.bonus;
    x.futa_booked += p.futa;
    x.futa_wages[p.name] += p.UnemploymentWages();
    ++x.checks;
    x.gross += p.gross;
    x.net += p.net;
  }
  return x;
}

TEST(ScriptedYear, TheReportsAgreeWithTheRegisterAndTheEmployeeFile) {
  ScriptedYear y;
  for (int week = 0; week < kWeeks; ++week) ASSERT_TRUE(y.PayDay(week)) << "week " << week;

  // The register, with the first of Finn's two checks of the Clear Last Payroll day voided in the
  // host as the user would.
  std::vector<Check> checks = test::ReadRegisterText(y.Read("TILLBOX.REG"));
  const Date cleared = Friday(kClearLastWeek);
  auto first_finn = std::find_if(checks.begin(), checks.end(), [&](const Check& c) {
    return c.payee == "Finn Ford" && c.date == cleared;
  });
  ASSERT_NE(first_finn, checks.end());
  checks.erase(first_finn);
  ASSERT_EQ(checks.size(), 6u * 52 + 5u * 26);
  std::vector<Paid> paid;
  for (const Check& c : checks) paid.push_back(FromCheck(c));
  const Expected x = Work(paid);

  ReportInput in;
  ASSERT_EQ(LoadReportInput(y.dir.path(), in), "");
  const JournalHistory history = BuildHistory(ParseJournal(y.Read("WAGELINE.JNL")));
  EXPECT_TRUE(history.Contents.Skipped.empty());
  EXPECT_TRUE(history.Notes.empty());
  int taken_back = 0;
  for (const JournalPaycheck& p : history.Paychecks)
    if (p.Fate == PaycheckFate::kTakenBack) ++taken_back;
  EXPECT_EQ(taken_back, 1);

  // The register of the year.
  const Report reg = RegisterReport(in, {2026, 1, 1}, {2026, 12, 31});
  const std::vector<Cell>& total = reg.Tables[0].Rows.back();
  EXPECT_EQ(total[1].Text, std::to_string(x.checks) + " paychecks");
  EXPECT_EQ(total[4].Value, x.gross);
  EXPECT_EQ(total[14].Value, x.net) << "the net pay is what the checks were written for";

  // Form 941, quarter by quarter.
  for (int qn = 1; qn <= 4; ++qn) {
    SCOPED_TRACE("quarter " + std::to_string(qn));
    const Form941 f = Compute941(in, Quarter{2026, qn});
    const Expected::Quarter& q = x.q[static_cast<std::size_t>(qn - 1)];
    EXPECT_EQ(f.Line1, 11);
    EXPECT_EQ(f.Line2, q.wages);
    EXPECT_EQ(f.Line3, q.fwh);
    EXPECT_EQ(f.Line5aWages, q.ss_wages);
    EXPECT_EQ(f.Line5cWages, q.medicare);
    EXPECT_EQ(f.Line5dWages, q.extra_medicare);
    EXPECT_EQ(f.Line5e + f.Line7, q.withheld_owed);
    EXPECT_EQ(f.Line12, q.fwh + q.withheld_owed);
    EXPECT_EQ(f.Month, q.month);
  }
  EXPECT_GT(x.q[3].extra_medicare, 0) << "Gina passed 200,000.00 of Medicare wages";

  // Form 940.
  const Form940 f940 = Compute940(in, 2026);
  Cents over = 0;
  for (const auto& [name, wages] : x.futa_wages) over += std::max<Cents>(0, wages - 700000);
  EXPECT_EQ(f940.Line3, x.payments);
  EXPECT_EQ(f940.Line4, x.exempt) << "Cora's bonus is outside FUTA";
  EXPECT_EQ(f940.Line5, over);
  EXPECT_EQ(f940.Line7, 11 * 700000);
  EXPECT_EQ(f940.Line8, PerMille(11 * 700000, 6));
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(f940.Quarter[i], PerMille(x.q[i].futa_taxable, 6)) << "quarter " << i + 1;
  EXPECT_EQ(f940.BookedFuta, x.futa_booked);

  // Forms W-2 and the W-3.
  const W2Year w2 = ComputeW2(in, 2026);
  ASSERT_EQ(w2.Statements.size(), 11u);
  Cents box3 = 0;
  for (const W2Statement& s : w2.Statements) {
    SCOPED_TRACE(s.Name);
    const Expected::W2& e = x.w2.at(s.Name);
    EXPECT_EQ(s.Box1, e.box1);
    EXPECT_EQ(s.Box2, e.box2);
    EXPECT_EQ(s.Box3, e.box3);
    EXPECT_EQ(s.Box4, e.box4);
    EXPECT_EQ(s.Box5, e.box5);
    EXPECT_EQ(s.Box6, e.box6);
    ASSERT_EQ(s.States.size(), 1u);
    EXPECT_EQ(s.States[0].Wages, e.state_wages);
    EXPECT_EQ(s.States[0].Tax, e.state_tax);
    if (s.Name == "Finn Ford") {
      ASSERT_EQ(s.Locals.size(), 1u);
      EXPECT_EQ(s.Locals[0].Code, "03");
      EXPECT_EQ(s.Locals[0].Wages, e.local_wages);
      EXPECT_EQ(s.Locals[0].Tax, e.local_tax);
    }
    // Ann's hand edit gave each tax's wages (unchanged beside it): it reaches the forms.
    EXPECT_FALSE(s.ChangedOutsidePaychecks) << "Ann's hand edit";
    box3 += s.Box3;
  }
  const W2Statement& gina =
      *std::find_if(w2.Statements.begin(), w2.Statements.end(),
                    [](const W2Statement& s) { return s.Name == "Gina Gray"; });
  EXPECT_EQ(gina.Box3, 18450000) << "social security wages stop at the wage base";
  EXPECT_EQ(gina.Box5, 26000000);
  EXPECT_EQ(w2.Totals.Forms, 11);
  EXPECT_EQ(w2.Totals.Box3, box3);

  // The state unemployment lists: taxable up to the 10,000.00 of the settings.
  for (int qn = 1; qn <= 4; ++qn) {
    for (const StateWageList& list : ComputeStateWages(in, Quarter{2026, qn})) {
      for (const StateWageLine& l : list.Lines) {
        const auto& e = x.q[static_cast<std::size_t>(qn - 1)].sui.at(l.Name);
        EXPECT_EQ(l.Gross, e.first) << l.Name << " Q" << qn;
        EXPECT_EQ(l.Taxable, e.second) << l.Name << " Q" << qn;
      }
    }
  }

  // Finn's first check of the Clear Last Payroll day stays in TILLBOX.REG until it is voided in
  // the host: the reconciliation names it, then the user voids it (its lines leave the register).
  {
    const Reconciliation before = Reconcile(in, 2026);
    ASSERT_EQ(before.Differences.size(), 1u);
    EXPECT_NE(before.Differences[0].find("Tillbox's check to Finn Ford for "), std::string::npos)
        << before.Differences[0];
    EXPECT_NE(before.Differences[0].find("was taken back by Clear Last Payroll"),
              std::string::npos);
    const std::string reg = y.Read("TILLBOX.REG");
    const std::string first = "C\t" + RecordDate(cleared) + "\tFinn Ford\t";
    const std::size_t at = reg.find(first);
    ASSERT_NE(at, std::string::npos);
    const std::size_t next = reg.find("\r\nC\t", at);
    y.Write("TILLBOX.REG", reg.substr(0, at) + reg.substr(next + 2));
  }

  // The reconciliation: the hand edit explained, no difference anywhere.
  const Reconciliation r = Reconcile(in, 2026);
  EXPECT_TRUE(r.FileCompared);
  EXPECT_TRUE(r.Differences.empty()) << (r.Differences.empty() ? "" : r.Differences[0]);
  ASSERT_EQ(r.Explained.size(), 1u);
  EXPECT_NE(r.Explained[0].find("Ann Able"), std::string::npos);
  EXPECT_NE(r.Explained[0].find("SDI +12.34"), std::string::npos) << r.Explained[0];
  std::ostringstream out, err;
  EXPECT_EQ(
      RunReportCommand({"--dir", y.dir.path().string(), "reconcile", "--year", "2026"}, out, err),
      kReportOk);
  EXPECT_NE(out.str().find("No differences."), std::string::npos) << out.str();
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace wl::payruntest
