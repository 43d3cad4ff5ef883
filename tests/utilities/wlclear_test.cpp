// WLCLEAR driven with keys on the virtual clock: the two questions, the clearing itself and what
// it leaves alone, and the failures that must leave the file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "journal/journal_appender.h"
#include "journal/journal_reader.h"
#include "ui/cp437.h"
#include "utility_rig.h"

namespace wl {
namespace {

using test::Ascii;
using test::UtilityRig;
namespace keys = test::keys;

EmployeeRecord TemplateWithTotals() {
  EmployeeRecord t = TemplateRecord();
  t.Set(EmployeeField::YtdGross, "5.00");
  t.Set(EmployeeField::YtdMcare, "0.07");
  return t;
}

struct WlclearTest : ::testing::Test {
  UtilityRig rig;
  std::vector<EmployeeRecord> records = {TemplateWithTotals(), test::PaidEmployee("Ann Zed", 1),
                                         test::PaidEmployee("Bo Yu", 2)};
  std::string tail = std::string(100, 'q');  // a partial record at the end
  std::string original = test::FileOf(records) + tail;

  // The file as clearing must leave it: only the nine fields of the employees blank, with their
  // high characters.
  std::string Cleared() const {
    std::vector<EmployeeRecord> want = records;
    for (std::size_t i = 1; i < want.size(); ++i) {
      for (EmployeeField f : kYtdFields) want[i].Set(f, "");
      want[i].Set(EmployeeField::YtdHigh, "");
    }
    return test::FileOf(want) + tail;
  }
  void ClearKeys() { rig.Keys({Ascii('2'), Ascii('2'), keys::Enter()}); }
};

TEST_F(WlclearTest, AnyAnswerButTwoTwiceOpensNoFile) {
  struct Case {
    std::vector<KeyEvent> keys;
  } cases[] = {{{Ascii('1')}},
               {{keys::Esc()}},
               {{Ascii('2'), Ascii('1')}},
               {{Ascii('2'), keys::Esc()}},
               {{Ascii('2'), keys::Enter()}}};
  for (const Case& c : cases) {
    UtilityRig r;
    for (const KeyEvent& k : c.keys) r.t.keys.Push(k);
    EXPECT_EQ(r.Run("WLCLEAR"), 0);
    EXPECT_EQ(r.ShotAt(0).Text(10, 29, 23), "OK to Clear YTD Totals?");
    EXPECT_EQ(r.ShotAt(0).Text(12, 30, 15), "1. Do Not Clear");
    EXPECT_EQ(r.ShotAt(0).Text(13, 30, 21), "2. Clear Employee YTD");
    if (c.keys.size() == 2) {
      EXPECT_EQ(r.ShotAt(1).Text(10, 34, 13), "Are You Sure?");
    }
    EXPECT_FALSE(r.t.FileExists("WAGELINE.TXT"));
    r.ExpectPlainExit();
  }
}

TEST_F(WlclearTest, BlanksOnlyTheEmployeesYearToDateFieldsAndTwiceIsOnce) {
  ASSERT_EQ(records[1].Get(EmployeeField::YtdHigh), "11111111") << "amounts past 10,000.00";
  ASSERT_EQ(records[2].Get(EmployeeField::PrevYtdHigh), "12222222");
  rig.t.WriteFile("WAGELINE.TXT", original);
  ClearKeys();
  EXPECT_EQ(rig.Run("WLCLEAR"), 0);
  EXPECT_EQ(rig.t.ReadFile("WAGELINE.TXT"), Cleared())
      << "template, copies, dates, entries, reserved bytes and the partial record unchanged";
  const test::Shot& done = rig.ShotAt(2);
  EXPECT_EQ(done.Text(10, 31, 19), "Clear YTD Complete!");
  EXPECT_EQ(done.Text(12, 29, 23), "Press Enter to Continue");
  EXPECT_EQ(done.Text(13, 25, 32), std::string(32, ' '));
  EXPECT_EQ(done.Text(15, 26, 10), std::string(10, ' ')) << "no Esc label";
  EXPECT_EQ(done.Text(15, 44, 12), std::string(cp437::kEnterSymbol) + " Continue");
  EXPECT_EQ(done.Attr(1, 1), 0x17);
  EXPECT_EQ(rig.t.keys.bells, 0);
  rig.ExpectPlainExit();

  rig.shots.clear();
  ClearKeys();
  rig.Run("WLCLEAR");
  EXPECT_EQ(rig.t.ReadFile("WAGELINE.TXT"), Cleared());
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(rig.t.dir.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"WAGELINE.JNL", "WAGELINE.TXT"}))
      << "no temporary file left";
  // Each run journaled its clearing of the two employees.
  const JournalContents journal = ParseJournal(rig.t.ReadFile("WAGELINE.JNL"));
  EXPECT_TRUE(journal.Skipped.empty());
  ASSERT_EQ(journal.Entries.size(), 2u);
  for (const JournalEntry& e : journal.Entries) {
    const auto* c = std::get_if<ClearEvent>(&e.Event);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Employees, 2);
    EXPECT_EQ(c->Day, (Date{2026, 12, 22}));
  }
}

TEST_F(WlclearTest, NoEmployeeMeansNoChangeAndStillTheCompletionBox) {
  struct Case {
    const char* what;
    std::optional<std::string> file;
  } cases[] = {{"template only", test::FileOf({TemplateWithTotals()})},
               {"template and a partial record", test::FileOf({TemplateWithTotals()}) + tail},
               {"empty", ""},
               {"missing", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UtilityRig r;
    if (c.file) r.t.WriteFile("WAGELINE.TXT", *c.file);
    r.Keys({Ascii('2'), Ascii('2'), keys::Enter()});
    r.Run("WLCLEAR");
    EXPECT_EQ(r.ShotAt(2).Text(10, 31, 19), "Clear YTD Complete!");
    EXPECT_EQ(r.t.ReadFile("WAGELINE.TXT"), c.file.value_or("")) << "a missing file is created empty";
    EXPECT_TRUE(r.t.FileExists("WAGELINE.TXT"));
  }
}

// The copies stay, so "Clear Last Payroll" after the new-year clearing still gives the totals
// back as they were before that payroll.
TEST_F(WlclearTest, UndoOfTheLastPayrollAfterClearingRestoresTheEarlierTotals) {
  EmployeeRecord e = test::PaidEmployee("Ann Zed", 1);
  for (EmployeeField f : kYtdFields) ASSERT_TRUE(WriteYtd(e, f, "10100.00"));
  e.Set(EmployeeField::LastPayDate, "12/08/26");
  SaveLastPayroll(e, "12/15/26");
  // The payroll added 50.00 each.
  for (EmployeeField f : kYtdFields) ASSERT_TRUE(WriteYtd(e, f, "10150.00"));
  rig.t.WriteFile("WAGELINE.TXT", test::FileOf({TemplateRecord(), e}));
  ClearKeys();
  rig.Run("WLCLEAR");
  std::string file = rig.t.ReadFile("WAGELINE.TXT");
  ASSERT_EQ(file.size(), 2 * kEmployeeRecordSize);
  EmployeeRecord cleared;
  std::copy(file.begin() + kEmployeeRecordSize, file.end(), cleared.bytes.begin());
  for (EmployeeField f : kYtdFields) {
    EXPECT_EQ(cleared.Trimmed(f), "");
    EXPECT_EQ(ReadYtd(cleared, f).Cents, 0) << "the high part is cleared too";
  }
  UndoLastPayroll(cleared);
  for (EmployeeField f : kYtdFields) EXPECT_EQ(ReadYtd(cleared, f).Cents, 1010000);
  EXPECT_EQ(cleared.Trimmed(EmployeeField::LastPayDate), "12/08/26");
}

// A file that cannot be read or rewritten is left exactly as it was, and the user is told so.
TEST_F(WlclearTest, AFailureLeavesTheFileUnchanged) {
  struct Case {
    const char* what;
    std::function<void(UtilityRig&)> setup;
    std::vector<KeyEvent> keys;
    std::size_t failure_shot;
  } cases[] = {
      {"disk full",
       [](UtilityRig& r) { r.dos().Drive('C').quota_bytes = 3 * kEmployeeRecordSize + 800; },
       {Ascii('2'), Ascii('2'), keys::Enter()},
       2},
      // The cleared copy fits, the journal's line of the clearing does not: nothing is cleared.
      {"journal full",
       [](UtilityRig& r) {
         r.dos().Drive('C').quota_bytes = 2 * (3 * kEmployeeRecordSize + 100) + 20;
       },
       {Ascii('2'), Ascii('2'), keys::Enter()},
       2},
      // Without a handler of its own the program gets DOS's prompt; "f" fails the open.
      {"drive not ready",
       [](UtilityRig& r) { r.at_key[1] = [&r] { r.dos().Drive('C').not_ready = true; }; },
       {Ascii('2'), Ascii('2'), Ascii('f'), keys::Enter()},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UtilityRig r;
    r.t.WriteFile("WAGELINE.TXT", original);
    c.setup(r);
    for (const KeyEvent& k : c.keys) r.t.keys.Push(k);
    r.Run("WLCLEAR");
    r.dos().Drive('C').not_ready = false;
    const test::Shot& failed = r.ShotAt(c.failure_shot);
    EXPECT_EQ(failed.Text(10, 35, 10), "Attention!");
    EXPECT_EQ(failed.Text(12, 32, 16), "Clear YTD Failed");
    EXPECT_EQ(failed.Text(13, 32, 16), "File Not Changed");
    EXPECT_FALSE(r.AnyShotContains("Clear YTD Complete!"));
    EXPECT_EQ(r.t.ReadFile("WAGELINE.TXT"), original);
    EXPECT_FALSE(r.t.FileExists("WLCLEAR.$$$"));
    EXPECT_EQ(r.t.FileExists("WAGELINE.JNL") ? r.t.ReadFile("WAGELINE.JNL") : "", "")
        << "no clearing in the journal";
    EXPECT_EQ(r.t.keys.bells, 1);
    if (c.failure_shot == 3) {
      EXPECT_EQ(r.ShotAt(2).Text(3, 1, 19), "Abort, Retry, Fail?");
    }
    r.ExpectPlainExit();
  }
}

// A journal at its largest size takes no clearing: the box says so, and nothing is cleared.
TEST_F(WlclearTest, AFullJournalSaysSoAndClearsNothing) {
  rig.t.WriteFile("WAGELINE.TXT", original);
  rig.t.WriteFile("WAGELINE.JNL", "");
  std::filesystem::resize_file(rig.t.File("WAGELINE.JNL"), kMaxJournalBytes);
  ClearKeys();
  rig.Run("WLCLEAR");
  const test::Shot& failed = rig.ShotAt(2);
  EXPECT_TRUE(failed.Contains("Journal Full (2 GiB):"));
  EXPECT_TRUE(failed.Contains("File Not Changed"));
  EXPECT_EQ(rig.t.ReadFile("WAGELINE.TXT"), original);
  EXPECT_FALSE(rig.t.FileExists("WLCLEAR.$$$"));
  EXPECT_EQ(std::filesystem::file_size(rig.t.File("WAGELINE.JNL")), kMaxJournalBytes);
}

// The cleared copy that a crash left behind goes at the next start, whatever is answered; while
// the employee file itself is missing it may be the only copy left, and stays.
TEST_F(WlclearTest, AStaleClearedCopyIsRemovedAtTheNextStart) {
  for (bool employees : {true, false}) {
    SCOPED_TRACE(employees ? "with the employee file" : "without it");
    UtilityRig r;
    if (employees) r.t.WriteFile("WAGELINE.TXT", original);
    r.t.WriteFile("WLCLEAR.$$$", original.substr(0, 1000));
    r.Keys({Ascii('1')});
    EXPECT_EQ(r.Run("WLCLEAR"), 0);
    EXPECT_EQ(r.t.FileExists("WLCLEAR.$$$"), !employees);
    if (employees) {
      EXPECT_EQ(r.t.ReadFile("WAGELINE.TXT"), original);
    }
  }
}

TEST_F(WlclearTest, AbortAtDosPromptStillLeavesAPlainScreen) {
  rig.t.WriteFile("WAGELINE.TXT", original);
  rig.at_key[1] = [this] { rig.dos().Drive('C').not_ready = true; };
  rig.Keys({Ascii('2'), Ascii('2'), Ascii('a')});
  EXPECT_EQ(rig.Run("WLCLEAR"), 0x23);
  rig.dos().Drive('C').not_ready = false;
  EXPECT_EQ(rig.t.ReadFile("WAGELINE.TXT"), original);
  rig.ExpectPlainExit();
}

}  // namespace
}  // namespace wl
