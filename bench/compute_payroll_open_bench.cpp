// Opening Compute Payroll over a journal of 100,000 paychecks (2,000 employees paid weekly for 50
// weeks): the screen as the user opens it (the record checked, the settings read, each tax's wages
// of the year from the journal, the pay computed and drawn) and left with Esc. Three cases: the
// journal already played (the running program played it at start-up), one paycheck appended
// since the last opening (the usual case between two employees), and the first play of the whole
// journal, which start-up does once. Goal: an opening under 5 ms in the first two cases.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "journal/journal_wages.h"
#include "journal/sample_paychecks.h"
#include "payrun/payrun_rig.h"

namespace {

constexpr int kEmployees = 2000;
constexpr int kWeeks = 50;

std::string Ssn(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%03d-%02d-%04d", 100 + i / 10000, i / 100 % 100, i % 10000);
  return buf;
}
std::string Name(int i) { return "Employee " + std::to_string(i); }

wl::Date Week(int w) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  wl::Date d{2026, 1, 2};
  for (int days = 7 * w; days > 0; --days)
    if (++d.day > kDays[d.month - 1]) {
      d.day = 1;
      ++d.month;
    }
  return d;
}

struct OpenBench {
  std::vector<wl::EmployeeRecord> staff;
  std::unique_ptr<wl::payruntest::PayrunRig> rig;
  wl::WageLedger ledger;
  std::vector<wl::YtdAmounts> totals;

  OpenBench() : totals(kEmployees) {
    for (int i = 0; i < kEmployees; ++i) {
      wl::EmployeeRecord r = wl::payruntest::AnnLee();
      r.Set(wl::EmployeeField::FullName, Name(i));
      r.Set(wl::EmployeeField::Ssn, Ssn(i));
      staff.push_back(r);
    }
    rig = std::make_unique<wl::payruntest::PayrunRig>(staff);
    std::string journal;
    journal.reserve(100000u * 450u);
    for (int w = 0; w < kWeeks; ++w)
      for (int i = 0; i < kEmployees; ++i) journal += Paycheck(i, w);
    rig->t.WriteFile("WAGELINE.JNL", journal);
  }
  std::string Paycheck(int i, int week) {
    wl::PaycheckEvent p = wl::test::SamplePaycheck(Week(week), Ssn(i), Name(i), 100000,
                                                   totals[static_cast<std::size_t>(i)]);
    totals[static_cast<std::size_t>(i)] = wl::AddYtd(p.YtdBefore, p.YtdAdded());
    return wl::JournalLine(p);
  }
  // Compute Payroll opened for the employee of record 2 and left with Esc.
  void Open() {
    rig->Select(2);
    rig->Keys({wl::test::keys::Esc()});
    wl::PayrollContext ctx = rig->Context();
    ctx.Ledger = &ledger;
    benchmark::DoNotOptimize(wl::ComputePayroll(ctx));
  }
};

OpenBench& Bench() {
  static OpenBench b;
  return b;
}

void BM_OpenComputePayroll_100k_JournalPlayed(benchmark::State& state) {
  OpenBench& b = Bench();
  b.ledger.Update(b.rig->t.m->dos());
  for (auto _ : state) b.Open();
}

void BM_OpenComputePayroll_100k_OneCheckAppended(benchmark::State& state) {
  OpenBench& b = Bench();
  b.ledger.Update(b.rig->t.m->dos());
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(b.rig->t.File("WAGELINE.JNL"), std::ios::binary | std::ios::app)
        << b.Paycheck(0, kWeeks - 1);
    state.ResumeTiming();
    b.Open();
  }
}

void BM_PlayWholeJournal_100k(benchmark::State& state) {
  OpenBench& b = Bench();
  for (auto _ : state) {
    wl::WageLedger fresh;
    benchmark::DoNotOptimize(fresh.Update(b.rig->t.m->dos()));
  }
}

BENCHMARK(BM_OpenComputePayroll_100k_JournalPlayed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenComputePayroll_100k_OneCheckAppended)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayWholeJournal_100k)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
