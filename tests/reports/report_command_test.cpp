// wlreport's command line over a data directory: each report runs, bad input gets one clear
// line and status 2, damaged journal lines are named on standard error and counted at the end,
// and the text and CSV forms.
#include "reports/report_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "reports/report_fixture.h"
#include "support/pdf_text.h"
#include "support/test_machine.h"

namespace wl {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

struct ReportCommandTest : ::testing::Test {
  test::TempDir dir;
  test::SampleYear year;

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  ReportCommandTest() {
    Write("wageline.jnl", year.Journal());  // found in any case, as DOS finds it
    const CompanySettings s = test::SampleSettings();
    Write("WAGELINE.SET", std::string(s.bytes.data(), s.bytes.size()));
  }
  Outcome Exec(std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", dir.path().string()});
    std::ostringstream out, err;
    const int status = RunReportCommand(args, out, err);
    return {status, out.str(), err.str()};
  }
};

TEST_F(ReportCommandTest, EveryReportRuns) {
  const std::vector<std::vector<std::string>> runs = {
      {"register", "--from", "2026-01-01", "--to", "03/31/2026"},
      {"employee", "ann", "--year", "2026"},
      {"employee", "333-33-3333", "--year", "2026"},
      {"941", "--quarter", "2026q4"},
      {"940", "--year", "2026"},
      {"w2", "--year", "2026"},
      {"state-ui", "--quarter", "2026Q1", "--state", "PA"},
      {"reconcile", "--year", "2026"},
  };
  for (const auto& args : runs) {
    const Outcome r = Exec(args);
    EXPECT_EQ(r.status, kReportOk) << args[0] << ": " << r.err;
    EXPECT_EQ(r.err, "") << args[0];
    EXPECT_FALSE(r.out.empty()) << args[0];
    EXPECT_EQ(r.out.find("111-11-1111"), std::string::npos) << args[0] << ": SSNs are masked";
  }
  const Outcome reg = Exec(runs[0]);
  EXPECT_NE(reg.out.find("Total       23 paychecks"), std::string::npos) << reg.out;
  EXPECT_NE(reg.out.find("XXX-XX-1111"), std::string::npos);
  EXPECT_NE(Exec(runs[5]).out.find("184,500.00"), std::string::npos)
      << "Ann's social security wages stop at the wage base";
}

// A report reads the journal no further than it was long when the employee file was read (the
// moment wlreport holds the data directory's read lock for): lines appended while the report
// runs, after the lock is given back, are not half seen.
TEST_F(ReportCommandTest, TheJournalIsReadAsLongAsItWasWhenTheFilesWereTaken) {
  const std::vector<std::string> args = {"--dir", dir.path().string(), "register", "--from",
                                         "2026-01-01", "--to", "2026-12-31"};
  std::ostringstream before, out, err;
  ASSERT_EQ(RunReportCommand(args, before, err), kReportOk);
  const int status = RunReportCommand(args, out, err, [&] {
    std::ofstream(dir / "wageline.jnl", std::ios::binary | std::ios::app) << year.Journal();
  });
  EXPECT_EQ(status, kReportOk);
  EXPECT_EQ(out.str(), before.str());
  std::ostringstream after;
  ASSERT_EQ(RunReportCommand(args, after, err), kReportOk);
  EXPECT_NE(after.str(), before.str()) << "the next report reads the appended lines";
}

TEST_F(ReportCommandTest, BadInputGetsOneLineAndStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{},
       "wlreport: no report named (register, employee, 941, 940, w2, state-ui, reconcile, "
       "stubs, deposits, deposit)\n"},
      {{"payslips"}, "wlreport: unknown report payslips\n"},
      {{"register", "--from", "2026-13-01", "--to", "2026-12-31"},
       "wlreport: malformed date 2026-13-01 (YYYY-MM-DD, MM/DD/YYYY or MM/DD/YY)\n"},
      {{"register", "--from", "2026-01-01"}, "wlreport: the register needs --to DATE\n"},
      {{"stubs", "--date", "2026-01-09"},
       "wlreport: the stubs report is pages: it needs --pdf FILE\n"},
      {{"stubs", "--pdf", "x.pdf"},
       "wlreport: the stubs report needs --date DATE, or --from DATE --to DATE\n"},
      {{"stubs", "--date", "2026-01-09", "--to", "2026-01-10", "--pdf", "x.pdf"},
       "wlreport: the stubs report takes --date or --from and --to, not both\n"},
      {{"stubs", "--from", "2026-01-01", "--pdf", "x.pdf"},
       "wlreport: the stubs report needs --to DATE\n"},
      {{"stubs", "ann", "bo", "--date", "2026-01-09", "--pdf", "x.pdf"},
       "wlreport: unexpected argument bo\n"},
      {{"register", "--from", "2026-01-01", "--to", "2026-01-02", "--pdf", "x.pdf"},
       "wlreport: the register report takes no --pdf\n"},
      {{"941", "--quarter", "2026Q5"},
       "wlreport: malformed quarter 2026Q5 (YYYYQN, such as 2026Q1)\n"},
      {{"941", "--year", "2026"}, "wlreport: the 941 report takes no --year\n"},
      {{"940", "--year", "26"}, "wlreport: malformed year 26 (YYYY)\n"},
      {{"940"}, "wlreport: the 940 report needs --year YYYY\n"},
      {{"employee", "--year", "2026"}, "wlreport: the employee report needs a name or an SSN\n"},
      {{"employee", "Nobody", "--year", "2026"},
       "wlreport: no employee named \"Nobody\" in the journal\n"},
      {{"employee", "e", "--year", "2026"}, "wlreport: \"e\" names 2 employees: Ann Lee; Cy Dee\n"},
      {{"940", "--year", "2026", "--bogus"}, "wlreport: unknown option --bogus\n"},
      {{"940", "--year", "2026", "--full-ssn"},
       "wlreport: --full-ssn is for --csv and --pdf output only\n"},
      {{"w2", "--year", "2026", "--efw2", "x"},
       "wlreport: no EFW2 file written: the BSO user ID (--bso-user-id) must be 8 characters; "
       "a contact name (--contact-name) is needed; a contact telephone number (--contact-phone) "
       "is needed\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = Exec(c.args);
    EXPECT_EQ(r.status, kReportBadInput) << c.message;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
  }
  std::ostringstream out, err;
  EXPECT_EQ(
      RunReportCommand({"--dir", (dir / "missing").string(), "940", "--year", "2026"}, out, err),
      kReportBadInput);
  EXPECT_EQ(err.str(), "wlreport: " + (dir / "missing").string() + ": no such data directory\n");
}

TEST_F(ReportCommandTest, DamagedLinesAreNamedAndCountedAndTheReportCarriesOn) {
  std::string journal = year.Journal();
  const std::size_t second = journal.find('\n') + 1;
  journal[second + 20] ^= 1;         // line 2 damaged
  journal += journal.substr(0, 30);  // a torn last line
  Write("wageline.jnl", journal);
  const Outcome r = Exec({"register", "--from", "2026-01-01", "--to", "2026-01-31"});
  EXPECT_EQ(r.status, kReportOk);
  EXPECT_EQ(r.err,
            "wlreport: WAGELINE.JNL line 2: checksum does not match; skipped\n"
            "wlreport: WAGELINE.JNL line 82: torn line at the end of the journal; skipped\n");
  EXPECT_NE(r.out.find("Skipped 2 damaged journal lines (see the warnings).\n"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("\nSkipped 2 damaged journal lines (see the warnings).\n"))
      << "the count closes the report";
}

TEST_F(ReportCommandTest, CsvAndFullNumbers) {
  const Outcome r = Exec({"--csv", "state-ui", "--quarter", "2026Q1", "--full-ssn"});
  EXPECT_EQ(r.status, kReportOk);
  EXPECT_NE(r.out.find("\r\nPA,Ann Lee,111-11-1111,56000.00,0.00,56000.00,"), std::string::npos)
      << r.out;
  const Outcome masked = Exec({"--csv", "state-ui", "--quarter", "2026Q1"});
  EXPECT_NE(masked.out.find("\r\nPA,Ann Lee,XXX-XX-1111,56000.00,"), std::string::npos);
}

TEST_F(ReportCommandTest, TheEfw2FileIsWrittenWhole) {
  const std::string file = (dir / "W2REPORT").string();
  const Outcome r = Exec({"w2", "--year", "2026", "--efw2", file, "--bso-user-id", "AB12CD34",
                          "--contact-name", "Pat", "--contact-phone", "8145550100"});
  EXPECT_EQ(r.status, kReportOk) << r.err;
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str().size(), 10u * 514u);
  EXPECT_NE(r.out.find("EFW2 file written"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
  // Employees without a record in WAGELINE.TXT have no address: written, with a warning each.
  EXPECT_NE(r.err.find("Ann Lee: no address (no record in WAGELINE.TXT)"), std::string::npos);
}

// Every form refuses over a damaged journal (exit 1, nothing printed, the reason on standard
// error) and, with --force, prints marked on every page: the text's title and heading, a last
// column of each CSV row, the top of each PDF page.
TEST_F(ReportCommandTest, EveryFormRefusesOverADamagedJournalUnlessForced) {
  std::string journal = year.Journal();
  const std::size_t second = journal.find('\n') + 1;
  journal[second + 60] ^= 1;  // line 2, a paycheck of 2026-01-02
  Write("wageline.jnl", journal);
  const std::vector<std::vector<std::string>> forms = {
      {"941", "--quarter", "2026Q1"},
      {"940", "--year", "2026"},
      {"w2", "--year", "2026"},
      {"state-ui", "--quarter", "2026Q2"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form[0]);
    Outcome r = Exec(form);
    EXPECT_EQ(r.status, kReportFailed);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(" not printed: the journal has 1 problem in 2026:\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("wlreport:   - journal line 2 cannot be read (checksum does not match): "
                         "a paycheck of "),
              std::string::npos)
        << r.err;
    std::vector<std::string> forced = form;
    forced.push_back("--force");
    r = Exec(forced);
    EXPECT_EQ(r.status, kReportOk) << r.err;
    EXPECT_NE(r.out.find("(INCOMPLETE)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  - journal line 2 cannot be read"), std::string::npos);
    forced.insert(forced.begin(), "--csv");
    r = Exec(forced);
    EXPECT_EQ(r.status, kReportOk);
    const std::string header = r.out.substr(0, r.out.find("\r\n"));
    EXPECT_TRUE(header.ends_with(",Incomplete")) << header;
    forced.erase(forced.begin());
    const std::string pdf = (dir / "form.pdf").string();
    forced.insert(forced.end(), {"--pdf", pdf});
    r = Exec(forced);
    ASSERT_EQ(r.status, kReportOk) << r.err;
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::vector<std::string> pages = test::PdfPageTexts(bytes);
    ASSERT_FALSE(pages.empty());
    for (const std::string& page : pages)
      EXPECT_NE(page.find("INCOMPLETE: printed with --force over 1 problem"), std::string::npos)
          << page;
  }
  // Reports that are no forms take no --force.
  EXPECT_EQ(Exec({"register", "--from", "2026-01-01", "--to", "2026-01-31", "--force"}).err,
            "wlreport: --force is for the forms only (941, 940, w2, state-ui)\n");
}

TEST_F(ReportCommandTest, TheEfw2TargetIsNamedAndNotReplacedUnasked) {
  const std::vector<std::string> efw2 = {"--bso-user-id", "AB12CD34",        "--contact-name",
                                         "Pat",           "--contact-phone", "8145550100"};
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.end(), efw2.begin(), efw2.end());
    return Exec(args);
  };
  Outcome r = run({"w2", "--year", "2026", "--efw2", ""});
  EXPECT_EQ(r.status, kReportBadInput);
  EXPECT_EQ(r.err, "wlreport: --efw2 needs the name of the file to write\n");
  const std::string file = (dir / "W2REPORT").string();
  Write("W2REPORT", "an earlier file");
  r = run({"w2", "--year", "2026", "--efw2", file});
  EXPECT_EQ(r.status, kReportBadInput);
  EXPECT_EQ(r.err, "wlreport: " + file + " exists already: --force replaces it\n");
  std::ifstream before(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "an earlier file");
  r = run({"w2", "--year", "2026", "--efw2", file, "--force"});
  EXPECT_EQ(r.status, kReportOk) << r.err;
  EXPECT_EQ(std::filesystem::file_size(file) % 514, 0u);
}

// --csv-table picks one of the report's tables; an unknown one is named with those it has.
TEST_F(ReportCommandTest, CsvTablePicksATable) {
  Outcome r = Exec({"--csv", "--csv-table", "notes", "940", "--year", "2026"});
  EXPECT_EQ(r.status, kReportOk);
  EXPECT_TRUE(r.out.starts_with("Note\r\nForm 940 for 2026: Employer's Annual Federal Unemployment")) << r.out;
  r = Exec({"--csv", "--csv-table", "nothing", "w2", "--year", "2026"});
  EXPECT_EQ(r.status, kReportBadInput);
  EXPECT_TRUE(r.err.starts_with("wlreport: the w2 report has no table nothing (it has ")) << r.err;
  r = Exec(
      {"--csv", "--csv-table", "notes", "register", "--from", "2026-01-01", "--to", "2026-01-31"});
  EXPECT_TRUE(r.out.starts_with("Note\r\nPayroll register\r\n")) << r.out;
  r = Exec({"--csv", "register", "--from", "2026-01-01", "--to", "2026-01-31"});
  EXPECT_TRUE(r.out.starts_with("Date,Employee,SSN,Hours,")) << r.out;
  EXPECT_EQ(r.out.find("Total"), std::string::npos) << "no total row: a spreadsheet adds up";
  EXPECT_EQ(Exec({"--csv-table", "notes", "940", "--year", "2026"}).err,
            "wlreport: --csv-table is for --csv output only\n");
}

// The EFW2 file holds every full social security number: it is readable by its owner only, and a
// link or a special file where it should go is refused and left as it was.
TEST_F(ReportCommandTest, TheEfw2FileGoesOnlyToARegularFileOrANewOne) {
  const std::vector<std::string> w2 = {"w2", "--year", "2026", "--bso-user-id", "AB12CD34",
                                       "--contact-name", "Pat", "--contact-phone", "8145550100",
                                       "--efw2"};
  auto run = [&](const std::filesystem::path& target) {
    std::vector<std::string> args = w2;
    args.push_back(target.string());
    return Exec(args);
  };
  const Outcome fresh = run(dir / "NEW.EFW");
  ASSERT_EQ(fresh.status, kReportOk) << fresh.err;
  struct stat st {};
  ASSERT_EQ(::stat((dir / "NEW.EFW").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  test::TempDir outside;
  const std::filesystem::path victim = outside / "victim";
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> plant;
  } planted[] = {
      {"symbolic link",
       [&](const std::filesystem::path& p) {
         std::ofstream(victim) << "outside";
         std::filesystem::create_symlink(victim, p);
       }},
      {"symbolic link", [&](const std::filesystem::path& p) {
         std::filesystem::create_symlink(outside / "nothing", p);
       }},
      {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
  };
  int n = 0;
  for (const auto& c : planted) {
    const std::filesystem::path target = dir / ("PLANTED" + std::to_string(++n));
    c.plant(target);
    const Outcome r = run(target);
    EXPECT_EQ(r.status, kReportFailed) << c.what;
    EXPECT_NE(r.err.find(std::string("is a ") + c.what + ", not a regular file"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)))
        << c.what << " replaced";
  }
  EXPECT_EQ(test::ReadHostBytes(victim), "outside");
  EXPECT_FALSE(std::filesystem::exists(outside / "nothing"));
}

}  // namespace
}  // namespace wl
