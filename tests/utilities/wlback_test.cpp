// WLBACK driven with keys on the virtual clock: questions, the copy to A: or B:, and every way a
// backup can go wrong.
#include <gtest/gtest.h>

#include <optional>

#include "ui/cp437.h"
#include "utility_rig.h"

namespace wl {
namespace {

using test::Ascii;
using test::UtilityRig;
namespace keys = test::keys;

// Three employees behind the template, and a settings file of 250 bytes.
struct WlbackTest : ::testing::Test {
  UtilityRig rig;
  std::string employees = test::FileOf({TemplateRecord(), test::PaidEmployee("Ann Zed", 1),
                                        test::PaidEmployee("Bo Yu", 2),
                                        test::PaidEmployee("Cy Xu", 3)});
  std::string settings = std::string(200, 'S') + std::string(50, 'T');

  void SetUp() override {
    rig.t.WriteFile("WAGELINE.TXT", employees);
    rig.t.WriteFile("WAGELINE.SET", settings);
  }
  std::string OnA(const std::string& name) { return UtilityRig::ReadHost(rig.floppy_a / name); }
  std::string OnB(const std::string& name) { return UtilityRig::ReadHost(rig.floppy_b / name); }
  // "2. Backup Payroll Data", the drive, Enter at the insert-disk prompt.
  void StartBackup(char drive) { rig.Keys({Ascii('2'), Ascii(drive), keys::Enter()}); }
};

TEST_F(WlbackTest, DecliningOpensNoFile) {
  for (KeyEvent k : {Ascii('1'), keys::Esc(), keys::Enter()}) {
    UtilityRig r;
    r.MapA();
    r.Keys({k});
    EXPECT_EQ(r.Run("WLBACK"), 0);
    EXPECT_EQ(r.ShotAt(0).Text(10, 27, 26), "OK to Backup Payroll Data?");
    EXPECT_FALSE(r.t.FileExists("WAGELINE.TXT")) << "the source was never opened (nor created)";
    EXPECT_TRUE(UtilityRig::Names(r.floppy_a).empty());
    EXPECT_EQ(r.t.keys.bells, 0);
    r.ExpectPlainExit();
  }
}

TEST_F(WlbackTest, CopiesBothFilesToTheChosenDriveOnly) {
  struct Case {
    char key;
    std::string prompt;
    test::TempDir* target;
    test::TempDir* other;
  } cases[] = {{'1', "Into Drive A:\\", &rig.floppy_a, &rig.floppy_b},
               {'2', "Into Drive B:\\", &rig.floppy_b, &rig.floppy_a}};
  rig.MapA();
  rig.MapB();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    std::filesystem::remove_all(rig.floppy_a.path() / "WAGELINE.TXT");
    std::filesystem::remove_all(rig.floppy_a.path() / "WAGELINE.SET");
    rig.shots.clear();
    StartBackup(c.key);
    rig.When("Backup Complete!", {keys::Enter()});
    rig.Run("WLBACK");
    EXPECT_EQ(rig.ShotAt(1).Text(10, 26, 29), "Backup Payroll Data To Drive?");
    EXPECT_EQ(rig.ShotAt(2).Text(12, 28, 25), "Please Insert Backup Disk");
    EXPECT_EQ(rig.ShotAt(2).Text(13, 33, 14), c.prompt);
    const test::Shot& done = rig.ShotAt(3);
    EXPECT_EQ(done.Text(10, 32, 16), "Backup Complete!");
    EXPECT_EQ(done.Text(12, 28, 25), "Please Remove Floppy Disk");
    EXPECT_EQ(done.Text(15, 26, 10), std::string(10, ' ')) << "no Esc label";
    EXPECT_EQ(done.Text(15, 44, 12), std::string(cp437::kEnterSymbol) + " Continue");
    EXPECT_EQ(done.Text(3, 1, 80), std::string(80, ' ')) << "the screen was cleared first";
    EXPECT_EQ(UtilityRig::Names(*c.target),
              (std::set<std::string>{"WAGELINE.SET", "WAGELINE.TXT"}));
    EXPECT_EQ(UtilityRig::ReadHost(*c.target / "WAGELINE.TXT"), employees);
    EXPECT_EQ(UtilityRig::ReadHost(*c.target / "WAGELINE.SET"), settings);
    EXPECT_TRUE(UtilityRig::Names(*c.other).empty());
    EXPECT_EQ(rig.t.ReadFile("WAGELINE.TXT"), employees) << "the source is only read";
    rig.ExpectPlainExit();
  }
  EXPECT_EQ(rig.t.keys.bells, 0) << "no tone, no bell on the way to success";
}

TEST_F(WlbackTest, NoWholeRecordCopiesNoneAndStillCopiesTheSettings) {
  struct Case {
    const char* what;
    std::optional<std::string> source;
  } cases[] = {{"missing", std::nullopt}, {"empty", ""}, {"partial record", std::string(500, 'p')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UtilityRig r;
    r.MapA();
    if (c.source) r.t.WriteFile("WAGELINE.TXT", *c.source);
    r.t.WriteFile("WAGELINE.SET", settings);
    r.Keys({Ascii('2'), Ascii('1'), keys::Enter()});
    r.When("Backup Complete!", {keys::Enter()});
    r.Run("WLBACK");
    EXPECT_EQ(r.ShotAt(3).Text(10, 32, 16), "Backup Complete!");
    EXPECT_EQ(UtilityRig::ReadHost(r.floppy_a / "WAGELINE.TXT"), "");
    EXPECT_EQ(UtilityRig::ReadHost(r.floppy_a / "WAGELINE.SET"), settings);
    EXPECT_EQ(r.t.ReadFile("WAGELINE.TXT"), c.source.value_or("")) << "created empty if missing";
  }
}

// Esc while the files are copied ends the program; the disk keeps the earlier backup exactly as
// it was, with no part of the new one beside it.
TEST_F(WlbackTest, EscDuringTheCopyLeavesTheEarlierBackup) {
  std::string five = employees + test::FileOf({test::PaidEmployee("Di Wu", 4)});
  rig.t.WriteFile("WAGELINE.TXT", five);
  rig.MapA();
  const std::string older = test::FileOf({TemplateRecord(), test::PaidEmployee("Ann Zed", 9)});
  UtilityRig::WriteHost(rig.floppy_a / "WAGELINE.TXT", older);
  UtilityRig::WriteHost(rig.floppy_a / "WAGELINE.SET", "older settings");
  StartBackup('1');
  rig.Keys({keys::Esc()});  // picked up by the key poll between parts of the copy
  rig.Run("WLBACK");
  const test::Shot& copying = rig.ShotAt(3);
  EXPECT_EQ(copying.Text(10, 31, 19), "Backup In Progress!");
  EXPECT_EQ(copying.Text(12, 35, 11), "Please Wait");
  EXPECT_EQ(copying.Text(13, 25, 32), std::string(32, ' '));
  EXPECT_EQ(copying.Text(15, 26, 10), "Esc-Cancel");
  EXPECT_EQ(copying.Text(15, 44, 12), std::string(12, ' ')) << "a notice has no Continue";
  EXPECT_EQ(OnA("WAGELINE.TXT"), older);
  EXPECT_EQ(OnA("WAGELINE.SET"), "older settings");
  EXPECT_EQ(UtilityRig::Names(rig.floppy_a),
            (std::set<std::string>{"WAGELINE.SET", "WAGELINE.TXT"}));
  EXPECT_FALSE(rig.AnyShotContains("Backup Complete!"));
  rig.ExpectPlainExit();
}

TEST_F(WlbackTest, EscAtTheInsertDiskPromptEndsWithoutTouchingTheDisk) {
  rig.MapA();
  rig.Keys({Ascii('2'), Ascii('1'), keys::Esc()});
  rig.Run("WLBACK");
  EXPECT_TRUE(UtilityRig::Names(rig.floppy_a).empty());
  rig.ExpectPlainExit();
}

// A drive that cannot take the file: a bell and "Drive Not Ready"; another key asks for the drive
// again, and the answer B: then gets the whole backup. DOS's own prompt never shows.
TEST_F(WlbackTest, DriveNotReadyAsksForTheDriveAgain) {
  struct Case {
    const char* what;
    std::function<void(UtilityRig&)> setup;
  } cases[] = {
      {"unmapped", [](UtilityRig&) {}},
      {"door open",
       [](UtilityRig& r) {
         r.MapA();
         r.dos().Drive('A').not_ready = true;
       }},
      {"write-protected",
       [](UtilityRig& r) {
         r.MapA();
         r.dos().Drive('A').write_protected = true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UtilityRig r;
    r.t.WriteFile("WAGELINE.TXT", employees);
    r.MapB();
    c.setup(r);
    r.Keys({Ascii('2'), Ascii('1'), keys::Enter(), Ascii('x'), Ascii('2'), keys::Enter()});
    r.When("Backup Complete!", {keys::Enter()});
    r.Run("WLBACK");
    const test::Shot& failed = r.ShotAt(3);
    EXPECT_EQ(failed.Text(10, 35, 10), "Attention!");
    EXPECT_EQ(failed.Text(12, 33, 15), "Drive Not Ready");
    EXPECT_EQ(failed.Text(13, 32, 16), "Please Try Again");
    EXPECT_EQ(failed.Text(15, 26, 10), "Esc-Cancel");
    EXPECT_EQ(r.ShotAt(4).Text(10, 26, 29), "Backup Payroll Data To Drive?");
    EXPECT_EQ(r.ShotAt(5).Text(13, 33, 14), "Into Drive B:\\");
    EXPECT_EQ(r.ShotAt(6).Text(10, 32, 16), "Backup Complete!");
    EXPECT_EQ(UtilityRig::ReadHost(r.floppy_b / "WAGELINE.TXT"), employees);
    EXPECT_TRUE(UtilityRig::Names(r.floppy_a).empty());
    EXPECT_FALSE(r.AnyShotContains("Abort, Retry, Fail?"));
    EXPECT_EQ(r.t.keys.bells, 1);
    r.ExpectPlainExit();
  }
}

TEST_F(WlbackTest, DriveNotReadyAnsweredWithEscEnds) {
  StartBackup('1');  // A: is not mapped
  rig.Keys({keys::Esc()});
  rig.Run("WLBACK");
  EXPECT_EQ(rig.ShotAt(3).Text(12, 33, 15), "Drive Not Ready");
  EXPECT_EQ(rig.shots.size(), 4u) << "nothing asked after Esc";
  rig.ExpectPlainExit();
}

// A disk that fills up: "Disk Full", and the earlier backup on it stays whole; a key, a new disk
// in the same drive, and the copy starts over from record 1.
TEST_F(WlbackTest, DiskFullKeepsTheEarlierBackupThenANewDiskGetsAll) {
  rig.MapA();
  const std::string older = test::FileOf({TemplateRecord(), test::PaidEmployee("Ann Zed", 9)});
  UtilityRig::WriteHost(rig.floppy_a / "WAGELINE.TXT", older);
  UtilityRig::WriteHost(rig.floppy_a / "WAGELINE.SET", "older settings");
  rig.dos().Drive('A').quota_bytes = older.size() + 14 + 2 * kEmployeeRecordSize + 10;
  StartBackup('1');
  rig.When("Disk Full", {keys::Enter(), Ascii('1'), keys::Enter()});
  rig.When("Backup Complete!", {keys::Enter()});
  std::string on_full;
  std::set<std::string> names_on_full;
  rig.at_key[3] = [&] {
    on_full = OnA("WAGELINE.TXT");
    names_on_full = UtilityRig::Names(rig.floppy_a);
    rig.dos().Drive('A').quota_bytes.reset();
  };
  rig.Run("WLBACK");
  const test::Shot& full = rig.ShotAt(3);
  EXPECT_EQ(full.Text(12, 36, 9), "Disk Full");
  EXPECT_EQ(full.Text(13, 29, 23), "Please Try Another Disk");
  EXPECT_EQ(full.Text(15, 26, 10), "Esc-Cancel");
  EXPECT_EQ(on_full, older) << "the earlier backup is not torn";
  EXPECT_EQ(names_on_full, (std::set<std::string>{"WAGELINE.SET", "WAGELINE.TXT"}));
  EXPECT_EQ(rig.ShotAt(4).Text(10, 26, 29), "Backup Payroll Data To Drive?");
  EXPECT_EQ(rig.ShotAt(6).Text(10, 32, 16), "Backup Complete!");
  EXPECT_EQ(OnA("WAGELINE.TXT"), employees);
  EXPECT_EQ(OnA("WAGELINE.SET"), settings);
  EXPECT_EQ(rig.t.keys.bells, 1);
  rig.ExpectPlainExit();
}

TEST_F(WlbackTest, AnOlderLongerBackupIsShortenedToTheNewRecords) {
  rig.MapA();
  std::string old_backup(7 * kEmployeeRecordSize, 'o');
  UtilityRig::WriteHost(rig.floppy_a / "WAGELINE.TXT", old_backup);
  UtilityRig::WriteHost(rig.floppy_a / "WAGELINE.SET", std::string(300, 'o'));
  StartBackup('1');
  rig.When("Backup Complete!", {keys::Enter()});
  rig.Run("WLBACK");
  EXPECT_EQ(OnA("WAGELINE.TXT"), employees) << "no deleted employee survives in the backup";
  EXPECT_EQ(OnA("WAGELINE.SET"), settings);
}

// The settings copy takes what WAGELINE.SET holds, at most its 250-byte record, and never makes
// up bytes. Without the file (or with an empty one, which holds no settings) there is nothing to
// copy, and an older copy on the disk goes: beside the new employee file it would be restored as
// if it belonged to it.
TEST_F(WlbackTest, SettingsCopyTakesOnlyWhatExists) {
  struct Case {
    const char* what;
    std::optional<std::string> source;
    std::optional<std::string> copy;  // none: no WAGELINE.SET on the disk afterwards
  } cases[] = {
      {"missing", std::nullopt, std::nullopt},
      {"empty", std::string(), std::nullopt},
      {"short", std::string(100, 'h'), std::string(100, 'h')},
      {"longer", settings + "EXTRA", settings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UtilityRig r;
    r.MapA();
    UtilityRig::WriteHost(r.floppy_a / "WAGELINE.SET", std::string(250, 'o'));  // older backup
    r.t.WriteFile("WAGELINE.TXT", employees);
    if (c.source) r.t.WriteFile("WAGELINE.SET", *c.source);
    r.Keys({Ascii('2'), Ascii('1'), keys::Enter()});
    r.When("Backup Complete!", {keys::Enter()});
    r.Run("WLBACK");
    EXPECT_EQ(r.ShotAt(3).Text(10, 32, 16), "Backup Complete!");
    EXPECT_EQ(std::filesystem::exists(r.floppy_a / "WAGELINE.SET"), c.copy.has_value());
    if (c.copy) {
      EXPECT_EQ(UtilityRig::ReadHost(r.floppy_a / "WAGELINE.SET"), *c.copy);
    }
    EXPECT_FALSE(std::filesystem::exists(r.floppy_a / "WAGELINE.$SE"));
    EXPECT_EQ(UtilityRig::ReadHost(r.floppy_a / "WAGELINE.TXT"), employees);
    EXPECT_EQ(r.t.FileExists("WAGELINE.SET"), c.source.has_value()) << "no settings file invented";
  }
}

// The journal goes with the employee file, whole or not at all: a disk too small for it keeps
// the journal of the earlier backup and the drive is asked for again; then all of it goes.
TEST_F(WlbackTest, TheJournalIsCopiedWholeOrNotAtAll) {
  std::string journal;
  for (int i = 0; i < 40; ++i) journal += "P\t1\tdate=2026-01-02\tname=Ann\t00000000\r\n";
  rig.t.WriteFile("WAGELINE.JNL", journal);
  rig.MapA();
  const std::string older = "an earlier backup's journal\r\n";
  UtilityRig::WriteHost(rig.floppy_a / "WAGELINE.JNL", older);
  // The records fit, the journal does not.
  rig.dos().Drive('A').quota_bytes = employees.size() + older.size() + journal.size() / 2;
  StartBackup('1');
  std::string on_full;
  std::set<std::string> names_on_full;
  rig.When("Backup Failed", {keys::Enter(), Ascii('1'), keys::Enter()});
  rig.When("Backup Complete!", {keys::Enter()});
  rig.at_key[3] = [&] {
    on_full = OnA("WAGELINE.JNL");
    names_on_full = UtilityRig::Names(rig.floppy_a);
    rig.dos().Drive('A').quota_bytes.reset();
  };
  rig.Run("WLBACK");
  EXPECT_EQ(rig.ShotAt(3).Text(12, 34, 13), "Backup Failed");
  EXPECT_EQ(on_full, older) << "the earlier journal stays until the new one is whole";
  EXPECT_EQ(names_on_full.count("WAGELINE.$JN"), 0u) << "no part of the journal is left";
  EXPECT_EQ(rig.ShotAt(6).Text(10, 32, 16), "Backup Complete!");
  EXPECT_EQ(OnA("WAGELINE.JNL"), journal);
  EXPECT_EQ(OnA("WAGELINE.TXT"), employees);
  EXPECT_EQ(UtilityRig::Names(rig.floppy_a),
            (std::set<std::string>{"WAGELINE.JNL", "WAGELINE.SET", "WAGELINE.TXT"}));
}

TEST_F(WlbackTest, WithoutAJournalAnEarlierBackupsJournalGoes) {
  rig.MapA();
  UtilityRig::WriteHost(rig.floppy_a / "WAGELINE.JNL", "an earlier backup's journal\r\n");
  StartBackup('1');
  rig.When("Backup Complete!", {keys::Enter()});
  rig.Run("WLBACK");
  EXPECT_EQ(UtilityRig::Names(rig.floppy_a),
            (std::set<std::string>{"WAGELINE.SET", "WAGELINE.TXT"}));
}

// Whatever breaks the copy after the disk was opened ends in "Backup Failed", never in
// "Backup Complete!"; no byte is written that was not read whole, and the earlier backup on the
// disk stays as it was, every file of it.
TEST_F(WlbackTest, AFailedCopyIsReportedAsFailed) {
  const std::string older = test::FileOf({TemplateRecord(), test::PaidEmployee("Ann Zed", 9)});
  struct Case {
    const char* what;
    std::function<void(UtilityRig&)> at_insert;  // while the insert-disk prompt closes
  } cases[] = {
      {"settings do not fit",
       [&](UtilityRig& r) {
         r.dos().Drive('A').quota_bytes = older.size() + 20 + 4 * kEmployeeRecordSize + 100;
       }},
      {"companion file does not fit",
       [&](UtilityRig& r) {
         r.dos().Drive('A').quota_bytes = older.size() + 20 + 4 * kEmployeeRecordSize + 250 + 5;
       }},
      {"source drive not ready", [](UtilityRig& r) { r.dos().Drive('C').not_ready = true; }},
      {"source cut short",
       [](UtilityRig& r) {
         std::filesystem::resize_file(r.t.File("WAGELINE.TXT"), 2 * kEmployeeRecordSize + 100);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UtilityRig r;
    r.MapA();
    r.t.WriteFile("WAGELINE.TXT", employees);
    r.t.WriteFile("WAGELINE.SET", settings);
    r.t.WriteFile("WAGELINE.EMX", std::string(40, 'e'));
    UtilityRig::WriteHost(r.floppy_a / "WAGELINE.TXT", older);
    UtilityRig::WriteHost(r.floppy_a / "WAGELINE.JNL", "older journal\r\n");
    UtilityRig::WriteHost(r.floppy_a / "WAGELINE.STX", "old");
    const std::set<std::string> names = UtilityRig::Names(r.floppy_a);
    r.at_key[2] = [&] { c.at_insert(r); };
    r.Keys({Ascii('2'), Ascii('1'), keys::Enter()});
    r.When("Backup Failed", {keys::Esc()});
    r.Run("WLBACK");
    const test::Shot& failed = r.ShotAt(3);
    EXPECT_EQ(failed.Text(10, 35, 10), "Attention!");
    EXPECT_EQ(failed.Text(12, 34, 13), "Backup Failed");
    EXPECT_EQ(failed.Text(13, 32, 16), "Please Try Again");
    EXPECT_EQ(failed.Text(15, 26, 10), "Esc-Cancel");
    EXPECT_FALSE(r.AnyShotContains("Backup Complete!"));
    EXPECT_FALSE(r.AnyShotContains("Abort, Retry, Fail?"));
    EXPECT_EQ(UtilityRig::Names(r.floppy_a), names) << "no temporary file is left";
    EXPECT_EQ(UtilityRig::ReadHost(r.floppy_a / "WAGELINE.TXT"), older);
    EXPECT_EQ(UtilityRig::ReadHost(r.floppy_a / "WAGELINE.JNL"), "older journal\r\n");
    EXPECT_EQ(UtilityRig::ReadHost(r.floppy_a / "WAGELINE.STX"), "old");
    EXPECT_EQ(r.t.keys.bells, 1);
    r.ExpectPlainExit();
  }
}

// The companion files of the data directory go with the rest, byte for byte; a companion file
// that the directory no longer holds does not stay on the disk from an earlier backup.
TEST_F(WlbackTest, TheCompanionFilesGoWithTheRest) {
  const std::string emx = "E\t1\tno=0001\tkey=value\t00000000\r\n";
  const std::string dep = "D\t1\tdate=2026-02-13\tamount=5.00\tform=941\tfor=2026Q1\t0\r\n";
  rig.t.WriteFile("WAGELINE.EMX", emx);
  rig.t.WriteFile("WAGELINE.DEP", dep);  // wlreport's deposits ledger goes along
  rig.MapA();
  UtilityRig::WriteHost(rig.floppy_a / "WAGELINE.EMX", "older");
  UtilityRig::WriteHost(rig.floppy_a / "WAGELINE.STX", "a state file of an earlier backup");
  StartBackup('1');
  rig.When("Backup Complete!", {keys::Enter()});
  rig.Run("WLBACK");
  EXPECT_EQ(OnA("WAGELINE.EMX"), emx);
  EXPECT_EQ(OnA("WAGELINE.DEP"), dep);
  EXPECT_EQ(UtilityRig::Names(rig.floppy_a),
            (std::set<std::string>{"WAGELINE.DEP", "WAGELINE.EMX", "WAGELINE.SET",
                                   "WAGELINE.TXT"}));
}

// A file larger than one DOS call can move is copied in parts, each whole, to the last byte.
TEST_F(WlbackTest, LargeFilesAreCopiedInWholeParts) {
  std::vector<EmployeeRecord> many = {TemplateRecord()};
  for (int i = 1; i <= 250; ++i)
    many.push_back(test::PaidEmployee("E" + std::to_string(i), 1 + i % 9));
  const std::string big = test::FileOf(many) + "partial";
  rig.t.WriteFile("WAGELINE.TXT", big);
  std::string journal;
  for (int i = 0; journal.size() < 300000; ++i) journal += "line " + std::to_string(i) + "\r\n";
  rig.t.WriteFile("WAGELINE.JNL", journal);
  rig.MapA();
  StartBackup('1');
  rig.When("Backup Complete!", {keys::Enter()});
  rig.Run("WLBACK");
  EXPECT_EQ(OnA("WAGELINE.TXT"), big.substr(0, 251 * kEmployeeRecordSize)) << "whole records";
  EXPECT_EQ(OnA("WAGELINE.JNL"), journal);
}

// The windows in the colours of each adapter: the first question, then the insert-disk box.
TEST(WlbackScreen, WindowCellsInColourAndMonochrome) {
  struct Case {
    Adapter adapter;
    uint8_t background, text, fill, frame, hint;
  } cases[] = {{Adapter::kVga, 0x17, 0x30, 0x3C, 0x3B, 0x31},
               {Adapter::kMono, 0x07, 15, 7, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adapter == Adapter::kMono ? "monochrome" : "colour");
    UtilityRig r(c.adapter);
    r.Keys({keys::Down(), Ascii('2'), Ascii('2'), keys::Esc()});
    r.Run("WLBACK");
    const test::Shot& menu = r.ShotAt(0);
    EXPECT_EQ(menu.Attr(1, 1), c.background);
    EXPECT_EQ(menu.Attr(25, 80), c.background);
    EXPECT_EQ(menu.Text(9, 25, 32), std::string(32, cp437::kUpperHalf));
    EXPECT_EQ(menu.Attr(9, 25), c.fill);
    EXPECT_EQ(menu.Text(10, 27, 26), "OK to Backup Payroll Data?");
    EXPECT_EQ(menu.Attr(10, 27), c.text);
    EXPECT_EQ(menu.Text(11, 25, 32), std::string(32, cp437::kHorizontal));
    EXPECT_EQ(menu.Attr(11, 25), c.frame);
    EXPECT_EQ(menu.Text(12, 28, 1), std::string(1, cp437::kPointerRight));
    EXPECT_EQ(menu.Attr(12, 28), c.frame);
    EXPECT_EQ(menu.Text(12, 30, 16), "1. Do Not Backup");
    EXPECT_EQ(menu.Attr(12, 30), c.text);
    EXPECT_EQ(menu.Text(13, 28, 24), "  2. Backup Payroll Data");
    EXPECT_EQ(menu.Attr(13, 30), c.hint);
    EXPECT_EQ(menu.Text(14, 25, 32), std::string(32, cp437::kHorizontal));
    EXPECT_EQ(menu.Text(15, 26, 31), "Esc-Cancel          " + std::string(cp437::kEnterSymbol) +
                                         " Select ");
    EXPECT_EQ(menu.Attr(15, 26), c.hint);
    EXPECT_EQ(menu.Attr(15, 55), c.hint);
    EXPECT_EQ(menu.Attr(15, 56), c.fill) << "the button text is 30 characters";
    if (c.adapter == Adapter::kMono) {
      EXPECT_EQ(menu.Text(9, 24, 1), "\xB3");
      EXPECT_EQ(menu.Text(9, 57, 1), "\xB3");
      EXPECT_EQ(menu.Text(12, 24, 1), "\xB3");
      EXPECT_EQ(menu.Text(16, 24, 34), "\xC0" + std::string(32, '\xC4') + "\xD9");
      EXPECT_EQ(menu.Text(17, 24, 34), std::string(34, ' '));
      EXPECT_EQ(menu.Attr(17, 24), c.background);
    } else {
      EXPECT_EQ(menu.Text(12, 24, 1), " ");
      EXPECT_EQ(menu.Attr(12, 24), 7) << "left shadow";
      EXPECT_EQ(menu.Text(16, 25, 32), std::string(32, ' '));
      EXPECT_EQ(menu.Attr(16, 25), c.frame);
      EXPECT_EQ(menu.Attr(17, 24), 7) << "bottom shadow";
      EXPECT_EQ(menu.Attr(17, 55), 7);
      EXPECT_EQ(menu.Attr(17, 56), c.background);
      EXPECT_EQ(menu.Attr(12, 57), c.background) << "the right column is not drawn";
    }
    const test::Shot& moved = r.ShotAt(1);  // after Down
    EXPECT_EQ(moved.Text(12, 28, 1), " ");
    EXPECT_EQ(moved.Text(13, 28, 1), std::string(1, cp437::kPointerRight));
    EXPECT_EQ(moved.Attr(12, 30), c.hint);
    EXPECT_EQ(moved.Attr(13, 30), c.text);

    const test::Shot& box = r.ShotAt(3);  // the insert-disk prompt
    EXPECT_EQ(box.Text(10, 35, 10), "Attention!");
    EXPECT_EQ(box.Text(12, 28, 25), "Please Insert Backup Disk");
    EXPECT_EQ(box.Attr(12, 28), c.text);
    EXPECT_EQ(box.Text(14, 25, 32), std::string(32, cp437::kHorizontal));
    EXPECT_EQ(box.Attr(14, 25), c.frame);
    EXPECT_EQ(box.Text(15, 26, 10), "Esc-Cancel");
    EXPECT_EQ(box.Attr(15, 26), c.hint);
    EXPECT_EQ(box.Text(15, 44, 12), std::string(cp437::kEnterSymbol) + " Continue");
    EXPECT_EQ(box.Attr(15, 44), c.hint);
    EXPECT_EQ(r.t.keys.bells, 0) << "the utility's boxes sound no tone";
    r.ExpectPlainExit();
  }
}

TEST(WlbackScreen, ATallScreenIsClearedWhole) {
  UtilityRig r(Adapter::kVga, 50);
  r.Keys({Ascii('1')});
  r.at_key[0] = [&] { EXPECT_EQ(r.t.Attr(50, 80), 0x17); };
  r.Run("WLBACK");
  r.ExpectPlainExit(50);
}

// Both utilities end at once, with nothing drawn and no file touched, when DOS cannot give them
// their 1440-byte save area.
TEST(UtilityStart, RefusedSaveAreaEndsAtOnce) {
  for (const char* program : {"WLBACK", "WLCLEAR"}) {
    SCOPED_TRACE(program);
    UtilityRig r;
    for (int row = 1; row <= 25; ++row)
      r.t.m->mem().WriteBytes(Linear(0xB800, static_cast<uint16_t>((row - 1) * 160)),
                              std::string(160, static_cast<char>('a' + row)));
    r.dos().SetFreeMemoryLimit(1424);  // the program's own block fits, 1440 bytes do not
    std::string screen = r.Video();
    uint16_t shape = r.t.m->mem().Peek16(Bda::kSeg, Bda::kCursorShape);
    EXPECT_EQ(r.Run(program), 0);
    EXPECT_EQ(r.Video(), screen);
    EXPECT_EQ(r.t.m->mem().Peek16(Bda::kSeg, Bda::kCursorShape), shape);
    EXPECT_FALSE(r.t.FileExists("WAGELINE.TXT"));
    EXPECT_EQ(r.t.m->Vector(0x24), r.dos().DefaultCriticalHandler());
  }
}

}  // namespace
}  // namespace wl
