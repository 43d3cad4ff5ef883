// TILLBOX, the host stand-in: the screen cells WAGELINE relies on, its fields and keys, the split
// window, its questions about unknown names, and its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "host/tillbox_fixture.h"
#include "host/tillbox_internal.h"

namespace wl {
namespace {

using test::TillboxTest;
namespace keys = test::keys;

using test::Lines;

struct SchemeCase {
  const char* name;
  const char* cfg;
  uint8_t title, fill, frame, item;
};

class MainMenuScheme : public TillboxTest, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(MainMenuScheme, ShowsTheCellsAndColoursThatIdentifyIt) {
  const SchemeCase& c = GetParam();
  if (*c.cfg != '\0') t.WriteFile("TILLBOX.CFG", c.cfg);
  steps.Then([&](Machine&) {
    EXPECT_NE(t.ScreenText(3, 10, 1), "C");
    EXPECT_EQ(t.ScreenText(9, 37, 1), "T");
    EXPECT_EQ(t.ScreenText(10, 36, 1), "M");
    EXPECT_TRUE(t.ScreenText(17, 35, 1) == "t" || t.ScreenText(18, 35, 1) == "t" ||
                t.ScreenText(18, 32, 1) == "t");
    EXPECT_EQ(t.Attr(9, 37), c.title);
    EXPECT_EQ(t.Attr(8, 37), c.fill);
    EXPECT_EQ(t.Attr(11, 36), c.frame);
    EXPECT_EQ(t.Attr(15, 35), c.item);
    EXPECT_NE(t.ScreenText(6, 6, 3), "Pay") << "not taken for the check screen";
  });
  steps.Press(keys::Esc());
  Run();
}

INSTANTIATE_TEST_SUITE_P(Schemes, MainMenuScheme,
                         ::testing::Values(SchemeCase{"Colour", "", 0x1E, 0x17, 0x1B, 0x1F},
                                           SchemeCase{"Mono", "COLOURS=MONO\r\n", 15, 0x07, 0x07,
                                                      0x07}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TillboxTest, ColourSchemeIsAHostSettingKeptInItsFile) {
  steps.Press(keys::Down());
  steps.Press(keys::Down());
  steps.Press(keys::Down());
  steps.Press(keys::Enter());  // Colour Scheme
  steps.Then([&](Machine&) { EXPECT_EQ(t.Attr(9, 37), 15); });
  steps.Press(keys::Esc());
  Run();
  EXPECT_NE(t.ReadFile("TILLBOX.CFG").find("COLOURS=MONO"), std::string::npos);
}

// The files Tillbox writes whole are never left half-written: on a full disk the name list is
// not created (a partial or empty list would stop every later check) and the settings keep the
// old file.
TEST_F(TillboxTest, AFullDiskLeavesNoHalfWrittenFile) {
  const std::string old_cfg = "COLOURS=COLOUR\r\nCHECKFORM=STANDARD\r\n";
  t.WriteFile("TILLBOX.CFG", old_cfg);
  t.m->dos().Drive('C').quota_bytes = old_cfg.size() + 20;  // room for neither file
  steps.Press(keys::Down());
  steps.Press(keys::Down());
  steps.Press(keys::Down());
  steps.Press(keys::Enter());  // Colour Scheme: the save fails
  steps.Then([&](Machine&) {
    EXPECT_NE(Screen().find("The settings could not be saved;"), std::string::npos);
  });
  steps.Press(keys::Enter());
  steps.Press(keys::Esc());
  Run();
  EXPECT_FALSE(t.FileExists("TILLBOX.CAT"));
  EXPECT_EQ(t.ReadFile("TILLBOX.CFG"), old_cfg);
  EXPECT_FALSE(t.FileExists("TILLBOX.$CA"));
  EXPECT_FALSE(t.FileExists("TILLBOX.$CF"));

  // With room again the list is made at the next start.
  t.m->dos().Drive('C').quota_bytes.reset();
  steps.Press(keys::Esc());
  Run();
  EXPECT_EQ(Lines(t.ReadFile("TILLBOX.CAT")), StandardPayrollNames());
}

// A crash while a file was being written whole leaves its temporary file; the next start
// removes it and leaves the files themselves alone.
TEST_F(TillboxTest, StaleTemporaryFilesAreRemovedAtTheStart) {
  t.WriteFile("TILLBOX.CAT", "Rent\r\n");
  t.WriteFile("TILLBOX.$CA", "Rent\r\nGas");
  t.WriteFile("TILLBOX.$CF", "COLOURS=");
  steps.Press(keys::Esc());
  Run();
  EXPECT_FALSE(t.FileExists("TILLBOX.$CA"));
  EXPECT_FALSE(t.FileExists("TILLBOX.$CF"));
  EXPECT_EQ(t.ReadFile("TILLBOX.CAT"), "Rent\r\n");
}

TEST_F(TillboxTest, CheckScreenCellsKeyLabelsAndElectronicPayment) {
  OpenChecks();
  const int last = t.m->bios().Rows();
  steps.Then([&](Machine&) {
    EXPECT_EQ(t.ScreenText(6, 6, 3), "Pay");
    EXPECT_EQ(t.ScreenText(7, 6, 1), "O");
    EXPECT_EQ(t.ScreenText(9, 69, 1), "D");
    EXPECT_EQ(t.ScreenText(7, 17, 1), " ") << "a blank check";
    EXPECT_EQ(t.ScreenText(5, 52, 8), "12/22/26");
    EXPECT_NE(t.ScreenText(11, 48, 1), "M") << "the standard form";
    for (int col : {2, 12, 28, 38, 54, 67}) EXPECT_NE(t.ScreenText(1, col, 3), "   ") << col;
    EXPECT_NE(t.ScreenText(last, 23, 1), "P");
    EXPECT_EQ(t.ScreenText(last, 37, 15), std::string(15, ' ')) << "room for the hint";
    EXPECT_NE(t.ScreenText(10, 36, 9), "Main Menu");
  });
  ExpectCursor(7, 17, "a new check starts on the payee");
  steps.Press(keys::F(9));
  steps.Then([&](Machine&) { EXPECT_EQ(t.ScreenText(last, 23, 1), "P"); });
  steps.Press(keys::F(9));
  steps.Then([&](Machine&) { EXPECT_NE(t.ScreenText(last, 23, 1), "P"); });
  steps.Press(keys::Esc());
  steps.Then([&](Machine&) { EXPECT_EQ(t.ScreenText(10, 36, 9), "Main Menu"); });
  steps.Press(keys::Esc());
  Run();
}

struct MoveCase {
  const char* name;
  bool message_form;
  std::vector<KeyEvent> keys;
  int row, col;
};

class Moves : public TillboxTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Moves, TheCheckHeaderKeysReachTheirFields) {
  const MoveCase& c = GetParam();
  if (c.message_form) t.WriteFile("TILLBOX.CFG", "CHECKFORM=MESSAGE\r\n");
  OpenChecks();
  if (c.message_form) {
    steps.Then([&](Machine&) { EXPECT_EQ(t.ScreenText(11, 48, 1), "M"); });
  }
  for (const KeyEvent& k : c.keys) steps.Press(k);
  ExpectCursor(c.row, c.col);
  LeaveAll();
  Run();
}

const KeyEvent kTab = keys::Tab();
const KeyEvent kBack = keys::ShiftTab();
const KeyEvent kEnter = keys::Enter();

INSTANTIATE_TEST_SUITE_P(
    Keys, Moves,
    ::testing::Values(
        MoveCase{"PayeeBackToDate", false, {kBack}, 5, 52},
        MoveCase{"DateTabToPayee", false, {kBack, kTab}, 7, 17},
        MoveCase{"PayeeBackToCategory", false, {kBack, kBack}, 21, 4},
        MoveCase{"CategoryTwoTabsToPayee", false, {kBack, kBack, kTab, kTab}, 7, 17},
        MoveCase{"ThreeTabsToTheAddress", false, {kTab, kTab, kTab}, 10, 17},
        MoveCase{"FourTabsOnTheMessageForm", true, {kTab, kTab, kTab, kTab}, 10, 17},
        MoveCase{"MessageLine", true, {kTab, kTab, kTab}, 11, 53},
        MoveCase{"AddressLinesByTab", false, {kTab, kTab, kTab, kTab}, 11, 17},
        MoveCase{"EnterEndsTheAddress", false, {kTab, kTab, kTab, kTab, kEnter}, 14, 17},
        MoveCase{"EnterOnTheMemoStays", false, {kTab, kTab, kTab, kEnter, kEnter}, 14, 17},
        MoveCase{"MemoTabToCategory", false, {kTab, kTab, kTab, kEnter, kTab}, 21, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TillboxTest, AHandWrittenCheckIsRecordedAndANewOneShown) {
  OpenChecks();
  steps.Type("Gas & Light Co");
  steps.Press(kTab);
  steps.Type("12.5");
  steps.Then([&](Machine&) { EXPECT_NE(t.ScreenText(9, 6, 60).find("12.50"), std::string::npos); });
  steps.Press(kTab);
  steps.Press(kTab);
  steps.Type("PO Box 9");
  steps.Press(kEnter);
  steps.Type("March");
  steps.Press(kTab);
  steps.Type("Utilities");
  steps.Press(keys::F(10));  // an unknown category: the host asks at (16, 36)
  ExpectCursor(16, 36, "the question waits at a stop position");
  steps.Type("y");
  ExpectCursor(7, 17, "a new blank check");
  steps.Then([&](Machine&) { EXPECT_EQ(t.ScreenText(7, 17, 14), std::string(14, ' ')); });
  LeaveAll();
  Run();
  EXPECT_EQ(Lines(t.ReadFile("TILLBOX.REG")),
            (std::vector<std::string>{"C\t12/22/26\tGas & Light Co\t12.50\tMarch\tPO Box 9",
                                      "S\tUtilities\tMarch\t12.50"}));
  auto names = Lines(t.ReadFile("TILLBOX.CAT"));
  EXPECT_EQ(names.back(), "Utilities") << "the name was added to the list";
}

// A check of 900.00 to the landlord, category Rent (in the name list), recorded with F10.
void TypeRentCheck(TillboxTest& t) {
  t.t.WriteFile("TILLBOX.CAT", "Rent\r\n");
  t.OpenChecks();
  t.steps.Type("Landlord");
  t.steps.Press(kTab);
  t.steps.Type("900");
  for (int i = 0; i < 7; ++i) t.steps.Press(kTab);  // to the category line
  t.steps.Type("Rent");
  t.steps.Press(keys::F(10));
}

// The check is in the register, flushed to the disk, before the next blank check is shown: a
// program ended at that moment loses no recorded check.
TEST_F(TillboxTest, TheRegisterIsOnTheDiskBeforeTheNextBlankCheck) {
  std::vector<std::string> changes;
  t.m->dos().SetBeforeWrite([&](std::string_view what, std::string_view name) {
    if (name == "TILLBOX.REG") changes.push_back(std::string(what));
  });
  std::vector<std::string> at_blank_check;
  TypeRentCheck(*this);
  ExpectCursor(7, 17, "a new blank check");
  steps.Then([&](Machine&) { at_blank_check = changes; });
  LeaveAll();
  Run();
  EXPECT_EQ(at_blank_check, (std::vector<std::string>{"create", "write", "flush"}));
}

// A register that cannot be written stops the check with a question of the host's own (its
// cursor at a stop position), and after any key the whole screen is drawn again with the check
// as it was, not recorded.
TEST_F(TillboxTest, ARegisterThatCannotBeWrittenAsksAndKeepsTheCheck) {
  std::filesystem::create_directory(t.File("TILLBOX.REG"));
  TypeRentCheck(*this);
  ExpectCursor(16, 36, "the host's question waits at a stop position");
  steps.Then([&](Machine&) {
    EXPECT_NE(t.ScreenText(14, 10, 40).find("The check was not recorded:"), std::string::npos);
    EXPECT_NE(t.ScreenText(15, 10, 40).find("the register could not be written."),
              std::string::npos);
    // Something drawn over the screen meanwhile goes with the repainting.
    PutText(s, std::string(80, 'X'), 3, 1, 0x07);
  });
  steps.Press(kEnter);
  steps.Then([&](Machine&) {
    EXPECT_EQ(t.ScreenText(7, 17, 8), "Landlord") << "the check is as it was";
    EXPECT_EQ(Screen().find("The check was not recorded"), std::string::npos) << Screen();
    EXPECT_EQ(t.ScreenText(3, 1, 80).find('X'), std::string::npos) << "drawn whole";
  });
  steps.Press(keys::Ctrl('D'));
  LeaveAll();
  Run();
  EXPECT_TRUE(std::filesystem::is_directory(t.File("TILLBOX.REG")));
}

TEST_F(TillboxTest, AFieldIsTypedOverWhenEnteredAndEditedInPlace) {
  t.WriteFile("TILLBOX.CAT", "Rent\r\n");
  OpenChecks();
  steps.Press(kBack);
  steps.Type("01/05/27");  // replaces today's date
  steps.Press(kTab);
  steps.Type("Bb");
  steps.Press(keys::Left());
  steps.Type("o");
  steps.Press(kTab);
  steps.Type("5x");  // an amount takes no letters
  steps.Press(kBack);
  steps.Press(kBack);
  steps.Press(kBack);
  steps.Type("Rent");
  steps.Press(keys::F(10));
  LeaveAll();
  Run();
  EXPECT_EQ(Lines(t.ReadFile("TILLBOX.REG")),
            (std::vector<std::string>{"C\t01/05/27\tBob\t5.00\t", "S\tRent\t\t5.00"}));
  EXPECT_EQ(steps.bells, 1) << "the refused letter";
}

// A split line that carries only a memo (such as the total hours of a paycheck) is recorded with
// an empty amount; an amount typed as 0 is recorded as 0.00.
TEST_F(TillboxTest, AMemoOnlySplitLineHasAnEmptyAmount) {
  t.WriteFile("TILLBOX.CAT", "Rent\r\n");
  OpenChecks();
  steps.Type("Landlord");
  steps.Press(keys::Ctrl('s'));
  steps.Type("Rent");
  steps.Press(kTab);
  steps.Press(kTab);
  steps.Type("5");
  steps.Press(kEnter);
  steps.Press(kTab);
  steps.Type("Hours: 40");
  steps.Press(kEnter);
  steps.Type("Rent");
  steps.Press(kTab);
  steps.Type("nothing due");
  steps.Press(kTab);
  steps.Type("0");
  steps.Press(kEnter);
  steps.Press(keys::F(10));
  steps.Press(keys::F(10));
  LeaveAll();
  Run();
  EXPECT_EQ(Lines(t.ReadFile("TILLBOX.REG")),
            (std::vector<std::string>{"C\t12/22/26\tLandlord\t5.00\t", "S\tRent\t\t5.00",
                                      "S\t\tHours: 40\t", "S\tRent\tnothing due\t0.00"}));
}

// A register of paychecks with their split lines, about 357 bytes a check. All 10000 checks of
// one (3.5 MB) are read, in order, also those whose line crosses a boundary of the reads.
std::string RegisterOf(int checks) {
  std::string reg;
  for (int i = 0; i < checks; ++i) {
    reg += "C\t12/22/26\tPayee " + std::to_string(i) + "\t" + std::to_string(i % 997) +
           ".00\tMemo\r\n";
    for (int k = 0; k < 6; ++k) reg += "S\tPayroll:Gross\tYTD Gross Wages $4000.00\t400.00\r\n";
    reg += "S\t\tTotal Hours     :40.00\t\r\n";
  }
  return reg;
}

TEST_F(TillboxTest, EveryCheckOfALargeRegisterIsRead) {
  const std::string reg = RegisterOf(10000);
  ASSERT_GT(reg.size(), 50u * 65536);
  t.WriteFile("TILLBOX.REG", reg);
  std::vector<std::string> checks = tillbox::ReadRegisterChecks(t.m->dos());
  ASSERT_EQ(checks.size(), 10000u);
  for (int i = 0; i < 10000; ++i) {
    ASSERT_EQ(checks[static_cast<std::size_t>(i)], "12/22/26\tPayee " + std::to_string(i) + "\t" +
                                                       std::to_string(i % 997) + ".00\tMemo");
  }
}

// The register view reaches the last check of a register larger than 64 KB.
TEST_F(TillboxTest, TheRegisterViewShowsTheLastCheckOfALargeRegister) {
  const int checks = 200;  // about 70 KB
  t.WriteFile("TILLBOX.REG", RegisterOf(checks));
  steps.Press(keys::Down());
  steps.Press(keys::Enter());  // Check Register
  for (int i = 0; i < checks / 14 + 1; ++i) steps.Press(keys::PgDn());
  std::string last_row;
  steps.Then([&](Machine&) { last_row = t.ScreenText(20, 8, 66); });
  steps.Press(keys::Esc());
  steps.Press(keys::Esc());
  Run();
  EXPECT_NE(last_row.find("Payee 199"), std::string::npos) << last_row;
}

TEST_F(TillboxTest, TheNameListStartsWithEveryStandardPayrollName) {
  steps.Press(keys::Esc());
  Run();
  std::vector<std::string> names = Lines(t.ReadFile("TILLBOX.CAT"));
  EXPECT_EQ(names, StandardPayrollNames());
  for (const char* name :
       {"Payroll:Gross", "[Payroll-FWH]", "[Payroll-SWHPA]", "[Payroll-SWHNC]", "[Payroll-LWH01]",
        "[Payroll-LWH07]", "[Payroll-FICA]", "[Payroll-MCARE]", "[Payroll-SDI]", "[Payroll-SUI]",
        "[Payroll-FUTA]", "Payroll:Comp FICA", "Payroll:Comp MCARE", "Payroll:Comp FUTA",
        "Payroll:Comp SUI", "Payroll:Comp SDI"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST_F(TillboxTest, TheSplitHoldsMoreThanThirtyTwoLines) {
  OpenChecks();
  steps.Type("Many");
  steps.Press(keys::Ctrl('s'));
  ExpectCursor(13, 5, "the first category cell");
  for (int i = 0; i < 35; ++i) {
    steps.Press(kTab);
    steps.Type("-");
    steps.Press(kTab);
    steps.Type(i == 34 ? "2.00" : "1");
    steps.Press(kEnter);
  }
  steps.Then([&](Machine&) {
    EXPECT_NE(t.ScreenText(22, 57, 20).find("Total 36.00"), std::string::npos);
  });
  steps.Press(keys::F(10));
  steps.Then([&](Machine&) { EXPECT_EQ(t.ScreenText(7, 62, 5), "36.00"); });
  steps.Press(keys::F(10));
  ExpectCursor(7, 17);
  LeaveAll();
  Run();
  std::vector<std::string> reg = Lines(t.ReadFile("TILLBOX.REG"));
  ASSERT_EQ(reg.size(), 36u);
  EXPECT_EQ(reg[0], "C\t12/22/26\tMany\t36.00\t");
  EXPECT_EQ(reg[1], "S\t\t-\t1.00");
  EXPECT_EQ(reg[35], "S\t\t-\t2.00");
}

TEST_F(TillboxTest, AnUnknownClassIsAskedAtItsOwnStopPosition) {
  OpenChecks();
  steps.Type("Ann");
  steps.Press(keys::Ctrl('s'));
  steps.Type("Payroll:Gross/Shop");
  steps.Press(kTab);
  ExpectCursor(10, 16);
  steps.Then([&](Machine&) { EXPECT_NE(t.ScreenText(9, 5, 30).find("/Shop"), std::string::npos); });
  steps.Press(keys::Esc());  // declined: back in the category cell
  ExpectCursor(13, 5 + 18);
  steps.Press(kTab);
  steps.Type("y");  // added this time
  ExpectCursor(13, 37, "on to the memo");
  steps.Press(keys::Esc());
  steps.Press(keys::Ctrl('d'));
  LeaveAll();
  Run();
  auto names = Lines(t.ReadFile("TILLBOX.CAT"));
  EXPECT_EQ(names.back(), "/Shop");
  EXPECT_EQ(std::count(names.begin(), names.end(), "Payroll:Gross"), 1);
}

TEST_F(TillboxTest, ASplitNameLeftUncheckedIsAskedForWhenTheCheckIsRecorded) {
  OpenChecks();
  steps.Type("Ann");
  steps.Press(keys::Ctrl('s'));
  steps.Type("Mystery");
  steps.Press(keys::Esc());  // the split closes without the name being checked
  steps.Press(keys::F(10));
  ExpectCursor(16, 36);
  steps.Type("n");
  ExpectCursor(7, 20, "back on the payee of the same check");
  steps.Then([&](Machine&) { EXPECT_EQ(t.ScreenText(7, 17, 3), "Ann"); });
  steps.Press(keys::Ctrl('d'));
  LeaveAll();
  Run();
  EXPECT_FALSE(t.FileExists("TILLBOX.REG"));
}

TEST_F(TillboxTest, KeysTypedAheadAreNotTakenAsTheAnswer) {
  OpenChecks();
  steps.Type("Ann");
  steps.Press(keys::Ctrl('s'));
  steps.Then([&](Machine& m) {
    TextScreen ts(m);
    StuffKeys(ts, "Bad:Name\tYes");  // a portion that runs past the question
  });
  ExpectCursor(16, 36);
  steps.Type("n");
  steps.Then([&](Machine&) {
    EXPECT_EQ(t.ScreenText(13, 37, 3), "   ") << "nothing reached the memo";
    EXPECT_EQ(t.ScreenText(13, 5, 8), "Bad:Name");
  });
  steps.Press(keys::Esc());
  steps.Press(keys::Ctrl('d'));
  LeaveAll();
  Run();
  EXPECT_EQ(Lines(t.ReadFile("TILLBOX.CAT")), StandardPayrollNames());
}

struct RefusedCase {
  const char* name;
  std::string amount;
  const char* message;
};

class RefusedCheck : public TillboxTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedCheck, IsNotRecordedAndStaysOnTheScreen) {
  const RefusedCase& c = GetParam();
  t.WriteFile("TILLBOX.CAT", "Rent\r\n");
  if (std::string(c.name) == "DiskFull") {
    t.WriteFile("TILLBOX.REG", "");
    t.m->dos().Drive('C').quota_bytes = 10;  // the disk is (almost) full
  }
  OpenChecks();
  steps.Type("Landlord");
  steps.Press(kTab);
  steps.Type(c.amount);
  steps.Press(kBack);
  steps.Press(kBack);
  steps.Press(kBack);
  steps.Type("Rent");
  steps.Press(keys::F(10));
  steps.Then([&](Machine&) {
    std::string box = t.ScreenText(14, 16, 48) + t.ScreenText(15, 16, 48);
    EXPECT_NE(box.find(c.message), std::string::npos) << box;
  });
  steps.Press(kEnter);
  steps.Then([&](Machine&) { EXPECT_EQ(t.ScreenText(7, 17, 8), "Landlord"); });
  steps.Press(keys::Ctrl('d'));
  LeaveAll();
  Run();
  EXPECT_EQ(t.ReadFile("TILLBOX.REG"), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedCheck,
                         ::testing::Values(RefusedCase{"Negative", "-5.00", "less than 0"},
                                           RefusedCase{"Malformed", "1.2.3", "not a number"},
                                           RefusedCase{"DiskFull", "950.00", "was not recorded"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TillboxTest, DamagedFilesGiveDefaults) {
  t.WriteFile("TILLBOX.CFG", std::string("\0\xFF\x01COLOURS=\r\n\n", 14));
  t.WriteFile("TILLBOX.CAT", std::string(200, 'x') + "\nRent  \r\n\r\n\0\0\n");
  OpenChecks();
  steps.Type("Landlord");
  steps.Press(kTab);
  steps.Type("5");
  steps.Press(kBack);
  steps.Press(kBack);
  steps.Press(kBack);
  steps.Type("Rent");
  steps.Press(keys::F(10));
  ExpectCursor(7, 17, "Rent was known: recorded without a question");
  LeaveAll();
  Run();
  EXPECT_EQ(Lines(t.ReadFile("TILLBOX.REG")).size(), 2u);
}

}  // namespace
}  // namespace wl
