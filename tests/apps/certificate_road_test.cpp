// The state certificate lines beyond the record on their whole road through the wageline
// executable: typed on Edit Employee's State Certificate window, kept in WAGELINE.EMX, read by
// the state's table when Compute Payroll figures the pay, and journaled with the check.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apps/launch_rig.h"
#include "data/employee_extras.h"
#include "data/records.h"
#include "data/settings_file.h"
#include "journal/journal_reader.h"
#include "support/test_machine.h"
#include "tax/tax_test_support.h"

namespace wl {
namespace {

using F = EmployeeField;

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A data directory with the shipped tables, the company and one weekly employee of an older file
// (without a number), paid 40 hours at `rate`.
void DataDir(const test::TempDir& dir, const std::string& rate, const std::string& state,
             const std::string& status, const std::string& exemptions) {
  EmployeeRecord templ = TemplateRecord();
  EmployeeRecord e = templ;
  ApplyNewEmployeeSettings(e, "12/22/26");
  e.Set(F::FullName, "Ann Lee");
  e.Set(F::PayRate1, rate);
  e.Set(F::Rate1Hours, "40");
  e.Set(F::FwhFilingStatus, "S");
  e.Set(F::SwhTable, state);
  e.Set(F::SwhFilingStatus, status);
  e.Set(F::SwhExemptions, exemptions);
  std::ofstream(dir / "WAGELINE.TXT", std::ios::binary)
      << std::string(templ.bytes.begin(), templ.bytes.end())
      << std::string(e.bytes.begin(), e.bytes.end());
  CompanySettings company = DefaultSettings();
  company.Set(SettingsField::CompanyName, "Oak Tools");
  std::ofstream(dir / "WAGELINE.SET", std::ios::binary)
      << std::string(company.bytes.begin(), company.bytes.end());
  const std::vector<uint8_t> tax = taxtest::ShippedTaxFile();
  std::ofstream(dir / "WAGELINE.DAT", std::ios::binary) << std::string(tax.begin(), tax.end());
}

std::string RunScript(const test::TempDir& dir, const std::string& script) {
  const test::Launched run = test::RunWagelineScript(dir.path(), "2026-12-22", script);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

// The printed examples of the states that the record alone could not follow, each to the cent:
// the values typed on the State Certificate window of an employee of an older file.
TEST(CertificateRoad, TheStatesExamplesWithholdToTheCent) {
  struct Case {
    const char* what;
    const char* rate;  // 40 hours a week at it
    const char* state;
    const char* status;
    const char* exemptions;
    const char* keys;  // in the State Certificate window
    const char* summary;
    int64_t swh;
    const char* kept;  // in WAGELINE.EMX
  } cases[] = {
      // IL-W-4 line 1 = 2, line 2 = 2: (41,600.00 - 5,850.00 - 2,000.00) x 4.95 % / 52.
      {"Illinois", "20.00", "IL", "S", "2", "type 2\n", "SWH    $   -32.13", 3213, "il.line2=2"},
      // WH-4 line 5 = 5, line 6 = 3, line 7 = 1, line 8 = 2: (800.00 - 96.15 - 86.54 - 28.85 -
      // 115.38) x 2.95 %.
      {"Indiana", "20.00", "IN", "S", "5", "key Tab\ntype 3\nkey Tab\ntype 1\nkey Tab\ntype 2\n",
       "SWH    $   -13.96", 1396, "in.adopted=2"},
      // No CT-W4: 6.99 % of 1,000.00, no exemption, no credit.
      {"Connecticut", "25.00", "CT", "D", "0", "key Tab 5\ntype Y\n", "SWH    $   -69.90", 6990,
       "ct.nocert=Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    DataDir(dir, c.rate, c.state, c.status, c.exemptions);
    const std::string out = RunScript(
        dir, std::string("wait 5\nkey Enter\nwait 5\nkey F7\nwait 5\nkey Ctrl-E\nwait 2\n"
                         "key Ctrl-T\nwait 2\n") +
                 c.keys +
                 "key Ctrl-Enter\nwait 2\nkey Ctrl-Enter\nwait 2\nkey Enter\nwait 3\ndump\n"
                 "key Ctrl-Enter\nwait 400\nkey Esc\nwait 3\nkey Esc\nwait 3\n");
    EXPECT_NE(out.find(c.summary), std::string::npos) << out;
    // Kept under the employee's new number, and journaled with the check.
    const std::string extras = ReadAll(dir / "WAGELINE.EMX");
    EXPECT_NE(extras.find("E\t1\tno=0001\t"), std::string::npos) << extras;
    EXPECT_NE(extras.find(c.kept), std::string::npos) << extras;
    const JournalContents j = ParseJournal(ReadAll(dir / "WAGELINE.JNL"));
    ASSERT_EQ(j.Entries.size(), 1u);
    const auto& p = std::get<PaycheckEvent>(j.Entries[0].Event);
    EXPECT_EQ(p.Swh, c.swh);
    EXPECT_EQ(p.EmployeeNo, "0001");
  }
}

}  // namespace
}  // namespace wl
