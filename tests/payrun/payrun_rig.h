// Support of the payroll-run tests: a tax file with simple rates (federal 10 % flat, social
// security 6.2 %, Medicare 1.45 %, a state table CA at 10 % of the federal tax), the example
// employee Ann Lee, and a machine with everything Compute Payroll works on, which can look at the
// screen just before a given key is pressed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/employee_file.h"
#include "data/records.h"
#include "data/settings_file.h"
#include "payrun/check_transaction.h"
#include "payrun/compute_payroll.h"
#include "payrun/key_feed.h"
#include "support/key_hooks.h"
#include "support/test_machine.h"
#include "tax/compute_pay.h"
#include "tax/tax_file.h"
#include "tax/tax_modules.h"
#include "tax/tax_table.h"
#include "ui/form_engine.h"
#include "ui/number_text.h"
#include "ui/screen.h"

namespace wl::payruntest {

using F = EmployeeField;
using S = SettingsField;

inline constexpr const char* kToday = "12/22/26";  // the test machine's date

inline TaxTable FlatFederal() {
  TaxTable t;
  t.Kind = TaxKind::kFederal;
  t.SocialSecurityRate = 62000;
  t.MedicareRate = 14500;
  for (TaxSchedule& s : t.Schedules) {
    s.Count = 1;
    s.Rows[0] = TaxBracket{0, 0, 100000};
  }
  return t;
}

inline std::string SimpleTaxFile() {
  TaxTable state;
  state.Kind = TaxKind::kStateOfFederal;
  state.Rate = 100000;
  std::string error;
  std::vector<uint8_t> bytes = BuildTaxFile(
      "2026", {{"FD", 1, EncodeTaxModule(FlatFederal())}, {"CA", 1, EncodeTaxModule(state)}},
      error);
  EXPECT_TRUE(error.empty()) << error;
  return std::string(bytes.begin(), bytes.end());
}

// Ann Lee of the example: 40 hours at 10.00 a week, with the year so far.
inline EmployeeRecord AnnLee() {
  EmployeeRecord r = TemplateRecord();
  ApplyNewEmployeeSettings(r, "01/05/26");
  r.Set(F::FullName, "Ann Lee");
  r.Set(F::Address1, "12 Oak St");
  r.Set(F::CityStateZip, "Town, ST 12345");
  r.Set(F::Memo, "Weekly pay");
  r.Set(F::PayRate1, "10.00");
  r.Set(F::FwhFilingStatus, "S");
  r.Set(F::YtdGross, "3600.00");
  r.Set(F::YtdFwh, "360.00");
  r.Set(F::YtdFica, "223.20");
  r.Set(F::YtdMcare, "52.20");
  r.Set(F::LastPayDate, "12/15/26");
  r.Set(F::Rate1Hours, "40");
  return r;
}

inline CompanySettings Company(std::string_view voucher = "N") {
  CompanySettings c = DefaultSettings();
  c.Set(S::CompanyName, "Oak Tools");
  c.Set(S::VoucherChecks, voucher);
  return c;
}

// The pieces of the example check, byte for byte.
inline std::string ExampleCheck() {
  return std::string("Ann Lee\t\t\tAnn Lee\t12 Oak St\tTown, ST 12345\r\rWeekly pay") +
         "\x13Payroll:Gross\tYTD Gross Wages $4000.00  \t400.00\r" +
         "[Payroll-FWH]\tYTD Federal Tax $400.00 \t-40.00\r" +
         "[Payroll-FICA]\tYTD Social Sec. $248.00 \t-24.80\r" +
         "[Payroll-MCARE]\tYTD Medicare    $58.00  \t-5.80\r" + "\tTotal Hours     :40.00\t\r" +
         "Payroll:Comp FICA\tCompany FICA\t24.80\r" + "[Payroll-FICA]\tCompany FICA\t-24.80\r" +
         "Payroll:Comp MCARE\tCompany MCARE\t5.80\r" + "[Payroll-MCARE]\tCompany MCARE\t-5.80\r" +
         std::string("\0\x44\0\x44", 4);
}

// The split lines of a key sequence (from Ctrl-S to the closing F10s), as category, memo and
// amount; and the sum of their amounts in cents.
struct SplitLine {
  std::string category, memo, amount;
};
inline std::vector<SplitLine> SplitLines(const std::string& keys) {
  std::vector<SplitLine> lines;
  std::size_t at = keys.find('\x13');
  if (at == std::string::npos) return lines;
  const std::size_t end = keys.find(std::string("\0\x44", 2), at);
  std::string body = keys.substr(at + 1, end - at - 1);
  std::size_t pos = 0;
  while (pos < body.size()) {
    std::size_t enter = body.find('\r', pos);
    if (enter == std::string::npos) enter = body.size();
    std::string line = body.substr(pos, enter - pos);
    SplitLine l;
    std::size_t t1 = line.find('\t');
    std::size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    l.category = line.substr(0, t1);
    if (t1 != std::string::npos) l.memo = line.substr(t1 + 1, t2 - t1 - 1);
    if (t2 != std::string::npos) l.amount = line.substr(t2 + 1);
    lines.push_back(l);
    pos = enter + 1;
  }
  return lines;
}
inline Money SplitTotal(const std::string& keys) {
  Money total = 0;
  for (const SplitLine& l : SplitLines(keys)) total += ScaledValue(l.amount, 2);
  return total;
}

// A machine with the employee file (template and the given employees), WAGELINE.SET, the tax
// modules loaded, and the state of the Compute Payroll screen.
struct PayrunRig {
  test::TestMachine t;
  TextScreen s{*t.m};
  FormEngine form;
  TaxModules tax;
  EmployeeFile file{t.m->dos()};
  EmployeeRecord record{};
  CompanySettings settings{};
  PayResult pay;
  KeyFeed feed;
  std::string extra_tab;
  int record_number = 2;
  test::KeyHooks hooks{t};

  explicit PayrunRig(std::vector<EmployeeRecord> employees = {AnnLee()},
                     const CompanySettings& company = Company(), bool with_settings = true) {
    t.keys.idle_limit = 50;
    Dos& dos = t.m->dos();
    DetectVideo(s);
    s.RegionSave = dos.Allocate(2560 / 16).value;
    s.ScreenSave = dos.Allocate(4000 / 16 + 1).value;
    s.TextAttr = 0x1F;
    s.FrameAttr = 0x1B;
    s.FillAttr = 0x1E;
    s.HintAttr = 0x30;
    t.WriteFile("WAGELINE.DAT", SimpleTaxFile());
    tax.ParamSeg = dos.Allocate(kTaxParamAreaSize / 16 + 1).value;  // the block and its extension
    tax.ParamOff = 0;
    EXPECT_TRUE(LoadTaxModules(*t.m, tax));
    if (with_settings) {
      EXPECT_TRUE(WriteSettings(dos, company));
    }
    EXPECT_TRUE(OpenEmployeeFile(file).ok);
    for (std::size_t i = 0; i < employees.size(); ++i)
      EXPECT_TRUE(WriteEmployee(file, static_cast<int>(i) + 2, employees[i]));
    Select(2);
  }

  // The record buffer holds the employee of record k, as the main menu leaves it.
  void Select(int k) {
    record_number = k;
    EXPECT_TRUE(ReadEmployee(file, k, record));
  }

  PayrollContext Context() {
    return PayrollContext{s,        form, *t.m, tax,    file,     record, record_number,
                          settings, pay,  feed, kToday, extra_tab};
  }

  void Keys(std::initializer_list<KeyEvent> ks) {
    for (const KeyEvent& e : ks) t.keys.Push(e);
  }
  void Type(std::string_view text) { t.keys.PushText(text); }
  void Repeat(const KeyEvent& e, int n) {
    for (int i = 0; i < n; ++i) t.keys.Push(e);
  }
  // Runs `fn` just before the next key queued from now on is pressed.
  void BeforeNextKey(std::function<void()> fn) { hooks.BeforeNextKey(std::move(fn)); }
  // Keeps the text of cells (row, col .. col + n - 1) as they are just before the next key.
  void Snap(std::string& out, int row, int col, int n) {
    BeforeNextKey([this, &out, row, col, n] { out = t.ScreenText(row, col, n); });
  }
  // The two lines of a message box, kept just before the key that closes it.
  void SnapBox(std::string& line1, std::string& line2) {
    BeforeNextKey([this, &line1, &line2] {
      line1 = Trim(t.ScreenText(12, 25, 32));
      line2 = Trim(t.ScreenText(13, 25, 32));
    });
  }

  // Runs the screen, which must end once its keys are used up.
  KeyCode Run() {
    PayrollContext ctx = Context();
    try {
      return ComputePayroll(ctx);
    } catch (const MachineHalt&) {
      ADD_FAILURE() << "Compute Payroll was still waiting for a key";
      return -1;
    }
  }

  // The two lines of a message box that Compute Payroll shows.
  struct Box {
    std::string line1, line2;
  };
  // Compute Payroll refuses the employee before it opens: it shows a box (closed with Enter) and
  // returns. Nothing is written, no window was drawn and the feed stays idle.
  Box RefusedOnOpening() {
    const std::string file = t.ReadFile("WAGELINE.TXT");
    Box box;
    std::string row4;
    SnapBox(box.line1, box.line2);
    Snap(row4, 4, 3, 76);
    Keys({test::keys::Enter()});
    EXPECT_EQ(Run(), Key::kNone);
    EXPECT_EQ(Trim(row4).find("Compute Payroll"), std::string::npos) << "no window";
    EXPECT_EQ(t.ReadFile("WAGELINE.TXT"), file);
    EXPECT_TRUE(feed.FeedIdle);
    return box;
  }
  // Ctrl-Enter is refused with a box (closed with Enter), and the screen stays until Esc: nothing
  // is written or handed to the feed, and the keyboard is free.
  Box CheckRefused() {
    const std::string file = t.ReadFile("WAGELINE.TXT");
    Box box;
    Keys({test::keys::CtrlEnter()});
    SnapBox(box.line1, box.line2);
    Keys({test::keys::Enter(), test::keys::Esc()});
    EXPECT_EQ(Run(), Key::kEsc);
    EXPECT_EQ(t.ReadFile("WAGELINE.TXT"), file);
    EXPECT_TRUE(feed.FeedIdle);
    EXPECT_TRUE(feed.PendingKeys.empty());
    EXPECT_FALSE(KeyboardMasked());
    return box;
  }

  // Ctrl-Enter books nothing because a write fails: the box (closed with Enter) and the end of
  // the pop-up's screen. The employee file is as it was, nothing is handed to the feed and the
  // keyboard is free.
  Box BookingFailed() {
    const std::string file = t.ReadFile("WAGELINE.TXT");
    Box box;
    Keys({test::keys::CtrlEnter()});
    SnapBox(box.line1, box.line2);
    Keys({test::keys::Enter()});
    EXPECT_EQ(Run(), Key::kCtrlEnter);
    EXPECT_EQ(t.ReadFile("WAGELINE.TXT"), file);
    EXPECT_TRUE(feed.FeedIdle) << "nothing is typed";
    EXPECT_TRUE(feed.PendingKeys.empty());
    EXPECT_FALSE(KeyboardMasked());
    return box;
  }

  std::string FileRecord(int k) {
    return t.ReadFile("WAGELINE.TXT").substr(static_cast<std::size_t>(k - 1) * 689, 689);
  }
  EmployeeRecord Stored(int k) {
    EmployeeRecord r;
    std::string bytes = FileRecord(k);
    std::copy(bytes.begin(), bytes.end(), r.bytes.begin());
    return r;
  }
  bool KeyboardMasked() { return (t.m->In(0x21) & 0x02) != 0; }

  static std::string Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return std::string(TrimRight(text));
  }
};

}  // namespace wl::payruntest
