// Sorting a full employee file (32767 records) by last name: the sort in memory with its
// crash-safe replacement of the file, against the same Shell sort done record by record on the
// file (two reads per comparison, two writes per exchange). Both must give the same bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "data/employee_file.h"
#include "data/literal_shell_sort.h"
#include "data/records.h"
#include "support/test_machine.h"

namespace wl {
namespace {

constexpr int kRecords = kMaxEmployeeRecords;

// A full file of employees with many equal and mixed-case names, the same on every run.
const std::string& UnsortedFile() {
  static const std::string bytes = [] {
    const char* first[] = {"Ann", "ann", "Bob", "Carl", "dee", "Eve", "Fay", "Gus"};
    const char* last[] = {"Smith", "smith", "Young", "Adams", "Zed", "Ng", "Olsen", "Park"};
    uint32_t seed = 2026;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    std::string out;
    out.reserve(static_cast<std::size_t>(kRecords) * kEmployeeRecordSize);
    EmployeeRecord t = TemplateRecord();
    out.append(t.bytes.data(), t.bytes.size());
    for (int i = 2; i <= kRecords; ++i) {
      EmployeeRecord r = TemplateRecord();
      ApplyNewEmployeeSettings(r, "01/02/26");
      std::string name =
          std::string(first[next() % 8]) + " " + last[next() % 8] + std::to_string(next() % 500);
      r.Set(EmployeeField::FullName, name);
      r.Set(EmployeeField::Ssn, std::to_string(i));
      out.append(r.bytes.data(), r.bytes.size());
    }
    return out;
  }();
  return bytes;
}

double g_fast_seconds = 0;
std::string g_fast_result;

void BM_SortInMemory(benchmark::State& state) {
  test::TestMachine t;
  EmployeeFile file(t.m->dos());
  double total = 0;
  for (auto _ : state) {
    t.WriteFile(kEmployeeFileName, UnsortedFile());
    if (!OpenEmployeeFile(file).ok) state.SkipWithError("cannot open the employee file");
    auto start = std::chrono::steady_clock::now();
    bool ok = SortEmployees(file, SortMode::kLastName);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    total += took.count();
    CloseEmployeeFile(file);
    if (!ok) state.SkipWithError("sort failed");
  }
  g_fast_seconds = total / static_cast<double>(state.iterations());
  g_fast_result = t.ReadFile(kEmployeeFileName);
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_SortInMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SortLiterallyOnTheFile(benchmark::State& state) {
  test::TestMachine t;
  Dos& dos = t.m->dos();
  double seconds = 0;
  for (auto _ : state) {
    t.WriteFile(kEmployeeFileName, UnsortedFile());
    auto h = dos.Open(kEmployeeFileName, OpenMode::kReadWrite);
    if (!h) state.SkipWithError("cannot open the employee file");
    auto start = std::chrono::steady_clock::now();
    datatest::LiteralShellSort(dos, h.value, kRecords, SortMode::kLastName);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    seconds = took.count();
    dos.Close(h.value);
  }
  if (!g_fast_result.empty() && t.ReadFile(kEmployeeFileName) != g_fast_result)
    state.SkipWithError("the two sorts give different bytes");
  if (g_fast_seconds > 0) state.counters["ratio_to_in_memory"] = seconds / g_fast_seconds;
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_SortLiterallyOnTheFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace wl

BENCHMARK_MAIN();
