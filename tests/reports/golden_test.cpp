// Every report of wlreport, in text and CSV, with its standard error, exit status and EFW2 file,
// over fixed data directories, compared byte for byte with the outputs kept in golden/: a year
// booked through the whole machine (golden/scripted, the data directory the scripted-year test
// leaves), the same year with damaged, torn, blank, unknown, duplicated, voided, undone and
// hand-edited lines, the same year cleared by WLCLEAR and followed by part of the next year (with
// a change of name and a name outside ASCII), and the reports' small sample year.
//
// WL_UPDATE_GOLDEN=1 writes the outputs into golden/ instead of comparing (only when a change of
// a report's output is meant).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "journal/journal_appender.h"
#include "journal/sample_paychecks.h"
#include "reports/deposit_ledger.h"
#include "reports/report_command.h"
#include "reports/report_fixture.h"
#include "support/test_machine.h"

namespace wl {
namespace {

namespace fs = std::filesystem;

const fs::path& GoldenDir() {
  static const fs::path dir = fs::path(__FILE__).parent_path() / "golden";
  return dir;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    out.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return out;
}
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l;
  return out;
}

// A line of the journal as a paycheck event, for lines made from the scripted year's.
PaycheckEvent PaycheckOf(const std::string& line) {
  JournalFields f;
  EXPECT_EQ(ParseJournalLine(line, f), "");
  JournalEvent e;
  EXPECT_EQ(DecodeJournalEvent(f, e), "");
  return std::get<PaycheckEvent>(e);
}

std::string RecordDate(const Date& d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.month, d.day, d.year % 100);
  return buf;
}

// The scripted year with every kind of trouble a journal can hold.
std::string TroubledJournal(const std::string& clean) {
  std::vector<std::string> lines = SplitLines(clean);
  // Damaged in place: one byte of a paycheck changed, so that its checksum no longer matches.
  lines[9][40] = lines[9][40] == '1' ? '2' : '1';
  // A value that is not an amount, with a good checksum.
  lines[30] = JournalLineWriter('P').Text("date", "2026-01-16").Text("ssn", "100-00-0003")
                  .Text("gross", "12,00").Finish();
  // Blank lines, a kind no reader knows and a line of a later format.
  lines.insert(lines.begin() + 50, "\r\n");
  lines.insert(lines.begin() + 51, JournalLineWriter('Z').Text("date", "2026-02-01").Finish());
  lines.insert(lines.begin() + 52,
               JournalLineWriter('P', 9).Text("date", "2026-02-01").Text("ssn", "1").Finish());
  // A paycheck booked twice (the same line again).
  lines.insert(lines.begin() + 120, lines[119]);
  // A paycheck voided right after it (its record could not be written), and a void of a line
  // that is not there.
  const PaycheckEvent voided = PaycheckOf(lines[200]);
  lines.insert(lines.begin() + 201, VoidLineFor(lines[200], voided.PayDate));
  VoidEvent stray;
  stray.LineId = 0x12345678;
  stray.Day = voided.PayDate;
  stray.Ssn = voided.Ssn;
  stray.Name = voided.Name;
  lines.insert(lines.begin() + 202, JournalLine(stray));
  // Clear Last Payroll of Gina's paycheck two lines back, a second undo of the same check, and
  // an undo that matches nothing.
  std::size_t gina = 0;
  for (std::size_t i = 300; i > 0; --i)
    if (lines[i].find("name=Gina Gray") != std::string::npos) {
      gina = i;
      break;
    }
  const PaycheckEvent g = PaycheckOf(lines[gina]);
  UndoEvent undo;
  undo.Day = g.PayDate;
  undo.Ssn = g.Ssn;
  undo.Name = g.Name;
  undo.ClearedPayDate = RecordDate(g.PayDate);
  undo.Restored = g.YtdBefore;
  undo.RestoredPayDate = g.LastPayDateBefore.Str();
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(gina) + 1, JournalLine(undo));
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(gina) + 2, JournalLine(undo));
  UndoEvent odd = undo;
  odd.Ssn = "100-00-0008";
  odd.Name = "Hal Hill";
  odd.Restored[0] += 100;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(gina) + 3, JournalLine(odd));
  // A hand edit of Kim's totals.
  YtdEditEvent edit;
  edit.Day = {2026, 9, 1};
  edit.Ssn = "100-00-0011";
  edit.Name = "Kim Kent";
  edit.New[static_cast<std::size_t>(YtdItem::kSdi)] = 1234;
  lines.insert(lines.begin() + 350, JournalLine(edit));
  // The last line torn by a power cut.
  std::string& last = lines.back();
  last.resize(last.size() / 2);
  return Join(lines);
}

// The scripted year cleared by WLCLEAR and followed by two months of the next year.
std::string NextYearJournal(const std::string& clean) {
  std::string text = clean;
  text += JournalLine(ClearEvent{{2027, 1, 4}, 11});
  YtdAmounts ann{}, hal{}, jose{};
  Date d{2027, 1, 8};
  for (int week = 0; week < 8; ++week, d = test::AddDays(d, 7)) {
    PaycheckEvent a = test::SamplePaycheck(d, "100-00-0001", "Ann Able", 90000, ann);
    text += JournalLine(a);
    ann = AddYtd(ann, a.YtdAdded());
    PaycheckEvent h = test::SamplePaycheck(d, week < 4 ? "100-00-0008" : "100-00-0012",
                                           week < 4 ? "Hal Hill" : "Hal Hillman", 200000, hal);
    h.SwhTable = "IL";
    text += JournalLine(h);
    hal = AddYtd(hal, h.YtdAdded());
    if (week == 3)
      text += JournalLine(
          RenameEvent{d, "100-00-0008", "Hal Hill", "100-00-0012", "Hal Hillman"});
    PaycheckEvent j = test::SamplePaycheck(d, "", "Jos\x82 N\xa4\xa4" "ez", 50000, jose);
    text += JournalLine(j);
    jose = AddYtd(jose, j.YtdAdded());
  }
  // A paycheck of the old year booked late, and Ann's last check taken back.
  PaycheckEvent late = test::SamplePaycheck({2026, 12, 31}, "100-00-0005", "Eve East", 12345);
  text += JournalLine(late);
  PaycheckEvent last = test::SamplePaycheck(d, "100-00-0001", "Ann Able", 90000, ann);
  text += JournalLine(last);
  UndoEvent undo;
  undo.Day = d;
  undo.Ssn = last.Ssn;
  undo.Name = last.Name;
  undo.ClearedPayDate = RecordDate(d);
  undo.Restored = ann;
  text += JournalLine(undo);
  return text;
}

// The sample year of the reports' tests, with the employee file of its totals.
void WriteSampleYear(const fs::path& dir) {
  const test::SampleYear y;
  WriteAll(dir / "WAGELINE.JNL", y.Journal());
  const CompanySettings s = test::SampleSettings();
  WriteAll(dir / "WAGELINE.SET", std::string(s.bytes.data(), s.bytes.size()));
  std::string file(kEmployeeRecordSize, ' ');
  auto add = [&](const std::vector<PaycheckEvent>& checks, std::string_view name,
                 std::string_view ssn) {
    YtdAmounts t{};
    for (const PaycheckEvent& p : checks) t = AddYtd(t, p.YtdAdded());
    const EmployeeRecord r = test::RecordWithTotals(name, ssn, t);
    file.append(r.bytes.data(), r.bytes.size());
  };
  add(y.ann, "Ann Lee", "111-11-1111");
  add(y.bo, "Bo Yu", "222-22-2222");
  add(y.cy, "Cy Dee", "333-33-3333");
  WriteAll(dir / "WAGELINE.TXT", file);
}

using Args = std::vector<std::string>;

// The commands of one year: every report, text and CSV.
std::vector<Args> YearCommands(const std::string& year, const std::string& name,
                               const std::string& ssn) {
  std::vector<Args> out;
  const Args reports[] = {
      {"register", "--from", year + "-01-01", "--to", year + "-12-31"},
      {"register", "--from", year + "-04-01", "--to", year + "-06-30"},
      {"employee", name, "--year", year},
      {"employee", ssn, "--year", year},
      {"941", "--quarter", year + "Q1"},
      {"941", "--quarter", year + "Q2"},
      {"941", "--quarter", year + "Q3"},
      {"941", "--quarter", year + "Q4"},
      {"940", "--year", year},
      {"w2", "--year", year},
      {"state-ui", "--quarter", year + "Q1"},
      {"state-ui", "--quarter", year + "Q2"},
      {"state-ui", "--quarter", year + "Q3"},
      {"state-ui", "--quarter", year + "Q4"},
      {"state-ui", "--quarter", year + "Q3", "--state", "PA"},
      {"reconcile", "--year", year},
  };
  for (const Args& a : reports) {
    out.push_back(a);
    Args csv = a;
    csv.insert(csv.begin(), "--csv");
    out.push_back(csv);
  }
  out.push_back({"--csv", "--full-ssn", "state-ui", "--quarter", year + "Q1"});
  out.push_back({"--csv", "--full-ssn", "w2", "--year", year});
  out.push_back({"w2", "--year", year, "--efw2", "$DIR/W2REPORT", "--bso-user-id", "AB12CD34",
                 "--contact-name", "Pat Doe", "--contact-phone", "8145550100"});
  return out;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// Runs every command over `dir` (with the journal's index in `cache`, when given) and lays out
// what each printed.
std::string RunAll(const fs::path& dir, const std::vector<Args>& commands,
                   const fs::path& cache = {}) {
  std::string out;
  const std::string d = dir.string();
  for (Args args : commands) {
    std::string shown;
    for (const std::string& a : args) shown += (shown.empty() ? "" : " ") + a;
    for (std::string& a : args) a = Replace(a, "$DIR", d);
    args.insert(args.begin(), {"--dir", d});
    if (!cache.empty()) args.insert(args.begin(), {"--cache-dir", cache.string()});
    std::ostringstream o, e;
    const int status = RunReportCommand(args, o, e);
    out += "=== " + shown + "\n--- exit " + std::to_string(status) + "\n--- out\n" +
           Replace(o.str(), d, "$DIR") + "--- err\n" + Replace(e.str(), d, "$DIR");
    const fs::path efw2 = dir / "W2REPORT";
    if (fs::exists(efw2)) {
      out += "--- efw2\n" + ReadAll(efw2);
      fs::remove(efw2);
    }
  }
  return out;
}

struct Case {
  const char* golden;
  void (*make)(const fs::path& dir);
  std::vector<Args> commands;
};

void CopyScripted(const fs::path& dir) {
  for (const char* f : {"WAGELINE.JNL", "WAGELINE.SET", "WAGELINE.TXT"})
    fs::copy_file(GoldenDir() / "scripted" / f, dir / f);
}

// The scripted year with a deposits ledger: the 2025 returns that make a semiweekly depositor,
// the deposits of the first three quarters (one late, one short) and FUTA's.
void ScriptedWithDeposits(const fs::path& dir) {
  CopyScripted(dir);
  std::string ledger;
  for (const auto& [quarter, line12] :
       std::vector<std::pair<Quarter, Cents>>{{{2024, 3}, 1200000}, {{2024, 4}, 1300000},
                                               {{2025, 1}, 1400000}, {{2025, 2}, 1500000}})
    ledger += CompanionLineText(ReportedLine({quarter, line12}));
  const std::vector<Deposit> deposits = {
      {{2026, 1, 7}, 702530, 941, {2026, 1}},   {{2026, 1, 14}, 129178, 941, {2026, 1}},
      {{2026, 1, 22}, 702530, 941, {2026, 1}},  {{2026, 1, 28}, 129178, 941, {2026, 1}},
      {{2026, 2, 6}, 702530, 941, {2026, 1}},   {{2026, 3, 31}, 3000000, 941, {2026, 1}},
      {{2026, 7, 8}, 1000000, 941, {2026, 3}},  {{2026, 10, 7}, 1000000, 941, {2026, 3}},
      {{2026, 4, 30}, 46200, 940, {2026, 0}}};
  for (const Deposit& d : deposits) ledger += CompanionLineText(DepositLine(d));
  WriteAll(dir / "WAGELINE.DEP", ledger);
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  std::vector<Args> scripted = YearCommands("2026", "Ann Able", "100-00-0006");
  scripted.push_back({"employee", "an", "--year", "2026"});  // a part of several names
  scripted.push_back({"register", "--from", "2026-05-01", "--to", "2026-04-01"});
  // The wide layout: each row on one line, however long.
  scripted.push_back({"--wide", "register", "--from", "2026-04-01", "--to", "2026-06-30"});
  scripted.push_back({"--wide", "employee", "Ann Able", "--year", "2026"});
  scripted.push_back({"--wide", "w2", "--year", "2026"});
  scripted.push_back({"--wide", "state-ui", "--quarter", "2026Q3"});
  scripted.push_back({"--wide", "reconcile", "--year", "2026"});
  cases.push_back({"scripted.txt", CopyScripted, scripted});
  // The troubled year's forms refuse; forced, they print marked with what they leave out.
  std::vector<Args> troubled = YearCommands("2026", "Gina Gray", "100-00-0011");
  for (const Args& a : std::vector<Args>{{"941", "--quarter", "2026Q2", "--force"},
                                         {"940", "--year", "2026", "--force"},
                                         {"w2", "--year", "2026", "--force"},
                                         {"--csv", "w2", "--year", "2026", "--force"},
                                         {"state-ui", "--quarter", "2026Q3", "--force"}})
    troubled.push_back(a);
  cases.push_back({"troubled.txt",
                   [](const fs::path& dir) {
                     CopyScripted(dir);
                     WriteAll(dir / "WAGELINE.JNL",
                              TroubledJournal(ReadAll(dir / "WAGELINE.JNL")));
                   },
                   troubled});
  std::vector<Args> next = YearCommands("2027", "Hal Hillman", "100-00-0001");
  for (const Args& a : YearCommands("2026", "Hal", "100-00-0005")) next.push_back(a);
  next.push_back({"register", "--from", "2026-12-01", "--to", "2027-01-31"});
  next.push_back({"employee", "jos", "--year", "2027"});
  cases.push_back({"next_year.txt",
                   [](const fs::path& dir) {
                     CopyScripted(dir);
                     WriteAll(dir / "WAGELINE.JNL",
                              NextYearJournal(ReadAll(dir / "WAGELINE.JNL")));
                   },
                   next});
  cases.push_back({"sample.txt", WriteSampleYear, YearCommands("2026", "Ann Lee", "222222222")});
  cases.push_back({"deposits.txt",
                   ScriptedWithDeposits,
                   {{"941", "--quarter", "2026Q1"},
                    {"941", "--quarter", "2026Q3"},
                    {"--csv", "941", "--quarter", "2026Q2"},
                    {"940", "--year", "2026", "--credit-reduction", "PA=0.3,IL=1.2"},
                    {"--csv", "940", "--year", "2026", "--credit-reduction", "NC=2"},
                    {"deposits", "--year", "2026"},
                    {"deposits", "--year", "2026", "--due", "--date", "2026-10-20"},
                    {"--csv", "deposits", "--year", "2026", "--due", "--date", "2027-03-01"},
                    {"deposits", "--year", "2025"}}});
  cases.push_back({"empty.txt", [](const fs::path&) {},
                   {{"register", "--from", "2026-01-01", "--to", "2026-12-31"},
                    {"941", "--quarter", "2026Q1"},
                    {"reconcile", "--year", "2026"},
                    {"--csv", "w2", "--year", "2026"}}});
  return cases;
}

TEST(ReportGolden, EveryReportPrintsWhatItPrintedBefore) {
  const bool update = std::getenv("WL_UPDATE_GOLDEN") != nullptr;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.golden);
    const test::TempDir dir;
    c.make(dir.path());
    const std::string got = RunAll(dir.path(), c.commands);
    const fs::path file = GoldenDir() / c.golden;
    if (update) {
      WriteAll(file, got);
      continue;
    }
    const std::string want = ReadAll(file);
    ASSERT_FALSE(want.empty()) << file << " is missing";
    if (got == want) continue;
    // The first line that differs, to say where.
    const std::vector<std::string> a = SplitLines(want), b = SplitLines(got);
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    std::string command;
    for (std::size_t k = 0; k < i && k < a.size(); ++k)
      if (a[k].starts_with("=== ")) command = a[k];
    ADD_FAILURE() << "differs at line " << i + 1 << " in " << command << "\nwant: "
                  << (i < a.size() ? a[i] : "(end)") << "\n got: " << (i < b.size() ? b[i] : "(end)");
  }
}

// The same outputs when the reports keep an index of the journal: made by the first report, used
// by every later one, and extended when the journal has grown since it was made (made over the
// journal's first part, then the whole journal back); and an index that no longer matches
// (another journal of the same length put in its place) is not used.
TEST(ReportGolden, TheJournalsIndexChangesNoReport) {
  if (std::getenv("WL_UPDATE_GOLDEN") != nullptr) GTEST_SKIP();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.golden);
    const std::string want = ReadAll(GoldenDir() / c.golden);
    const test::TempDir dir, cache;
    c.make(dir.path());
    EXPECT_EQ(RunAll(dir.path(), c.commands, cache.path()), want) << "made as the reports go";
    EXPECT_EQ(RunAll(dir.path(), c.commands, cache.path()), want) << "made before";
    const fs::path journal = dir / "WAGELINE.JNL";
    if (!fs::exists(journal)) continue;
    const std::string whole = ReadAll(journal);
    for (std::size_t cut : {whole.size() / 3, 2 * whole.size() / 3}) {
      const test::TempDir fresh;
      WriteAll(journal, whole.substr(0, whole.rfind('\n', cut) + 1));
      RunAll(dir.path(), {c.commands[0]}, fresh.path());
      WriteAll(journal, whole);
      EXPECT_EQ(RunAll(dir.path(), c.commands, fresh.path()), want) << "extended from " << cut;
    }
    // The same length, other bytes: the index made of the first is not used for the second.
    std::string other = whole;
    const std::size_t at = other.find("gross=");
    if (at != std::string::npos) {
      other[at + 6] = other[at + 6] == '1' ? '2' : '1';
      WriteAll(journal, other);
      const std::string damaged = RunAll(dir.path(), c.commands);
      EXPECT_EQ(RunAll(dir.path(), c.commands, cache.path()), damaged) << "another journal";
      WriteAll(journal, whole);
    }
  }
}

}  // namespace
}  // namespace wl
