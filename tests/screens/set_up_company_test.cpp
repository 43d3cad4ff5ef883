#include "screens/set_up_company.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/settings_file.h"
#include "platform/dos.h"
#include "screen_rig.h"

namespace wl {
namespace {

using test::Trim;
namespace k = test::keys;
using S = SettingsField;

constexpr std::string_view kSdiCaption = "Figure SDI on Gross wages or Hours (G/H): ";
constexpr std::string_view kVoucherCaption = "Are you using voucher checks (Y/N): ";

struct CompanyRig : test::ScreenRig {
  void Run() {
    Finish([&] {
      SetUpCompany(ctx);
      return 0;
    });
  }
  void RunUntilIdle() {
    UntilIdle([&] { SetUpCompany(ctx); });
  }
  void WriteSettingsFile(const CompanySettings& c) {
    t.WriteFile("WAGELINE.SET", std::string(c.bytes.data(), c.bytes.size()));
  }
  CompanySettings FileSettings() {
    CompanySettings c;
    EXPECT_TRUE(ReadSettings(t.m->dos(), c));
    return c;
  }
  void SnapBox(std::string& line1) {
    BeforeNextKey([this, &line1] { line1 = Trim(Row(12, 25, 32)) + "/" + Trim(Row(13, 25, 32)); });
  }
};

TEST(SetUpCompany, FirstUseShowsTheDefaultsAndEscCreatesNoFile) {
  CompanyRig r;
  r.Pattern();
  const std::string before = r.Video();
  std::vector<std::string> rows(26);
  r.BeforeNextKey([&] {
    for (int row = 1; row <= 25; ++row) rows[static_cast<std::size_t>(row)] = r.Row(row);
  });
  r.Keys({k::Esc()});
  r.Run();
  EXPECT_EQ(rows[4].substr(32, 14), "Set Up Company");
  EXPECT_EQ(rows[6].substr(6, 44), "Company Name: " + std::string(30, ' '));
  EXPECT_EQ(rows[7].substr(52, 25), "Federal ID #: " + std::string(11, ' '));
  EXPECT_EQ(rows[10].substr(3, 28), "Employee SUI  Rate%: " + std::string(7, ' '));
  EXPECT_EQ(rows[15].substr(3, 22), "Employer Ded$: " + std::string(7, ' '));
  EXPECT_EQ(rows[18].substr(3, kSdiCaption.size() + 1), std::string(kSdiCaption) + "G");
  EXPECT_EQ(rows[19].substr(3, kVoucherCaption.size() + 1), std::string(kVoucherCaption) + "Y");
  EXPECT_EQ(rows[20].substr(2, 76), std::string(76, '\xC4'));
  EXPECT_EQ(rows[21].substr(3, 10), "Esc-Cancel");
  EXPECT_FALSE(r.t.FileExists("WAGELINE.SET"));
  EXPECT_TRUE(r.Video() == before);
  for (const FormField& field : r.f.Slots) EXPECT_TRUE(field.label.empty() && field.value.empty());
}

TEST(SetUpCompany, SavedSettingsReadBackAndShowAgain) {
  CompanyRig r;
  const std::vector<std::string> typed = {
      "Acme Tools", "1 Main St", "Springfield", "ab-12", "st9", "3.4", "7000",
      "1.1",        "8000",      "0.8",         "7000",  "10",  "med", "5%",
      "uni",        "-2",        "",            "1.5%",  "ins", "h",   "n"};
  for (const std::string& v : typed) {
    r.Type(v);
    r.Keys({k::Tab()});
  }
  r.Keys({k::CtrlEnter()});
  r.Run();
  ASSERT_EQ(r.t.ReadFile("WAGELINE.SET").size(), kSettingsRecordSize);
  CompanySettings saved = r.FileSettings();
  EXPECT_EQ(saved, r.settings) << "the shared buffer holds what was saved";
  EXPECT_EQ(saved.Get(S::CompanyName), "Acme Tools" + std::string(30, ' '));
  EXPECT_EQ(saved.Get(S::FederalId), "AB-12" + std::string(10, ' '));
  EXPECT_EQ(saved.Get(S::EmployerDed1), "10      ");
  EXPECT_EQ(saved.Get(S::EmployerDed1Acct), "med   ");
  EXPECT_EQ(saved.Get(S::CompanyEmployeeDed2), "1.5%    ");
  EXPECT_EQ(saved.Get(S::SdiBasis), "H");
  EXPECT_EQ(saved.Get(S::VoucherChecks), "N");
  EXPECT_EQ(saved.Get(S::FutaMax), "7000    ");

  // Reopened, the form holds the same 21 values.
  std::vector<std::string> values;
  r.BeforeNextKey([&] {
    for (int i = 0; i <= 20; ++i) values.emplace_back(TrimRight(r.Slot(i)));
  });
  std::string row6;
  r.Snap(row6, 6, 21, 30);
  r.Keys({k::Esc()});
  r.Run();
  std::vector<std::string> expected = typed;
  expected[3] = "AB-12";
  expected[4] = "ST9";
  expected[19] = "H";
  expected[20] = "N";
  EXPECT_EQ(values, expected);
  EXPECT_EQ(Trim(row6), "Acme Tools");
}

TEST(SetUpCompany, LongFieldsAreEditedAtTheirWidthAndSavedSo) {
  CompanyRig r;
  CompanySettings c = DefaultSettings();
  c.Set(S::CompanyName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd");
  c.Set(S::FederalId, "123456789012345");
  r.WriteSettingsFile(c);
  std::string row6;
  r.Snap(row6, 6, 21, 31);
  r.Keys({k::CtrlEnter()});
  r.Run();
  EXPECT_EQ(row6, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123 ");
  CompanySettings saved = r.FileSettings();
  EXPECT_EQ(saved.Get(S::CompanyName), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123" + std::string(10, ' '));
  EXPECT_EQ(saved.Get(S::FederalId), "12345678901    ");
}

// Positive deductions need an account suffix; they are checked in slot order 11, 13, 15, 17 and
// only the first missing one is reported at a time.
TEST(SetUpCompany, DeductionsNeedAnAccountSuffix) {
  CompanyRig r;
  CompanySettings c = DefaultSettings();
  c.Set(S::EmployerDed1, "10");
  c.Set(S::EmployerDed2, "-10");
  c.Set(S::CompanyEmployeeDed1, "0");
  c.Set(S::CompanyEmployeeDed2, "5%");
  r.WriteSettingsFile(c);
  std::string box1, box2;
  int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
  r.Keys({k::CtrlEnter()});
  r.SnapBox(box1);
  r.Keys({test::Ascii('x')});
  r.BeforeNextKey([&] {
    row1 = CursorRow(r.s);
    col1 = CursorCol(r.s);
  });
  r.Type("MED");
  r.Keys({k::CtrlEnter()});
  r.SnapBox(box2);
  r.Keys({test::Ascii('x')});
  r.BeforeNextKey([&] {
    row2 = CursorRow(r.s);
    col2 = CursorCol(r.s);
  });
  r.Type("INS");
  r.Keys({k::CtrlEnter()});
  r.Run();
  EXPECT_EQ(box1, "Please Enter Tillbox/Account Suffix.");
  EXPECT_EQ(box2, "Please Enter Tillbox/Account Suffix.");
  EXPECT_EQ(r.t.keys.bells, 2) << "one message box per done";
  EXPECT_EQ(std::make_pair(row1, col1), std::make_pair(15, 33)) << "employer deduction 1";
  EXPECT_EQ(std::make_pair(row2, col2), std::make_pair(16, 71)) << "employee deduction 2";
  CompanySettings saved = r.FileSettings();
  EXPECT_EQ(saved.Get(S::EmployerDed1Acct), "MED   ");
  EXPECT_EQ(saved.Get(S::CompanyEmployeeDed2Acct), "INS   ");
  EXPECT_EQ(saved.Get(S::EmployerDed2Acct), "      ") << "-10 and 0 need none";
}

TEST(SetUpCompany, EscAfterAChangeAsksAndOnlyRecordSaves) {
  struct Case {
    KeyEvent answer;
    std::string name;
  } cases[] = {{test::Ascii('2'), "Old Co"}, {k::Esc(), "Old Co"}, {test::Ascii('1'), "Nld Co"}};
  for (const Case& c : cases) {
    CompanyRig r;
    CompanySettings old = DefaultSettings();
    old.Set(S::CompanyName, "Old Co");
    r.WriteSettingsFile(old);
    r.Type("N");
    r.Keys({k::Esc()});
    std::string title;
    r.BeforeNextKey([&] { title = Trim(r.Row(10, 25, 34)); });
    r.t.keys.Push(c.answer);
    r.Run();
    EXPECT_EQ(title, "Leaving Transaction");
    EXPECT_EQ(TrimRight(r.FileSettings().Get(S::CompanyName)), c.name);
  }
}

// A failed write is reported and the screen stays open with the values typed.
TEST(SetUpCompany, WriteFailureKeepsTheScreenOpen) {
  CompanyRig r;
  Machine& m = *r.t.m;
  m.dos().Drive('C').write_protected = true;
  int critical_errors = 0;
  m.SetVector(0x24, m.AddHandler(0x2100, [&](Machine&, Regs& regs) {
    ++critical_errors;
    regs.set_al(CriticalAction::kFail);
  }));
  r.Type("Acme");
  r.Keys({k::CtrlEnter()});
  std::string box, title, row6;
  r.SnapBox(box);
  r.Keys({test::Ascii('x')});
  r.BeforeNextKey([&] {
    title = r.Row(4, 33, 14);
    row6 = Trim(r.Row(6, 21, 30));
    m.dos().Drive('C').write_protected = false;
  });
  r.Keys({k::CtrlEnter()});
  r.Run();
  EXPECT_GE(critical_errors, 1);
  EXPECT_EQ(box, "Unable To Save Settings/Please Try Again");
  EXPECT_EQ(title, "Set Up Company");
  EXPECT_EQ(row6, "Acme");
  EXPECT_EQ(TrimRight(r.FileSettings().Get(S::CompanyName)), "Acme") << "the retry saved";
}

// A first save on a full disk is reported and leaves no file at all: an empty WAGELINE.SET would
// count as a company set up with blank settings (no FUTA, no deductions).
TEST(SetUpCompany, AFirstSaveOnAFullDiskLeavesNoFile) {
  CompanyRig r;
  Machine& m = *r.t.m;
  uint64_t used = 0;
  for (const auto& e : std::filesystem::directory_iterator(r.t.dir.path())) used += e.file_size();
  m.dos().Drive('C').quota_bytes = used + 100;
  r.Type("Acme");
  r.Keys({k::CtrlEnter()});
  std::string box;
  r.SnapBox(box);
  r.Keys({k::Enter(), k::Esc(), test::Ascii('2')});
  r.Run();
  EXPECT_EQ(box, "Unable To Save Settings/Please Try Again");
  EXPECT_FALSE(r.t.FileExists("WAGELINE.SET"));
  EXPECT_FALSE(SettingsExist(m.dos()));
}

// Settings that are there but cannot be read are not replaced by blank ones.
TEST(SetUpCompany, UnreadableSettingsAreReportedAndNotEdited) {
  CompanyRig r;
  CompanySettings old = DefaultSettings();
  old.Set(S::CompanyName, "Old Co");
  r.WriteSettingsFile(old);
  const std::string before = r.Video();
  std::vector<uint16_t> handles;  // every DOS file handle in use: the open fails
  for (;;) {
    auto h = r.t.m->dos().Open("WAGELINE.DAT", OpenMode::kRead);
    if (!h) break;
    handles.push_back(h.value);
  }
  std::string box;
  r.SnapBox(box);
  r.Keys({k::CtrlEnter()});
  r.Run();
  for (uint16_t h : handles) r.t.m->dos().Close(h);
  EXPECT_EQ(box, "Unable To Read Settings/Please Try Again");
  EXPECT_TRUE(r.Video() == before);
  EXPECT_EQ(TrimRight(r.FileSettings().Get(S::CompanyName)), "Old Co");
}

}  // namespace
}  // namespace wl
