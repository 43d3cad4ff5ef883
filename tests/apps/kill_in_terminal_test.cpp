// The wageline executable killed (kill -9) at a random moment while it pays employees in a
// pseudo-terminal, over and over on the same data directories, with the fast feed and with
// --real-time-feed. After each kill, what the next start does on the journal is run, and then:
// every booked paycheck has its check in Tillbox's register or is named by the start's notice,
// no check is in the register more often than its paycheck is booked, and the reconciliation of
// the journal with the employee file finds nothing. The next run starts on what the kill left.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/records.h"
#include "data/settings_file.h"
#include "payrun/booked_checks.h"
#include "support/calendar.h"
#include "support/pty_session.h"
#include "support/test_machine.h"

namespace wl {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kF7 = "\x1b[18~";
constexpr const char* kCtrlEnter = "\n";
constexpr int kEmployees = 3;

void Prepare(const fs::path& dir) {
  EmployeeRecord templ = TemplateRecord();
  std::string file(templ.bytes.begin(), templ.bytes.end());
  const char* names[kEmployees] = {"Ann Lee", "Bob Ray", "Cy Xu"};
  for (int i = 0; i < kEmployees; ++i) {
    EmployeeRecord r = templ;
    ApplyNewEmployeeSettings(r, "01/01/26");
    r.Set(EmployeeField::FullName, names[i]);
    r.Set(EmployeeField::Ssn, "123-45-678" + std::to_string(i));
    r.Set(EmployeeField::PayRate1, std::to_string(15 + i) + ".00");
    r.Set(EmployeeField::Rate1Hours, "40");
    r.Set(EmployeeField::FwhFilingStatus, "S");
    file.append(r.bytes.begin(), r.bytes.end());
  }
  std::ofstream(dir / "WAGELINE.TXT", std::ios::binary) << file;
  CompanySettings company = DefaultSettings();
  company.Set(SettingsField::CompanyName, "Oak Tools");
  company.Set(SettingsField::VoucherChecks, "N");
  std::ofstream(dir / "WAGELINE.SET", std::ios::binary)
      << std::string(company.bytes.begin(), company.bytes.end());
  fs::copy_file(WL_TAX_FILE, dir / "WAGELINE.DAT");
}

// The day of run n: one a day from January 1, so that no employee is paid twice on a day.
Date DayOf(int n) { return test::DaysAfter({2026, 1, 1}, n); }

std::string Iso(const Date& d) { return IsoDate(d); }

// One run: wageline on the directory, the employees paid one after the other; killed when
// `kill_at` comes (measured from the first Ctrl-Enter). Notices on the way are answered.
struct RunResult {
  bool killed_while_paying = false;  // the kill came before the last check was done
  std::string failure;
};

RunResult PayAndKill(const fs::path& dir, const Date& day, bool real_time,
                     std::chrono::microseconds kill_after) {
  std::vector<std::string> argv = {WL_WAGELINE_EXE, "--dir", dir.string(), "--date", Iso(day)};
  if (real_time) argv.push_back("--real-time-feed");
  test::Session s(dir.string(), argv);
  RunResult result;
  if (!s.started()) {
    result.failure = "no pseudo-terminal";
    return result;
  }
  std::optional<Clock::time_point> kill_at;
  // Reads until `text` shows; answers the notices that may come first. False when the kill came
  // (the program is dead) or the text never showed.
  auto wait_for = [&](const std::string& text) {
    // Generous: a loaded machine (a sanitizer build, every test at once) starts slowly.
    const Clock::time_point give_up = Clock::now() + 60s;
    for (;;) {
      const std::string& seen = s.Seen();
      for (const char* notice :
           {"Checks Not Recorded In Tillbox!", "Saved; It Is Now Taken Back"}) {
        if (seen.find(notice) != std::string::npos && text.find(notice) == std::string::npos) {
          s.Forget();
          s.Write("\r");
        }
      }
      if (s.Seen().find(text) != std::string::npos) return true;
      const Clock::time_point now = Clock::now();
      if (kill_at && now >= *kill_at) {
        s.KillNow();
        return false;
      }
      if (now >= give_up) {
        const std::string& shown = s.Seen();
        result.failure = "waited in vain for \"" + text + "\" on " + Iso(day) + "; shown: " +
                         shown.substr(shown.size() > 300 ? shown.size() - 300 : 0);
        return false;
      }
      s.ReadSome(kill_at ? 1 : 5);
    }
  };
  auto step = [&](const std::string& keys, const std::string& then) {
    s.Forget();
    return s.Write(keys) && wait_for(then);
  };
  if (!wait_for("Main Menu") || !step("\r", "F7-Payroll") || !step(kF7, "Wageline Main Menu")) {
    s.KillNow();
    return result;
  }
  for (int i = 0; i < kEmployees; ++i) {
    if (!step("\r", "Compute Payroll for")) break;
    s.Drain(20ms);
    s.Forget();
    if (!kill_at) kill_at = Clock::now() + kill_after;
    s.Write(kCtrlEnter);
    if (!wait_for("Wageline Main Menu")) break;
    if (i + 1 == kEmployees) {
      // Every check is done: the kill comes in the menu, after the run.
      while (Clock::now() < *kill_at) s.ReadSome(1);
      s.KillNow();
      return result;
    }
  }
  result.killed_while_paying = result.failure.empty();
  s.KillNow();
  return result;
}

int Runs(const char* variable, int fallback) {
  const char* v = std::getenv(variable);
  return v != nullptr && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// `dirs` directories side by side, `runs` kills in each, one after the other, each at a random
// moment of the `window` from the first Ctrl-Enter.
void KillOverAndOver(bool real_time, int dirs, int runs, std::chrono::milliseconds window) {
  std::mutex lock;
  std::vector<std::string> failures;
  std::atomic<int> while_paying{0}, left_missing{0};
  std::vector<std::thread> workers;
  for (int d = 0; d < dirs; ++d) {
    workers.emplace_back([&, d] {
      test::TempDir dir;
      Prepare(dir.path());
      std::mt19937 random(static_cast<uint32_t>(1234 + d + (real_time ? 100 : 0)));
      std::uniform_int_distribution<int64_t> after(0, window.count() * 1000);
      std::size_t named = 0;
      for (int n = 0; n < runs; ++n) {
        const Date day = DayOf(n);
        const RunResult r =
            PayAndKill(dir.path(), day, real_time, std::chrono::microseconds(after(random)));
        MachineConfig cfg;
        cfg.drive_c = dir.path();
        cfg.fixed_date = day;
        Machine next(cfg);
        std::vector<MissingCheck> missing;
        std::vector<std::string> problems =
            test::BookedCheckProblems(next.dos(), dir.path(), day, 2026, &missing);
        if (!r.failure.empty()) problems.push_back(r.failure);
        if (r.killed_while_paying) ++while_paying;
        if (missing.size() > named) ++left_missing;
        named = missing.size();
        std::lock_guard<std::mutex> hold(lock);
        for (const std::string& p : problems)
          failures.push_back("directory " + std::to_string(d) + ", run " + std::to_string(n) +
                             " (" + Iso(day) + "): " + p);
      }
    });
  }
  for (std::thread& w : workers) w.join();
  for (const std::string& f : failures) ADD_FAILURE() << f;
  std::printf("%d kills, %d while paying, %d left a paycheck without its check\n", dirs * runs,
              while_paying.load(), left_missing.load());
  EXPECT_GT(while_paying, dirs * runs / 2) << "most kills fall while the employees are paid";
  // At the timer's pace a check takes about two seconds to type, and a kill then leaves it
  // booked without its check; with the fast feed that moment lasts milliseconds.
  if (real_time) {
    EXPECT_GT(left_missing, 0) << "some kills fall between a booking and its check";
  }
}

// Three checks take about 0.15 s with the fast feed (WL_KILL_RUNS sets the kills per directory).
TEST(KillInTheTerminal, FastFeed) { KillOverAndOver(false, 8, Runs("WL_KILL_RUNS", 16), 150ms); }

// At the timer's pace one check takes about 2.2 s; the kills fall in the first check or two.
TEST(KillInTheTerminal, RealTimeFeed) {
  KillOverAndOver(true, 16, Runs("WL_KILL_RUNS", 7), 2500ms);
}

}  // namespace
}  // namespace wl
