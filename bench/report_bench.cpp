// Each report of wlreport over a large year: a journal of 100 000 paychecks (2 000 employees paid
// weekly for 50 weeks, each check with an adjustment, two deductions, state and local tax), with
// the settings and the employee file beside it. What is timed is the whole command, as a user
// runs it: reading the data directory, checking and reading every journal line, the report and
// its text. Each must stay under 0.5 s.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/records.h"
#include "journal/sample_paychecks.h"
#include "reports/report_command.h"
#include "support/test_machine.h"

namespace wl {
namespace {

constexpr int kEmployees = 2000;
constexpr int kWeeks = 50;

std::string Ssn(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d-%02d-%04d", 100 + i / 1000, i / 100 % 100, i % 10000);
  return buf;
}

Date Friday(int week) {
  // 2026-01-02 and every seventh day after it.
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

// The data directory, written once for every benchmark.
const test::TempDir& DataDir() {
  static const test::TempDir dir;
  static const bool written = [] {
    std::vector<YtdAmounts> totals(kEmployees);
    std::ofstream journal(dir / "WAGELINE.JNL", std::ios::binary);
    for (int week = 0; week < kWeeks; ++week) {
      const Date day = Friday(week);
      for (int i = 0; i < kEmployees; ++i) {
        PaycheckEvent p = test::SamplePaycheck(day, Ssn(i), "Employee Number " + std::to_string(i),
                                               40000 + 997 * (i % 400), totals[i]);
        p.Adjustments[0] = {2500, 'G', "Payroll:Gross", "Bonus", 0};
        p.EmployeeDeductions[0] = {1500, "MED", "", 0};
        p.EmployeeDeductions[1] = {2000, "401K", "D", 1};
        p.Lwh1Table = "06";
        p.Lwh1 = p.GrossPay / 100;
        p.CompanySui = p.GrossPay * 27 / 1000;
        p.Futa = week < 10 ? p.GrossPay * 6 / 1000 : 0;
        if (week >= 10) p.TaxableWages[static_cast<std::size_t>(TaxItem::kFuta)] = 0;
        p.LastPayDateBefore = week == 0 ? "" : "12/26/25";
        journal << JournalLine(p);
        totals[i] = AddYtd(totals[i], p.YtdAdded());
      }
    }
    CompanySettings settings;
    settings.bytes.fill(' ');
    settings.Set(SettingsField::CompanyName, "Large Year Inc");
    settings.Set(SettingsField::CompanyAddress, "1 Main St");
    settings.Set(SettingsField::CompanyCityStateZip, "Erie, PA 16501");
    settings.Set(SettingsField::FederalId, "12-3456789");
    std::ofstream(dir / "WAGELINE.SET", std::ios::binary)
        .write(settings.bytes.data(), static_cast<std::streamsize>(settings.bytes.size()));
    std::ofstream employees(dir / "WAGELINE.TXT", std::ios::binary);
    EmployeeRecord t = TemplateRecord();
    employees.write(t.bytes.data(), static_cast<std::streamsize>(t.bytes.size()));
    for (int i = 0; i < kEmployees; ++i) {
      EmployeeRecord r = TemplateRecord();
      r.Set(EmployeeField::FullName, "Employee Number " + std::to_string(i));
      r.Set(EmployeeField::Ssn, Ssn(i));
      r.Set(EmployeeField::CityStateZip, "Erie, PA 16501");
      employees.write(r.bytes.data(), static_cast<std::streamsize>(r.bytes.size()));
    }
    return true;
  }();
  (void)written;
  return dir;
}

void RunReport(benchmark::State& state, std::vector<std::string> args) {
  args.insert(args.begin(), {"--dir", DataDir().path().string()});
  for (auto _ : state) {
    std::ostringstream out, err;
    if (RunReportCommand(args, out, err) != kReportOk) state.SkipWithError(err.str().c_str());
    benchmark::DoNotOptimize(out.str().size());
  }
}

void BM_Register(benchmark::State& s) {
  RunReport(s, {"register", "--from", "2026-01-01", "--to", "2026-12-31"});
}
void BM_EmployeeRecord(benchmark::State& s) {
  RunReport(s, {"employee", "Employee Number 1234", "--year", "2026"});
}
void BM_Form941(benchmark::State& s) { RunReport(s, {"941", "--quarter", "2026Q4"}); }
void BM_Form940(benchmark::State& s) { RunReport(s, {"940", "--year", "2026"}); }
void BM_W2(benchmark::State& s) { RunReport(s, {"w2", "--year", "2026"}); }
void BM_W2WithEfw2(benchmark::State& s) {
  const std::string file = (DataDir() / "W2REPORT").string();
  RunReport(s, {"w2", "--year", "2026", "--efw2", file, "--bso-user-id", "AB12CD34",
                "--contact-name", "Pat", "--contact-phone", "8145550100"});
}
void BM_StateUi(benchmark::State& s) { RunReport(s, {"state-ui", "--quarter", "2026Q2"}); }
void BM_Reconcile(benchmark::State& s) { RunReport(s, {"reconcile", "--year", "2026"}); }

BENCHMARK(BM_Register)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EmployeeRecord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Form941)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Form940)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_W2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_W2WithEfw2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StateUi)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Reconcile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace wl

BENCHMARK_MAIN();
