// How long the user waits for a paycheck to be in Tillbox: the wall time from the Ctrl-Enter
// key on Compute Payroll to the check's line in TILLBOX.REG, with the real clock in a
// pseudo-terminal of 80 x 25, as a user sees it.
//
//   check_feed_time [PATH]     PATH defaults to build/apps/wageline
//
// Two checks are measured: the example check (Ann Lee, 40 hours at 10.00, no voucher checks:
// nine split lines) and a voucher check of 30 split lines (the company pays SUI, FUTA, SDI and
// two deductions of its own, so that 14 company lines follow the 16 lines of the employee's
// part). For each, a scripted run prepares a data directory with Set Up Company and kEmployees
// such employees; then wageline runs on it twice, once as it is and once with
// --real-time-feed, and pays the employees one after the other: the pop-up opens by itself for
// the next one. The median of each is printed with the ratio of the two. Both runs must record
// the same checks, to the byte.
//
// Exit status: 0 when the fast median of each check is under the goal, 1 when one is not (or
// the two runs recorded different checks), 2 when the measurement could not be made.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/pty_session.h"

namespace {

namespace fs = std::filesystem;
using wl::test::Clock;
using namespace std::chrono_literals;

constexpr int kEmployees = 5;         // checks paid at the fast pace
constexpr int kRealTimeChecks = 3;    // and at the timer's pace (each takes seconds)
constexpr double kGoalSeconds = 0.3;  // the fast median of each check
constexpr const char* kDate = "2026-01-09";
constexpr const char* kF7 = "\x1b[18~";
constexpr const char* kCtrlEnter = "\n";  // Ctrl-J: Ctrl-Enter on every terminal

// Set Up Company and the employees, as a script for --script: first Enter on Tillbox's menu
// gives a blank check, F7 the welcome notice, any key Set Up Company.
std::string SetupScript(bool voucher) {
  std::string s = "wait 5\nkey Enter\nwait 5\nkey F7\nwait 5\nkey Enter\n";
  s += "type Lee & Diaz Landscaping\n";
  if (voucher) {
    // Employer SUI 3.0% of 10000, FUTA 0.6% of 7000, employer deductions 10.00 and 5.00;
    // voucher checks stay Y.
    s += "key Tab 7\ntype 3.0\nkey Tab\ntype 10000\nkey Tab\ntype 0.6\nkey Tab\ntype 7000\n";
    s += "key Tab\ntype 10.00\nkey Tab\ntype HLT\nkey Tab\ntype 5.00\nkey Tab\ntype DEN\n";
  } else {
    s += "key Tab 20\ntype N\n";  // no voucher checks
  }
  s += "key Ctrl-Enter\nwait 3\n";
  for (int i = 0; i < kEmployees; ++i) {
    // Enter on <New Employee>; name, address, memo, SSN, 10.00 an hour, federal status S.
    s += "key Enter\ntype Ann Lee\nkey Tab\ntype 12 Oak St\nkey Tab 2\ntype Town, ST 12345\n";
    s += "key Tab 2\ntype Weekly pay\nkey Tab 2\ntype 123-45-678" + std::to_string(i) + "\n";
    s += "key Tab\ntype 10.00\nkey Tab 17\ntype S\n";
    if (voucher) {
      // Edit SDI/LWH: employee SDI 1.0%, employer SDI 0.5%; then only the YTD question.
      s += "key Ctrl-S\nwait 2\ntype 1.0\nkey Tab 2\ntype 0.5\nkey Ctrl-Enter\nwait 2\n";
      s += "key Ctrl-Enter\ntype 1\nwait 3\n";
    } else {
      s += "key Ctrl-Enter\ntype 1\ntype 1\nwait 3\n";
    }
  }
  return s;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TempDir(const char* what) {
  std::string t = std::string("/tmp/wl-feed-") + what + "-XXXXXX";
  if (::mkdtemp(t.data()) == nullptr) return {};
  return t;
}

// Runs a program with its output thrown away; true when it ended with status 0.
bool RunQuietly(const std::vector<std::string>& argv) {
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the setup script in a new directory with the shipped tax tables; the directory, or
// empty when the run failed.
std::string Prepare(const fs::path& exe, bool voucher) {
  std::string dir = TempDir(voucher ? "voucher" : "example");
  if (dir.empty()) return {};
  std::error_code ec;
  fs::copy_file(exe.parent_path().parent_path() / "WAGELINE.DAT", fs::path(dir) / "WAGELINE.DAT",
                ec);
  fs::path script = fs::path(dir) / "setup.script";
  std::ofstream(script) << SetupScript(voucher);
  bool ok =
      RunQuietly({exe.string(), "--dir", dir, "--date", kDate, "--script", script.string()}) &&
      fs::exists(fs::path(dir) / "WAGELINE.TXT");
  fs::remove(script, ec);
  if (ok && voucher) {
    // Tillbox's list holds the standard payroll names; the company's two deduction accounts
    // are added as a user adds them once.
    std::ofstream(fs::path(dir) / "TILLBOX.CAT", std::ios::app)
        << "[Payroll-HLT]\r\nPayroll:Comp HLT\r\n[Payroll-DEN]\r\nPayroll:Comp DEN\r\n";
  }
  if (!ok) {
    std::fprintf(stderr, "check_feed_time: the setup run failed in %s\n", dir.c_str());
    return {};
  }
  return dir;
}

std::uintmax_t FileSize(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

// The register after `from` holds a whole check: its "C" line and the "S" lines after it end
// with the line end of the last one (the check is appended in one write).
bool CheckRecordedAfter(const fs::path& reg, std::uintmax_t from) {
  if (FileSize(reg) <= from) return false;
  std::string added = ReadAll(reg).substr(from);
  return added.rfind("C\t", 0) == 0 && added.back() == '\n';
}

struct Run {
  std::vector<double> seconds;  // one per check
  std::string register_text;    // TILLBOX.REG at the end
  int split_lines = 0;          // of the first check
};

// Pays `checks` employees in a copy of `prepared`; nothing when the run could not be made.
std::optional<Run> Measure(const fs::path& exe, const std::string& prepared, bool real_time,
                           int checks) {
  std::string dir = TempDir(real_time ? "paced" : "fast");
  if (dir.empty()) return std::nullopt;
  std::error_code ec;
  fs::copy(prepared, dir, fs::copy_options::recursive, ec);
  const fs::path reg = fs::path(dir) / "TILLBOX.REG";
  std::vector<std::string> argv = {exe.string(), "--dir", dir, "--date", kDate};
  if (real_time) argv.push_back("--real-time-feed");

  std::optional<Run> result;
  {
    wl::test::Session s(dir, argv);
    auto fail = [&](const char* what) {
      std::fprintf(stderr, "check_feed_time: %s\n", what);
      return false;
    };
    auto run = [&]() -> bool {
      if (!s.started()) return fail("no pseudo-terminal");
      // Tillbox's menu, Enter: a blank check with the hint; F7: the payroll window.
      if (!s.WaitForText("Main Menu", 10s)) return fail("Tillbox did not start");
      s.Drain(100ms);
      s.Forget();
      if (!s.Write("\r") || !s.WaitForText("F7-Payroll", 5s)) return fail("no blank check");
      s.Drain(100ms);
      s.Forget();
      if (!s.Write(kF7) || !s.WaitForText("Wageline Main Menu", 5s))
        return fail("the payroll window did not open");
      Run r;
      for (int i = 0; i < checks; ++i) {
        s.Drain(100ms);
        s.Forget();
        if (!s.Write("\r") || !s.WaitForText("Compute Payroll for", 5s))
          return fail("Compute Payroll did not open");
        s.Write("40\t");
        s.Drain(200ms);
        s.Forget();
        std::uintmax_t before = FileSize(reg);
        Clock::time_point start = Clock::now();
        s.Write(kCtrlEnter);
        // The output is read meanwhile, so that the program never waits on a full terminal.
        while (!CheckRecordedAfter(reg, before)) {
          if (Clock::now() - start > 60s) return fail("the check was not recorded in 60 s");
          s.ReadSome(1);
        }
        r.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (i == 0) {
          std::string added = ReadAll(reg).substr(before);
          r.split_lines = static_cast<int>(std::count(added.begin(), added.end(), '\n')) - 1;
        }
        // The pop-up opens again by itself with the next employee selected.
        if (i + 1 < checks && !s.WaitForText("Wageline Main Menu", 10s))
          return fail("the payroll window did not open for the next employee");
      }
      r.register_text = ReadAll(reg);
      result = std::move(r);
      return true;
    };
    run();
    s.Kill();
  }
  fs::remove_all(dir, ec);
  return result;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path exe = argc > 1 ? argv[1] : "build/apps/wageline";
  std::error_code ec;
  exe = fs::absolute(exe, ec);
  if (ec || ::access(exe.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "check_feed_time: %s is not an executable (build it first)\n",
                 exe.c_str());
    return 2;
  }
  int status = 0;
  for (bool voucher : {false, true}) {
    const char* name = voucher ? "30-line voucher check" : "example check";
    std::string prepared = Prepare(exe, voucher);
    if (prepared.empty()) return 2;
    std::optional<Run> fast = Measure(exe, prepared, false, kEmployees);
    std::optional<Run> paced = fast ? Measure(exe, prepared, true, kRealTimeChecks) : std::nullopt;
    fs::remove_all(prepared, ec);
    if (!fast || !paced) return 2;
    double f = Median(fast->seconds);
    double p = Median(paced->seconds);
    std::printf(
        "%s (%d split lines): Ctrl-Enter to TILLBOX.REG, median of %d: %.3f s; with "
        "--real-time-feed (median of %d): %.3f s; ratio %.4f (%.0f times as fast)\n",
        name, fast->split_lines, kEmployees, f, kRealTimeChecks, p, f / p, p / f);
    // The same checks at either pace: the real-time run pays the first employees only.
    bool same =
        fast->register_text.rfind(paced->register_text, 0) == 0 && !paced->register_text.empty();
    bool met = f < kGoalSeconds;
    std::printf("  goal: under %.1f s: %s; the same checks recorded at either pace: %s\n",
                kGoalSeconds, met ? "met" : "MISSED", same ? "yes" : "NO");
    if (!met || !same) status = 1;
  }
  return status;
}
