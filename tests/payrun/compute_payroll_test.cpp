// The Compute Payroll screen and its adjustment screen, driven by keys on the virtual clock.
#include "payrun/compute_payroll.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "data/settings_file.h"
#include "journal/journal_appender.h"
#include "journal/journal_format.h"
#include "payrun_rig.h"
#include "tax/tax_source.h"
#include "ui/cp437.h"
#include "ui/form_engine.h"

namespace wl::payruntest {
namespace {

namespace k = test::keys;

// Slots of the entries.
constexpr int kAdjust1Amount = 5;
constexpr int kAdjust2Amount = 8;

// Moves from slot 0 to `slot` with Down (which never opens the adjustment screen).
void Down(PayrunRig& r, int slot) { r.Repeat(k::Down(), slot); }

TEST(ComputePayrollScreen, OpensWithTheWindowTheRatesAndTheSummary) {
  EmployeeRecord ann = AnnLee();
  ann.Set(F::PayRate2, "15.5");
  ann.Set(F::CommissionPct, "7.5");
  ann.Set(F::YearlySalary, "0");
  PayrunRig r({ann});
  std::string title, rate1, rate2, rate3, commission, salary, entry, gross, fica, hint, cancel;
  std::string line13, line20;
  r.Snap(title, 4, 3, 76);
  r.Snap(rate1, 6, 55, 18);
  r.Snap(rate2, 7, 55, 18);
  r.Snap(rate3, 8, 55, 18);
  r.Snap(commission, 9, 54, 19);
  r.Snap(salary, 10, 51, 22);
  r.Snap(entry, 6, 4, 23);
  r.Snap(gross, 14, 4, 17);
  r.Snap(fica, 16, 4, 17);
  r.Snap(cancel, 21, 4, 10);
  r.Snap(hint, 21, 59, 19);
  r.Snap(line13, 13, 3, 76);
  r.Snap(line20, 20, 3, 76);
  r.Keys({k::Esc()});
  EXPECT_EQ(r.Run(), Key::kEsc);
  EXPECT_EQ(PayrunRig::Trim(title), "Compute Payroll for Ann Lee");
  EXPECT_EQ(rate1, "Payrate 1 $ 10.00 ");
  EXPECT_EQ(rate2, "Payrate 2 $ 15.5  ");
  EXPECT_EQ(rate3, "Payrate 3 $       ");
  EXPECT_EQ(commission, "Commission % 7.5   ");
  EXPECT_EQ(salary, "Yearly Salary $ 0     ");
  EXPECT_EQ(entry, "Payrate 1 Hours: 40    ");
  EXPECT_EQ(gross, "Gross  $   400.00");
  // Gross, FWH, then FICA on the third row.
  EXPECT_EQ(fica, "FICA   $   -24.80");
  EXPECT_EQ(cancel, "Esc-Cancel");
  EXPECT_EQ(hint, WriteCheckHint());
  EXPECT_EQ(line13, std::string(76, cp437::kHorizontal));
  EXPECT_EQ(line20, std::string(76, cp437::kHorizontal));
}

TEST(ComputePayrollScreen, RefusesToOpenWithoutPayPeriodNameOrSettings) {
  struct Case {
    const char* period;
    bool settings;
    const char* line1;
    const char* line2;
    const char* name = "Ann Lee";
  };
  for (const Case& c :
       {Case{" ", true, "No Pay Period Set For", "This Employee."},
        Case{"X", true, "No Pay Period Set For", "This Employee."},
        Case{"W", false, "Press Ctrl-U To Set Up", "Wageline First."},
        // Tillbox would refuse a check without a payee after it was booked.
        Case{"W", true, "This Employee Has No Name:", "Please Enter It First.", ""}}) {
    EmployeeRecord ann = AnnLee();
    ann.Set(F::PayPeriod, c.period);
    ann.Set(F::FullName, c.name);
    SCOPED_TRACE(c.line1);
    PayrunRig r({ann}, Company(), c.settings);
    const PayrunRig::Box box = r.RefusedOnOpening();
    EXPECT_EQ(box.line1, c.line1);
    EXPECT_EQ(box.line2, c.line2);
  }
}

// A damaged line of WAGELINE.EMX blocks paying the employee it names (and, when its number
// cannot be read, those without a readable line), and no one else.
TEST(ComputePayrollScreen, ADamagedCompanionLineBlocksOnlyItsEmployee) {
  auto line = [](std::string_view no, bool damaged) {
    JournalLineWriter w('E');
    w.Text("no", no).Text("later.key", "1");
    std::string text = w.Finish();
    if (damaged) text[text.size() - 4] ^= 1;
    return text;
  };
  struct Case {
    const char* number;
    bool blocked;
  } cases[] = {{"0002", true}, {"0003", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EmployeeRecord ann = AnnLee();
    ann.Set(F::EmployeeNo, c.number);
    PayrunRig r({ann});
    r.t.WriteFile("WAGELINE.EMX", line("0003", false) + line("0002", true));
    if (c.blocked) {
      const PayrunRig::Box box = r.RefusedOnOpening();
      EXPECT_EQ(box.line1, "WAGELINE.EMX Line 2 Damaged:");
      EXPECT_EQ(box.line2, "Check This Employee's Extras");
    } else {
      r.Keys({k::Esc()});
      EXPECT_EQ(r.Run(), Key::kEsc) << "the screen opens";
    }
  }
}

TEST(ComputePayrollScreen, AllBlankEntriesPayNothingAndTheCheckIsAllowed) {
  EmployeeRecord ann = AnnLee();
  ann.Set(F::Rate1Hours, "");
  PayrunRig r({ann});
  std::string summary;
  r.Snap(summary, 14, 3, 76);
  r.Keys({k::CtrlEnter()});
  EXPECT_EQ(r.Run(), Key::kCtrlEnter);
  EXPECT_EQ(summary, std::string(76, ' '));
  EXPECT_EQ(r.pay.NetPay, 0);
  EXPECT_FALSE(r.feed.FeedIdle);
  EXPECT_EQ(SplitLines(r.feed.PendingKeys).size(), 4u);  // gross 0.00 and three YTD lines
  EXPECT_NE(r.feed.PendingKeys.find("\x13Payroll:Gross\tYTD Gross Wages $3600.00  \t0.00\r"),
            std::string::npos);
  EXPECT_EQ(r.Stored(2).Get(F::LastPayDate), kToday);
}

TEST(ComputePayrollScreen, ExampleCheckIsBookedWrittenAndHandedOver) {
  PayrunRig r;
  r.Keys({k::CtrlEnter()});
  EXPECT_EQ(r.Run(), Key::kCtrlEnter);
  EXPECT_EQ(r.feed.PendingKeys, ExampleCheck());
  EXPECT_EQ(r.feed.FeedLen, static_cast<int>(ExampleCheck().size()) + 1);
  EXPECT_EQ(r.feed.FeedPos, 1);
  EXPECT_FALSE(r.feed.FeedIdle);
  EXPECT_TRUE(r.KeyboardMasked());
  const EmployeeRecord stored = r.Stored(2);
  EXPECT_EQ(stored, r.record);
  EXPECT_EQ(stored.Get(F::YtdGross), "4000.00  ");
  EXPECT_EQ(stored.Get(F::PrevYtdGross), "3600.00  ");
  EXPECT_EQ(stored.Get(F::PrevLastPayDate), "12/15/26");
}

TEST(ComputePayrollScreen, NegativeNetIsRefusedUntilCorrected) {
  EmployeeRecord ann = AnnLee();
  ann.Set(F::Rate1Hours, "");
  PayrunRig r({ann});
  Down(r, kAdjust1Amount);
  r.Type("-.01");
  std::string line1, line2, after;
  r.Keys({k::CtrlEnter()});
  r.SnapBox(line1, line2);
  r.Keys({k::Enter()});  // closes the message
  r.Snap(after, 11, 21, 8);
  r.Keys({k::CtrlBackspace(), k::CtrlEnter()});
  EXPECT_EQ(r.Run(), Key::kCtrlEnter);
  EXPECT_EQ(line1, "You Cannot Write A Check");
  EXPECT_EQ(line2, "For A Negative Amount.");
  EXPECT_EQ(after, "-.01    ") << "editing goes on in the same entry";
  EXPECT_EQ(r.pay.NetPay, 0);
  EXPECT_FALSE(r.feed.FeedIdle);
  EXPECT_EQ(r.Stored(2).Get(F::Adjust1Amount), "        ");
}

struct TitleCase {
  const char* name;
  const char* amount;
  const char* gross_net;  // typed into "Gross or Net"; empty keeps the "G" of the record
  const char* title;
  bool tax_answers;
};

class AdjustmentScreen : public ::testing::TestWithParam<TitleCase> {};

TEST_P(AdjustmentScreen, OpensFromGrossOrNetWithItsTitle) {
  const TitleCase& c = GetParam();
  PayrunRig r;
  Down(r, kAdjust1Amount);
  r.Type(c.amount);
  r.Keys({k::Enter()});
  r.Type(c.gross_net);
  r.Keys({k::Enter()});
  std::string title, category, fwh, mcare;
  r.Snap(title, 6, 18, 46);
  r.Snap(category, 9, 19, 10);
  r.Snap(fwh, 11, 19, 19);
  r.Snap(mcare, 14, 41, 16);
  r.Keys({k::Esc(), k::Esc()});
  EXPECT_EQ(r.Run(), Key::kEsc);
  EXPECT_EQ(PayrunRig::Trim(title), c.title);
  EXPECT_EQ(category, "Category: ");
  EXPECT_EQ(fwh == "Adjust FWH (Y/N): Y", c.tax_answers) << fwh;
  EXPECT_EQ(mcare == "MCARE (Y/N): Y  ", c.tax_answers) << mcare;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdjustmentScreen,
    ::testing::Values(TitleCase{"Gross", "25", "", "Add $ 25.00 to Gross wages", true},
                      TitleCase{"Net", "25", "N", "Add $ 25.00 to Net wages", false},
                      TitleCase{"NetDeduction", "-10.5", "N", "Deduct $ 10.50 from Net wages",
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

// The record with a first adjustment of 25.00 already entered in the last payroll.
EmployeeRecord WithAdjustment(const char* amount) {
  EmployeeRecord ann = AnnLee();
  ann.Set(F::Adjust1Amount, amount);
  ann.Set(F::Adjust1Category, "Payroll:Gross Holiday Pay");
  return ann;
}

TEST(AdjustmentScreen, DoesNotOpenWithDownOrForANothingAmount) {
  struct Case {
    const char* amount;
    bool with_down;
  };
  for (const Case& c : {Case{"25", true}, Case{"0", false}, Case{"0.00", false}}) {
    PayrunRig r({WithAdjustment(c.amount)});
    if (c.with_down) {
      Down(r, 7);
    } else {
      Down(r, 6);
      r.Keys({k::Enter()});
    }
    std::string row6;
    r.Snap(row6, 6, 17, 48);
    r.Type("Bonus");
    r.Keys({k::CtrlEnter()});
    EXPECT_EQ(r.Run(), Key::kCtrlEnter) << c.amount;
    EXPECT_EQ(row6.find("wages"), std::string::npos) << c.amount << ": " << row6;
    EXPECT_EQ(TrimRight(r.Stored(2).Get(F::Adjust1Desc)), "Bonus") << c.amount;
    EXPECT_EQ(TrimRight(r.Stored(2).Get(F::Adjust1Category)), "Payroll:Gross Holiday Pay");
  }
}

TEST(AdjustmentScreen, AnswersStandAfterEscAndReachTheFileWithTheCheck) {
  PayrunRig r({WithAdjustment("25")});
  Down(r, 6);
  r.Keys({k::Tab()});  // TAB into "Desc" opens the screen too
  std::string category;
  r.Snap(category, 9, 29, 19);
  r.Keys({k::CtrlBackspace()});
  r.Type("Payroll:Bonus");
  r.Keys({k::Tab(), test::Ascii('n')});  // FWH
  r.Repeat(k::Down(), 7);
  r.Type("N");  // MCARE
  r.Keys({k::Esc()});
  r.Type("Holiday");
  r.Keys({k::CtrlEnter()});
  EXPECT_EQ(r.Run(), Key::kCtrlEnter);
  EXPECT_EQ(category, "Payroll:Gross Holid") << "cut to 19 characters";
  const EmployeeRecord stored = r.Stored(2);
  EXPECT_EQ(stored.Get(F::Adjust1Category), "Payroll:Bonus" + std::string(17, ' '));
  EXPECT_EQ(stored.Word(F::Adjust1TaxMask), TaxBit::kFwh | TaxBit::kMcare);
  // Not a gross-wages category: the 25.00 is paid but not counted in the year's gross.
  EXPECT_EQ(stored.Get(F::YtdGross), "4000.00  ");
  EXPECT_NE(r.feed.PendingKeys.find("\rPayroll:Bonus\tHoliday\t25.00\r"), std::string::npos);
}

TEST(AdjustmentScreen, CategoryIsKeptAt19CharactersPaddedTo30) {
  PayrunRig r({WithAdjustment("25")});
  Down(r, 6);
  r.Keys({k::Enter(), k::CtrlEnter(), k::CtrlEnter()});
  EXPECT_EQ(r.Run(), Key::kCtrlEnter);
  EXPECT_EQ(r.Stored(2).Get(F::Adjust1Category), "Payroll:Gross Holid" + std::string(11, ' '));
  // A gross-wages category: the year's gross takes the adjustment.
  EXPECT_EQ(r.Stored(2).Get(F::YtdGross), "4025.00  ");
}

TEST(ComputePayrollScreen, EnterOnTheLastEntryWritesTheLastChange) {
  EmployeeRecord ann = AnnLee();
  ann.Set(F::Adjust2Amount, "5");
  ann.Set(F::Adjust2Desc, "Old");
  PayrunRig r({ann});
  r.Keys({k::Up()});  // from the first entry to the last, without the adjustment screen
  r.Keys({k::CtrlBackspace()});
  r.Type("Tools");
  r.Keys({k::Enter()});
  EXPECT_EQ(r.Run(), Key::kCtrlEnter);
  EXPECT_NE(r.feed.PendingKeys.find("\tTools\t5.00\r"), std::string::npos) << r.feed.PendingKeys;
  EXPECT_EQ(TrimRight(r.Stored(2).Get(F::Adjust2Desc)), "Tools");
}

TEST(ComputePayrollScreen, ChangedHoursAreComputedBeforeTheCheck) {
  PayrunRig r;
  r.Keys({k::CtrlBackspace()});
  r.Type("20");
  r.Keys({k::Tab()});
  std::string gross;
  r.Snap(gross, 14, 4, 17);
  r.Keys({k::F(10)});
  EXPECT_EQ(r.Run(), Key::kCtrlEnter);
  EXPECT_EQ(gross, "Gross  $   200.00");
  EXPECT_EQ(SplitTotal(r.feed.PendingKeys), 20000 - 2000 - 1240 - 290);
  EXPECT_EQ(r.Stored(2).Get(F::Rate1Hours), "20    ");
}

TEST(ComputePayrollScreen, EscLeavesTheFileByteForByte) {
  PayrunRig r({WithAdjustment("25")});
  const std::string before = r.t.ReadFile("WAGELINE.TXT");
  r.Type("12");
  Down(r, 6);
  r.Keys({k::Enter()});  // the adjustment screen
  r.Type("Changed");
  r.Keys({k::Tab(), test::Ascii('N'), k::CtrlEnter()});
  r.Keys({k::Esc()});
  EXPECT_EQ(r.Run(), Key::kEsc);
  EXPECT_EQ(r.t.ReadFile("WAGELINE.TXT"), before);
  EXPECT_TRUE(r.feed.FeedIdle);
  EXPECT_FALSE(r.KeyboardMasked());
}

TEST(ComputePayrollScreen, ScreenUnderneathComesBack) {
  PayrunRig r;
  for (int row = 1; row <= 25; ++row)
    PutText(r.s, std::string(80, static_cast<char>('a' + row)), row, 1, static_cast<uint8_t>(row));
  const std::string before = r.t.m->mem().ReadBytes(Linear(0xB800, 0), 4000);
  r.Keys({k::Esc()});
  EXPECT_EQ(r.Run(), Key::kEsc);
  EXPECT_EQ(r.t.m->mem().ReadBytes(Linear(0xB800, 0), 4000), before);
}

// A year-to-date amount that would pass its limit, one whose high character is damaged, or a pay
// that does not fit (28634 hours at 15.00 would wrap to a gross of 13.27): the check is refused
// with a message, nothing is written and the screen stays.
TEST(ComputePayrollScreen, YearToDateOverflowOrDamageOrPayThatDoesNotFitWritesNothing) {
  struct Case {
    const char* what;
    std::function<void(EmployeeRecord&)> setup;
    const char* line1;
    const char* line2;
  } cases[] = {
      {"overflow",
       [](EmployeeRecord& e) {
         ASSERT_TRUE(WriteYtd(e, F::YtdFwh, "359990.00"));  // 40.00 more passes 359999.99
       },
       "Year-To-Date Total Too", "Large For Its Field."},
      {"damaged", [](EmployeeRecord& e) { e.bytes[Def(F::YtdHigh).offset + 6] = '*'; },
       "Year-To-Date Totals Damaged For", "Ann Lee"},
      {"a pay that does not fit",
       [](EmployeeRecord& e) {
         e.Set(F::PayRate1, "15.00");
         e.Set(F::Rate1Hours, "28634");
       },
       "Pay Amount Too Large", "Please Check The Entries."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRecord ann = AnnLee();
    c.setup(ann);
    PayrunRig r({ann});
    const PayrunRig::Box box = r.CheckRefused();
    EXPECT_EQ(box.line1, c.line1);
    EXPECT_EQ(box.line2, c.line2);
  }
}

// A state or local table whose module is damaged is named, and no check goes out without its
// tax; an unknown table still gives its line with 0.00 and the check.
TEST(ComputePayrollScreen, DamagedTaxTableIsNamedAndWritesNothing) {
  struct Case {
    const char* what;
    F table_field;
    const char* code;
    std::string line1;  // empty: the check is written
  } cases[] = {
      {"state", F::SwhTable, "CA", "Tax Table CA Is Damaged"},
      {"local", F::Lwh1Table, "7", "Tax Table 07 Is Damaged"},
      {"unknown state", F::SwhTable, "ZZ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRecord ann = AnnLee();
    ann.Set(c.table_field, c.code);
    ann.Set(F::SwhFilingStatus, "S");
    PayrunRig r({ann});
    // The file on the disk now holds CA and 07 with their signatures overwritten.
    TaxTable state;
    state.Kind = TaxKind::kStateOfFederal;
    std::vector<uint8_t> bad = EncodeTaxModule(state);
    bad[0] = 'X';
    std::string error;
    std::vector<uint8_t> dat = BuildTaxFile(
        "2026", {{"FD", 1, EncodeTaxModule(FlatFederal())}, {"CA", 1, bad}, {"07", 1, bad}}, error);
    r.t.WriteFile("WAGELINE.DAT", std::string(dat.begin(), dat.end()));
    if (c.line1.empty()) {
      r.Keys({k::CtrlEnter()});
      EXPECT_EQ(r.Run(), Key::kCtrlEnter);
      EXPECT_FALSE(r.feed.PendingKeys.empty());
      continue;
    }
    const PayrunRig::Box box = r.CheckRefused();
    EXPECT_EQ(box.line1, c.line1);
    EXPECT_EQ(box.line2, "Please Check WAGELINE.DAT");
  }
}

TEST(ComputePayrollScreen, FailedBookingTypesNothingAndEndsThePopUp) {
  PayrunRig r;
  // The pop-up answers critical errors with Fail; the drive refuses the write.
  Machine& m = *r.t.m;
  m.SetVector(
      0x24, m.AddHandler(0x2000, [](Machine&, Regs& regs) { regs.set_al(CriticalAction::kFail); }));
  r.BeforeNextKey([&m] { m.dos().Drive('C').write_protected = true; });
  const PayrunRig::Box box = r.BookingFailed();
  EXPECT_EQ(box.line1, "Drive Not Ready");
  EXPECT_EQ(box.line2, "Please Try Again");
  EXPECT_EQ(r.record.Get(F::LastPayDate), "12/15/26") << "the buffer is not booked either";
}

// A journal at its largest size takes no paycheck: nothing is booked or typed, and the box says
// what it is instead of a drive that is not ready.
TEST(ComputePayrollScreen, AFullJournalSaysSoAndBooksNothing) {
  // An employee with a number already, so that nothing at all is written (an older record would
  // get its number at this first write, before the journal refuses the paycheck).
  EmployeeRecord ann = AnnLee();
  ann.Set(F::EmployeeNo, EmployeeNoText(1));
  PayrunRig r({ann});
  r.t.WriteFile("WAGELINE.JNL", "");
  std::filesystem::resize_file(r.t.File("WAGELINE.JNL"), kMaxJournalBytes);
  const PayrunRig::Box box = r.BookingFailed();
  EXPECT_EQ(box.line1, "The Journal Is Full (2 GiB):");
  EXPECT_EQ(box.line2, "No Check Was Written");
  EXPECT_EQ(r.record.Get(F::LastPayDate), "12/15/26");
  EXPECT_EQ(std::filesystem::file_size(r.t.File("WAGELINE.JNL")), kMaxJournalBytes);
}

TEST(ComputePayrollScreen, DeductionThatRoundsToNothingHasNoLine) {
  EmployeeRecord ann = AnnLee();
  ann.Set(F::Rate1Hours, "0.4");  // 4.00 gross
  ann.Set(F::EmployeeDed1, "0.1%");
  ann.Set(F::EmployeeDed1Acct, "MED");
  ann.Set(F::EmployeeDed2, "50%");
  ann.Set(F::EmployeeDed2Acct, "UNION");
  PayrunRig r({ann});
  r.Keys({k::CtrlEnter()});
  EXPECT_EQ(r.Run(), Key::kCtrlEnter);
  EXPECT_EQ(r.feed.PendingKeys.find("[Payroll-MED]"), std::string::npos);
  EXPECT_NE(r.feed.PendingKeys.find("\r[Payroll-UNION]\tUNION \t-2.00\r"), std::string::npos);
}

TEST(ComputePayrollScreen, StateTableGivesItsLineAndTheSummaryItsRow) {
  EmployeeRecord ann = AnnLee();
  ann.Set(F::SwhTable, "CA");
  ann.Set(F::SwhFilingStatus, "S");
  PayrunRig r({ann});
  std::string swh;
  r.Snap(swh, 18, 4, 17);
  r.Keys({k::CtrlEnter()});
  EXPECT_EQ(r.Run(), Key::kCtrlEnter);
  EXPECT_EQ(swh, "SWH    $    -4.00");
  EXPECT_NE(r.feed.PendingKeys.find("\r[Payroll-SWHCA]\tYTD State Tax   $4.00   \t-4.00\r"),
            std::string::npos);
  EXPECT_EQ(SplitTotal(r.feed.PendingKeys), 32940 - 400);
}

// A state table that refuses the employee's inputs: the screen names the field when it opens
// and again on Ctrl-Enter, and writes no check.
TEST(ComputePayrollScreen, ARefusedStateInputIsNamedAndNoCheckIsWritten) {
  EmployeeRecord ann = AnnLee();
  ann.Set(F::SwhTable, "PS");
  ann.Set(F::SwhFilingStatus, "S");
  PayrunRig r({ann});
  TaxSource program;
  SourceError error;
  ASSERT_TRUE(
      ParseTaxSource("code PS\nkind state-program\nstatuses AB\nhint status A or B\n"
                     "mul r0 wages 1%\n",
                     "ps.txt", program, error))
      << error.Text();
  std::string message;
  std::vector<uint8_t> file = BuildTaxFile(
      "2026",
      {{"FD", 1, EncodeTaxModule(FlatFederal())}, {"PS", 1, EncodeTaxModule(program.Table)}},
      message);
  r.t.WriteFile("WAGELINE.DAT", std::string(file.begin(), file.end()));
  TaxModules fresh;
  fresh.ParamSeg = r.tax.ParamSeg;
  r.tax = fresh;
  ASSERT_TRUE(LoadTaxModules(*r.t.m, r.tax));
  const std::string before = r.t.ReadFile("WAGELINE.TXT");

  std::string open1, open2, write1, write2;
  r.SnapBox(open1, open2);
  r.Keys({k::Enter()});  // closes the box shown on opening
  r.Keys({k::CtrlEnter()});
  r.SnapBox(write1, write2);
  r.Keys({k::Enter(), k::Esc()});
  EXPECT_EQ(r.Run(), Key::kEsc);
  EXPECT_EQ(open1, "Check Filing Status For PS:");
  EXPECT_EQ(open2, "A or B");
  EXPECT_EQ(write1, open1);
  EXPECT_EQ(write2, open2);
  EXPECT_EQ(r.t.ReadFile("WAGELINE.TXT"), before) << "nothing booked";
  EXPECT_TRUE(r.feed.FeedIdle);
}

TEST(ComputePayrollScreen, UnreadableSettingsAreReportedNotTakenAsBlank) {
  PayrunRig r;
  // Every file handle in use: the settings file is there but cannot be opened.
  Dos& dos = r.t.m->dos();
  while (dos.Open("WAGELINE.DAT", OpenMode::kRead)) {
  }
  std::string line1, line2;
  r.SnapBox(line1, line2);
  r.Keys({k::Enter()});
  EXPECT_EQ(r.Run(), 0);
  EXPECT_EQ(line1, "Drive Not Ready");
  EXPECT_EQ(line2, "Please Try Again");
  EXPECT_TRUE(r.feed.FeedIdle);
}

TEST(ComputePayrollScreen, TabPrefixComesFromTheHostCursor) {
  struct Case {
    int row, col;
    const char* extra;
    const char* start;
  };
  for (const Case& c : {Case{7, 17, "", "Ann Lee\t\t\tAnn"}, Case{5, 52, "", "\tAnn Lee\t\t\tAnn"},
                        Case{21, 4, "\t", "\t\tAnn Lee\t\t\t\tAnn"}}) {
    PayrunRig r;
    r.extra_tab = c.extra;
    MoveCursor(r.s, c.row, c.col);
    r.Keys({k::CtrlEnter()});
    EXPECT_EQ(r.Run(), Key::kCtrlEnter);
    const std::string start = c.start;
    EXPECT_EQ(r.feed.PendingKeys.substr(0, start.size()), start) << c.row << "," << c.col;
    EXPECT_EQ(CursorRow(r.s), c.row) << "the cursor is left where the host had it";
  }
}

}  // namespace
}  // namespace wl::payruntest
