// The paychecks whose check never reached Tillbox's register: found from the journal and the
// register at each start, kept in WAGELINE.CHK until each is resolved, and announced.
#include "payrun/check_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/main_menu.h"
#include "journal/journal_format.h"
#include "journal/sample_paychecks.h"
#include "support/test_machine.h"
#include "ui/screen.h"

namespace wl {
namespace {

constexpr Date kDay{2026, 12, 22};

PaycheckEvent Paycheck(const std::string& name, const std::string& ssn, Money gross,
                       const YtdAmounts& before = {}, Date day = kDay) {
  return test::SamplePaycheck(day, ssn, name, gross, before);
}

YtdAmounts After(const PaycheckEvent& p) {
  YtdAmounts a = p.YtdBefore;
  const YtdAmounts added = p.YtdAdded();
  for (std::size_t i = 0; i < a.size(); ++i) a[i] += added[i];
  return a;
}

// "Clear Last Payroll" of `p`, restoring the totals before it raised by `raised` (what checks
// written by hand since added to the record's copies).
std::string UndoOf(const PaycheckEvent& p, const YtdAmounts& raised = {}) {
  UndoEvent u;
  u.Day = p.PayDate;
  u.Ssn = p.Ssn;
  u.Name = p.Name;
  char date[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", p.PayDate.month, p.PayDate.day,
                p.PayDate.year % 100);
  u.ClearedPayDate = date;
  u.Restored = AddYtd(p.YtdBefore, raised);
  u.RestoredPayDate = "12/15/26";
  return JournalLine(u);
}

std::string VoidOf(const PaycheckEvent& p) { return VoidLineFor(JournalLine(p), kDay); }

// The check as Tillbox records it: its line and its split lines.
std::string Recorded(const std::string& payee, Money amount) {
  return "C\t12/22/26\t" + payee + "\t" + CentsToText(amount) + "\tWeekly pay\t" + payee +
         "\t12 Oak St\r\nS\tPayroll:Gross\tYTD Gross Wages $400.00\t400.00\r\n";
}

std::vector<std::string> Names(const std::vector<MissingCheck>& missing) {
  std::vector<std::string> out;
  for (const MissingCheck& m : missing) out.push_back(m.Name);
  return out;
}

// A data directory and its starts of WAGELINE.
struct WatchedDir {
  test::TestMachine t;
  Dos& dos() { return t.m->dos(); }
  void Append(const std::string& file, const std::string& text) {
    t.WriteFile(file, (t.FileExists(file) ? t.ReadFile(file) : "") + text);
  }
  void Journal(const std::string& lines) { Append("WAGELINE.JNL", lines); }
  void Register(const std::string& checks) { Append("TILLBOX.REG", checks); }
  // A start of WAGELINE: what it announces.
  std::vector<std::string> Start() { return Names(FindMissingChecks(dos())); }
};

const PaycheckEvent kAnn = Paycheck("Ann Lee", "111-11-1111", 40000);
const PaycheckEvent kBob = Paycheck("Bob Ray", "222-22-2222", 60000);
const PaycheckEvent kAnnAgain = Paycheck("Ann Lee", "111-11-1111", 40000, After(kAnn));
const PaycheckEvent kAnnMore = Paycheck("Ann Lee", "111-11-1111", 50000, After(kAnn));
// A bonus check Ann was written by hand after her paycheck, booked afterwards.
const PaycheckEvent kAnnByHand = [] {
  PaycheckEvent p = Paycheck("Ann Lee", "111-11-1111", 10000, After(kAnn));
  p.ByHand = true;
  return p;
}();
std::string DeleteOf(const PaycheckEvent& p) {
  return JournalLine(DeleteEvent{kDay, p.Ssn, p.Name, {}, After(p), {}});
}

struct Case {
  const char* what;
  std::string journal;  // after a first start on an empty directory
  std::string register_;
  std::vector<std::string> missing;
};

// Each case starts from a directory that WAGELINE already started in once (nothing booked yet),
// then books and records, and starts again.
TEST(CheckWatch, EachBookedPaycheckIsRecordedOrAnnounced) {
  const Case cases[] = {
      {"nothing booked", "", "", {}},
      {"booked and recorded", JournalLine(kAnn), Recorded("Ann Lee", kAnn.NetPay), {}},
      {"booked, never recorded", JournalLine(kAnn), "", {"Ann Lee"}},
      {"one of two recorded",
       JournalLine(kAnn) + JournalLine(kBob),
       Recorded("Ann Lee", kAnn.NetPay),
       {"Bob Ray"}},
      {"a check for another amount is not this one",
       JournalLine(kAnn),
       Recorded("Ann Lee", kAnn.NetPay + 1),
       {"Ann Lee"}},
      {"its record never written: voided", JournalLine(kAnn) + VoidOf(kAnn), "", {}},
      {"taken back by Clear Last Payroll", JournalLine(kAnn) + UndoOf(kAnn), "", {}},
      {"taken back and paid again",
       JournalLine(kAnn) + UndoOf(kAnn) + JournalLine(kAnn),
       Recorded("Ann Lee", kAnn.NetPay),
       {}},
      {"taken back, paid again, lost again",
       JournalLine(kAnn) + UndoOf(kAnn) + JournalLine(kAnn),
       "",
       {"Ann Lee"}},
      {"an undo of a later paycheck is not this one's",
       JournalLine(kAnn) + JournalLine(kAnnMore) + UndoOf(kAnnMore),
       Recorded("Ann Lee", kAnnMore.NetPay),
       {"Ann Lee"}},
      // Tillbox holds a check of the employee for the amount the books hold: that is the one.
      {"a check of a paycheck taken back stands for the booked one",
       JournalLine(kAnn) + JournalLine(kAnnAgain) + UndoOf(kAnnAgain),
       Recorded("Ann Lee", kAnnAgain.NetPay),
       {}},
      {"the same pay twice, one check",
       JournalLine(kAnn) + JournalLine(kAnnAgain),
       Recorded("Ann Lee", kAnn.NetPay),
       {"Ann Lee"}},
      {"a void of the later paycheck lets the undo take the first",
       JournalLine(kAnn) + JournalLine(kAnnAgain) + VoidOf(kAnnAgain) + UndoOf(kAnn),
       "",
       {}},
      // A check written by hand was never typed into Tillbox, and stays when the last payroll is
      // cleared: the undo then restores the totals before the paycheck raised by it.
      {"a check written by hand needs no check", JournalLine(kAnnByHand), "", {}},
      {"a check written by hand after the paycheck: the undo still takes the paycheck",
       JournalLine(kAnn) + JournalLine(kAnnByHand) + UndoOf(kAnn, kAnnByHand.YtdAdded()),
       "",
       {}},
      {"an undo that forgets the check written by hand is not the paycheck's",
       JournalLine(kAnn) + JournalLine(kAnnByHand) + UndoOf(kAnn),
       "",
       {"Ann Lee"}},
      {"a check written by hand never booked: the undo restores the totals before",
       JournalLine(kAnn) + JournalLine(kAnnByHand) + VoidOf(kAnnByHand) + UndoOf(kAnn),
       "",
       {}},
      {"a delete: the paycheck stays missing", JournalLine(kAnn) + DeleteOf(kAnn), "", {"Ann Lee"}},
      {"a delete: no undo takes the paycheck back after it",
       JournalLine(kAnn) + DeleteOf(kAnn) + UndoOf(kAnn),
       "",
       {"Ann Lee"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WatchedDir fresh;
    EXPECT_TRUE(fresh.Start().empty());
    fresh.Journal(c.journal);
    fresh.Register(c.register_);
    EXPECT_EQ(fresh.Start(), c.missing);
    EXPECT_EQ(fresh.Start(), c.missing) << "announced again at the next start";
  }
}

// A check missing since an earlier start is announced at every start until it is resolved, by
// any of the ways there are; the later lines alone are read for it.
TEST(CheckWatch, AMissingCheckIsKeptUntilItIsResolved) {
  const struct {
    const char* what;
    std::string journal, register_;
  } resolutions[] = {
      {"paid again after Clear Last Payroll", UndoOf(kAnn) + JournalLine(kAnn),
       Recorded("Ann Lee", kAnn.NetPay)},
      {"its check written by hand", "", Recorded("Ann Lee", kAnn.NetPay)},
      {"taken back", UndoOf(kAnn), ""},
  };
  for (const auto& r : resolutions) {
    SCOPED_TRACE(r.what);
    WatchedDir w;
    w.Start();
    w.Journal(JournalLine(kAnn));
    ASSERT_EQ(w.Start(), std::vector<std::string>{"Ann Lee"});
    w.Journal(JournalLine(kBob));
    w.Register(Recorded("Bob Ray", kBob.NetPay));
    EXPECT_EQ(w.Start(), std::vector<std::string>{"Ann Lee"}) << "still missing";
    w.Journal(r.journal);
    w.Register(r.register_);
    EXPECT_EQ(w.Start(), std::vector<std::string>{}) << "resolved";
  }
}

TEST(CheckWatch, OnlyWhatCameAfterTheLastStartIsRead) {
  WatchedDir w;
  w.Start();
  w.Journal(JournalLine(kAnn) + JournalLine(kBob));
  w.Register(Recorded("Ann Lee", kAnn.NetPay) + Recorded("Bob Ray", kBob.NetPay));
  ASSERT_TRUE(w.Start().empty());
  // The first line is damaged after it was read: it is not read again. The line before the
  // position kept is what tells the file is still the one compared.
  std::string journal = w.t.ReadFile("WAGELINE.JNL");
  journal[20] = journal[20] == 'x' ? 'y' : 'x';
  w.t.WriteFile("WAGELINE.JNL", journal);
  w.Journal(JournalLine(kAnnAgain));
  EXPECT_EQ(w.Start(), std::vector<std::string>{"Ann Lee"});
}

// A journal that is no longer the one compared (restored from a backup, replaced) or a register
// begun anew: their last parts are compared, and the paychecks after the last one whose check
// the register holds are missing.
TEST(CheckWatch, AFileThatChangedUnderneathIsComparedByItsLastPart) {
  WatchedDir w;
  w.Start();
  w.Journal(JournalLine(kAnn));
  w.Register(Recorded("Ann Lee", kAnn.NetPay));
  ASSERT_TRUE(w.Start().empty());
  // Another journal of the same length and more: the line before the kept position differs.
  w.t.WriteFile("WAGELINE.JNL", JournalLine(kBob) + JournalLine(kAnn) + JournalLine(kAnnAgain));
  EXPECT_EQ(w.Start(), std::vector<std::string>{"Ann Lee"}) << "after the last recorded one";
  // Without WAGELINE.CHK, a register without any of the paychecks tells nothing.
  std::filesystem::remove(w.t.File("WAGELINE.CHK"));
  std::filesystem::remove(w.t.File("TILLBOX.REG"));
  EXPECT_TRUE(w.Start().empty());
  w.Journal(JournalLine(kBob));
  EXPECT_EQ(w.Start(), std::vector<std::string>{"Bob Ray"}) << "from here on it is watched";
}

TEST(CheckWatch, ARenamedEmployeeIsNamedAsNowAndTakenBackUnderTheNewName) {
  WatchedDir w;
  w.Start();
  w.Journal(JournalLine(kAnn));
  RenameEvent r;
  r.Day = kDay;
  r.FromSsn = kAnn.Ssn;
  r.FromName = kAnn.Name;
  r.Ssn = "111-11-1112";
  r.Name = "Ann Lee-Ray";
  w.Journal(JournalLine(r));
  EXPECT_EQ(w.Start(), std::vector<std::string>{"Ann Lee-Ray"});
  PaycheckEvent renamed = kAnn;
  renamed.Ssn = r.Ssn;
  renamed.Name = r.Name;
  w.Journal(UndoOf(renamed));
  EXPECT_TRUE(w.Start().empty());
}

TEST(CheckWatch, ADamagedWatchFileIsMadeAgain) {
  WatchedDir w;
  w.Start();
  w.Journal(JournalLine(kAnn) + JournalLine(kBob));
  w.Register(Recorded("Ann Lee", kAnn.NetPay));
  ASSERT_EQ(w.Start(), std::vector<std::string>{"Bob Ray"});
  std::string text = w.t.ReadFile("WAGELINE.CHK");
  text[5] = text[5] == '1' ? '2' : '1';
  w.t.WriteFile("WAGELINE.CHK", text);
  EXPECT_EQ(w.Start(), std::vector<std::string>{"Bob Ray"});
  EXPECT_NE(w.t.ReadFile("WAGELINE.CHK"), text);
}

// The notice names the employees with their pay dates on two lines of the window's 52 columns;
// those that do not fit are counted.
TEST(MissingChecksNoticeTest, NamesTheEmployeesAndCountsTheRest) {
  const struct {
    int employees;
    std::string line3, line4;
  } cases[] = {
      {1, "Ann Lee 12/22/26", ""},
      {2, "Ann Lee 12/22/26, Ann Lee 12/22/26", ""},
      {3, "Ann Lee 12/22/26, Ann Lee 12/22/26, Ann Lee 12/22/26", ""},
      {4, "Ann Lee 12/22/26, Ann Lee 12/22/26,", "Ann Lee 12/22/26, Ann Lee 12/22/26"},
      {9, "Ann Lee 12/22/26, Ann Lee 12/22/26,", "Ann Lee 12/22/26, Ann Lee 12/22/26, and 5 more"},
  };
  for (const auto& c : cases) {
    test::TestMachine t;
    TextScreen s(*t.m);
    DetectVideo(s);
    s.RegionSave = 0x5000;
    std::vector<MissingCheck> missing(static_cast<std::size_t>(c.employees));
    for (MissingCheck& m : missing) {
      m.Name = "Ann Lee";
      m.PayDate = kDay;
    }
    std::string line1, line3, line4, line7, title;
    t.keys.Push(test::Ascii('x'));
    // The screen while the notice waits for its key.
    FarPtr bios16 = t.m->Vector(0x16);
    t.m->SetVector(0x16, t.m->AddHandler(0x9F00, [&](Machine& m, Regs& r) {
      if (title.empty()) {
        title = t.ScreenText(7, 15, 53);
        line1 = t.ScreenText(9, 16, 52);
        line3 = t.ScreenText(11, 16, 52);
        line4 = t.ScreenText(12, 16, 52);
        line7 = t.ScreenText(15, 16, 52);
      }
      m.CallFar(bios16, r);
    }));
    MissingChecksNotice(s, missing);
    auto padded = [](std::string text) {
      text.resize(52, ' ');
      return text;
    };
    EXPECT_NE(title.find("Checks Not Recorded In Tillbox!"), std::string::npos) << title;
    EXPECT_EQ(line1, padded("Wageline booked these paychecks, but Tillbox has"));
    EXPECT_EQ(line3, padded(c.line3));
    EXPECT_EQ(line4, padded(c.line4));
    EXPECT_EQ(line7, padded("check in Tillbox yourself. See the manual."));
  }
}

}  // namespace
}  // namespace wl
