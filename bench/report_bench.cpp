// The reports of wlreport as a user runs them: each a process of its own, its report written to
// a file, timed from start to exit (the median of several runs) with its peak memory, beside the
// floor: a process that reads the same journal once and sums one field of each line. What it
// prints is each report's time, its ratio to the floor of the same run, and its memory; then the
// time and memory of the report's first run, which found no index of the journal in its cache
// (each report has a cache of its own) and read the whole journal to make one.
//
// The data directories (written once into a scratch folder, or the one given by --dir):
//   100k     2,000 employees paid weekly for 50 weeks of 2026
//   1m       20,000 employees paid weekly for 50 weeks of 2026
//   2026     2,000 employees paid weekly for every Friday of 2026
//   decade   the same 2,000 employees for every Friday of 2017 to 2026, each year cleared by
//            WLCLEAR at its start
// Each check has a gross adjustment, two deductions, state and local tax.
//
// Usage: report_bench [--wlreport PATH] [--dir DIR] [--runs N] [--only NAME]
// The goals: at 1m every report within 3x of the floor, the register within 4x; at 100k every
// report under 0.15 s; peak memory under 64 MiB at 1m; a 2026 report from the decade within
// 1.5x of the same report from 2026 alone.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/records.h"
#include "journal/sample_paychecks.h"

namespace wl {
namespace {

namespace fs = std::filesystem;

std::string Ssn(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%03d-%02d-%04d", 100 + i / 10000, i / 100 % 100, i % 10000);
  return buf;
}

Date NextDay(Date d, int days) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (; days > 0; --days) {
    const bool leap = d.year % 4 == 0 && (d.year % 100 != 0 || d.year % 400 == 0);
    if (++d.day > (d.month == 2 && leap ? 29 : kDays[d.month - 1])) {
      d.day = 1;
      if (++d.month > 12) {
        d.month = 1;
        ++d.year;
      }
    }
  }
  return d;
}

// The Fridays of a year.
std::vector<Date> Fridays(int year) {
  Date d{year, 1, 1};
  // 2026-01-02 is a Friday; find the year's first by stepping from it.
  int64_t n = 0;
  for (int y = 2026; y < year; ++y) n += (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
  for (int y = year; y < 2026; ++y) n -= (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
  // Days from year-01-01 to 2026-01-01 is -n; 2026-01-01 is a Thursday.
  const int64_t weekday = ((4 - n) % 7 + 7) % 7;  // 0 Sunday .. 6 Saturday of year-01-01
  d = NextDay(d, static_cast<int>((5 - weekday + 7) % 7));
  std::vector<Date> out;
  for (; d.year == year; d = NextDay(d, 7)) out.push_back(d);
  return out;
}

// The settings and the employee file, each employee with the year-to-date totals the journal
// adds up to (a sound data directory: the forms check the file against the journal).
void WriteFiles(const fs::path& dir, const std::vector<YtdAmounts>& totals) {
  CompanySettings settings;
  settings.bytes.fill(' ');
  settings.Set(SettingsField::CompanyName, "Large Year Inc");
  settings.Set(SettingsField::CompanyAddress, "1 Main St");
  settings.Set(SettingsField::CompanyCityStateZip, "Erie, PA 16501");
  settings.Set(SettingsField::FederalId, "12-3456789");
  std::ofstream(dir / "WAGELINE.SET", std::ios::binary)
      .write(settings.bytes.data(), static_cast<std::streamsize>(settings.bytes.size()));
  std::ofstream file(dir / "WAGELINE.TXT", std::ios::binary);
  EmployeeRecord t = TemplateRecord();
  file.write(t.bytes.data(), static_cast<std::streamsize>(t.bytes.size()));
  for (std::size_t i = 0; i < totals.size(); ++i) {
    EmployeeRecord r = TemplateRecord();
    r.Set(EmployeeField::FullName, "Employee Number " + std::to_string(i));
    r.Set(EmployeeField::Ssn, Ssn(static_cast<int>(i)));
    r.Set(EmployeeField::CityStateZip, "Erie, PA 16501");
    for (std::size_t k = 0; k < kYtdItemCount; ++k)
      WriteYtd(r, kYtdFields[k], CentsToText(totals[i][k]));
    file.write(r.bytes.data(), static_cast<std::streamsize>(r.bytes.size()));
  }
}

// A data directory of `employees` paid on the first `weeks` Fridays of each year.
void WriteDir(const fs::path& dir, int employees, int first_year, int last_year, int weeks) {
  fs::create_directories(dir);
  if (fs::exists(dir / "WAGELINE.JNL")) return;
  const fs::path temp = dir / "WAGELINE.JNL.part";
  std::vector<YtdAmounts> totals(static_cast<std::size_t>(employees));
  {
    std::ofstream journal(temp, std::ios::binary);
    std::string buf;
    for (int year = first_year; year <= last_year; ++year) {
      totals.assign(static_cast<std::size_t>(employees), YtdAmounts{});
      std::vector<Date> days = Fridays(year);
      if (static_cast<int>(days.size()) > weeks) days.resize(static_cast<std::size_t>(weeks));
      if (year > first_year) buf += JournalLine(ClearEvent{{year, 1, 1}, employees});
      for (std::size_t week = 0; week < days.size(); ++week) {
        for (int i = 0; i < employees; ++i) {
          PaycheckEvent p =
              test::SamplePaycheck(days[week], Ssn(i), "Employee Number " + std::to_string(i),
                                   40000 + 997 * (i % 400), totals[static_cast<std::size_t>(i)]);
          p.Adjustments[0] = {2500, 'G', "Payroll:Gross", "Bonus", 0};
          p.EmployeeDeductions[0] = {1500, "MED", "", 0};
          p.EmployeeDeductions[1] = {2000, "401K", "D", 1};
          p.Lwh1Table = "06";
          p.Lwh1 = p.GrossPay / 100;
          p.CompanySui = p.GrossPay * 27 / 1000;
          p.Futa = week < 10 ? p.GrossPay * 6 / 1000 : 0;
          if (week >= 10) p.TaxableWages[static_cast<std::size_t>(TaxItem::kFuta)] = 0;
          p.LastPayDateBefore = week == 0 ? "" : "12/26/25";
          buf += JournalLine(p);
          totals[static_cast<std::size_t>(i)] =
              AddYtd(totals[static_cast<std::size_t>(i)], p.YtdAdded());
          if (buf.size() > (1u << 20)) {
            journal.write(buf.data(), static_cast<std::streamsize>(buf.size()));
            buf.clear();
          }
        }
      }
    }
    journal.write(buf.data(), static_cast<std::streamsize>(buf.size()));
  }
  WriteFiles(dir, totals);
  fs::rename(temp, dir / "WAGELINE.JNL");
}

struct Run {
  double seconds = 0;
  long max_rss_kib = 0;
  int status = 0;
};

// Runs `argv` with standard output to `out` (and standard error to /dev/null).
Run RunProcess(const std::vector<std::string>& argv, const fs::path& out) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_WRONLY);
    if (fd < 0 || null < 0) _exit(127);
    dup2(fd, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  Run r;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.max_rss_kib = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  return r;
}

// The median time (and the largest peak memory) of `runs` runs.
Run Median(const std::vector<std::string>& argv, const fs::path& out, int runs) {
  std::vector<Run> all;
  for (int i = 0; i < runs; ++i) all.push_back(RunProcess(argv, out));
  std::sort(all.begin(), all.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  Run m = all[all.size() / 2];
  for (const Run& r : all) m.max_rss_kib = std::max(m.max_rss_kib, r.max_rss_kib);
  for (const Run& r : all) m.status = std::max(m.status, r.status);
  return m;
}

// The floor: one read of the journal, summing the gross of each paycheck line.
int Floor(const char* path) {
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return 1;
  std::vector<char> buf(1 << 20);
  std::string carry;
  int64_t sum = 0, lines = 0;
  auto line = [&](const char* b, const char* e) {
    ++lines;
    static const char kKey[] = "\tgross=";
    const void* at = memmem(b, static_cast<std::size_t>(e - b), kKey, sizeof kKey - 1);
    if (at == nullptr) return;
    int64_t v = 0;
    for (const char* p = static_cast<const char*>(at) + sizeof kKey - 1; p < e && *p != '\t'; ++p)
      if (*p >= '0' && *p <= '9') v = v * 10 + (*p - '0');
    sum += v;
  };
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n <= 0) break;
    const char* p = buf.data();
    const char* end = p + n;
    while (p < end) {
      const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (nl == nullptr) {
        carry.append(p, end);
        break;
      }
      if (!carry.empty()) {
        carry.append(p, nl);
        line(carry.data(), carry.data() + carry.size());
        carry.clear();
      } else {
        line(p, nl);
      }
      p = nl + 1;
    }
  }
  std::printf("%lld lines, gross %lld\n", static_cast<long long>(lines),
              static_cast<long long>(sum));
  return 0;
}

struct Report {
  const char* name;
  std::vector<std::string> args;
};

std::vector<Report> Reports(const std::string& year) {
  return {
      {"register", {"register", "--from", year + "-01-01", "--to", year + "-12-31"}},
      {"employee", {"employee", "Employee Number 1234", "--year", year}},
      {"941", {"941", "--quarter", year + "Q4"}},
      {"940", {"940", "--year", year}},
      {"w2", {"w2", "--year", year}},
      {"state-ui", {"state-ui", "--quarter", year + "Q2"}},
      {"reconcile", {"reconcile", "--year", year}},
  };
}

}  // namespace
}  // namespace wl

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace wl;
  std::string wlreport =
#ifdef WL_WLREPORT
      WL_WLREPORT;
#else
      "wlreport";
#endif
  fs::path dir = fs::temp_directory_path() / "wl_report_bench";
  int runs = 5;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--floor" && i + 1 < argc) return Floor(argv[++i]);
    if (a == "--wlreport" && i + 1 < argc) wlreport = argv[++i];
    if (a == "--dir" && i + 1 < argc) dir = argv[++i];
    if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    if (a == "--only" && i + 1 < argc) only = argv[++i];
  }
  const std::string self = fs::canonical("/proc/self/exe").string();
  struct Set {
    const char* name;
    int employees, first, last, weeks;
  };
  const Set sets[] = {{"100k", 2000, 2026, 2026, 50},
                      {"1m", 20000, 2026, 2026, 50},
                      {"2026", 2000, 2026, 2026, 53},
                      {"decade", 2000, 2017, 2026, 53}};
  std::vector<std::pair<std::string, double>> seconds;  // "set/report"
  for (const Set& s : sets) {
    if (!only.empty() && only != s.name && !(only == "decade" && std::string(s.name) == "2026"))
      continue;
    const fs::path d = dir / s.name;
    WriteDir(d, s.employees, s.first, s.last, s.weeks);
    const fs::path out = dir / "out.txt";
    const Run floor = Median({self, "--floor", (d / "WAGELINE.JNL").string()}, out, runs);
    std::printf("%-7s %-10s %8.3f s            %7.1f MiB\n", s.name, "floor", floor.seconds,
                static_cast<double>(floor.max_rss_kib) / 1024.0);
    for (const auto& r : Reports("2026")) {
      // Each report with an index of its own: the first run makes it (the journal read whole),
      // the others use it, as a user's reports after the first do.
      const fs::path cache = dir / ("cache-" + std::string(s.name) + "-" + r.name);
      fs::remove_all(cache);
      std::vector<std::string> args = {wlreport, "--dir", d.string(), "--cache-dir",
                                       cache.string()};
      args.insert(args.end(), r.args.begin(), r.args.end());
      const Run cold = RunProcess(args, out);
      const Run m = Median(args, out, runs);
      std::printf("%-7s %-10s %8.3f s  %5.2fx  %7.1f MiB   first %6.3f s %7.1f MiB%s\n", s.name,
                  r.name, m.seconds, m.seconds / floor.seconds,
                  static_cast<double>(m.max_rss_kib) / 1024.0, cold.seconds,
                  static_cast<double>(cold.max_rss_kib) / 1024.0,
                  m.status != 0 || cold.status != 0 ? "  (failed)" : "");
      seconds.emplace_back(std::string(s.name) + "/" + r.name, m.seconds);
    }
    std::fflush(stdout);
  }
  // The decade against 2026 alone.
  for (const auto& [key, t] : seconds) {
    if (!key.starts_with("decade/")) continue;
    const std::string report = key.substr(7);
    for (const auto& [k2, alone] : seconds)
      if (k2 == "2026/" + report)
        std::printf("decade/2026 %-10s %5.2fx\n", report.c_str(), t / alone);
  }
  return 0;
}
