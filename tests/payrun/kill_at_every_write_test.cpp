// A payroll run stopped at every change it makes to the disk, one run for each: WAGELINE and
// Tillbox start, two employees are paid, their checks typed and recorded. The machine stops dead
// before the change (as a killed process or a power cut leaves the files), and WAGELINE starts
// again: each booked paycheck then has its check in Tillbox's register or is named at the start,
// none twice, and the reconciliation of the journal with the employee file finds nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/tillbox.h"
#include "payrun/booked_checks.h"
#include "payrun/payrun_rig.h"
#include "payrun/road_rig.h"
#include "resident/wageline.h"

namespace wl::payruntest {
namespace {

namespace k = test::keys;
namespace fs = std::filesystem;

// Thrown by the write hook: the machine stops where it is.
struct Killed {};

EmployeeRecord Employee(const std::string& name, const std::string& ssn, const char* hours) {
  EmployeeRecord r = AnnLee();
  r.Set(F::FullName, name);
  r.Set(F::Ssn, ssn);
  r.Set(F::Rate1Hours, hours);
  r.Set(F::LastPayDate, "12/15/26");
  // A year begun with the journal: no totals from before it.
  for (F f : kYtdFields) WriteYtd(r, f, "");
  return r;
}

// The data directory before the run: the company, two employees and the simple tax file.
void Prepare(const fs::path& dir) {
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  };
  write("WAGELINE.TXT", EmployeeFileBytes({Employee("Ann Lee", "111-11-1111", "40"),
                                           Employee("Bob Ray", "222-22-2222", "30")}));
  write("WAGELINE.SET", RecordBytes(Company()));
  write("WAGELINE.DAT", SimpleTaxFile());
}

MachineConfig Config(const fs::path& dir) {
  MachineConfig cfg;
  cfg.drive_c = dir;
  cfg.fixed_date = Date{2026, 12, 22};
  return cfg;
}

CueFrontend::Condition Selected(int record) {
  return Both(WagelineMenu(), Shows(8 + record - 1, 4, "\x10"));
}

// Runs the payroll on `dir` with the real programs; the hook sees every change before it is
// made. True when the run went to its end.
bool RunPayroll(const fs::path& dir, const Dos::WriteHook& hook) {
  CueFrontend cues;
  auto m = std::make_unique<Machine>(Config(dir), &cues);
  m->dos().RegisterProgram("WAGELINE", WagelineProgram());
  m->dos().RegisterProgram("TILLBOX", TillboxProgram());
  m->dos().SetBeforeWrite(hook);
  cues.Press(k::Enter(), HostMenu());
  cues.Press(k::F(7), BlankCheck());
  cues.Press(k::Enter(), Selected(2));
  cues.Press(k::CtrlEnter(), Paying("Ann Lee"));
  cues.Press(k::Enter(), Selected(3));  // the pop-up opened by itself for the next one
  cues.Press(k::CtrlEnter(), Paying("Bob Ray"));
  cues.Press(k::Esc(), WagelineMenu());
  cues.Press(k::Esc(), BlankCheck());
  cues.Press(k::Esc(), HostMenu());
  m->dos().Exec("WAGELINE", "");
  m->dos().Exec("TILLBOX", "");
  return cues.Done();
}

TEST(KillAtEveryWrite, EveryBookedPaycheckIsRecordedOrNamedAtTheNextStart) {
  // The changes of a whole run.
  std::vector<std::string> changes;
  {
    test::TempDir dir;
    Prepare(dir.path());
    ASSERT_TRUE(RunPayroll(dir.path(), [&](std::string_view what, std::string_view name) {
      changes.push_back(std::string(what) + " " + std::string(name));
    }));
    Machine after(Config(dir.path()));
    std::vector<MissingCheck> missing;
    const std::vector<std::string> problems =
        test::BookedCheckProblems(after.dos(), dir.path(), {2026, 12, 22}, 2026, &missing);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(missing.empty()) << "the whole run records both checks";
  }
  ASSERT_GT(changes.size(), 20u);

  int named = 0;
  for (std::size_t stop = 0; stop < changes.size(); ++stop) {
    SCOPED_TRACE("stopped before " + changes[stop] + " (change " + std::to_string(stop + 1) + ")");
    test::TempDir dir;
    Prepare(dir.path());
    std::size_t seen = 0;
    try {
      RunPayroll(dir.path(), [&](std::string_view, std::string_view) {
        if (seen++ == stop) throw Killed{};
      });
      ADD_FAILURE() << "the run did not reach the change";
    } catch (const Killed&) {
    }
    // The next start, on a machine of its own.
    Machine next(Config(dir.path()));
    std::vector<MissingCheck> missing;
    const std::vector<std::string> problems =
        test::BookedCheckProblems(next.dos(), dir.path(), {2026, 12, 22}, 2026, &missing);
    for (const std::string& p : problems) ADD_FAILURE() << p;
    named += static_cast<int>(missing.size());
  }
  // Some of the stops fall between a booking and its check in the register.
  EXPECT_GT(named, 0);
}

}  // namespace
}  // namespace wl::payruntest
