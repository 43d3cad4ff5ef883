// WAGELINE.STX: each line as written and read back, the lines that do not read (kept as they
// stand, named by their number and blocking pay only for their state), keys of later versions
// kept, the whole-file write that leaves the old file on a failure, and the rule by which a
// state's own settings take over from Set Up Company's SUI lines.
#include "data/state_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "data/data_fixture.h"
#include "data/settings_file.h"
#include "journal/journal_format.h"

namespace wl {
namespace {

using ::testing::HasSubstr;

StateSetting Nj() {
  StateSetting s;
  s.State = "NJ";
  s.WithholdingAccount = "123-456-789/000";
  s.UnemploymentAccount = "0-1234567";
  s.SuiRate = "2.6825";
  s.SuiBase = 4480000;
  s.Employees = 12;
  s.SmallEmployer = true;
  s.Programs = {{"ui", 'Y', "", ""}, {"di", 'P', "PP-4455", ".25"}, {"fli", 'N', "", ""}};
  return s;
}

// A line written by hand in the file's format: the fields, then the checksum.
std::string Line(const std::string& fields, char kind = 'S', int version = 1) {
  std::string body = std::string(1, kind) + "\t" + std::to_string(version) + "\t" + fields + "\t";
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", Crc32(body));
  return body + crc + "\r\n";
}

TEST(StateSettings, ALineIsWrittenInItsLayoutAndReadsBackTheSame) {
  const std::string line = StateSettingLine(Nj());
  EXPECT_EQ(line, Line("st=NJ\twh.acct=123-456-789/000\tui.acct=0-1234567\tsui.rate=2.6825\t"
                       "sui.base=44800.00\temployees=12\tsmall=Y\tprog.ui=Y\tprog.di=P\t"
                       "plan.di=PP-4455\terrate.di=.25\tprog.fli=N"));
  StateSettingsFile f = ParseStateSettings(line);
  ASSERT_EQ(f.Entries.size(), 1u);
  EXPECT_FALSE(f.Entries[0].Damaged) << f.Entries[0].Reason;
  EXPECT_EQ(f.Entries[0].Number, 1);
  EXPECT_EQ(f.Entries[0].Setting, Nj());
  // The fewest keys: a state and nothing else.
  StateSetting bare;
  bare.State = "TX";
  EXPECT_EQ(StateSettingLine(bare), Line("st=TX"));
  EXPECT_EQ(ParseStateSettings(StateSettingLine(bare)).Entries.at(0).Setting, bare);
}

TEST(StateSettings, KeysOfALaterFeatureAreKeptAndWrittenBack) {
  const std::string text =
      Line("st=NY\tsui.rate=4.1\tfuture.key=some value\tprog.dbl=Y\tprog.X=odd") + "\r\n" +
      Line("st=PA\tsui.base=10000.00");
  StateSettingsFile f = ParseStateSettings(text);
  ASSERT_EQ(f.Entries.size(), 2u);  // the blank line is skipped
  EXPECT_EQ(f.Entries[1].Number, 3);
  const StateSetting* ny = f.Find("NY");
  ASSERT_NE(ny, nullptr);
  EXPECT_EQ(ny->OtherKeys, (std::vector<std::pair<std::string, std::string>>{
                               {"future.key", "some value"}, {"prog.X", "odd"}}));
  EXPECT_EQ(ny->Program("dbl")->Choice, 'Y');
  EXPECT_EQ(ParseStateSettings(StateSettingsText(f)).Entries[0].Setting, *ny);
  EXPECT_THAT(StateSettingsText(f), HasSubstr("\tfuture.key=some value\t"));
}

TEST(StateSettings, ALineThatDoesNotReadIsKeptNamedAndBlocksOnlyItsState) {
  const std::string good = Line("st=PA\tsui.rate=3.822\tsui.base=10000.00");
  std::string bad_crc = Line("st=NJ\tsui.rate=2.6");
  bad_crc[bad_crc.size() - 4] ^= 1;
  struct Case {
    std::string line;
    const char* reason;
    const char* state;  // as far as it can be made out
  };
  const std::vector<Case> cases = {
      {bad_crc, "checksum", "NJ"},
      {Line("st=NJ\tsui.rate=2.6", 'S', 2), "by a later Wageline", "NJ"},
      {Line("st=NJ", 'E'), "kind E", "NJ"},
      {Line("st=nj"), "not a state code", ""},
      {Line("wh.acct=1"), "names no state", ""},
      {Line("st=NJ\tsui.base=44,800.00"), "sui.base is not an amount", "NJ"},
      {Line("st=NJ\tsui.base=-1.00"), "sui.base is not an amount", "NJ"},
      {Line("st=NJ\tsui.rate=2,6"), "sui.rate is not a percentage", "NJ"},
      {Line("st=NJ\tsui.rate=-2"), "sui.rate is not a percentage", "NJ"},
      {Line("st=NJ\temployees=70000"), "employees is not a number", "NJ"},
      {Line("st=NJ\tsmall=yes"), "small is not Y or N", "NJ"},
      {Line("st=NJ\tprog.di=X"), "prog.di is not Y, N or P", "NJ"},
      {Line("st=NJ\terrate.di=half"), "errate.di is not a percentage", "NJ"},
      {Line("st=NJ\tplan.di=1234567890123"), "longer than 12", "NJ"},
      {Line("st=NJ\twh.acct=123456789012345678901"), "longer than 20", "NJ"},
      {Line("st=NJ\tst=NY"), "given twice", "NJ"},
      {Line("st=PA\tsui.rate=1"), "the state PA is given on line 1 too", "PA"},
      {"S\t1\tst=NJ\tno checksum\r\n", "no checksum", "NJ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string text = good + c.line;
    StateSettingsFile f = ParseStateSettings(text);
    ASSERT_EQ(f.Entries.size(), 2u);
    const StateSettingsEntry& e = f.Entries[1];
    EXPECT_TRUE(e.Damaged);
    EXPECT_EQ(e.Number, 2);
    EXPECT_THAT(e.Reason, HasSubstr(c.reason));
    EXPECT_EQ(e.State, c.state);
    // Kept as it stands, and the sound line beside it reads.
    EXPECT_EQ(StateSettingsText(f), text);
    ASSERT_NE(f.Find("PA"), nullptr);
    EXPECT_EQ(f.Find("PA")->SuiBase, 1000000);
    // It blocks the state it names, and nothing else; one whose state cannot be made out blocks
    // the states without a line of their own, whose line it may be.
    const std::string state = c.state;
    EXPECT_EQ(f.Blocks("NJ"), state == "NJ" || state.empty());
    EXPECT_EQ(f.Blocks("PA"), state == "PA");
    EXPECT_EQ(f.Blocks("NY"), state.empty());
  }
}

TEST(StateSettings, PutReplacesTheStatesLineAndRemoveTakesAnyEntry) {
  StateSettingsFile f = ParseStateSettings(Line("st=PA") + "junk\r\n" + Line("st=NJ"));
  StateSetting nj = Nj();
  f.Put(nj);
  ASSERT_EQ(f.Entries.size(), 3u);
  EXPECT_EQ(*f.Find("NJ"), nj);
  StateSetting ny;
  ny.State = "NY";
  f.Put(ny);
  EXPECT_EQ(f.Entries.back().Setting.State, "NY");
  EXPECT_EQ(f.Entries.back().Number, 0);
  f.Remove(1);  // the damaged line
  EXPECT_EQ(StateSettingsText(f), Line("st=PA") + StateSettingLine(nj) + StateSettingLine(ny));
  f.Remove(9);  // nothing there
  EXPECT_EQ(f.Entries.size(), 3u);
}

struct StateSettingsFileTest : datatest::DataFixture {};

TEST_F(StateSettingsFileTest, IsReadAndWrittenWholeThroughDos) {
  StateSettingsFile f;
  EXPECT_EQ(ReadStateSettings(dos, f), StateSettingsRead::kMissing);
  EXPECT_FALSE(f.Exists);
  f.Put(Nj());
  ASSERT_TRUE(WriteStateSettings(dos, f));
  EXPECT_EQ(t.ReadFile(kStateSettingsFileName), StateSettingLine(Nj()));
  StateSettingsFile back;
  EXPECT_EQ(ReadStateSettings(dos, back), StateSettingsRead::kRead);
  EXPECT_TRUE(back.Exists);
  ASSERT_NE(back.Find("NJ"), nullptr);
  EXPECT_EQ(*back.Find("NJ"), Nj());
}

TEST_F(StateSettingsFileTest, AFailedWriteLeavesTheOldFileOrNone) {
  StateSettingsFile f;
  f.Put(Nj());
  const std::string old = Line("st=PA");
  for (bool had_file : {false, true}) {
    SCOPED_TRACE(had_file ? "over the old file" : "first write");
    std::filesystem::remove(t.File(kStateSettingsFileName));
    if (had_file) t.WriteFile(kStateSettingsFileName, old);
    SetFreeSpace(10);
    EXPECT_FALSE(WriteStateSettings(dos, f));
    ResetDrive();
    EXPECT_EQ(t.FileExists(kStateSettingsFileName), had_file);
    if (had_file) {
      EXPECT_EQ(t.ReadFile(kStateSettingsFileName), old);
    }
    EXPECT_FALSE(t.FileExists("WAGELINE.$ST"));
  }
  // A temporary file left behind by a failure elsewhere is replaced, never written through.
  t.WriteFile("WAGELINE.$ST", "left over");
  EXPECT_TRUE(WriteStateSettings(dos, f));
  EXPECT_EQ(t.ReadFile(kStateSettingsFileName), StateSettingLine(Nj()));
  EXPECT_FALSE(t.FileExists("WAGELINE.$ST"));
}

TEST_F(StateSettingsFileTest, AFileThatCannotBeReadIsNotTakenAsNone) {
  t.WriteFile(kStateSettingsFileName, Line("st=PA"));
  StateSettingsFile f;
  dos.Drive('C').not_ready = true;
  EXPECT_EQ(ReadStateSettings(dos, f), StateSettingsRead::kFailed);
}

TEST(StateSettings, AStateWithItsOwnLineTakesItsSuiFromItOthersFromSetUpCompany) {
  CompanySettings company = DefaultSettings();
  company.Set(SettingsField::EmployeeSuiRate, "0.07");
  company.Set(SettingsField::EmployeeSuiMax, "");
  company.Set(SettingsField::EmployerSuiRate, "3.822");
  company.Set(SettingsField::EmployerSuiMax, "10000");
  StateSettingsFile f =
      ParseStateSettings(StateSettingLine(Nj()) + Line("st=NY\tsui.rate=4.1") + "damaged\r\n");
  f.Entries[2].State = "CT";  // as if the damaged line's state had been made out
  struct Case {
    const char* state;
    bool own, blocked;
    const char* employer_rate;
    Money employer_base;
    const char* employee_rate;
    Money employee_base;
  };
  const std::vector<Case> cases = {
      // NJ's own line: its rate and base; its employees' share is its unemployment program.
      {"NJ", true, false, "2.6825", 4480000, "", 0},
      // NY's line gives no base: its SUI has no ceiling, as a blank ceiling means anywhere.
      {"NY", true, false, "4.1", 0, "", 0},
      // PA has no line: Set Up Company's SUI lines as they are, exactly as before.
      {"PA", false, false, "3.822", 1000000, "0.07", 0},
      {"CT", false, true, "3.822", 1000000, "0.07", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    SuiTerms t = SuiTermsFor(f, company, c.state);
    EXPECT_EQ(t.OwnSettings, c.own);
    EXPECT_EQ(t.Blocked, c.blocked);
    EXPECT_EQ(t.EmployerRate, c.employer_rate);
    EXPECT_EQ(t.EmployerBase, c.employer_base);
    EXPECT_EQ(t.EmployeeRate, c.employee_rate);
    EXPECT_EQ(t.EmployeeBase, c.employee_base);
  }
  // No file at all: every state as before.
  SuiTerms none = SuiTermsFor(StateSettingsFile{}, company, "NJ");
  EXPECT_FALSE(none.OwnSettings);
  EXPECT_FALSE(none.Blocked);
  EXPECT_EQ(none.EmployerRate, "3.822");
}

}  // namespace
}  // namespace wl
