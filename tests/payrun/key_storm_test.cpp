// A storm of random keys over the whole road of a paycheck: WAGELINE resident with its own
// screens over the host TILLBOX, keys pressed at random moments (while the host shows its
// screens, in the pop-up, and while a check is being typed with the keyboard locked). Every check
// that WAGELINE books and hands to the key feeder must end up in the host's register, unless the
// host stopped it with a question (the stopped-check notice tells the user then), and at the end
// the keyboard must still work: a few Esc keys leave the host.
//
// It links the resident program and the host (tests of this folder need wl_resident and wl_host).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/tillbox.h"
#include "payrun/payrun_rig.h"
#include "payrun/road_rig.h"
#include "platform/bios.h"
#include "resident/wageline.h"

namespace wl::payruntest {
namespace {

namespace k = test::keys;

// The keys of the storm, some more often than others: what a user presses on this road (moving,
// typing hours, answering menus, the hot key, writing and recording checks), and the keys that
// leave screens. Keys that delete, sort or edit records or the host's split are left out: they
// lose nothing, but would soon leave nothing to pay.
std::vector<KeyEvent> StormKeys() {
  std::vector<KeyEvent> keys;
  auto add = [&](KeyEvent key, int weight) { keys.insert(keys.end(), weight, key); };
  add(k::F(7), 6);
  add(k::CtrlEnter(), 4);
  add(k::Enter(), 6);
  add(k::Esc(), 3);
  add(k::Tab(), 4);
  add(k::ShiftTab(), 3);
  for (KeyEvent key : {k::Up(), k::Down(), k::Left(), k::Right(), k::Home(), k::End(), k::PgUp(),
                       k::PgDn(), k::Backspace(), k::Del(), k::Ins(), k::F(10), k::F(9)})
    add(key, 1);
  // No blank: the pop-up takes a payee field as blank by its first cell (as the host interface
  // says), so a typed " 8" with the cursor moved back to its start would pass and be kept.
  for (char c : std::string("0123456789.")) add(test::Ascii(c), c == '1' || c == '2' ? 3 : 1);
  return keys;
}

struct Booked {
  std::string payee;
  Money net = 0;
  bool done = false;        // the feed has ended
  bool stopped = false;     // ... stopped by a question of the host
  bool host_asked = false;  // the host's question was on the screen when it stopped
};

// Presses random keys: a key on about half of the foreground's waits, a timer tick on the others.
// While the keyboard is locked for a feed the keys go to the keyboard controller as a person's
// would (the first one is held, later ones are lost); otherwise only into a BIOS buffer with room.
// After the storm, Esc (and a few answers) until the host ends; a machine that takes no key for
// a long time ends the run.
class StormFrontend : public Frontend {
 public:
  StormFrontend(uint32_t seed, int storm_keys) : rng_(seed), storm_left_(storm_keys) {}

  void Wait(Machine& m, bool) override {
    Watch(m);
    if (Wants(m) && CanPress(m)) {
      PressNext(m);
      return;
    }
    if (++idle_ > kIdleLimit) throw MachineHalt{};
    m.Tick();
    Watch(m);
  }

  bool StormOver() const { return storm_left_ == 0; }
  const Wageline* wageline = nullptr;
  std::vector<Booked> booked;
  int keys_pressed = 0;
  int keys_while_locked = 0;
  int bells = 0;
  void Bell() override { ++bells; }

 private:
  static constexpr int kIdleLimit = 5000;
  static constexpr int kLeaveKeys = 1000;

  bool Wants(Machine&) { return std::uniform_int_distribution<int>(0, 1)(rng_) == 0; }

  bool CanPress(const Machine& m) const {
    if (m.KeyboardIrqMasked()) return true;
    if (m.KeyHeld()) return false;
    const Memory& mem = m.mem();
    uint16_t head = mem.Peek16(Bda::kSeg, Bda::kKbdHead);
    uint16_t next = static_cast<uint16_t>(mem.Peek16(Bda::kSeg, Bda::kKbdTail) + 2);
    if (next >= Bda::kKbdBufferEnd) next = Bda::kKbdBufferStart;
    return next != head;
  }

  void PressNext(Machine& m) {
    KeyEvent key;
    if (storm_left_ > 0) {
      --storm_left_;
      key = keys_[std::uniform_int_distribution<std::size_t>(0, keys_.size() - 1)(rng_)];
    } else {
      // Leaving: Esc closes screens, questions and the host; the others answer what Esc does
      // not close (a choice menu takes its number, a message box any key).
      static const std::array<KeyEvent, 4> kLeave = {k::Esc(), k::Esc(), test::Ascii('2'),
                                                     k::Esc()};
      if (leave_ >= kLeaveKeys) throw MachineHalt{};  // the keys go nowhere
      key = kLeave[static_cast<std::size_t>(leave_++) % kLeave.size()];
    }
    ++keys_pressed;
    if (m.KeyboardIrqMasked()) ++keys_while_locked;
    idle_ = 0;
    m.PressKey(key);
  }

  // Follows the feed: the end of each booked check's feed, and how it ended.
  void Watch(const Machine& m) {
    if (wageline == nullptr || booked.empty() || booked.back().done) return;
    if (FeedHoldsKeyboard(wageline->Feed)) return;
    Booked& b = booked.back();
    b.done = true;
    // Seen at once, within the tick that ended the feed: a stopped feed has just asked for the
    // pop-up with StopPopFlag, which is set while that pop-up shows its notice.
    b.stopped = wageline->StopPopFlag || wageline->Services->RequestFlag == &wageline->StopPopFlag;
    // A stop is a question of the host's, on its screen under the notice that follows.
    if (b.stopped) b.host_asked = HostAsks(m);
  }

  // The host's question waits for its answer behind the stopped-check notice, which leaves the
  // start of its prompt line in view: "Add it to the list (Y/N)?" at (16, 10) for a category or an
  // account, "Add (Y/N)?" at (10, 5) for a class, each with the cursor after it.
  static bool HostAsks(const Machine& m) {
    auto text = [&](int row, int col, int n) {
      std::string t;
      for (int i = 0; i < n; ++i)
        t.push_back(
            static_cast<char>(m.mem().Peek8(m.bios().VideoSegment(), CellOffset(row, col + i))));
      return t;
    };
    const uint16_t pos = m.mem().Peek16(Bda::kSeg, Bda::kCursorPos);
    const int row = (pos >> 8) + 1, col = (pos & 0xFF) + 1;
    return (row == 16 && col == 36 && text(16, 10, 3) == "Add") ||
           (row == 10 && col == 16 && text(10, 5, 3) == "Add");
  }

  std::mt19937 rng_;
  std::vector<KeyEvent> keys_ = StormKeys();
  int storm_left_;
  int leave_ = 0;
  int idle_ = 0;
};

std::vector<EmployeeRecord> Staff() {
  std::vector<EmployeeRecord> staff = {AnnLee()};
  const char* names[] = {"Bob Ray", "Cy Oaks", "Dee Hill", "Eve Moss"};
  const char* rates[] = {"20.00", "15.00", "31.25", "9.75"};
  for (int i = 0; i < 4; ++i) {
    EmployeeRecord r = TemplateRecord();
    ApplyNewEmployeeSettings(r, "03/01/26");
    r.Set(F::FullName, names[i]);
    r.Set(F::Address1, std::to_string(i + 2) + " Elm Rd");
    r.Set(F::CityStateZip, "Town, ST 12345");
    r.Set(F::Memo, "Pay");
    r.Set(F::PayRate1, rates[i]);
    r.Set(F::FwhFilingStatus, i % 2 == 0 ? "S" : "M");
    r.Set(F::Rate1Hours, std::to_string(20 + 5 * i));
    staff.push_back(r);
  }
  return staff;
}

// The payee and amount of each check in the register, in order.
std::vector<std::pair<std::string, std::string>> RegisterChecks(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> checks;
  for (const std::string& line : test::Lines(text)) {
    if (!line.starts_with("C\t")) continue;
    std::vector<std::string> cols;
    std::size_t at = 2;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
      cols.push_back(line.substr(at, tab - at));
    cols.push_back(line.substr(at));
    if (cols.size() >= 3) checks.emplace_back(cols[1], cols[2]);
  }
  return checks;
}

struct StormRun {
  test::TempDir dir;
  StormFrontend storm;
  std::unique_ptr<Machine> m;

  StormRun(uint32_t seed, int keys) : storm(seed, keys) {
    MachineConfig cfg;
    cfg.drive_c = dir.path();
    cfg.fixed_date = Date{2026, 12, 22};
    m = std::make_unique<Machine>(cfg, &storm);
    Write("WAGELINE.TXT", EmployeeFileBytes(Staff()));
    Write("WAGELINE.SET", RecordBytes(Company()));
    Write("WAGELINE.DAT", SimpleTaxFile());

    // The program's own screens on the road of a paycheck; Compute Payroll notes every check it
    // hands to the feeder. Adding and editing employees and the company are left out: a storm
    // of digits soon saves an employee without a name, whose check the host refuses for want of
    // a payee and leaves on its screen, under the next check.
    WagelineOptions options;
    options.Screens = [this](Wageline& w) {
      storm.wageline = &w;
      MainMenuScreens screens = WagelineScreens(w);
      screens.EditEmployee = [](std::string_view, bool, EmployeeExtras&) { return Key::kEsc; };
      screens.SetUpCompany = [] {};
      screens.ComputePayroll = [this, &w, compute = screens.ComputePayroll] {
        const KeyCode k = compute();
        if (FeedHoldsKeyboard(w.Feed))
          storm.booked.push_back({std::string(TrimRight(w.Record.Get(F::FullName))), w.Pay.NetPay});
        return k;
      };
      return screens;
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

  // The host runs again whenever the storm leaves it; once the storm is over, its end is the
  // end of the run. False when the machine stopped taking keys.
  bool Run() {
    try {
      m->dos().Exec("WAGELINE", "");
      do {
        m->dos().Exec("TILLBOX", "");
      } while (!storm.StormOver());
    } catch (const MachineHalt&) {
      return false;
    }
    return true;
  }
};

class KeyStorm : public ::testing::TestWithParam<uint32_t> {};

TEST_P(KeyStorm, LeavesTheKeyboardWorkingAndEveryBookedCheckInTheRegister) {
  constexpr int kKeys = 50000;
  StormRun run(GetParam(), kKeys);
  const bool ended = run.Run();
  const StormFrontend& s = run.storm;
  ASSERT_TRUE(ended) << "the machine stopped taking keys after " << s.keys_pressed
                     << " keys; keyboard interrupt masked: " << run.m->KeyboardIrqMasked();
  EXPECT_FALSE(run.m->KeyboardIrqMasked());
  EXPECT_GE(s.keys_pressed, kKeys);
  EXPECT_GT(s.keys_while_locked, 0) << "no key came while a check was typed";

  // Every completed feed is a check in the register, in the order they were booked.
  const auto reg = RegisterChecks(run.Read(kTillboxRegisterFile));
  std::size_t at = 0;
  int completed = 0;
  for (const Booked& b : s.booked) {
    ASSERT_TRUE(b.done) << b.payee << " is still being typed";
    if (b.stopped) {
      EXPECT_TRUE(b.host_asked) << "the feed for " << b.payee << " stopped without a question";
      continue;
    }
    ++completed;
    const auto it = std::find(reg.begin() + static_cast<std::ptrdiff_t>(at), reg.end(),
                              std::pair{b.payee, CentsToText(b.net)});
    ASSERT_NE(it, reg.end()) << "check " << completed << " for " << b.payee << ", "
                             << CentsToText(b.net) << ", is not in the register";
    at = static_cast<std::size_t>(it - reg.begin()) + 1;
  }
  EXPECT_GE(completed, 5) << "the storm wrote too few checks to mean much";
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeyStorm, ::testing::Values(1u, 2u, 3u, 4u),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
}  // namespace wl::payruntest
