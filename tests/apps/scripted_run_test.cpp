#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data/records.h"
#include "data/settings_file.h"
#include "apps/launch_rig.h"
#include "launcher.h"
#include "paper/amounts.h"
#include "platform/dos.h"
#include "support/pdf_text.h"
#include "support/test_machine.h"
#include "tax/tax_test_support.h"

namespace wl {
namespace {

// Runs the launcher as an executable does, with a script file and `extra` options, and returns
// what it printed on standard output (and, when asked, on the error stream). The run is the
// wageline executable's unless another is given.
std::string RunScripted(const test::TempDir& dir, const std::string& script, int* status,
                        std::vector<std::string> extra = {}, std::function<int(Machine&)> run = {},
                        std::string* errors = nullptr) {
  std::filesystem::path script_file = dir / "RUN.SCR";
  std::ofstream(script_file) << script;
  std::vector<std::string> args = {"--dir",      dir.path().string(), "--date",
                                   "2026-12-22", "--script",          script_file.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const test::Launched l = test::LaunchApp("wageline", args, run ? run : test::RunWagelineAndHost);
  *status = l.status;
  if (errors != nullptr) *errors = l.err;
  return l.out;
}

TEST(ScriptedRun, DirAtThePromptShowsTheListing) {
  test::TempDir dir;
  std::ofstream(dir / "WAGELINE.TXT") << std::string(689, ' ');
  int status = -1;
  // No tax file here: WAGELINE shows its box (any key closes it), then Esc leaves the host.
  std::string out = RunScripted(dir, "key Esc\nkey Esc\ntype DIR\nkey Enter\ndump\n", &status);
  EXPECT_EQ(status, 0);
  std::size_t first = out.find("C:\\>DIR");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find(" Directory of C:\\", first), std::string::npos);
  EXPECT_NE(out.find("WAGELINE TXT       689", first), std::string::npos);
  EXPECT_NE(out.find("RUN      SCR"), std::string::npos) << "the script file is on C: too";
  // Rows are exactly 80 characters: the first dump line has no more and no less.
  EXPECT_EQ(out.find('\n'), 80u);
}

// A data directory as a new user leaves it: the company set up, the shipped tax tables, and
// employees paid 15.00 an hour whose names are given.
void SetUpCompany(const test::TempDir& dir, const std::vector<std::string>& names) {
  EmployeeRecord templ = TemplateRecord();
  std::string file(templ.bytes.begin(), templ.bytes.end());
  for (const std::string& name : names) {
    EmployeeRecord r = templ;
    ApplyNewEmployeeSettings(r, "12/22/26");
    r.Set(EmployeeField::FullName, name);
    r.Set(EmployeeField::PayRate1, "15.00");
    r.Set(EmployeeField::FwhFilingStatus, "S");
    file.append(r.bytes.begin(), r.bytes.end());
  }
  std::ofstream(dir / "WAGELINE.TXT", std::ios::binary) << file;
  CompanySettings company = DefaultSettings();
  company.Set(SettingsField::CompanyName, "Oak Tools");
  std::ofstream(dir / "WAGELINE.SET", std::ios::binary)
      << std::string(company.bytes.begin(), company.bytes.end());
  const std::vector<uint8_t> tax = taxtest::ShippedTaxFile();
  std::ofstream(dir / "WAGELINE.DAT", std::ios::binary) << std::string(tax.begin(), tax.end());
}

std::vector<std::string> RegisterPayees(const test::TempDir& dir) {
  std::ifstream in(dir / "TILLBOX.REG", std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  std::vector<std::string> payees;
  for (const std::string& line : test::Lines(text)) {
    if (!line.starts_with("C\t")) continue;
    std::size_t from = line.find('\t', 2) + 1;
    payees.push_back(line.substr(from, line.find('\t', from) - from));
  }
  return payees;
}

// The reproduction of a locked keyboard: Shift-Tab pressed at once after Ctrl-Enter, while the
// first check is being typed. The key is dropped, the pop-up opens by itself for the second
// employee (F7 there does nothing), and the second check is typed and recorded too. The last Esc
// keys leave the pop-up and the host's check screen: the keyboard still works.
TEST(ScriptedRun, AKeyPressedWhileACheckIsTypedLeavesTheKeyboardWorking) {
  test::TempDir dir;
  SetUpCompany(dir, {"Ann Lee", "Bob Lee", "Cy Lee", "Dee Lee"});
  int status = -1;
  std::string out = RunScripted(dir,
                                "key Enter\nkey F7\nkey Enter\ntype 40\nkey Tab\nkey Ctrl-Enter\n"
                                "key Shift-Tab\nwait 300\n"
                                "key F7\nkey Enter\ntype 30\nkey Tab\nkey Ctrl-Enter\nwait 400\n"
                                "key Esc\nkey Esc\n",
                                &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(RegisterPayees(dir), (std::vector<std::string>{"Ann Lee", "Bob Lee"}));
  std::ifstream in(dir / "WAGELINE.TXT", std::ios::binary);
  std::string employees(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(employees.size(), 5u * 689u);
  EmployeeRecord bob;
  std::copy_n(employees.begin() + 2 * 689, 689, bob.bytes.begin());
  EXPECT_EQ(bob.Get(EmployeeField::YtdGross), "450.00   ");
  // The final dump (25 rows of 80 characters and an empty line, in UTF-8) is the host's main
  // menu, not a pop-up.
  std::vector<std::string> rows;
  for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
    rows.push_back(out.substr(at, end - at));
  ASSERT_GE(rows.size(), 26u);
  const std::vector<std::string> last(rows.end() - 26, rows.end() - 1);
  EXPECT_NE(last[9].find("Main Menu"), std::string::npos) << last[9];
  EXPECT_EQ(last[3].find("Wageline"), std::string::npos) << last[3];
}

// A scripted run is on the virtual clock, which keeps the timer's pace in any case: with
// --real-time-feed it prints the same screens and records the same checks.
TEST(ScriptedRun, RealTimeFeedChangesNothingOnTheVirtualClock) {
  const std::string script =
      "key Enter\nkey F7\nkey Enter\ntype 40\nkey Tab\nkey Ctrl-Enter\nwait 20\ndump\n"
      "wait 300\nkey Esc\nkey Esc\n";
  std::string out[2], reg[2];
  for (int i = 0; i < 2; ++i) {
    test::TempDir dir;
    SetUpCompany(dir, {"Ann Lee", "Bob Lee"});
    int status = -1;
    std::vector<std::string> extra;
    if (i == 1) extra.push_back("--real-time-feed");
    out[i] = RunScripted(dir, script, &status, extra);
    EXPECT_EQ(status, 0);
    std::ifstream in(dir / "TILLBOX.REG", std::ios::binary);
    reg[i] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_FALSE(reg[0].empty());
  EXPECT_EQ(out[1], out[0]);
  EXPECT_EQ(reg[1], reg[0]);
}

// WLBACK looks for Esc between the records it copies: the run must not take that for a machine
// at rest and end in the middle of the copy.
TEST(ScriptedRun, EndsOnlyOnceABackupHasFinished) {
  test::TempDir dir, floppy;
  const EmployeeRecord templ = TemplateRecord();
  std::string file;
  for (int i = 0; i < 300; ++i) file.append(templ.bytes.begin(), templ.bytes.end());
  std::ofstream(dir / "WAGELINE.TXT", std::ios::binary) << file;
  int status = -1;
  std::string out = RunScripted(dir, "type 2\ntype 1\nkey Enter\n", &status,
                                {"--drive-a", floppy.path().string()},
                                [](Machine& m) { return m.dos().Exec("WLBACK", ""); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::filesystem::file_size(floppy / "WAGELINE.TXT"), file.size());
  EXPECT_NE(out.rfind("Backup Complete!"), std::string::npos);
}

TEST(ScriptedRun, ARunCutShortAtItsTickCapFailsAndSaysWhy) {
  test::TempDir dir;
  int status = -1;
  std::string errors;
  RunScripted(
      dir, "", &status, {},
      [](Machine& m) {
        for (;;) m.WaitForEvent(false);  // busy for ever, never waiting for a key
        return 0;
      },
      &errors);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(errors,
            "wageline: the machine did not come to rest within 200000 ticks after the last "
            "script line: the machine never waited for a key\n");
}

TEST(ScriptedRun, ABadScriptLineStopsBeforeAnythingRuns) {
  test::TempDir dir;
  int status = -1;
  std::string out = RunScripted(dir, "key NoSuchKey\n", &status);
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(out.empty());
}

// Two employees paid in one run, then their checks printed from Tillbox's menu: the PDF holds
// each check's number, payee, amount in figures and words and every split line with its memo;
// the register's Ref # holds the numbers; printing again prints nothing new; a reprint of the
// range is marked.
TEST(ScriptedRun, TillboxPrintsThePaidChecksOnce) {
  test::TempDir dir;
  SetUpCompany(dir, {"Ann Lee", "Bob Lee"});
  const std::string print = "key End\nkey Up\nkey Enter\n";  // Print Checks, above Exit
  int status = -1;
  std::string out = RunScripted(dir,
                                "key Enter\nkey F7\nkey Enter\ntype 40\nkey Tab\nkey Ctrl-Enter\n"
                                "wait 300\nkey Enter\ntype 30\nkey Tab\nkey Ctrl-Enter\nwait 400\n"
                                "key Esc\nkey Esc\n" +
                                    print + "key Enter\ndump\nkey Enter\n" + print +
                                    "key Enter\ndump\nkey Enter\n" + print +
                                    "type R\nkey Tab\ntype 1\nkey Tab\ntype 2\nkey Enter\ndump\n"
                                    "key Enter\nkey Esc\n",
                                &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(RegisterPayees(dir), (std::vector<std::string>{"Ann Lee", "Bob Lee"})) << out;
  EXPECT_NE(out.find("2 checks printed to C0001001.PDF,"), std::string::npos) << out;
  EXPECT_NE(out.find("No checks to print:"), std::string::npos) << out;
  EXPECT_NE(out.find("2 checks printed again to R0001001.PDF,"), std::string::npos) << out;

  // The register: each check's C line, its number, then its split lines.
  std::ifstream in(dir / "TILLBOX.REG", std::ios::binary);
  const std::vector<std::string> reg =
      test::Lines(std::string(std::istreambuf_iterator<char>(in), {}));
  struct Check {
    std::string number, payee, amount;
    std::vector<std::string> lines;  // "category memo amount", blanks squeezed
  };
  std::vector<Check> checks;
  for (const std::string& line : reg) {
    std::vector<std::string> f;
    for (std::size_t at = 0;;) {
      const std::size_t tab = line.find('\t', at);
      f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    if (f[0] == "C") checks.push_back({"", f.at(2), f.at(3), {}});
    if (f[0] == "N") checks.back().number = f.at(1);
    if (f[0] == "S") {
      std::string text = test::Squeezed(f.at(1) + " " + f.at(2) + " " + f.at(3));
      text.erase(0, text.find_first_not_of(' '));
      text.erase(text.find_last_not_of(' ') + 1);
      checks.back().lines.push_back(text);
    }
  }
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].number, "1001");
  EXPECT_EQ(checks[1].number, "1002");

  auto pdf = [&](const std::string& name) {
    std::ifstream f(dir / name, std::ios::binary);
    return test::PdfPageTexts(std::string(std::istreambuf_iterator<char>(f), {}));
  };
  const std::vector<std::string> printed = pdf("C0001001.PDF");
  const std::vector<std::string> again = pdf("R0001001.PDF");
  ASSERT_EQ(printed.size(), 2u);
  ASSERT_EQ(again.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string page = test::Squeezed(printed[i]);
    const Check& c = checks[i];
    EXPECT_NE(page.find("No. " + c.number), std::string::npos) << page;
    EXPECT_NE(page.find(c.payee), std::string::npos);
    EXPECT_NE(page.find("**" + c.amount), std::string::npos) << c.amount << "\n" << page;
    const int64_t cents = ScaledValue(c.amount, 2);
    EXPECT_NE(page.find(paper::AmountInWords(cents)), std::string::npos)
        << paper::AmountInWords(cents) << "\n"
        << page;
    for (const std::string& line : c.lines) {
      // The employer's shares come after the stub's 16 lines on voucher checks; the filler
      // lines ("-") before them are left off.
      if (line.find("Company") != std::string::npos || line == "-") continue;
      EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page;
    }
    EXPECT_EQ(page.find("Company FICA"), std::string::npos)
        << "the employer's lines: not on the stub";
    EXPECT_EQ(page.find("REPRINT"), std::string::npos);
    EXPECT_NE(again[i].find("REPRINT"), std::string::npos);
    EXPECT_NE(again[i].find("No. " + c.number), std::string::npos);
  }
}

}  // namespace
}  // namespace wl
