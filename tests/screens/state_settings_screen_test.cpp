// State Settings over Set Up Company, with the shipped tax tables: the list, adding a state with
// the defaults its table ships, the checks of each field, editing, deleting, damaged lines, and a
// file that cannot be read or written. Set Up Company is as it was when the screen closes.
#include "screens/state_settings_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "data/settings_file.h"
#include "data/state_settings.h"
#include "screen_rig.h"
#include "screens/set_up_company.h"
#include "tax/tax_test_support.h"

namespace wl {
namespace {

using test::Trim;
using ::testing::HasSubstr;
namespace k = test::keys;

struct StatesRig : test::ScreenRig {
  StatesRig() : ScreenRig(std::vector<std::string>{}) {
    const std::vector<uint8_t> dat = taxtest::ShippedTaxFile();
    t.WriteFile("WAGELINE.DAT", std::string(dat.begin(), dat.end()));
    // The state modules of the shipped file need a block of their size.
    tax.TableBlockBytes = 0xFFFF - 512;
    tax.TableBlock = t.m->dos().Allocate(0x1000).value;
    // A failing drive fails the call, as under the pop-up.
    t.m->SetVector(
        0x24, t.m->AddHandler(0x2000, [](Machine&, Regs& r) { r.set_al(CriticalAction::kFail); }));
  }
  void Run() {
    Finish([&] {
      StateSettings(ctx);
      return 0;
    });
  }
  std::string File() const { return t.ReadFile(kStateSettingsFileName); }
  // The message of row 21 and the message box's two lines while the next key is awaited.
  void SnapMessage(std::string& out) {
    BeforeNextKey([this, &out] { out = Trim(Row(21)); });
  }
  void SnapBox(std::string& out) {
    BeforeNextKey([this, &out] { out = Trim(Row(12, 25, 32)) + "/" + Trim(Row(13, 25, 32)); });
  }
  void SnapRows(std::vector<std::string>& rows) {
    BeforeNextKey([this, &rows] {
      rows.assign(26, "");
      for (int r = 1; r <= 25; ++r) rows[static_cast<std::size_t>(r)] = Row(r);
    });
  }
  void AddState(std::string_view code) {
    Keys({k::Ins()});
    Type(code);
    Keys({k::Enter()});
  }
};

std::string Only(std::string state) {
  StateSetting s;
  s.State = std::move(state);
  return StateSettingLine(s);
}

std::string NjLine() {
  StateSetting nj;
  nj.State = "NJ";
  nj.WithholdingAccount = "123456789";
  nj.UnemploymentAccount = "0-1234567";
  nj.SuiRate = "2.6825";
  nj.SuiBase = 4480000;
  nj.Programs = {{"ui", 'Y', "", ""}, {"di", 'Y', "", ""}, {"fli", 'Y', "", ""}};
  return StateSettingLine(nj);
}

TEST(StateSettingsScreen, OpensFromSetUpCompanyAndPutsItBack) {
  StatesRig r;
  std::string hint, before, after, title;
  r.Type("Acme Tools");
  r.BeforeNextKey([&] {
    hint = r.Row(13, 4, 21);
    before = r.Rows(1, 25);
  });
  r.Keys({k::Ctrl('S')});
  r.BeforeNextKey([&] { title = Trim(r.Row(6, 14, 54)); });
  r.Keys({k::Esc()});
  r.BeforeNextKey([&] { after = r.Rows(1, 25); });
  r.Keys({k::Tab()});
  r.Type("1 Main St");
  r.Keys({k::CtrlEnter()});
  r.Finish([&] {
    SetUpCompany(r.ctx);
    return 0;
  });
  EXPECT_EQ(hint, "Ctrl-S State Settings");
  EXPECT_EQ(title, "State Settings");
  EXPECT_TRUE(after == before) << "Set Up Company is back cell for cell";
  // Set Up Company goes on where it was: both values typed are saved, the first before Ctrl-S.
  CompanySettings saved;
  ASSERT_TRUE(ReadSettings(r.t.m->dos(), saved));
  EXPECT_EQ(saved.Trimmed(SettingsField::CompanyName), "Acme Tools");
  EXPECT_EQ(saved.Trimmed(SettingsField::CompanyAddress), "1 Main St");
  EXPECT_FALSE(r.t.FileExists(kStateSettingsFileName));
}

TEST(StateSettingsScreen, AddsAStateWithTheDefaultsOfItsTable) {
  StatesRig r;
  std::vector<std::string> form, list;
  r.AddState("nj");
  r.SnapRows(form);
  r.Type("123456789");
  r.Keys({k::Tab()});
  r.Type("0-1234567");
  r.Keys({k::Tab()});
  r.Type("2.6825");
  r.Keys({k::CtrlEnter()});
  r.SnapRows(list);
  r.Keys({k::Esc()});
  r.Run();
  EXPECT_EQ(Trim(form[5].substr(7, 66)), "NJ State Settings");
  EXPECT_EQ(form[7].substr(9, 20), "Withholding Acct #: ");
  EXPECT_EQ(form[8].substr(8, 21), "Unemployment Acct #: ");
  EXPECT_EQ(form[10].substr(41, 25), "SUI Wage Base$: 44800.00 ");
  EXPECT_EQ(form[14].substr(9, 19), "NJ UI/WF/SWF    : Y");
  EXPECT_EQ(Trim(form[15].substr(9, 64)),
            "NJ DI           : Y   Plan #:                 Er Rate%:");
  EXPECT_EQ(Trim(form[16].substr(9, 64)), "NJ FLI          : Y   Plan #:");
  EXPECT_EQ(Trim(form[19].substr(9, 10)), "Esc-Cancel");
  EXPECT_EQ(r.File(), NjLine());
  EXPECT_EQ(Trim(list[9].substr(14, 52)), "NJ  123456789     0-1234567      2.6825%   44,800.00");
}

TEST(StateSettingsScreen, RefusesACodeThatIsNoStateTableOrIsSetUpAlready) {
  StatesRig r;
  r.t.WriteFile(kStateSettingsFileName, NjLine());
  std::vector<std::string> messages(4);
  const std::vector<std::string> codes = {"zz", "07", "us", "nj"};
  r.Keys({k::Ins()});
  for (std::size_t i = 0; i < codes.size(); ++i) {
    r.Keys({k::CtrlBackspace()});
    r.Type(codes[i]);
    r.Keys({k::Enter()});
    r.SnapMessage(messages[i]);
  }
  r.Keys({k::Esc(), k::Esc()});
  r.Run();
  EXPECT_EQ(messages[0], "Please enter valid State Table.");  // no such table
  EXPECT_EQ(messages[1], "Please enter valid State Table.");  // a local table
  EXPECT_EQ(messages[2], "Please enter valid State Table.");  // the federal table
  EXPECT_EQ(messages[3], "This State Is Set Up Already.");
  EXPECT_EQ(r.File(), NjLine());
}

TEST(StateSettingsScreen, AProgramsChoiceIsYNOrAPrivatePlanWhereTheStateAllowsOne) {
  StatesRig r;
  std::string no_plan, bad_letter;
  r.AddState("nj");
  r.Tabs(5);    // to the UI/WF/SWF choice
  r.Type("p");  // UI/WF/SWF allows no private plan
  r.Keys({k::Tab()});
  r.SnapMessage(no_plan);
  r.Type("y");
  r.Keys({k::Tab()});
  r.Type("x");  // DI
  r.Keys({k::Tab()});
  r.SnapMessage(bad_letter);
  r.Type("p");
  r.Keys({k::Tab()});
  r.Type("PP-4455");
  r.Keys({k::Tab()});
  r.Type("0.25");
  r.Keys({k::Tab()});
  r.Type("n");
  r.Keys({k::CtrlEnter(), k::Esc()});
  r.Run();
  EXPECT_EQ(no_plan, "Please enter only 'YN'");
  EXPECT_EQ(bad_letter, "Please enter only 'YNP'");
  StateSettingsFile f = ParseStateSettings(r.File());
  ASSERT_NE(f.Find("NJ"), nullptr);
  const StateSetting& nj = *f.Find("NJ");
  EXPECT_EQ(nj.Program("ui")->Choice, 'Y');
  EXPECT_EQ(*nj.Program("di"), (StateProgramSetting{"di", 'P', "PP-4455", "0.25"}));
  EXPECT_EQ(nj.Program("fli")->Choice, 'N');
}

TEST(StateSettingsScreen, ARateWithoutAWageBaseIsNotSaved) {
  StatesRig r;
  std::string box, message;
  r.AddState("nh");  // the shipped table has no 2026 base for New Hampshire
  r.Tabs(2);
  r.Type("2.7");
  r.Keys({k::CtrlEnter()});
  r.SnapBox(box);
  r.Keys({k::Enter()});
  r.Type("-5");  // the cursor is on the base now
  r.Keys({k::CtrlEnter()});
  r.SnapMessage(message);
  r.Keys({k::CtrlBackspace()});
  r.Type("11700");
  r.Keys({k::CtrlEnter(), k::Esc()});
  r.Run();
  EXPECT_EQ(box, "Please Enter The State's/SUI Wage Base.");
  EXPECT_EQ(message, "Please enter a valid amount.");
  EXPECT_THAT(r.File(), HasSubstr("\tst=NH\tsui.rate=2.7\tsui.base=11700.00\t"));
}

TEST(StateSettingsScreen, AnEditLeftWithoutRecordingChangesNothing) {
  StatesRig r;
  r.t.WriteFile(kStateSettingsFileName, NjLine() + Only("PA"));
  std::string menu, shown;
  r.Keys({k::Enter()});
  r.BeforeNextKey([&] { shown = r.Row(7, 30, 10); });
  r.Type("999");
  r.Keys({k::Esc()});
  r.BeforeNextKey([&] { menu = Trim(r.Row(10, 25, 34)); });
  r.Type("2");
  r.Keys({k::Down(), k::Enter()});  // PA: nothing changed, Esc leaves without asking
  r.Keys({k::Esc(), k::Esc()});
  r.Run();
  EXPECT_EQ(shown, "123456789 ");
  EXPECT_EQ(menu, "Leaving Transaction");
  EXPECT_EQ(r.File(), NjLine() + Only("PA"));
}

TEST(StateSettingsScreen, DeletesAStateOnlyWhenAskedTwice) {
  StatesRig r;
  const std::string pa = Only("PA");
  r.t.WriteFile(kStateSettingsFileName, NjLine() + pa);
  std::string title;
  r.Keys({k::Del()});
  r.BeforeNextKey([&] { title = Trim(r.Row(10, 25, 34)); });
  r.Type("1");
  r.Keys({k::Del()});
  r.Type("2");
  r.Keys({k::Esc()});
  r.Run();
  EXPECT_EQ(title, "Delete NJ State Settings?");
  EXPECT_EQ(r.File(), pa);
}

TEST(StateSettingsScreen, ADamagedLineIsShownExplainedAndCanBeDeletedAlone) {
  StatesRig r;
  const std::string damaged = "S\t1\tst=NY\tsui.rate=4.1\t00000000\r\n";
  const std::string pa = Only("PA");
  r.t.WriteFile(kStateSettingsFileName, NjLine() + damaged + pa);
  std::string row, box, title;
  r.Keys({k::Down()});
  r.BeforeNextKey([&] { row = Trim(r.Row(10, 15, 52)); });
  r.Keys({k::Enter()});
  r.SnapBox(box);
  r.Keys({k::Enter(), k::Del()});
  r.BeforeNextKey([&] { title = Trim(r.Row(10, 25, 34)); });
  r.Type("2");
  r.Keys({k::Esc()});
  r.Run();
  EXPECT_EQ(row, "NY  line 2 damaged: checksum does not match");
  EXPECT_EQ(box, "Line 2 Of WAGELINE.STX/checksum does not match");
  EXPECT_EQ(title, "Delete Damaged Line 2?");
  EXPECT_EQ(r.File(), NjLine() + pa);
}

TEST(StateSettingsScreen, AFileThatCannotBeReadOrWrittenIsLeftAsItWas) {
  {
    StatesRig r;
    r.t.WriteFile(kStateSettingsFileName, NjLine());
    r.t.m->dos().Drive('C').not_ready = true;
    std::string box;
    r.SnapBox(box);
    r.Keys({k::Enter()});
    r.Run();
    EXPECT_EQ(box, "Unable To Read State Settings/Please Try Again");
    r.t.m->dos().Drive('C').not_ready = false;
    EXPECT_EQ(r.File(), NjLine());
  }
  {
    StatesRig r;
    r.t.WriteFile(kStateSettingsFileName, NjLine());
    std::string box;
    r.Keys({k::Enter()});
    r.Type("999");
    r.BeforeNextKey([&] { r.t.m->dos().Drive('C').write_protected = true; });
    r.Keys({k::CtrlEnter()});
    r.SnapBox(box);
    r.Keys({k::Enter(), k::Esc()});
    r.Type("2");
    r.Keys({k::Esc()});
    r.Run();
    EXPECT_EQ(box, "Unable To Save State Settings/Please Try Again");
    r.t.m->dos().Drive('C').write_protected = false;
    EXPECT_EQ(r.File(), NjLine());
  }
}

}  // namespace
}  // namespace wl
