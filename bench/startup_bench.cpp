// WAGELINE's start-up over a large data directory: 20,000 employees, a journal of a million
// paychecks (50 weekly paydays of all of them) and Tillbox's register with a check for each.
// What is timed: the whole start-up as a user waits for it (from the command to staying
// resident), beside the same start-up without a journal; and its two looks at the journal on
// their own: the repair of a last line whose change never reached the employee file, and the
// comparison with the register for paychecks whose check is missing, as at every start (nothing
// new since the last), after a day's payroll of 200 checks, and without WAGELINE.CHK (the last
// part of each file compared). The start-up must not grow with the history: each look reads
// only what it needs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/record_journal.h"
#include "data/records.h"
#include "host/tillbox.h"
#include "journal/journal_history.h"
#include "journal/sample_paychecks.h"
#include "payrun/check_watch.h"
#include "resident/wageline.h"
#include "support/calendar.h"
#include "support/test_machine.h"
#include "tax/tax_test_support.h"

namespace wl {
namespace {

namespace fs = std::filesystem;

constexpr int kEmployees = 20000;
constexpr int kWeeks = 50;
constexpr Date kToday{2026, 12, 22};

std::string Ssn(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d-%02d-%04d", 100 + i / 1000, i / 100 % 100, i % 10000);
  return buf;
}
std::string Name(int i) { return "Employee Number " + std::to_string(i); }

// 2026-01-02 and every seventh day after it.
Date Friday(int week) { return test::DaysAfter({2026, 1, 2}, 7 * week); }

std::string Check(const PaycheckEvent& p) {
  return "C\t12/22/26\t" + p.Name + "\t" + CentsToText(p.NetPay) + "\tWeekly pay\t" + p.Name +
         "\r\nS\tPayroll:Gross\tYTD Gross Wages $0.00\t" + CentsToText(p.GrossPay) + "\r\n";
}

// The directory; `journal` false: the same without a journal (nor a register).
const fs::path& DataDir(bool journal) {
  static const test::TempDir with, without;
  static const bool written = [] {
    // The journal and the register, and the totals they leave in each record: the last line is
    // a paycheck whose record holds it, as after a payroll that went well.
    std::vector<YtdAmounts> totals(kEmployees);
    {
      std::ofstream jnl(with / "WAGELINE.JNL", std::ios::binary);
      std::ofstream reg(with / "TILLBOX.REG", std::ios::binary);
      for (int week = 0; week < kWeeks; ++week) {
        for (int i = 0; i < kEmployees; ++i) {
          const PaycheckEvent p = test::SamplePaycheck(Friday(week), Ssn(i), Name(i),
                                                       40000 + 997 * (i % 400), totals[i]);
          jnl << JournalLine(p);
          reg << Check(p);
          totals[i] = AddYtd(totals[i], p.YtdAdded());
        }
      }
    }
    for (const test::TempDir* d : {&with, &without}) {
      std::ofstream txt(*d / "WAGELINE.TXT", std::ios::binary);
      const EmployeeRecord t = TemplateRecord();
      txt.write(t.bytes.data(), static_cast<std::streamsize>(t.bytes.size()));
      for (int i = 0; i < kEmployees; ++i) {
        EmployeeRecord r = TemplateRecord();
        r.Set(EmployeeField::FullName, Name(i));
        r.Set(EmployeeField::Ssn, Ssn(i));
        if (d == &with)
          for (std::size_t k = 0; k < kYtdItemCount; ++k)
            WriteYtd(r, kYtdFields[k], CentsToText(totals[static_cast<std::size_t>(i)][k]));
        txt.write(r.bytes.data(), static_cast<std::streamsize>(r.bytes.size()));
      }
      const std::vector<uint8_t> tax = taxtest::ShippedTaxFile();
      std::ofstream(*d / "WAGELINE.DAT", std::ios::binary)
          .write(reinterpret_cast<const char*>(tax.data()),
                 static_cast<std::streamsize>(tax.size()));
    }
    return true;
  }();
  (void)written;
  return journal ? with.path() : without.path();
}

Machine MakeMachine(const fs::path& dir) {
  MachineConfig cfg;
  cfg.drive_c = dir;
  cfg.fixed_date = kToday;
  return Machine(cfg);
}

void StartUp(benchmark::State& state, bool journal) {
  const fs::path& dir = DataDir(journal);
  {
    Machine first(MakeMachine(dir));
    FindMissingChecks(first.dos());  // WAGELINE.CHK as an earlier start left it
  }
  for (auto _ : state) {
    Machine m(MakeMachine(dir));
    m.dos().RegisterProgram("WAGELINE", WagelineProgram());
    if (m.dos().Exec("WAGELINE", "") != 0) state.SkipWithError("WAGELINE did not stay resident");
  }
}
void BM_StartUpWithTheJournal(benchmark::State& s) { StartUp(s, true); }
void BM_StartUpWithoutAJournal(benchmark::State& s) { StartUp(s, false); }

// The last paycheck is that of the last employee of the file: the record looked for is the last.
void BM_RepairJournalTail(benchmark::State& state) {
  Machine m(MakeMachine(DataDir(true)));
  for (auto _ : state)
    if (RepairJournalTail(m.dos(), kToday) != JournalRepair::kNothing)
      state.SkipWithError("the last line was taken back");
}

void BM_MissingChecksNothingNew(benchmark::State& state) {
  Machine m(MakeMachine(DataDir(true)));
  FindMissingChecks(m.dos());
  for (auto _ : state) benchmark::DoNotOptimize(FindMissingChecks(m.dos()).size());
}

void BM_MissingChecksAfterADay(benchmark::State& state) {
  const fs::path& dir = DataDir(true);
  Machine m(MakeMachine(dir));
  std::string day_journal, day_register;
  for (int i = 0; i < 200; ++i) {
    const PaycheckEvent p = test::SamplePaycheck(kToday, Ssn(i), Name(i), 41000);
    day_journal += JournalLine(p);
    day_register += Check(p);
  }
  const auto journal_size = fs::file_size(dir / "WAGELINE.JNL");
  const auto register_size = fs::file_size(dir / "TILLBOX.REG");
  for (auto _ : state) {
    state.PauseTiming();
    fs::resize_file(dir / "WAGELINE.JNL", journal_size);
    fs::resize_file(dir / "TILLBOX.REG", register_size);
    FindMissingChecks(m.dos());
    std::ofstream(dir / "WAGELINE.JNL", std::ios::binary | std::ios::app) << day_journal;
    std::ofstream(dir / "TILLBOX.REG", std::ios::binary | std::ios::app) << day_register;
    state.ResumeTiming();
    benchmark::DoNotOptimize(FindMissingChecks(m.dos()).size());
  }
  fs::resize_file(dir / "WAGELINE.JNL", journal_size);
  fs::resize_file(dir / "TILLBOX.REG", register_size);
}

void BM_MissingChecksWithoutTheWatchFile(benchmark::State& state) {
  const fs::path& dir = DataDir(true);
  Machine m(MakeMachine(dir));
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(dir / kCheckWatchFileName);
    state.ResumeTiming();
    benchmark::DoNotOptimize(FindMissingChecks(m.dos()).size());
  }
}

BENCHMARK(BM_StartUpWithTheJournal)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartUpWithoutAJournal)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RepairJournalTail)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MissingChecksNothingNew)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MissingChecksAfterADay)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MissingChecksWithoutTheWatchFile)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace wl

BENCHMARK_MAIN();
