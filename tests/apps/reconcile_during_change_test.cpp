// wlreport's reconciliation while a program changes the data files: a change that spans the
// journal and the employee file (here a paycheck booked into the totals) holds the data
// directory's update lock, and the reader waits for it, so that it never reads the journal's line
// without the record it stands for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "data/employee_file.h"
#include "data/records.h"
#include "data/settings_file.h"
#include "data_dir_lock.h"
#include "journal/journal_appender.h"
#include "journal/sample_paychecks.h"
#include "reports/report_command.h"
#include "support/test_machine.h"

namespace wl {
namespace {

std::string Bytes(const EmployeeRecord& r) { return std::string(r.bytes.begin(), r.bytes.end()); }

// Ann Lee with the totals of `paycheck` added, or with none.
EmployeeRecord Employee(const PaycheckEvent* paycheck) {
  EmployeeRecord r = TemplateRecord();
  r.Set(EmployeeField::FullName, "Ann Lee");
  r.Set(EmployeeField::Ssn, "111-11-1111");
  if (paycheck != nullptr) {
    const YtdAmounts added = paycheck->YtdAdded();
    for (std::size_t i = 0; i < kYtdItemCount; ++i)
      WriteYtd(r, kYtdFields[i], CentsToText(added[i]));
  }
  return r;
}

// What the reader reports when it reads while the change is between its two writes.
std::string ReconcileDuringTheChange(bool with_lock) {
  test::TestMachine t;
  const Date day{2026, 12, 22};
  const PaycheckEvent paycheck = test::SamplePaycheck(day, "111-11-1111", "Ann Lee", 50000);
  const EmployeeRecord before = Employee(nullptr);
  const EmployeeRecord after = Employee(&paycheck);
  t.WriteFile(kEmployeeFileName, Bytes(TemplateRecord()) + Bytes(before));
  const CompanySettings settings = DefaultSettings();
  t.WriteFile(kSettingsFileName, std::string(settings.bytes.begin(), settings.bytes.end()));

  std::string refusal;
  std::optional<DataDirLock> lock = DataDirLock::Take(t.dir.path(), "wageline", refusal);
  EXPECT_TRUE(lock.has_value()) << refusal;
  if (with_lock) t.m->dos().SetUpdateLock([&](bool take) { lock->Update(take); });

  std::atomic<bool> between{false};
  std::string report;
  std::thread reader([&] {
    while (!between) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string warning;
    const DataDirReadLock read = DataDirReadLock::Take(t.dir.path(), warning);
    std::ostringstream out, err;
    RunReportCommand({"--dir", t.dir.path().string(), "reconcile", "--year", "2026"}, out, err);
    report = out.str() + err.str() + warning;
  });
  Dos& dos = t.m->dos();
  const JournaledWrite written = WriteJournaled(dos, nullptr, JournalLine(paycheck), day, [&] {
    between = true;  // the journal holds the line; the record follows a moment later
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    auto h = dos.Open(kEmployeeFileName, OpenMode::kReadWrite);
    if (!h) return false;
    dos.Seek(h.value, kEmployeeRecordSize, SeekFrom::kStart);
    const std::string bytes = Bytes(after);
    auto w =
        dos.Write(h.value, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    dos.Close(h.value);
    return w.ok() && w.value == bytes.size();
  });
  reader.join();
  EXPECT_EQ(written, JournaledWrite::kDone);
  return report;
}

TEST(ReconcileDuringAChange, SeesTheChangeWholeOrNotAtAll) {
  const std::string report = ReconcileDuringTheChange(true);
  EXPECT_NE(report.find("No differences."), std::string::npos) << report;
}

// The same read without the lock is what the lock is for: the file is read without the change
// the journal already holds.
TEST(ReconcileDuringAChange, WithoutTheLockTheReaderSeesHalfTheChange) {
  const std::string report = ReconcileDuringTheChange(false);
  EXPECT_EQ(report.find("No differences."), std::string::npos) << report;
}

}  // namespace
}  // namespace wl
