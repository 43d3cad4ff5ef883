// ComputePay for an employee with federal, state and two local tables, on the shipped 2026
// tables: with every table already in its block (the state and both local slots name one
// table, so nothing is read), and with the state and the local table alternating in TableBlock
// (two reads of WAGELINE.DAT per computation). Goals: under 3 us and under 60 us.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "data/records.h"
#include "data/settings_file.h"
#include "platform/dos.h"
#include "support/test_machine.h"
#include "tax/compute_pay.h"
#include "tax/tax_source.h"

namespace {

using F = wl::EmployeeField;
using S = wl::SettingsField;

struct PayBench {
  wl::test::TestMachine t;
  wl::TaxModules tax;
  wl::TextScreen screen{*t.m};
  wl::FormSlots entries{};
  wl::EmployeeRecord e = wl::TemplateRecord();
  wl::CompanySettings s = wl::DefaultSettings();
  wl::PayResult r;
  bool ok = false;

  PayBench(const char* state, const char* local1, const char* local2) {
    std::vector<uint8_t> file;
    wl::SourceError error;
    std::filesystem::path src =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "taxtables" / "2026";
    if (!wl::BuildTaxFileFromSources(src, file, error)) return;
    t.WriteFile(wl::kTaxFileName, std::string(file.begin(), file.end()));
    auto block = t.m->dos().Allocate(wl::kTaxParamAreaSize / 16 + 1);
    if (!block) return;
    tax.ParamSeg = block.value;
    if (!wl::LoadTaxModules(*t.m, tax)) return;
    wl::DetectVideo(screen);

    e.Set(F::PayRate1, "25.00");
    e.Set(F::PayRate2, "37.50");
    e.Set(F::FwhFilingStatus, "M");
    e.Set(F::FwhExemptions, "2");
    e.Set(F::YtdGross, "41234.56");
    e.Set(F::SwhTable, state);
    e.Set(F::SwhFilingStatus, "M");
    e.Set(F::SwhExemptions, "2");
    e.Set(F::Lwh1Table, local1);
    e.Set(F::Lwh1Value1, "2");
    e.Set(F::Lwh2Table, local2);
    e.Set(F::Lwh2Value1, "2");
    e.Set(F::EmployeeDed1, "2.5%");
    e.Set(F::EmployeeDed1Acct, "401K");
    e.Set(F::EmployeeSdiPct, "0.9");
    e.Set(F::SdiMaxEarnings, "100000");
    s.Set(S::EmployerSuiRate, "2.7");
    s.Set(S::EmployerSuiMax, "7000");
    s.Set(S::FutaRate, "0.6");
    s.Set(S::FutaMax, "7000");
    entries[0].value = "40.00";
    entries[1].value = "3.5";
    entries[5].value = "50.00";
    entries[6].value = "G";
    entries[9].value = "G";
    ok = true;
  }
  void Compute() {
    wl::PayContext ctx{*t.m, screen, tax, entries, e, s, r};
    wl::ComputePay(ctx);
  }
};

void Run(benchmark::State& state, const char* swh, const char* lwh1, const char* lwh2) {
  PayBench b(swh, lwh1, lwh2);
  if (!b.ok) {
    state.SkipWithError("the tax file could not be built or loaded");
    return;
  }
  b.Compute();  // the first computation loads what it needs
  for (auto _ : state) {
    b.Compute();
    benchmark::DoNotOptimize(b.r.NetPay);
  }
}

void BM_ComputePay_TablesLoaded(benchmark::State& state) { Run(state, "01", "01", "1"); }
void BM_ComputePay_StateAndLocalAlternate(benchmark::State& state) { Run(state, "MI", "01", "01"); }

BENCHMARK(BM_ComputePay_TablesLoaded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputePay_StateAndLocalAlternate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
