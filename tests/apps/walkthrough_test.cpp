// The README's walk-through, exactly as its script types it, on the shipped tax tables.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher.h"
#include "platform/dos.h"
#include "support/test_machine.h"

namespace wl {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, sep)) {
    if (!item.empty() && item.back() == '\r') item.pop_back();
    out.push_back(item);
  }
  return out;
}

struct RecordedCheck {
  std::string payee;
  std::string amount;
  std::vector<std::vector<std::string>> lines;  // category, memo, amount
};

// TILLBOX.REG: a "C" line per check, then its "S" lines.
std::vector<RecordedCheck> Register(const fs::path& dir) {
  std::vector<RecordedCheck> checks;
  for (const std::string& line : Split(ReadAll(dir / "TILLBOX.REG"), '\n')) {
    std::vector<std::string> f = Split(line, '\t');
    if (f.size() >= 4 && f[0] == "C") checks.push_back({f[2], f[3], {}});
    if (f.size() == 4 && f[0] == "S" && !checks.empty())
      checks.back().lines.push_back({f[1], f[2], f[3]});
  }
  return checks;
}

long Cents(const std::string& amount) {
  std::size_t dot = amount.find('.');
  long whole = std::stol(amount.substr(0, dot));
  long cents = std::stol(amount.substr(dot + 1));
  return whole * 100 + (amount[0] == '-' ? -cents : cents);
}

// Runs the script in a new data directory that holds only the shipped tax file. When given, the
// lines from `drop_from` to `drop_to` are taken out, and everything from `cut_at` on is replaced
// by `ending`.
struct Walkthrough {
  explicit Walkthrough(std::string drop_from = "", std::string drop_to = "",
                       std::string cut_at = "", std::string ending = "") {
    std::string script = ReadAll(fs::path(WL_SOURCE_DIR) / "docs/scripts/walkthrough.script");
    if (!drop_from.empty()) {
      std::size_t a = script.find(drop_from), b = script.find(drop_to, a);
      EXPECT_NE(b, std::string::npos);
      script.erase(a, script.find('\n', b) + 1 - a);
    }
    if (!cut_at.empty()) {
      std::size_t at = script.find(cut_at);
      EXPECT_NE(at, std::string::npos);
      script = script.substr(0, at) + ending;
    }
    fs::copy_file(WL_TAX_FILE, dir / "WAGELINE.DAT");
    fs::path script_file = scripts / "walkthrough.script";
    std::ofstream(script_file) << script;
    std::vector<std::string> args = {"wageline",   "--dir",    dir.path().string(), "--date",
                                     "2026-01-09", "--script", script_file.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    status =
        Launch({"wageline", "test"}, static_cast<int>(argv.size()), argv.data(), [](Machine& m) {
          return RunDosPrompt(m, {"WAGELINE", "TILLBOX"});
        });
    screens = testing::internal::GetCapturedStdout();
  }
  test::TempDir dir, scripts;
  int status = -1;
  std::string screens;
};

TEST(ReadmeWalkthrough, PaysBothEmployeesAndTheDeductionReachesItsAccount) {
  Walkthrough w;
  EXPECT_EQ(w.status, 0);
  EXPECT_EQ(w.screens.find("Check Processing Stopped!"), std::string::npos);
  std::vector<RecordedCheck> checks = Register(w.dir.path());
  ASSERT_EQ(checks.size(), 2u) << w.screens;
  EXPECT_EQ(checks[0].payee, "Ann Lee");
  EXPECT_EQ(checks[1].payee, "Bob Diaz");
  for (const RecordedCheck& c : checks) {
    long total = 0;
    for (const auto& line : c.lines) total += Cents(line[2]);
    EXPECT_EQ(total, Cents(c.amount)) << c.payee << ": the split adds up to the check";
  }
  // 40 hours at 15.00; 52000.00 a year in 26 pays, 5% of it to the 401(k) account.
  EXPECT_EQ(checks[0].lines.at(0),
            (std::vector<std::string>{"Payroll:Gross", "YTD Gross Wages $600.00", "600.00"}));
  EXPECT_EQ(checks[1].lines.at(0).at(2), "2000.00");
  bool deduction = false;
  for (const auto& line : checks[1].lines)
    deduction |= line == std::vector<std::string>{"[Payroll-401K]", "401K", "-100.00"};
  EXPECT_TRUE(deduction) << "the 401(k) line of Bob's check";
  EXPECT_NE(w.screens.find("Bob Diaz" + std::string(28, ' ') + "1553.75"), std::string::npos)
      << "the register shows both checks";
}

TEST(ReadmeWalkthrough, WithoutTheAccountInTillboxTheSecondCheckStops) {
  Walkthrough w("key Shift-Tab 2", "key Ctrl-D");
  EXPECT_NE(w.screens.find("Check Processing Stopped!"), std::string::npos);
  std::vector<RecordedCheck> checks = Register(w.dir.path());
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].payee, "Ann Lee");
}

TEST(ReadmeWalkthrough, TheManualsRecoveryPaysTheStoppedCheckOnce) {
  // After the stop: any key closes the notice; Y adds the account Tillbox asks about, Esc leaves
  // the split window and Ctrl-D deletes the incomplete check; F7, Enter on Bob, "1. Clear Last
  // Payroll", Ctrl-Enter.
  Walkthrough w("key Shift-Tab 2", "key Ctrl-D", "# 8.",
                "key Enter\nwait 3\ntype y\nkey Esc\nkey Ctrl-D\nwait 5\nkey F7\nwait 5\n"
                "key Enter\nwait 3\ntype 1\nwait 3\nkey Ctrl-Enter\nwait 400\ndump\n");
  std::vector<RecordedCheck> checks = Register(w.dir.path());
  ASSERT_EQ(checks.size(), 2u) << w.screens;
  EXPECT_EQ(checks[1].payee, "Bob Diaz");
  EXPECT_EQ(checks[1].lines.at(0).at(1), "YTD Gross Wages $2000.00")
      << "the stopped payroll was taken back before the new one";
}

}  // namespace
}  // namespace wl
