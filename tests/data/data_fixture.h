// Shared support of the data tests: employee files built from records, a machine whose critical
// errors fail as under the pop-up, and a frontend that keeps the screen as it was each time a key
// arrived, so that a scenario can look at every screen it went through.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/employee_file.h"
#include "data/records.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "support/test_machine.h"
#include "ui/screen.h"

namespace wl::datatest {

// Wraps the key queue and keeps a copy of video memory each time a key is delivered: the screen
// the program showed while it waited for that key.
class ProbeFrontend : public Frontend {
 public:
  explicit ProbeFrontend(test::KeyQueueFrontend& inner) : inner_(inner) {}
  void Wait(Machine& m, bool may_block) override {
    std::size_t before = inner_.Pending();
    inner_.Wait(m, may_block);
    if (inner_.Pending() < before)
      at_key.push_back(m.mem().ReadBytes(Linear(m.bios().VideoSegment(), 0), kScreenBytes));
  }
  void Bell() override { inner_.Bell(); }
  std::vector<std::string> at_key;

 private:
  test::KeyQueueFrontend& inner_;
};

// Text and attribute of cells of a saved screen (1-based row and column).
inline std::string Cells(const std::string& screen, int row, int col, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out.push_back(screen[CellOffset(row, col + i)]);
  return out;
}
inline uint8_t AttrOf(const std::string& screen, int row, int col) {
  return static_cast<uint8_t>(screen[CellOffset(row, col) + 1]);
}

inline EmployeeRecord Employee(std::string_view name, std::string_view ssn = "") {
  EmployeeRecord r = TemplateRecord();
  ApplyNewEmployeeSettings(r, "01/02/26");
  r.Set(EmployeeField::FullName, name);
  r.Set(EmployeeField::Ssn, ssn);
  return r;
}

inline std::string Bytes(const std::vector<EmployeeRecord>& records) {
  std::string out;
  for (const EmployeeRecord& r : records) out.append(r.bytes.data(), r.bytes.size());
  return out;
}

// The template followed by one employee per name; each employee's Ssn holds its number so that
// records with equal names can be told apart.
inline std::vector<EmployeeRecord> FileOf(const std::vector<std::string>& names) {
  std::vector<EmployeeRecord> out{TemplateRecord()};
  for (std::size_t i = 0; i < names.size(); ++i)
    out.push_back(Employee(names[i], std::to_string(i + 2)));
  return out;
}

inline std::vector<EmployeeRecord> Records(const std::string& bytes) {
  std::vector<EmployeeRecord> out;
  for (std::size_t at = 0; at + kEmployeeRecordSize <= bytes.size(); at += kEmployeeRecordSize) {
    EmployeeRecord r;
    std::copy_n(bytes.data() + at, kEmployeeRecordSize, r.bytes.data());
    out.push_back(r);
  }
  return out;
}

inline std::vector<std::string> Names(const std::string& bytes) {
  std::vector<std::string> out;
  for (const EmployeeRecord& r : Records(bytes))
    out.emplace_back(r.Trimmed(EmployeeField::FullName));
  return out;
}

// A machine on a temporary drive whose critical errors are answered with Fail, as the pop-up's
// disk-error handler does, so that a failing drive makes the DOS call fail without a prompt.
struct DataFixture : ::testing::Test {
  test::TestMachine t;
  Dos& dos = t.m->dos();
  EmployeeFile file{dos};

  DataFixture() {
    t.m->SetVector(
        0x24, t.m->AddHandler(0x2000, [](Machine&, Regs& r) { r.set_al(CriticalAction::kFail); }));
  }
  ~DataFixture() override { CloseEmployeeFile(file); }

  void WriteEmployees(const std::vector<EmployeeRecord>& records, const std::string& tail = "") {
    t.WriteFile(kEmployeeFileName, Bytes(records) + tail);
  }
  std::string FileBytes() const { return t.ReadFile(kEmployeeFileName); }
  bool TempFileLeft() const {
    for (const auto& e : std::filesystem::directory_iterator(t.dir.path()))
      if (e.path().filename() != kEmployeeFileName) return true;
    return false;
  }
  void ResetDrive() { dos.Drive('C') = DriveState{t.dir.path(), false, false, std::nullopt}; }
  // Room for exactly `free_bytes` more bytes on drive C:.
  void SetFreeSpace(uint64_t free_bytes) {
    uint64_t used = 0;
    for (const auto& e : std::filesystem::directory_iterator(t.dir.path())) used += e.file_size();
    dos.Drive('C').quota_bytes = used + free_bytes;
  }
};

}  // namespace wl::datatest
