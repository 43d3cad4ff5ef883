// The journal's line of a written check: appended before the record, holding what the check
// booked and the wages each tax was figured on; nothing booked without it, and taken back when the
// record then cannot be written. A paycheck is in the journal exactly when it is in the totals.
#include <gtest/gtest.h>

#include "data/employee_extras.h"
#include "data/record_journal.h"
#include "journal/journal_history.h"
#include "payrun/payrun_rig.h"

namespace wl::payruntest {
namespace {

namespace k = test::keys;

JournalContents JournalOf(PayrunRig& r) {
  return ParseJournal(r.t.FileExists("WAGELINE.JNL") ? r.t.ReadFile("WAGELINE.JNL") : "");
}

// What the journal says the employee's record holds.
YtdAmounts JournalTotals(PayrunRig& r, const std::string& key) {
  const JournalHistory h = BuildHistory(JournalOf(r));
  auto it = h.Employees.find(key);
  return it == h.Employees.end() ? YtdAmounts{} : it->second.Totals;
}

TEST(PaycheckJournal, TheExampleCheckIsJournaledAsBooked) {
  PayrunRig r;
  r.Keys({k::CtrlEnter()});
  EXPECT_EQ(r.Run(), Key::kCtrlEnter);
  const JournalContents j = JournalOf(r);
  ASSERT_TRUE(j.Skipped.empty());
  ASSERT_EQ(j.Entries.size(), 1u);
  const auto& p = std::get<PaycheckEvent>(j.Entries[0].Event);
  EXPECT_EQ(p.PayDate, (Date{2026, 12, 22}));
  EXPECT_EQ(p.Name, "Ann Lee");
  EXPECT_EQ(p.PayPeriod, 'W');
  EXPECT_EQ(p.Hours, (std::array<int32_t, 3>{4000, 0, 0}));
  EXPECT_EQ(p.Rates[0], 1000);
  EXPECT_EQ(p.TotalHours, 4000);
  EXPECT_EQ(p.GrossPay, 40000);
  EXPECT_EQ(p.GrossWages, 40000);
  EXPECT_EQ(p.NetPay, 32940);
  EXPECT_EQ(p.Fwh, 4000);
  EXPECT_EQ(p.Fica, 2480);
  EXPECT_EQ(p.CompanyFica, 2480);
  EXPECT_EQ(p.Mcare, 580);
  EXPECT_EQ(p.CompanyMcare, 580);
  EXPECT_EQ(p.SubjectWages[static_cast<std::size_t>(TaxItem::kFwh)], 40000);
  EXPECT_EQ(p.SubjectWages[static_cast<std::size_t>(TaxItem::kFica)], 40000);
  EXPECT_EQ(p.SubjectWages[static_cast<std::size_t>(TaxItem::kSwh)], 0) << "no state table";
  EXPECT_EQ(p.YtdBefore, (YtdAmounts{360000, 36000, 0, 0, 0, 0, 0, 22320, 5220}));
  EXPECT_EQ(p.LastPayDateBefore, "12/15/26");
  EXPECT_EQ(JournalTotals(r, EmployeeKey("", "Ann Lee")), RecordTotals(r.Stored(2)));
  // The check is the older file's first write: the employee gets a number, and the line has it.
  EXPECT_EQ(p.EmployeeNo, "0001");
  EXPECT_EQ(EmployeeNumber(r.Stored(2)), "0001");
  EXPECT_EQ(EmployeeNumber(r.record), "0001");
}

// The taxable part of each tax's wages under its yearly ceiling, as the computation taxed it.
TEST(PaycheckJournal, TaxableWagesStopAtTheYearlyCeilings) {
  CompanySettings company = Company();
  company.Set(S::FutaRate, "0.6");
  company.Set(S::FutaMax, "7000");
  company.Set(S::EmployerSuiRate, "2.7");
  company.Set(S::EmployerSuiMax, "184400");
  EmployeeRecord ann = AnnLee();
  ann.Set(F::YtdGross, "184200.00");
  ann.Set(F::PaySui, "Y");
  PayrunRig r({ann}, company);
  // A federal table with the 2026 social security wage base.
  TaxTable federal = FlatFederal();
  federal.SocialSecurityWageBase = 18450000;
  std::string error;
  const std::vector<uint8_t> file =
      BuildTaxFile("2026", {{"FD", 1, EncodeTaxModule(federal)}}, error);
  r.t.WriteFile("WAGELINE.DAT", std::string(file.begin(), file.end()));
  ASSERT_TRUE(LoadTaxModules(*r.t.m, r.tax));
  r.Keys({k::CtrlEnter()});
  EXPECT_EQ(r.Run(), Key::kCtrlEnter);
  const JournalContents j = JournalOf(r);
  const auto& p = std::get<PaycheckEvent>(j.Entries.at(0).Event);
  const auto taxable = [&](TaxItem t) { return p.TaxableWages[static_cast<std::size_t>(t)]; };
  const auto subject = [&](TaxItem t) { return p.SubjectWages[static_cast<std::size_t>(t)]; };
  EXPECT_EQ(subject(TaxItem::kFica), 40000);
  EXPECT_EQ(taxable(TaxItem::kFica), 30000) << "184,500.00 less the 184,200.00 of the year";
  EXPECT_EQ(p.Fica, 1860);
  EXPECT_EQ(taxable(TaxItem::kFuta), 0);
  EXPECT_EQ(p.Futa, 0);
  EXPECT_EQ(taxable(TaxItem::kSui), 20000);
  EXPECT_EQ(p.CompanySui, 540);
  EXPECT_EQ(taxable(TaxItem::kMcare), 40000);
}

TEST(PaycheckJournal, WithoutItsJournalLineNothingIsBooked) {
  PayrunRig r;
  Machine& m = *r.t.m;
  m.SetVector(
      0x24, m.AddHandler(0x2000, [](Machine&, Regs& regs) { regs.set_al(CriticalAction::kFail); }));
  // The record would be written in place; the journal's line needs room the disk does not have.
  r.BeforeNextKey([&] {
    std::uintmax_t used = 0;
    for (const auto& e : std::filesystem::directory_iterator(r.t.dir.path()))
      used += std::filesystem::file_size(e.path());
    m.dos().Drive('C').quota_bytes = used;
  });
  const PayrunRig::Box box = r.BookingFailed();
  EXPECT_EQ(box.line1, "Drive Not Ready");
  EXPECT_EQ(box.line2, "Please Try Again");
  EXPECT_TRUE(JournalOf(r).Entries.empty());
  EXPECT_EQ(r.record.Get(F::LastPayDate), "12/15/26");
}

// The line is in the journal when the record cannot be written: the void line after it takes it
// back, and when even that cannot be written it is owed, and written before the next line.
TEST(PaycheckJournal, ARecordThatCannotBeWrittenTakesItsLineBack) {
  PayrunRig r;
  ASSERT_TRUE(GiveEmployeeNumbers(r.file));  // the numbers are in the file before the check
  r.Select(2);
  r.BeforeNextKey([&] { r.t.m->dos().Close(*r.file.handle); });  // the record write fails
  EXPECT_EQ(r.BookingFailed().line1, "Drive Not Ready");
  const JournalContents j = JournalOf(r);
  ASSERT_EQ(j.Entries.size(), 2u);
  EXPECT_EQ(std::get<VoidEvent>(j.Entries[1].Event).LineId, j.Entries[0].Id);
  EXPECT_EQ(std::get<VoidEvent>(j.Entries[1].Event).EmployeeNo, "0001") << "as the line it takes back";
  const JournalHistory h = BuildHistory(JournalOf(r));
  ASSERT_EQ(h.Paychecks.size(), 1u);
  EXPECT_EQ(h.Paychecks[0].Fate, PaycheckFate::kVoided);
  EXPECT_EQ(h.Employees.count(EmployeeKey("", "Ann Lee")), 0u) << "the employee's totals unknown";
}

TEST(JournaledWrite, OwedLinesGoFirst) {
  PayrunRig r;
  Dos& dos = r.t.m->dos();
  r.t.m->SetVector(0x24, r.t.m->AddHandler(0x2000, [](Machine&, Regs& regs) {
    regs.set_al(CriticalAction::kFail);
  }));
  JournalBacklog backlog;
  const std::string line = JournalLine(ClearEvent{{2026, 12, 22}, 1});
  // The write fails, and so does the void line: it is owed.
  EXPECT_EQ(WriteJournaled(dos, &backlog, line, Date{2026, 12, 22},
                           [&] {
                             dos.Drive('C').write_protected = true;
                             return false;
                           }),
            JournaledWrite::kWriteFailed);
  ASSERT_EQ(backlog.Owed.size(), 1u);
  const std::string later = JournalLine(ClearEvent{{2026, 12, 23}, 1});
  EXPECT_EQ(AppendJournalLine(dos, &backlog, later), JournalAppend::kFailed);
  EXPECT_EQ(backlog.Owed.size(), 1u);
  dos.Drive('C').write_protected = false;
  EXPECT_EQ(AppendJournalLine(dos, &backlog, later), JournalAppend::kOk);
  EXPECT_TRUE(backlog.Owed.empty());
  EXPECT_EQ(r.t.ReadFile("WAGELINE.JNL"), line + VoidLineFor(line, {2026, 12, 22}) + later);
}

}  // namespace
}  // namespace wl::payruntest
