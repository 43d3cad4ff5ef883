// The deposits ledger WAGELINE.DEP and the commands that change it: a deposit recorded is read
// back, never lost when several are recorded at once, never recorded twice by mistake; the file
// is written whole, its damaged lines kept, nothing written through a link or left half made;
// the change is made under the data directory's lock, and nothing is changed when the lock is
// refused; the return a deposit is for when none is named.
#include "reports/deposit_ledger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "reports/deposits_report.h"
#include "reports/form940.h"
#include "reports/form941.h"
#include "reports/report_command.h"
#include "reports/report_fixture.h"
#include "support/test_machine.h"

namespace wl {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out, err;
};

struct DepositLedgerTest : ::testing::Test {
  test::TempDir dir;
  test::SampleYear year;
  DepositLedgerTest() { std::ofstream(dir / "WAGELINE.JNL", std::ios::binary) << year.Journal(); }
  fs::path Ledger() const { return dir / kDepositLedgerFile; }
  Outcome Exec(std::vector<std::string> args, const DataDirWriteLock& lock = {}) {
    args.insert(args.begin(), {"--dir", dir.path().string()});
    std::ostringstream out, err;
    const int status = RunReportCommand(args, out, err, {}, lock);
    return {status, out.str(), err.str()};
  }
  std::vector<Deposit> Recorded() {
    DepositLedger l;
    std::string error;
    EXPECT_TRUE(ReadDepositLedger(dir.path(), l, error)) << error;
    return l.Deposits;
  }
};

TEST_F(DepositLedgerTest, DepositsAreRecordedReadBackAndRemoved) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string said;  // the start of what it printed (standard output, or error)
  } cases[] = {
      {{"deposit", "add", "--date", "2026-02-13", "--amount", "7,210.50"},
       0,
       "Recorded a deposit of 7,210.50 made on 2026-02-13 for Form 941 for quarter 1 of 2026 "},
      {{"deposit", "add", "--date", "02/13/2026", "--amount", "7210.5"},
       2,
       "wlreport: a deposit of 7,210.50 made on 2026-02-13 for Form 941 for quarter 1 of 2026 is "
       "already recorded; --again records a second one; nothing was changed\n"},
      {{"deposit", "add", "--date", "2026-02-13", "--amount", "7210.50", "--again"},
       0,
       "Recorded a deposit of 7,210.50"},
      {{"deposit", "add", "--date", "2026-04-10", "--amount", "100", "--quarter", "2026Q2"},
       0,
       "Recorded a deposit of 100.00 made on 2026-04-10 for Form 941 for quarter 2 of 2026.\n"
       "Deposits recorded for Form 941 for quarter 2 of 2026: 100.00 (line 13).\n"},
      {{"deposit", "add", "--date", "2027-01-29", "--amount", "84.00", "--form", "940"},
       0,
       "Recorded a deposit of 84.00 made on 2027-01-29 for Form 940 for 2026 "},
      {{"deposit", "remove", "--date", "2026-04-10", "--amount", "100.00"},
       0,
       "Removed the deposit of 100.00 made on 2026-04-10 for Form 941 for quarter 2 of 2026.\n"},
      {{"deposit", "remove", "--date", "2026-04-10", "--amount", "100.00"},
       2,
       "wlreport: no deposit of 100.00 made on 2026-04-10 for Form 941 is recorded; nothing was "
       "changed\n"},
      {{"deposit", "reported", "--quarter", "2025Q4", "--amount", "2,400.00"},
       0,
       "Recorded line 12 of the Form 941 filed for quarter 4 of 2025: 2,400.00. "},
      {{"deposit", "reported", "--quarter", "2025Q4", "--amount", "2600"},
       0,
       "Recorded line 12 of the Form 941 filed for quarter 4 of 2025: 2,600.00 (in place of "
       "2,400.00). "},
  };
  for (const Case& c : cases) {
    const Outcome r = Exec(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1] << " " << r.err;
    EXPECT_TRUE((c.status == 0 ? r.out : r.err).starts_with(c.said))
        << (c.status == 0 ? r.out : r.err);
  }
  const std::vector<Deposit> d = Recorded();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0], (Deposit{{2026, 2, 13}, 721050, 941, {2026, 1}}));
  EXPECT_EQ(d[1], d[0]);
  EXPECT_EQ(d[2], (Deposit{{2027, 1, 29}, 8400, 940, {2026, 0}}));
  DepositLedger l;
  std::string error;
  ASSERT_TRUE(ReadDepositLedger(dir.path(), l, error));
  EXPECT_EQ(l.DepositedFor941({2026, 1}), 2 * 721050);
  EXPECT_EQ(l.DepositedFor940(2026), 8400);
  EXPECT_EQ(l.ReportedLine12(), (ReportedReturns{{20254, 260000}}));
  // Line 13 of the returns.
  const ReportInput in = test::InputOf(year.Journal());
  EXPECT_EQ(Compute941(in, {2026, 1}, nullptr, &l).Line13, 2 * 721050);
  EXPECT_EQ(Compute940(in, 2026, nullptr, &l).Line13, 8400);
}

TEST_F(DepositLedgerTest, BadArgumentsChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"deposit"},
       "deposit needs add, remove or reported: wlreport deposit add --date DATE --amount AMOUNT"},
      {{"deposit", "list"},
       "deposit needs add, remove or reported: wlreport deposit add --date DATE --amount AMOUNT"},
      {{"deposit", "add", "--date", "2026-01-09"}, "deposit add needs --date DATE --amount AMOUNT"},
      {{"deposit", "add", "--date", "2026-01-09", "--amount", "1,23.00"},
       "malformed amount 1,23.00 (such as 1234.56, more than 0)"},
      {{"deposit", "add", "--date", "2026-01-09", "--amount", "0.00"},
       "malformed amount 0.00 (such as 1234.56, more than 0)"},
      {{"deposit", "add", "--date", "2026-01-09", "--amount", "-5"},
       "malformed amount -5 (such as 1234.56, more than 0)"},
      {{"deposit", "add", "--date", "2026-02-30", "--amount", "5"},
       "malformed date 2026-02-30 (YYYY-MM-DD, MM/DD/YYYY or MM/DD/YY)"},
      {{"deposit", "add", "--date", "2026-01-09", "--amount", "5", "--form", "944"},
       "--form is 941 or 940, not 944"},
      {{"deposit", "add", "--date", "2026-01-09", "--amount", "5", "--form", "940", "--quarter",
        "2026Q1"},
       "a Form 940 deposit is for a year: --year YYYY, not --quarter"},
      {{"deposit", "add", "--date", "2026-01-09", "--amount", "5", "--year", "2026"},
       "a Form 941 deposit is for a quarter: --quarter YYYYQN, not --year"},
      {{"deposit", "reported", "--quarter", "2025Q3"},
       "deposit reported needs --quarter YYYYQN --amount LINE12 (line 12 of the Form 941 filed)"},
      {{"deposit", "reported", "--quarter", "2025Q3", "--amount", "5", "--date", "2026-01-01"},
       "deposit reported takes --quarter and --amount, not --date"},
      {{"deposit", "remove", "--date", "2026-01-09", "--amount", "5", "--again"},
       "--again is for deposit add"},
      {{"deposits", "--year", "2026", "--date", "2026-13-01", "--due"},
       "malformed date 2026-13-01 (YYYY-MM-DD, MM/DD/YYYY or MM/DD/YY)"},
      {{"941", "--quarter", "2026Q1", "--due"}, "--due is for the deposits report"},
      {{"940", "--year", "2026", "--credit-reduction", "CA:1.5"},
       "a credit reduction is STATE=RATE, such as CA=1.5 (not \"CA:1.5\")"},
      {{"940", "--year", "2026", "--credit-reduction", "CA=6"},
       "a credit reduction rate is below 6 (CA=6)"},
  };
  for (const Case& c : cases) {
    const Outcome r = Exec(c.args);
    EXPECT_EQ(r.status, kReportBadInput) << c.message;
    EXPECT_EQ(r.err, "wlreport: " + c.message + "\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(Ledger())) << "no ledger was made";
}

// The change is made while the lock is held; a refused lock changes nothing.
TEST_F(DepositLedgerTest, TheChangeIsMadeUnderTheLock) {
  std::string seen_while_held;
  int taken = 0;
  const DataDirWriteLock lock = [&](const std::string& d, std::string&) {
    EXPECT_EQ(d, dir.path().string());
    ++taken;
    return std::shared_ptr<void>(new int(0), [&](void* p) {
      seen_while_held = test::ReadHostBytes(Ledger());
      delete static_cast<int*>(p);
    });
  };
  EXPECT_EQ(Exec({"deposit", "add", "--date", "2026-02-13", "--amount", "5"}, lock).status, 0);
  EXPECT_EQ(taken, 1);
  EXPECT_NE(seen_while_held.find("amount=5.00"), std::string::npos)
      << "the ledger was written before the lock was given back";

  const std::string before = test::ReadHostBytes(Ledger());
  const DataDirWriteLock refused = [](const std::string&, std::string& refusal) {
    refusal = "the data directory D is in use by wageline (process 7); nothing was changed";
    return std::shared_ptr<void>();
  };
  const Outcome r = Exec({"deposit", "add", "--date", "2026-03-13", "--amount", "6"}, refused);
  EXPECT_EQ(r.status, kReportFailed);
  EXPECT_EQ(r.err,
            "wlreport: the data directory D is in use by wageline (process 7); nothing "
            "was changed\n");
  EXPECT_EQ(test::ReadHostBytes(Ledger()), before);
}

// Many deposits recorded at once, each under the lock: none is lost, none doubled.
TEST_F(DepositLedgerTest, DepositsRecordedAtOnceAreAllKept) {
  std::mutex m;
  const DataDirWriteLock lock = [&](const std::string&, std::string&) {
    m.lock();
    return std::shared_ptr<void>(new int(0), [&m](void* p) {
      delete static_cast<int*>(p);
      m.unlock();
    });
  };
  std::vector<std::thread> threads;
  std::vector<int> status(24, -1);
  for (int i = 0; i < 24; ++i)
    threads.emplace_back([&, i] {
      std::ostringstream out, err;
      status[static_cast<std::size_t>(i)] =
          RunReportCommand({"--dir", dir.path().string(), "deposit", "add", "--date", "2026-02-13",
                            "--amount", std::to_string(i + 1), "--quarter", "2026Q1"},
                           out, err, {}, lock);
    });
  for (std::thread& t : threads) t.join();
  for (int s : status) EXPECT_EQ(s, 0);
  std::vector<Deposit> d = Recorded();
  ASSERT_EQ(d.size(), 24u);
  Cents sum = 0;
  for (const Deposit& x : d) sum += x.Amount;
  EXPECT_EQ(sum, 100 * (24 * 25 / 2)) << "each amount once";
}

TEST_F(DepositLedgerTest, TheFileIsWrittenWholeAndNeverThroughALink) {
  // A damaged line and a line of an unknown kind stay as they are; the new deposit follows.
  const std::string damaged = "D\t1\tdate=2026-01-16\tamount=5.00\tform=941\tfor=2026Q1\t00000000";
  const std::string future = CompanionLineText(CompanionLine{'Z', 1, {{"x", "y"}}});
  std::ofstream(Ledger(), std::ios::binary) << damaged << "\r\n" << future;
  Outcome r = Exec({"deposit", "add", "--date", "2026-02-13", "--amount", "5"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("WAGELINE.DEP line 1: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("WAGELINE.DEP line 2: a line of kind Z that this program does not know"),
            std::string::npos)
      << r.err;
  const std::string text = test::ReadHostBytes(Ledger());
  EXPECT_TRUE(text.starts_with(damaged + "\r\n" + future)) << text;
  EXPECT_EQ(Recorded().size(), 1u) << "the damaged line counts nowhere";
  struct stat st {};
  ASSERT_EQ(::stat(Ledger().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The ledger itself a link: refused, nothing changed on either side; and no form is made
  // over a ledger it cannot read.
  const std::string kept = test::ReadHostBytes(Ledger());
  fs::rename(Ledger(), dir / "REAL.DEP");
  fs::create_symlink(dir / "REAL.DEP", Ledger());
  r = Exec({"deposit", "add", "--date", "2026-03-20", "--amount", "7"});
  EXPECT_EQ(r.status, kReportFailed);
  EXPECT_EQ(r.err, "wlreport: " + Ledger().string() +
                       ": is a symbolic link, not the deposits ledger; nothing was changed\n");
  EXPECT_EQ(test::ReadHostBytes(dir / "REAL.DEP"), kept);
  EXPECT_TRUE(fs::is_symlink(Ledger()));
  EXPECT_EQ(Exec({"941", "--quarter", "2026Q1"}).status, kReportFailed);
  // Nor a directory in its place.
  fs::remove(Ledger());
  fs::create_directory(Ledger());
  r = Exec({"deposit", "add", "--date", "2026-03-20", "--amount", "7"});
  EXPECT_EQ(r.status, kReportFailed);
  EXPECT_NE(r.err.find("is a directory, not the deposits ledger"), std::string::npos) << r.err;
  // Nothing but the ledger is left beside it (no temporary file).
  fs::remove(Ledger());
  fs::rename(dir / "REAL.DEP", Ledger());
  EXPECT_EQ(Exec({"deposit", "add", "--date", "2026-03-20", "--amount", "7"}).status, 0);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"WAGELINE.DEP", "WAGELINE.JNL"}));
}

TEST_F(DepositLedgerTest, TheLedgerIsFoundInAnyCase) {
  std::ofstream(dir / "wageline.dep", std::ios::binary)
      << CompanionLineText(DepositLine(Deposit{{2026, 2, 13}, 500, 941, {2026, 1}}));
  EXPECT_EQ(Exec({"deposit", "add", "--date", "2026-03-13", "--amount", "6"}).status, 0);
  EXPECT_FALSE(fs::exists(Ledger()) && fs::exists(dir / "wageline.dep") &&
               !fs::equivalent(Ledger(), dir / "wageline.dep"))
      << "one file";
  EXPECT_EQ(Recorded().size(), 2u);
}

// Without --quarter a Form 941 deposit is for the quarter before while its return is not yet due
// and its taxes are not all deposited, else for the quarter of its day; a FUTA deposit is for the
// year before until that year's Form 940 is due.
TEST(DepositDefaults, TheReturnADepositIsFor) {
  TaxLiabilities l;
  l.FirstPaycheck = 20260102;
  l.ByDay[20260327] = 100000;  // 1,000.00 of March taxes
  l.ByDay[20260403] = 100000;
  DepositLedger none, paid;
  paid.Deposits.push_back({{2026, 3, 30}, 100000, 941, {2026, 1}});
  struct Case {
    Date day;
    const DepositLedger* ledger;
    int quarter;
  } cases[] = {
      {{2026, 4, 15}, &none, 1},  // March's taxes, due April 15
      {{2026, 4, 30}, &none, 1},  // the last day of the first quarter's return
      {{2026, 5, 1}, &none, 2},   // after it
      {{2026, 4, 15}, &paid, 2},  // the first quarter already deposited
      {{2026, 2, 13}, &none, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DefaultQuarter941(c.day, l, *c.ledger).Number, c.quarter) << IsoDate(c.day);
  EXPECT_EQ(DefaultYear940({2027, 1, 29}), 2026);
  EXPECT_EQ(DefaultYear940({2027, 2, 1}), 2026) << "Form 940 for 2026 is due February 1, 2027";
  EXPECT_EQ(DefaultYear940({2027, 2, 2}), 2027);
  EXPECT_EQ(DefaultYear940({2026, 7, 31}), 2026);
}

TEST(DepositAmounts, AsAUserTypesThem) {
  struct Case {
    const char* text;
    bool ok;
    Cents cents;
  } cases[] = {{"1234.56", true, 123456},
               {"1,234.56", true, 123456},
               {"1234.5", true, 123450},
               {"1234", true, 123400},
               {"0.07", true, 7},
               {"12,345,678", true, 1234567800},
               {"1,23.00", false, 0},
               {",123", false, 0},
               {"123,", false, 0},
               {"1234,567", false, 0},
               {"12.345", false, 0},
               {"12.", false, 0},
               {".5", false, 0},
               {"-5", false, 0},
               {"1e3", false, 0},
               {"", false, 0},
               {"99999999999999", false, 0}};
  for (const Case& c : cases) {
    Cents v = -1;
    EXPECT_EQ(ParseUserAmount(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.cents) << c.text;
    }
  }
}

// The deposits asked for against those made: in the order of the due dates, each deposit in the
// order it was made; the rest is an overpayment.
TEST(DepositMatching, DepositsPayTheOldestFirst) {
  const std::vector<std::pair<Date, Cents>> asked = {
      {{2026, 2, 17}, 1000}, {{2026, 3, 16}, 2000}, {{2026, 4, 15}, 3000}, {{2026, 5, 15}, 500}};
  const std::vector<std::pair<Date, Cents>> made = {
      {{2026, 3, 20}, 2500}, {{2026, 2, 10}, 1000}, {{2026, 4, 15}, 200}};
  Cents over = -1;
  const std::vector<MatchedDeposit> m = MatchDeposits(asked, made, {2026, 4, 20}, &over);
  ASSERT_EQ(m.size(), 4u);
  using S = MatchedDeposit::Status;
  EXPECT_EQ(m[0].State, S::kPaid);  // by the deposit of February 10
  EXPECT_EQ(m[1].State, S::kPaidLate) << "paid on March 20, due March 16";
  EXPECT_EQ(m[2].Deposited, 700);
  EXPECT_EQ(m[2].State, S::kShort);
  EXPECT_EQ(m[3].State, S::kDue) << "not yet due on April 20";
  EXPECT_EQ(m[3].Deposited, 0);
  EXPECT_EQ(over, 0);
  const std::vector<MatchedDeposit> none = MatchDeposits(asked, {}, {2026, 3, 1}, &over);
  EXPECT_EQ(none[0].State, S::kOverdue);
  EXPECT_EQ(none[1].State, S::kDue);
  MatchDeposits({{{2026, 2, 17}, 1000}}, {{{2026, 2, 1}, 1500}}, {2026, 3, 1}, &over);
  EXPECT_EQ(over, 500);
}

}  // namespace
}  // namespace wl
