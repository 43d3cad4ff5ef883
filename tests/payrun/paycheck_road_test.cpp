// The road of a paycheck through the whole machine: WAGELINE resident over the host TILLBOX, the
// pop-up's main menu with Compute Payroll, the check typed into the host by the key feeder and
// recorded in TILLBOX.REG; two employees paid in one run; and a check that the host stops,
// followed by the recovery with "1. Clear Last Payroll".
//
// It links the resident program and the host (tests of this file need wl_resident and wl_host).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "data/main_menu.h"
#include "host/tillbox.h"
#include "journal/journal_reader.h"
#include "payrun/check_transaction.h"
#include "payrun/check_watch.h"
#include "payrun/compute_payroll.h"
#include "payrun/payrun_rig.h"
#include "payrun/road_rig.h"
#include "platform/bios.h"
#include "resident/wageline.h"
#include "tax/tax_file.h"
#include "tax/tax_test_support.h"

namespace wl::payruntest {
namespace {

namespace k = test::keys;

// The main menu with record k selected (the pointer in column 4 of its row).
CueFrontend::Condition Selected(int record) {
  return Both(WagelineMenu(), Shows(8 + record - 1, 4, "\x10"));
}

// Bob Ray: 30 hours at 20.00, 600.00 gross, no year so far; net 600.00 - 60.00 - 37.20 - 8.70.
EmployeeRecord BobRay() {
  EmployeeRecord r = TemplateRecord();
  ApplyNewEmployeeSettings(r, "03/01/26");
  r.Set(F::FullName, "Bob Ray");
  r.Set(F::Address1, "3 Elm Rd");
  r.Set(F::Address2, "Unit 2");
  r.Set(F::CityStateZip, "Town, ST 12345");
  r.Set(F::Memo, "Pay");
  r.Set(F::PayRate1, "20.00");
  r.Set(F::FwhFilingStatus, "S");
  r.Set(F::Rate1Hours, "30");
  return r;
}

using test::Lines;

// The register's checks: each "C" line with the "S" lines after it.
struct Recorded {
  std::string check;
  std::vector<std::string> split;
  Money SplitSum() const {
    Money sum = 0;
    for (const std::string& s : split) sum += ScaledValue(s.substr(s.rfind('\t') + 1), 2);
    return sum;
  }
};
std::vector<Recorded> Register(const std::string& text) {
  std::vector<Recorded> out;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("C\t", 0) == 0) out.push_back({line.substr(2), {}});
    if (line.rfind("S\t", 0) == 0 && !out.empty()) out.back().split.push_back(line.substr(2));
  }
  return out;
}

// A machine with WAGELINE (its main menu wired to Compute Payroll) and TILLBOX, the employee
// file, the settings and the simple tax file on drive C:.
struct Road {
  // The screens' state lives as long as the resident copy that uses it.
  FormEngine form;
  PayResult pay;
  int popups = 0;
  test::TempDir dir;
  CueFrontend cues;
  std::unique_ptr<Machine> m;

  explicit Road(const std::vector<EmployeeRecord>& employees) {
    MachineConfig cfg;
    cfg.drive_c = dir.path();
    cfg.fixed_date = Date{2026, 12, 22};
    m = std::make_unique<Machine>(cfg, &cues);
    Write("WAGELINE.TXT", EmployeeFileBytes(employees));
    Write("WAGELINE.SET", RecordBytes(Company()));
    Write("WAGELINE.DAT", SimpleTaxFile());

    WagelineOptions options;
    options.MainMenu = [this](Wageline& w) {
      ++popups;
      MainMenuContext ctx{w.Screen, w.File, w.Record, w.Menu, w.Texts, MainMenuScreens{}};
      ctx.screens.ComputePayroll = [this, &w] {
        PayrollContext pc{w.Screen,
                          form,
                          w.m,
                          w.Tax,
                          w.File,
                          w.Record,
                          w.Menu.ListCurrent,
                          w.Settings,
                          pay,
                          w.Feed,
                          w.Texts.TodayText,
                          w.CheckFormExtraTab};
        return ComputePayroll(pc);
      };
      return MainMenu(ctx);
    };
    m->dos().RegisterProgram("WAGELINE", WagelineProgram(options));
    m->dos().RegisterProgram("TILLBOX", TillboxProgram());
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  EmployeeRecord Stored(int k) {
    EmployeeRecord r;
    const std::string bytes =
        Read("WAGELINE.TXT").substr(static_cast<std::size_t>(k - 1) * 689, 689);
    std::copy(bytes.begin(), bytes.end(), r.bytes.begin());
    return r;
  }

  // Installs WAGELINE, runs the host until it ends; false when a cue never came.
  bool Run() {
    m->dos().Exec("WAGELINE", "");
    return Host();
  }
  // Runs the host (again) with WAGELINE resident; false when a cue never came.
  bool Host() {
    try {
      m->dos().Exec("TILLBOX", "");
    } catch (const MachineHalt&) {
      std::string screen;
      for (int r = 1; r <= 25; ++r) screen += ScreenRow(*m, r) + "\n";
      const uint16_t pos = m->mem().Peek16(Bda::kSeg, Bda::kCursorPos);
      ADD_FAILURE() << "the road stopped with " << cues.Pending() << " keys left, the cursor at ("
                    << (pos >> 8) + 1 << ", " << (pos & 0xFF) + 1 << "):\n"
                    << screen;
      return false;
    }
    EXPECT_TRUE(cues.Done());
    return true;
  }

  // From the host's main menu to a blank check, and the pop-up over it.
  void OpenPopUp() {
    cues.Press(k::Enter(), HostMenu());  // "Write Checks"
    cues.Press(k::F(7), BlankCheck());
  }
  // Pays the employee of record k from the main menu.
  void Pay(int record, const std::string& name) {
    cues.Press(k::Enter(), Selected(record));
    cues.Press(k::CtrlEnter(), Paying(name));
  }
  // Leaves the host from its check screen.
  void LeaveHost() {
    cues.Press(k::Esc(), BlankCheck());
    cues.Press(k::Esc(), HostMenu());
  }
};

TEST(PaycheckRoad, ExampleCheckIsTypedIntoTheHostAndRecorded) {
  Road road({AnnLee()});
  road.OpenPopUp();
  road.Pay(2, "Ann Lee");
  road.cues.Press(k::Esc(), WagelineMenu());  // the pop-up for the next check
  road.LeaveHost();
  ASSERT_TRUE(road.Run());

  std::vector<Recorded> reg = Register(road.Read("TILLBOX.REG"));
  ASSERT_EQ(reg.size(), 1u);
  EXPECT_EQ(reg[0].check,
            "12/22/26\tAnn Lee\t329.40\tWeekly pay\tAnn Lee\t12 Oak St\tTown, ST 12345");
  EXPECT_EQ(reg[0].split, (std::vector<std::string>{
                              "Payroll:Gross\tYTD Gross Wages $4000.00\t400.00",
                              "[Payroll-FWH]\tYTD Federal Tax $400.00\t-40.00",
                              "[Payroll-FICA]\tYTD Social Sec. $248.00\t-24.80",
                              "[Payroll-MCARE]\tYTD Medicare    $58.00\t-5.80",
                              "\tTotal Hours     :40.00\t",
                              "Payroll:Comp FICA\tCompany FICA\t24.80",
                              "[Payroll-FICA]\tCompany FICA\t-24.80",
                              "Payroll:Comp MCARE\tCompany MCARE\t5.80",
                              "[Payroll-MCARE]\tCompany MCARE\t-5.80",
                          }));
  EXPECT_EQ(reg[0].SplitSum(), 32940);
  EXPECT_EQ(road.Stored(2).Get(F::YtdGross), "4000.00  ");
  EXPECT_EQ(road.popups, 2);
}

TEST(PaycheckRoad, TwoEmployeesArePaidOneAfterTheOther) {
  Road road({AnnLee(), BobRay()});
  road.OpenPopUp();
  road.Pay(2, "Ann Lee");
  road.Pay(3, "Bob Ray");  // the pop-up opened by itself on the next blank check
  road.cues.Press(k::Esc(), Selected(3));
  road.LeaveHost();
  ASSERT_TRUE(road.Run());

  std::vector<Recorded> reg = Register(road.Read("TILLBOX.REG"));
  ASSERT_EQ(reg.size(), 2u);
  EXPECT_EQ(reg[0].check.substr(0, 24), "12/22/26\tAnn Lee\t329.40\t");
  EXPECT_EQ(reg[1].check,
            "12/22/26\tBob Ray\t494.10\tPay\tBob Ray\t3 Elm Rd\tUnit 2\tTown, ST 12345");
  EXPECT_EQ(reg[0].SplitSum(), 32940);
  EXPECT_EQ(reg[1].SplitSum(), 49410);
  EXPECT_EQ(road.Stored(2).Get(F::YtdGross), "4000.00  ");
  EXPECT_EQ(road.Stored(3).Get(F::YtdGross), "600.00   ");
  EXPECT_EQ(road.Stored(3).Get(F::YtdFwh), "60.00  ");
  EXPECT_EQ(road.Stored(3).Get(F::LastPayDate), kToday);
  EXPECT_EQ(road.popups, 3);
}

struct StrayKeyCase {
  const char* name;
  KeyEvent key;
};

class StrayKey : public ::testing::TestWithParam<StrayKeyCase> {};

// A key pressed in the middle of the typing would move the host's cursor off the next check's
// payee line, or land in it, if it reached the host after the check.
TEST_P(StrayKey, PressedWhileACheckIsTypedIsDroppedAndTheNextCheckFollows) {
  Road road({AnnLee(), BobRay()});
  road.OpenPopUp();
  road.Pay(2, "Ann Lee");
  road.cues.PressAtOnce(GetParam().key, Locked());
  road.Pay(3, "Bob Ray");  // the pop-up opens by itself on the next blank check
  road.cues.Press(k::Esc(), Selected(3));
  road.LeaveHost();
  ASSERT_TRUE(road.Run());

  std::vector<Recorded> reg = Register(road.Read("TILLBOX.REG"));
  ASSERT_EQ(reg.size(), 2u);
  EXPECT_EQ(reg[0].check.substr(0, 24), "12/22/26\tAnn Lee\t329.40\t");
  EXPECT_EQ(reg[1].check.substr(0, 24), "12/22/26\tBob Ray\t494.10\t");
  EXPECT_EQ(road.Stored(3).Get(F::YtdGross), "600.00   ");
  EXPECT_EQ(road.cues.bells, 1) << "one beep for the key that was dropped";
  EXPECT_EQ(road.popups, 3);
  EXPECT_FALSE(road.m->KeyboardIrqMasked());
}

INSTANTIATE_TEST_SUITE_P(Keys, StrayKey,
                         ::testing::Values(StrayKeyCase{"ShiftTab", k::ShiftTab()},
                                           StrayKeyCase{"Up", k::Up()},
                                           StrayKeyCase{"Letter", test::Ascii('x')}),
                         [](const auto& info) { return std::string(info.param.name); });

// The host's first name list holds the tax account of every state and local table shipped, so
// that a check with any of them goes through.
TEST(PaycheckRoad, TheHostKnowsTheAccountOfEveryShippedTable) {
  std::vector<uint8_t> file = taxtest::ShippedTaxFile();
  TaxFileInfo info;
  std::string error;
  ASSERT_TRUE(ReadTaxFileInfo(file, info, error)) << error;
  std::vector<std::string> names = StandardPayrollNames();
  for (std::size_t i = 1; i < info.Entries.size(); ++i) {
    const std::string& code = info.Entries[i].Code;
    bool local = code[0] >= '0' && code[0] <= '9';
    std::string account = std::string(local ? "[Payroll-LWH" : "[Payroll-SWH") + code + "]";
    EXPECT_NE(std::find(names.begin(), names.end(), account), names.end()) << account;
  }
  // Each state program's account and its employer's category, as a check names them.
  std::size_t programs = 0;
  for (const auto& [code, table] : taxtest::ShippedTables())
    for (const StateProgram& p : table.Programs.Programs) {
      ++programs;
      for (const std::string& name : {ProgramAccount(code, p.Id), ProgramCategory(code, p.Id)})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
  EXPECT_EQ(programs, 19u);
}

// Cash tips typed at Compute Payroll (Ctrl-T) reach the register on their own category and
// account, which a new TILLBOX.CAT holds: the check is recorded at the net pay.
TEST(PaycheckRoad, CashTipsAreRecordedOnTheirOwnLines) {
  Road road({AnnLee()});
  road.OpenPopUp();
  road.cues.Press(k::Enter(), Selected(2));
  road.cues.Press(k::Ctrl('T'), Paying("Ann Lee"));
  road.cues.Type("120");
  road.cues.Press(k::CtrlEnter());
  road.cues.Press(k::CtrlEnter(), Paying("Ann Lee"));
  road.cues.Press(k::Esc(), WagelineMenu());
  road.LeaveHost();
  ASSERT_TRUE(road.Run());
  std::vector<Recorded> reg = Register(road.Read("TILLBOX.REG"));
  ASSERT_EQ(reg.size(), 1u);
  const std::vector<std::string>& split = reg[0].split;
  EXPECT_NE(std::find(split.begin(), split.end(), "Payroll:Tips\tCash Tips Reported\t120.00"),
            split.end());
  EXPECT_NE(std::find(split.begin(), split.end(), "[Payroll-TIPS]\tCash Tips Reported\t-120.00"),
            split.end());
  EXPECT_EQ(reg[0].SplitSum(), 40000 - 5200 - 3224 - 754);
}

TEST(PaycheckRoad, StoppedCheckIsReportedAndClearLastPayrollRecovers) {
  Road road({AnnLee()});
  // The host knows every name but the Medicare account.
  std::string names;
  for (const std::string& n : StandardPayrollNames())
    if (n != "[Payroll-MCARE]") names += n + "\r\n";
  road.Write("TILLBOX.CAT", names);
  const EmployeeRecord before = road.Stored(2);

  road.OpenPopUp();
  road.Pay(2, "Ann Lee");
  CueFrontend& c = road.cues;
  c.Press(k::Enter(), RowHas(7, "Check Processing Stopped!"));
  // The host still asks about the account; the user declines, leaves the split and deletes the
  // incomplete check.
  c.Press(test::Ascii('N'), Both(RowHas(14, "Account not in the list:"), CursorAt(16, 36)));
  c.Press(k::Esc(), Not(RowHas(14, "Account not in the list:")));
  c.Press(k::Ctrl('D'), Both(Shows(6, 6, "Pay"), Not(RowHas(11, "Split Transaction"))));
  // Paying again: the main menu offers to clear the last payroll first.
  c.Press(k::F(7), BlankCheck());
  c.Press(k::Enter(), Selected(2));
  c.Press(test::Ascii('1'), RowHas(10, "Payroll Already Computed"));
  c.Press(k::Esc(), Paying("Ann Lee"));
  c.Press(k::Esc(), Selected(2));
  road.LeaveHost();
  ASSERT_TRUE(road.Run());

  const EmployeeRecord after = road.Stored(2);
  for (F f : kYtdFields) EXPECT_EQ(after.Get(f), before.Get(f)) << Def(f).name;
  EXPECT_EQ(after.Get(F::LastPayDate), "12/15/26");
  EXPECT_TRUE(Register(road.Read("TILLBOX.REG")).empty());
  EXPECT_EQ(road.popups, 2) << "the stopped-check pop-up shows only its notice";
}

// Tillbox cannot write its register: it stops as with a question of its own, Wageline shows the
// stopped-check notice, and the recovery the notice describes pays the employee once. After the
// message Tillbox's screen is drawn whole again. On a full disk the pop-up could not save
// Tillbox's screen either, so its own screen is still there when Tillbox stops.
struct RegisterFailure {
  const char* name;
  bool full_disk;  // otherwise a directory stands where the register should be
};

class RegisterNotWritten : public ::testing::TestWithParam<RegisterFailure> {};

TEST_P(RegisterNotWritten, StopsTheCheckAndTheRecoveryPaysOnce) {
  Road road({AnnLee()});
  const std::filesystem::path reg = road.dir / "TILLBOX.REG";
  if (!GetParam().full_disk) std::filesystem::create_directory(reg);
  const EmployeeRecord before = road.Stored(2);
  CueFrontend& c = road.cues;
  c.Press(k::Enter(), HostMenu());  // "Write Checks"
  if (GetParam().full_disk) {
    // Room for the journal's line (about 320 bytes), none for the saved screen (4000) or the
    // register (about 450).
    c.Do(
        [&] {
          uint64_t used = 0;
          for (const auto& e : std::filesystem::directory_iterator(road.dir.path()))
            if (e.is_regular_file()) used += e.file_size();
          road.m->dos().Drive('C').quota_bytes = used + 400;
        },
        BlankCheck());
  }
  c.Press(k::F(7), BlankCheck());
  road.Pay(2, "Ann Lee");
  c.Press(k::Enter(), RowHas(7, "Check Processing Stopped!"));
  auto message = Both(RowHas(14, "The check was not recorded:"), CursorAt(16, 36));
  c.Do(  // the disk is put right
      [&] {
        road.m->dos().Drive('C').quota_bytes.reset();
        std::filesystem::remove(reg);
      },
      message);
  c.Press(k::Enter(), message);
  // The check as it was, on a screen drawn whole: no trace of the message nor of the pop-up.
  c.Press(k::Ctrl('D'), Both(Both(Shows(7, 17, "Ann Lee"), Shows(1, 2, "Esc Menu")),
                             Both(Not(RowHas(14, "The check was not recorded:")),
                                  Not(RowHas(4, "Wageline Main Menu")))));
  c.Press(k::F(7), BlankCheck());
  c.Press(k::Enter(), Selected(2));  // the stopped employee is selected again
  c.Press(test::Ascii('1'), RowHas(10, "Payroll Already Computed"));
  c.Press(k::CtrlEnter(), Paying("Ann Lee"));
  c.Press(k::Esc(), WagelineMenu());
  road.LeaveHost();
  ASSERT_TRUE(road.Run());

  std::vector<Recorded> checks = Register(road.Read("TILLBOX.REG"));
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].check.substr(0, 24), "12/22/26\tAnn Lee\t329.40\t");
  const EmployeeRecord after = road.Stored(2);
  EXPECT_EQ(after.Get(F::YtdGross), "4000.00  ") << "booked once";
  EXPECT_EQ(after.Get(F::PrevYtdGross), before.Get(F::YtdGross));
  const JournalContents journal = ParseJournal(road.Read("WAGELINE.JNL"));
  ASSERT_EQ(journal.Entries.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<PaycheckEvent>(journal.Entries[0].Event));
  EXPECT_TRUE(std::holds_alternative<UndoEvent>(journal.Entries[1].Event));
  EXPECT_TRUE(std::holds_alternative<PaycheckEvent>(journal.Entries[2].Event));
  EXPECT_EQ(road.popups, 3) << "the stopped-check pop-up shows only its notice";
  EXPECT_TRUE(FindMissingChecks(road.m->dos()).empty());
}

INSTANTIATE_TEST_SUITE_P(Causes, RegisterNotWritten,
                         ::testing::Values(RegisterFailure{"ADirectoryInItsPlace", false},
                                           RegisterFailure{"AFullDisk", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A whole year of a high salary --------------------------------------------------------------

// Dana Ortiz: 400,000.00 a year, paid weekly (7,692.30 a check), single, state PA, SDI 1.1 % up to
// 174,148.00 of wages; the company pays FUTA 0.6 % and SUI 2.7 %, each on the first 7,000.00.
EmployeeRecord DanaOrtiz() {
  EmployeeRecord r = TemplateRecord();
  ApplyNewEmployeeSettings(r, "01/02/26");
  r.Set(F::FullName, "Dana Ortiz");
  r.Set(F::Address1, "9 Hill Rd");
  r.Set(F::CityStateZip, "Town, ST 12345");
  r.Set(F::Memo, "Salary");
  r.Set(F::YearlySalary, "400000");
  r.Set(F::FwhFilingStatus, "S");
  r.Set(F::SwhTable, "PA");
  r.Set(F::SwhFilingStatus, "S");
  r.Set(F::EmployeeSdiPct, "1.1");
  r.Set(F::SdiMaxEarnings, "174148");
  return r;
}

CompanySettings YearCompany() {
  CompanySettings c = Company();
  c.Set(S::FutaRate, "0.6");
  c.Set(S::FutaMax, "7000");
  c.Set(S::EmployerSuiRate, "2.7");
  c.Set(S::EmployerSuiMax, "7000");
  return c;
}

// The employee's lines of a check, each with the year-to-date amount of its memo.
struct YtdLine {
  const char* category;
  const char* memo;  // the memo up to the amount
  F field;
  bool withheld;  // typed negated
};
constexpr YtdLine kYtdLines[] = {
    {"Payroll:Gross", "YTD Gross Wages $", F::YtdGross, false},
    {"[Payroll-FWH]", "YTD Federal Tax $", F::YtdFwh, true},
    {"[Payroll-SWHPA]", "YTD State Tax   $", F::YtdSwh, true},
    {"[Payroll-FICA]", "YTD Social Sec. $", F::YtdFica, true},
    {"[Payroll-MCARE]", "YTD Medicare    $", F::YtdMcare, true},
    {"[Payroll-SDI]", "YTD Disability  $", F::YtdSdi, true},
};
constexpr std::size_t kLineCount = std::size(kYtdLines);

struct LineOfCheck {
  bool found = false;
  Money amount = 0;  // this check's amount, as withheld (positive)
  Money ytd = 0;     // the year-to-date amount typed in its memo
};
LineOfCheck Find(const Recorded& check, const YtdLine& want) {
  LineOfCheck out;
  const std::string head = std::string(want.category) + "\t" + want.memo;
  for (const std::string& line : check.split) {
    if (line.rfind(head, 0) != 0) continue;
    const std::size_t tab = line.rfind('\t');
    out.found = true;
    out.ytd = ScaledValue(line.substr(head.size(), tab - head.size()), 2);
    out.amount = ScaledValue(line.substr(tab + 1), 2);
    if (want.withheld) out.amount = -out.amount;
  }
  return out;
}
Money CompanyLine(const Recorded& check, const std::string& category) {
  for (const std::string& line : check.split)
    if (line.rfind(category + "\t", 0) == 0)
      return ScaledValue(line.substr(line.rfind('\t') + 1), 2);
  return 0;
}
Money Rounded(int64_t num, int64_t den) { return static_cast<Money>((num * 2 + den) / (den * 2)); }

// 52 weekly checks into the host: every one recorded; every year-to-date amount typed into the
// memos (and stored in the record) equals the sum of the checks to the cent, past 10,000.00 and
// up to six figures; social security stops when the wages reach the 184,500.00 wage base and the
// Additional Medicare Tax starts with the check that takes the year past 200,000.00; the SDI,
// FUTA and SUI ceilings hold; Clear Last Payroll after week 52 gives back week 51's totals.
TEST(PaycheckRoad, AYearOfWeeklyPayAtFourHundredThousand) {
  constexpr int kWeeks = 52;
  constexpr Money kWeekly = 769230;  // 40,000,000 cents / 52, truncated
  Road road({DanaOrtiz()});
  road.Write("WAGELINE.SET", RecordBytes(YearCompany()));
  road.Write("WAGELINE.DAT", taxtest::AsString(taxtest::ShippedTaxFile()));
  CueFrontend& c = road.cues;
  road.OpenPopUp();
  for (int week = 1; week <= kWeeks; ++week) {
    c.Press(k::Enter(), Selected(2));
    // Every check bears the same date: the payroll of the day before is not cleared.
    if (week > 1) c.Press(test::Ascii('2'), RowHas(10, "Payroll Already Computed"));
    c.Press(k::CtrlEnter(), Paying("Dana Ortiz"));
  }
  c.Press(k::Esc(), Selected(2));
  road.LeaveHost();
  ASSERT_TRUE(road.Run());
  const EmployeeRecord after52 = road.Stored(2);

  const std::vector<Recorded> reg = Register(road.Read("TILLBOX.REG"));
  ASSERT_EQ(reg.size(), static_cast<std::size_t>(kWeeks));
  std::array<Money, kLineCount> sum{};
  std::array<Money, kLineCount> sum51{};
  int last_fica_week = 0, first_extra_medicare_week = 0, last_sdi_week = 0;
  Money ytd_gross = 0;
  for (int week = 1; week <= kWeeks; ++week) {
    SCOPED_TRACE("week " + std::to_string(week));
    const Recorded& check = reg[static_cast<std::size_t>(week - 1)];
    std::array<LineOfCheck, kLineCount> lines;
    for (std::size_t i = 0; i < kLineCount; ++i) {
      lines[i] = Find(check, kYtdLines[i]);
      ASSERT_TRUE(lines[i].found) << kYtdLines[i].category;
      sum[i] += lines[i].amount;
      EXPECT_EQ(lines[i].ytd, sum[i]) << kYtdLines[i].memo << " is the sum of the checks so far";
    }
    EXPECT_EQ(lines[0].amount, kWeekly);
    EXPECT_EQ(ScaledValue(check.check.substr(check.check.find('\t', 9) + 1), 2), check.SplitSum())
        << "the check is its split";

    // Social security: 6.2 % of the wages still under the wage base; the check that reaches
    // the base takes what is left of the year's 11,439.00.
    const Money ss_wages = std::clamp<Money>(18450000 - ytd_gross, 0, kWeekly);
    if (ytd_gross < 18450000 && ytd_gross + kWeekly >= 18450000) {
      EXPECT_EQ(lines[3].amount, 1143900 - sum[3] + lines[3].amount);
      EXPECT_NEAR(lines[3].amount, Rounded(int64_t{ss_wages} * 62, 1000), 27);
    } else {
      EXPECT_EQ(lines[3].amount, Rounded(int64_t{ss_wages} * 62, 1000));
    }
    if (lines[3].amount != 0) last_fica_week = week;
    // Medicare: 1.45 % of the wages, and 0.9 % of what takes the year past 200,000.00.
    const Money above = std::clamp<Money>(ytd_gross + kWeekly - 20000000, 0, kWeekly);
    EXPECT_EQ(lines[4].amount,
              Rounded(int64_t{kWeekly} * 145, 10000) + Rounded(int64_t{above} * 9, 1000));
    if (above > 0 && first_extra_medicare_week == 0) first_extra_medicare_week = week;
    if (lines[5].amount != 0) last_sdi_week = week;
    // FUTA and employer SUI only on the first 7,000.00 of the year.
    EXPECT_EQ(CompanyLine(check, "Payroll:Comp FUTA"), week == 1 ? 4200 : 0);
    EXPECT_EQ(CompanyLine(check, "Payroll:Comp SUI"), week == 1 ? 18900 : 0);

    ytd_gross += kWeekly;
    if (week == kWeeks - 1) sum51 = sum;
  }
  EXPECT_EQ(last_fica_week, 24) << "23 checks are 176,922.90: the 24th reaches 184,500.00";
  EXPECT_EQ(sum[3], 1143900) << "exactly 6.2 % of 184,500.00 in the year";
  // Week 24 by hand: 23 checks of 476.92 (6.2 % of 7,692.30) are 10,969.16; 11,439.00 less that
  // is 469.84, six cents more than 6.2 % of the 7,577.10 still under the base (469.78).
  EXPECT_EQ(Find(reg[23], kYtdLines[3]).amount, 46984);
  EXPECT_EQ(first_extra_medicare_week, 27) << "26 checks are 199,999.80";
  EXPECT_EQ(last_sdi_week, 23) << "22 checks are 169,230.60, below the 174,148.00 ceiling";
  EXPECT_GT(sum[1], 1000000) << "federal tax went past 10,000.00";
  EXPECT_GT(sum[2], 1000000) << "and so did the state tax";

  // The record holds the sums of all 52 checks, the amounts past 10,000.00 with high characters.
  for (std::size_t i = 0; i < kLineCount; ++i)
    EXPECT_EQ(ReadYtd(after52, kYtdLines[i].field).Cents, sum[i]) << kYtdLines[i].memo;
  for (F f : {F::YtdLwh1, F::YtdLwh2, F::YtdSui}) EXPECT_EQ(ReadYtd(after52, f).Cents, 0);
  EXPECT_NE(after52.Trimmed(F::YtdHigh), "");

  // Clear Last Payroll after week 52: week 51's totals come back exactly.
  road.OpenPopUp();
  c.Press(k::Ctrl('C'), Selected(2));
  c.Press(test::Ascii('1'), RowHas(10, "OK to Clear Last Payroll?"));
  c.Press(k::Esc(), Selected(2));
  road.LeaveHost();
  ASSERT_TRUE(road.Host());
  const EmployeeRecord cleared = road.Stored(2);
  for (std::size_t i = 0; i < kLineCount; ++i)
    EXPECT_EQ(ReadYtd(cleared, kYtdLines[i].field).Cents, sum51[i]) << kYtdLines[i].memo;
  EXPECT_EQ(Register(road.Read("TILLBOX.REG")).size(), static_cast<std::size_t>(kWeeks));
}

}  // namespace
}  // namespace wl::payruntest
