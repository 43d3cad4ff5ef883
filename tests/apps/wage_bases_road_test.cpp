// Each tax's yearly ceiling measured on that tax's own wages, over whole years paid through the
// wageline executable (one scripted run per pay day, with --date) and read back with the
// reports of wlreport: a salary above the social security wage base with a section 125
// deduction, a smaller salary with one under the FUTA and SUI bases, and a bonus booked to a
// category of the gross or to one of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "apps/launch_rig.h"
#include "data/records.h"
#include "data/settings_file.h"
#include "host/tillbox.h"
#include "journal/journal_reader.h"
#include "reports/report_command.h"
#include "reports/report_fixture.h"
#include "support/test_machine.h"
#include "tax/tax_test_support.h"

namespace wl {
namespace {

using F = EmployeeField;
using S = SettingsField;

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string IsoDay(const Date& d) { return IsoDate(d); }

// Every Friday of 2026 from the first, `n` of them.
std::vector<Date> Fridays(int n) {
  std::vector<Date> out;
  Date d{2026, 1, 2};
  for (int i = 0; i < n; ++i, d = test::AddDays(d, 7)) out.push_back(d);
  return out;
}

struct Company {
  std::string futa_rate, futa_max, sui_rate, sui_max;
};

// A data directory with the shipped tables, the company, Tillbox's names (with the deduction's
// account and the bonus category) and one weekly employee.
void DataDir(const test::TempDir& dir, const EmployeeRecord& e, const Company& c) {
  const EmployeeRecord templ = TemplateRecord();
  std::ofstream(dir / "WAGELINE.TXT", std::ios::binary)
      << std::string(templ.bytes.begin(), templ.bytes.end())
      << std::string(e.bytes.begin(), e.bytes.end());
  CompanySettings company = DefaultSettings();
  company.Set(S::CompanyName, "Oak Tools");
  company.Set(S::FederalId, "12-3456789");
  company.Set(S::FutaRate, c.futa_rate);
  company.Set(S::FutaMax, c.futa_max);
  company.Set(S::EmployerSuiRate, c.sui_rate);
  company.Set(S::EmployerSuiMax, c.sui_max);
  std::ofstream(dir / "WAGELINE.SET", std::ios::binary)
      << std::string(company.bytes.begin(), company.bytes.end());
  const std::vector<uint8_t> tax = taxtest::ShippedTaxFile();
  std::ofstream(dir / "WAGELINE.DAT", std::ios::binary) << std::string(tax.begin(), tax.end());
  std::string names;
  for (const std::string& n : StandardPayrollNames()) names += n + "\r\n";
  names += "[Payroll-125]\r\nPayroll:Bonus\r\nPayroll:Gross Bonus\r\n";
  std::ofstream(dir / "TILLBOX.CAT", std::ios::binary) << names;
}

EmployeeRecord Weekly(const std::string& salary) {
  EmployeeRecord e = TemplateRecord();
  ApplyNewEmployeeSettings(e, "01/02/26");
  e.Set(F::FullName, "Ann Lee");
  e.Set(F::Ssn, "123-45-6789");
  e.Set(F::Address1, "4 Oak Lane");
  e.Set(F::CityStateZip, "Erie, PA 16502");
  e.Set(F::YearlySalary, salary);
  e.Set(F::FwhFilingStatus, "S");
  return e;
}

// A section 125 deduction: taken out before every tax.
void Section125(EmployeeRecord& e, const std::string& amount) {
  e.Set(F::EmployeeDed1, amount);
  e.Set(F::EmployeeDed1Acct, "125");
  e.SetWord(F::Ded1TaxMask, kKnownTaxBits);
}

// One run of the wageline executable on `day` with the script `keys`.
void Run(const test::TempDir& dir, const Date& day, const std::string& keys) {
  const test::Launched run = test::RunWagelineScript(dir.path(), IsoDay(day), keys);
  ASSERT_EQ(run.status, 0) << IsoDay(day) << "\n" << run.out << run.err;
}

// One pay day: Tillbox's blank check, F7, Enter on the employee, `keys` on Compute Payroll, the
// check written and typed, both programs left.
void PayDay(const test::TempDir& dir, const Date& day, const std::string& keys = {}) {
  Run(dir, day,
      "wait 5\nkey Enter\nwait 5\nkey F7\nwait 5\nkey Enter\nwait 3\n" + keys +
          "key Ctrl-Enter\nwait 400\nkey Esc\nwait 3\nkey Esc\nwait 3\n");
}

// The pop-up over a blank check with `keys`, then out of the main menu and Tillbox.
void OnTheMenu(const test::TempDir& dir, const Date& day, const std::string& keys) {
  Run(dir, day,
      "wait 5\nkey Enter\nwait 5\nkey F7\nwait 5\n" + keys +
          "key Esc\nwait 3\nkey Esc\nwait 3\nkey Esc\nwait 3\n");
}

// wlreport over the data directory: its standard output, each row of a table on one line.
std::string Report(const test::TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"--dir", dir.path().string(), "--wide"});
  std::ostringstream out, err;
  EXPECT_EQ(RunReportCommand(args, out, err), 0) << err.str();
  return out.str();
}

struct YearSums {
  int64_t fica = 0, mcare = 0, futa = 0, csui = 0, checks = 0;
  int64_t fica_wages = 0, mcare_wages = 0;
};
YearSums Sums(const test::TempDir& dir) {
  YearSums s;
  const JournalContents j = ParseJournal(ReadAll(dir / "WAGELINE.JNL"));
  EXPECT_TRUE(j.Skipped.empty());
  for (const JournalEntry& entry : j.Entries) {
    const auto* p = std::get_if<PaycheckEvent>(&entry.Event);
    if (p == nullptr) continue;
    ++s.checks;
    s.fica += p->Fica;
    s.mcare += p->Mcare;
    s.futa += p->Futa;
    s.csui += p->CompanySui;
    s.fica_wages += p->TaxableWages[static_cast<std::size_t>(TaxItem::kFica)];
    s.mcare_wages += p->SubjectWages[static_cast<std::size_t>(TaxItem::kMcare)];
  }
  return s;
}

// The row of a W-2 table that begins with the employee's name, as wlreport prints it.
std::string W2Row(const std::string& report) {
  const std::size_t at = report.find("\nAnn Lee ");
  return at == std::string::npos ? std::string()
                                 : report.substr(at + 1, report.find('\n', at + 1) - at - 1);
}

// The row of a return's CSV for its line `number` ("5d,Taxable wages ...,0.00,0.00"), without
// its line end.
std::string CsvLine(const std::string& csv, const std::string& number) {
  const std::size_t at = csv.find("\n" + number + ",");
  if (at == std::string::npos) return {};
  std::string row = csv.substr(at + 1, csv.find('\n', at + 1) - at - 1);
  if (!row.empty() && row.back() == '\r') row.pop_back();
  return row;
}

TEST(WageBasesRoad, SocialSecurityStopsAtTheBaseOfItsOwnWagesWithSection125) {
  test::TempDir dir;
  EmployeeRecord e = Weekly("210000");
  Section125(e, "300.00");
  DataDir(dir, e, {"0.6", "7000", "2.7", "9000"});
  for (const Date& d : Fridays(52)) PayDay(dir, d);
  const YearSums s = Sums(dir);
  EXPECT_EQ(s.checks, 52);
  // 52 x (4,038.46 - 300.00) of social security wages, of which the base: 6.2 % of 184,500.00.
  EXPECT_EQ(s.fica, 1143900);
  EXPECT_EQ(s.fica_wages, 18450000);
  // Medicare wages stay under 200,000.00: 1.45 % of each week's 3,738.46 and nothing more.
  EXPECT_EQ(s.mcare_wages, 52 * 373846);
  EXPECT_EQ(s.mcare, 52 * 5421);

  const std::string w2 = Report(dir, {"w2", "--year", "2026"});
  const std::string row = W2Row(w2);
  EXPECT_NE(row.find("184,500.00"), std::string::npos) << w2;  // box 3
  EXPECT_NE(row.find("11,439.00"), std::string::npos) << w2;   // box 4
  EXPECT_NE(row.find("194,399.92"), std::string::npos) << w2;  // boxes 1 and 5
  // No Additional Medicare Tax on the 941 either, whose line 7 keeps only the cents of rounding.
  const std::string q4 = Report(dir, {"941", "--quarter", "2026Q4", "--csv"});
  EXPECT_TRUE(CsvLine(q4, "5d").ends_with(",0.00,0.00")) << q4;  // no Additional Medicare
  EXPECT_TRUE(CsvLine(q4, "7").ends_with(",0.41")) << q4;
  const std::string rec = Report(dir, {"reconcile", "--year", "2026"});
  EXPECT_NE(rec.find("No differences."), std::string::npos) << rec;
}

TEST(WageBasesRoad, FutaAndSuiStopAtTheirBasesOfTheirOwnWages) {
  test::TempDir dir;
  EmployeeRecord e = Weekly("52000");
  Section125(e, "200.00");
  DataDir(dir, e, {"0.6", "7000", "2.7", "9000"});
  for (const Date& d : Fridays(13)) PayDay(dir, d);
  const YearSums s = Sums(dir);
  EXPECT_EQ(s.futa, 4200);   // 0.6 % of 7,000.00
  EXPECT_EQ(s.csui, 24300);  // 2.7 % of 9,000.00
  const std::string ui = Report(dir, {"state-ui", "--quarter", "2026Q1"});
  // 13 weeks of 800.00 subject to SUI, 9,000.00 of them taxable.
  EXPECT_NE(ui.find("10,400.00"), std::string::npos) << ui;
  EXPECT_NE(ui.find("9,000.00"), std::string::npos) << ui;
  EXPECT_NE(ui.find("243.00"), std::string::npos) << ui;
  const std::string f940 = Report(dir, {"940", "--year", "2026"});
  EXPECT_NE(f940.find("FUTA booked by the paychecks: 42.00."), std::string::npos) << f940;
}

TEST(WageBasesRoad, ABonusInAnyCategoryCountsTowardTheBase) {
  for (const char* category : {"Payroll:Bonus", "Payroll:Gross Bonus"}) {
    SCOPED_TRACE(category);
    test::TempDir dir;
    EmployeeRecord e = Weekly("180000");
    e.Set(F::Adjust1Category, category);
    DataDir(dir, e, {"0.6", "7000", "2.7", "9000"});
    const std::vector<Date> days = Fridays(52);
    for (std::size_t i = 0; i < days.size(); ++i) {
      // The bonus with the tenth check; the next one clears its amount again.
      std::string keys;
      if (i == 9) keys = "key Tab 5\ntype 20000\nkey Tab\n";
      if (i == 10) keys = "key Tab 5\nkey Ctrl-Backspace\nkey Tab\n";
      PayDay(dir, days[i], keys);
    }
    const YearSums s = Sums(dir);
    EXPECT_EQ(s.fica, 1143900);
    EXPECT_EQ(s.fica_wages, 18450000);
    const std::string row = W2Row(Report(dir, {"w2", "--year", "2026"}));
    EXPECT_NE(row.find("184,500.00"), std::string::npos) << row;
    EXPECT_NE(row.find("11,439.00"), std::string::npos) << row;
    // FUTA on 7,000.00 only, whichever category the bonus went to.
    EXPECT_EQ(s.futa, 4200);
  }
}

// A start in mid-year: the year-to-date totals of the earlier payroll typed on Edit Year to Date
// with each tax's wages beside them (a section 125 plan kept 1,000.00 out of social security and
// Medicare), then two weeks paid and a bonus check written by hand: the W-2 and the 941 hold all
// of it, and the reconciliation finds no difference.
TEST(WageBasesRoad, AStartInMidYearAndACheckByHandReachTheFormsAndReconcile) {
  test::TempDir dir;
  DataDir(dir, Weekly("52000"), {"0.6", "7000", "2.7", "9000"});
  OnTheMenu(dir, {2026, 7, 1},
            "key Ctrl-E\nwait 3\nkey Ctrl-Y\nwait 2\n"
            "type 25000\nkey Tab\ntype 2500\nkey Tab 6\ntype 1488\nkey Tab\ntype 348\n"
            // Into the wages, each moved to 25,000.00 with the gross: FUTA's, FICA's, MCARE's.
            "key Tab 6\nkey Ctrl-Backspace\ntype 7000\nkey Tab\nkey Ctrl-Backspace\n"
            "type 24000\nkey Tab\nkey Ctrl-Backspace\ntype 24000\n"
            "key Ctrl-Enter\nwait 2\nkey Ctrl-Enter\nwait 3\n");
  PayDay(dir, {2026, 7, 3});
  PayDay(dir, {2026, 7, 10});
  OnTheMenu(dir, {2026, 7, 14},
            "key Ctrl-K\nwait 3\nkey Tab\ntype 1000\nkey Tab\ntype 220\nkey Tab 6\ntype 62\n"
            "key Tab\ntype 14.50\nkey Ctrl-Enter\nwait 2\ntype 1\nwait 3\n");

  const JournalContents j = ParseJournal(ReadAll(dir / "WAGELINE.JNL"));
  ASSERT_EQ(j.Entries.size(), 4u);
  const auto& typed = std::get<YtdEditEvent>(j.Entries[0].Event);
  EXPECT_TRUE(typed.HasWages);
  EXPECT_EQ(typed.NewWages[static_cast<std::size_t>(TaxItem::kFica)], 2400000);
  EXPECT_EQ(typed.NewWages[static_cast<std::size_t>(TaxItem::kFuta)], 700000);
  const auto& hand = std::get<PaycheckEvent>(j.Entries[3].Event);
  EXPECT_TRUE(hand.ByHand);
  EXPECT_EQ(hand.PayDate, (Date{2026, 7, 14}));
  EXPECT_EQ(hand.Futa, 0) << "FUTA's 7,000.00 were reached before the journal";
  int64_t fwh = 250000;
  for (std::size_t i = 1; i < j.Entries.size(); ++i)
    fwh += std::get<PaycheckEvent>(j.Entries[i].Event).Fwh;

  const std::string w2 = Report(dir, {"w2", "--year", "2026"});
  const std::string row = W2Row(w2);
  EXPECT_NE(row.find("28,000.00"), std::string::npos) << w2;  // box 1: 25,000 + 2,000 + 1,000
  EXPECT_NE(row.find("27,000.00"), std::string::npos) << w2;  // boxes 3 and 5
  char fed[32];
  std::snprintf(fed, sizeof fed, "%lld.%02lld", static_cast<long long>(fwh / 100),
                static_cast<long long>(fwh % 100));
  const std::string fed_text = std::string(fed).insert(std::string(fed).find('.') - 3, ",");
  EXPECT_NE(row.find(fed_text), std::string::npos) << fed_text << "\n" << w2;
  const std::string q3_csv = Report(dir, {"941", "--quarter", "2026Q3", "--csv"});
  EXPECT_TRUE(CsvLine(q3_csv, "2").ends_with(",28000.00")) << q3_csv;
  EXPECT_TRUE(CsvLine(q3_csv, "5a")
                  .starts_with("5a,Taxable social security wages (column 1 x "
                               "0.124),27000.00,"))
      << q3_csv;
  const std::string q3 = Report(dir, {"941", "--quarter", "2026Q3"});
  EXPECT_NE(q3.find("ATTENTION: the lines above hold amounts entered by hand"), std::string::npos)
      << q3;
  const std::string rec = Report(dir, {"reconcile", "--year", "2026"});
  EXPECT_NE(rec.find("No differences."), std::string::npos) << rec;
}

}  // namespace
}  // namespace wl
