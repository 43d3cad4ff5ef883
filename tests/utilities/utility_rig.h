// A machine for running the two utilities: both programs registered, two floppy directories that
// can be mapped as A: and B:, and a copy of the screen at every key press (what the user saw when
// pressing it).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/records.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "support/test_machine.h"
#include "utilities/utilities.h"

namespace wl::test {

// The video memory of one moment, first 25 rows.
struct Shot {
  std::string video;
  std::string Text(int row, int col, int n) const {
    std::string out;
    for (int i = 0; i < n; ++i)
      out.push_back(video[static_cast<std::size_t>((row - 1) * 160 + (col - 1 + i) * 2)]);
    return out;
  }
  uint8_t Attr(int row, int col) const {
    return static_cast<uint8_t>(video[static_cast<std::size_t>((row - 1) * 160 + (col - 1) * 2 + 1)]);
  }
  bool Contains(std::string_view text) const {
    for (int r = 1; r <= 25; ++r)
      if (Text(r, 1, 80).find(text) != std::string::npos) return true;
    return false;
  }
};

struct UtilityRig {
  TestMachine t;
  TempDir floppy_a, floppy_b;
  std::vector<Shot> shots;                   // one per key press, in order
  std::map<int, std::function<void()>> at_key;  // runs when key i (0-based) is pressed
  // Keys typed only once a text shows on the screen, in order: the copy loop of WLBACK drops
  // every key but Esc, so a key meant for a later box must wait until that box is up.
  std::deque<std::pair<std::string, std::vector<KeyEvent>>> when_shown;

  explicit UtilityRig(Adapter adapter = Adapter::kVga, int rows = 25) : t(adapter, rows) {
    t.keys.idle_limit = 100;
    Dos& dos = t.m->dos();
    dos.RegisterProgram("WLBACK", WlbackProgram());
    dos.RegisterProgram("WLCLEAR", WlclearProgram());
    FarPtr bios9 = t.m->Vector(9);
    t.m->SetVector(9, t.m->AddHandler(0x9F00, [this, bios9](Machine& m, Regs& r) {
      shots.push_back(Shot{Video()});
      auto it = at_key.find(static_cast<int>(shots.size()) - 1);
      if (it != at_key.end()) it->second();
      m.CallFar(bios9, r);
    }));
    FarPtr bios8 = t.m->Vector(8);
    t.m->SetVector(8, t.m->AddHandler(0x9F00, [this, bios8](Machine& m, Regs& r) {
      m.CallFar(bios8, r);
      if (!when_shown.empty() && Shot{Video()}.Contains(when_shown.front().first)) {
        for (const KeyEvent& k : when_shown.front().second) t.keys.Push(k);
        when_shown.pop_front();
      }
    }));
  }

  Dos& dos() { return t.m->dos(); }
  void MapA() { dos().Drive('A').dir = floppy_a.path(); }
  void MapB() { dos().Drive('B').dir = floppy_b.path(); }
  void Keys(std::initializer_list<KeyEvent> ks) {
    for (const KeyEvent& k : ks) t.keys.Push(k);
  }
  void When(std::string text, std::vector<KeyEvent> ks) {
    when_shown.emplace_back(std::move(text), std::move(ks));
  }

  // Runs the program; it must end once its keys are used up, all of them used.
  int Run(std::string_view name) {
    int code = 0;
    try {
      code = dos().Exec(name, "");
    } catch (const MachineHalt&) {
      ADD_FAILURE() << name << " was still waiting for a key";
    }
    EXPECT_TRUE(t.keys.Empty()) << name << " ended with keys left over";
    EXPECT_TRUE(when_shown.empty()) << "never shown: " << when_shown.front().first;
    return code;
  }

  std::string Video() const {
    return t.m->mem().ReadBytes(Linear(t.m->bios().VideoSegment(), 0), 4000);
  }
  const Shot& ShotAt(std::size_t i) {
    static const Shot kNone{std::string(4000, '\0')};
    EXPECT_LT(i, shots.size());
    return i < shots.size() ? shots[i] : kNone;
  }
  bool AnyShotContains(std::string_view text) const {
    for (const Shot& s : shots)
      if (s.Contains(text)) return true;
    return false;
  }

  static std::string ReadHost(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void WriteHost(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::set<std::string> Names(const TempDir& d) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(d.path()))
      out.insert(e.path().filename().string());
    return out;
  }

  // DOS gets back a blank screen in attribute 7 with the cursor at (1, 1) and switched on, and
  // interrupt 24h points at DOS's own handler again.
  void ExpectPlainExit(int rows = 25) {
    uint16_t seg = t.m->bios().VideoSegment();
    int wrong = 0;
    for (int i = 0; i < rows * 80; ++i) {
      uint16_t off = static_cast<uint16_t>(i * 2);
      if (t.m->mem().Peek8(seg, off) != ' ' || t.m->mem().Peek8(seg, off + 1) != 0x07) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "cells not blank in attribute 7";
    EXPECT_EQ(t.m->mem().Peek16(Bda::kSeg, Bda::kCursorPos), 0) << "cursor at (1, 1)";
    EXPECT_EQ(t.m->mem().Peek8(Bda::kSeg, Bda::kCursorShape + 1) & 0x20, 0) << "cursor on";
    EXPECT_EQ(t.m->Vector(0x24), t.m->dos().DefaultCriticalHandler());
  }
};

// Bytes of a run of records, and one employee record with every year-to-date field and its
// copy filled, the 7-character ones above 10,000.00 (with high characters).
inline std::string FileOf(const std::vector<EmployeeRecord>& recs) {
  std::string out;
  for (const EmployeeRecord& r : recs) out.append(r.bytes.data(), r.bytes.size());
  return out;
}

inline EmployeeRecord PaidEmployee(std::string_view name, int seed) {
  EmployeeRecord r = TemplateRecord();
  ApplyNewEmployeeSettings(r, "01/02/26");
  r.Set(EmployeeField::FullName, name);
  for (std::size_t i = 0; i < kYtdFields.size(); ++i) {
    const int n = static_cast<int>(i);
    EXPECT_TRUE(WriteYtd(r, kYtdFields[i], std::to_string(seed * 10000 + n * 1000 + n) + ".25"));
    EXPECT_TRUE(WriteYtd(r, kPrevYtdFields[i], std::to_string(seed * 9000 + n * 1000) + ".50"));
  }
  r.Set(EmployeeField::PrevLastPayDate, "12/08/26");
  r.Set(EmployeeField::LastPayDate, "12/15/26");
  r.Set(EmployeeField::Rate1Hours, "40");
  r.bytes[kEmployeeRecordSize - 1] = static_cast<char>(0x80 + seed);  // a Reserved byte
  return r;
}

}  // namespace wl::test
