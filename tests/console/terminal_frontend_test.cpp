// The terminal frontend in a pseudo-terminal: a child process runs a machine on it while the
// test types at the other end and reads what the terminal is sent.
#include "console/terminal_frontend.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/bios.h"
#include "platform/machine.h"
#include "support/test_machine.h"

namespace wl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void Write(Machine& m, int row, int col, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    m.mem().Poke8(kColourVideoSeg, static_cast<uint16_t>((row - 1) * 160 + (col - 1 + i) * 2),
                  static_cast<uint8_t>(text[i]));
  }
}

// kLockOnL: "L" locks the keyboard for ten ticks as the key feeder does (IRQ1 masked, then the
// key the controller holds thrown away and IRQ1 unmasked); Enter ends the child with the number
// of keys it read after the lock as its exit status.
// kFeedOnF: "F" locks the keyboard and asks for fast ticks, and a timer hook puts a key into the
// empty buffer on every timer interrupt, which the child reads, until a key of the terminal
// reaches the locked keyboard; then it unlocks as kLockOnL does. Enter ends the child with the
// keys read after the lock, plus kSawExtraTicks when extra ticks came and kCountRanAhead when
// the BIOS tick count got ahead of the wall clock.
enum class Ending { kEnter, kCrashOnKey, kLockOnL, kFeedOnF };
constexpr int kSawExtraTicks = 0x40;
constexpr int kCountRanAhead = 0x20;

uint32_t BiosCount(const Machine& m) { return m.mem().Peek32(Bda::kSeg, Bda::kTickCount); }

bool BufferEmpty(const Machine& m) {
  return m.mem().Peek16(Bda::kSeg, Bda::kKbdHead) == m.mem().Peek16(Bda::kSeg, Bda::kKbdTail);
}

// The terminal type and locale the child runs with (TERM unset for a null term).
struct ChildEnv {
  const char* term = "xterm-256color";
  const char* lc_all = "C.UTF-8";
};

// Row 1 of the child's screen: READY, a horizontal and a vertical box line, and an e acute.
constexpr std::string_view kReadyLine = "READY \xC4\xB3\x82";

// The child: shows READY, then the word and shift state of every key it reads, until Enter.
// When the terminal cannot be taken over, it prints why and ends with status 3.
[[noreturn]] void RunChild(const std::string& drive, Ending ending, const char* escdelay,
                           FeedPace pace, ChildEnv env) {
  rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  if (env.term != nullptr) {
    ::setenv("TERM", env.term, 1);
  } else {
    ::unsetenv("TERM");
  }
  ::setenv("LC_ALL", env.lc_all, 1);
  if (escdelay != nullptr) ::setenv("ESCDELAY", escdelay, 1);
  int code = 0;
  try {
    TerminalFrontend terminal(pace);
    MachineConfig cfg;
    cfg.drive_c = drive;
    cfg.fixed_date = Date{2026, 12, 22};
    Machine m(cfg, &terminal);
    bool feeding = false;
    FarPtr bios_timer = m.Vector(0x08);
    m.SetVector(0x08, m.AddHandler(0x2000, [&](Machine& mm, Regs& r) {
      mm.CallFar(bios_timer, r);
      if (!feeding || !BufferEmpty(mm)) return;
      Regs store;
      store.set_ah(0x05);
      store.cx = 'x';
      mm.Int(0x16, store);
    }));
    Write(m, 1, 1, kReadyLine);
    int after_lock = -1;
    int flags = 0;
    for (;;) {
      Regs r;
      r.set_ah(0x00);
      m.Int(0x16, r);
      if (ending == Ending::kCrashOnKey) ::raise(SIGSEGV);
      if (r.ax == 0x1C0D) {
        if (ending == Ending::kLockOnL || ending == Ending::kFeedOnF) code = after_lock | flags;
        break;
      }
      if (after_lock >= 0) ++after_lock;
      if (ending == Ending::kLockOnL && r.ax == 0x264C) {
        m.Out(0x21, static_cast<uint8_t>(m.In(0x21) | 0x02));
        Write(m, 3, 1, "LOCKED  ");
        for (int i = 0; i < 10; ++i) m.WaitForTick();
        if (m.In(0x64) & 0x01) m.In(0x60);
        m.Out(0x21, static_cast<uint8_t>(m.In(0x21) & ~0x02));
        Write(m, 3, 1, "UNLOCKED");
        after_lock = 0;
      }
      if (ending == Ending::kFeedOnF && r.ax == 0x2146) {
        m.Out(0x21, static_cast<uint8_t>(m.In(0x21) | 0x02));
        m.RequestFastTicks(true);
        feeding = true;
        const uint32_t count = BiosCount(m);
        const Clock::time_point start = Clock::now();
        Write(m, 3, 1, "FEEDING");
        m.Present();
        while (!m.KeyHeld()) {
          Regs x;
          x.set_ah(0x00);
          m.Int(0x16, x);
        }
        feeding = false;
        m.RequestFastTicks(false);
        const double wall_ticks = std::chrono::duration<double>(Clock::now() - start).count() *
                                  RealClock::kTicksPerSecond;
        if (BiosCount(m) - count > wall_ticks + 2) flags |= kCountRanAhead;
        if (m.ExtraTicksElapsed() > 0) flags |= kSawExtraTicks;
        m.In(0x60);
        m.Out(0x21, static_cast<uint8_t>(m.In(0x21) & ~0x02));
        Write(m, 4, 1, "UNLOCKED");
        after_lock = 0;
      }
      char text[32];
      std::snprintf(text, sizeof text, "KEY %04X %02X", r.ax, m.KeyboardLatch().shift);
      Write(m, 2, 1, text);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "refused: %s\n", e.what());
    code = 3;
  } catch (...) {
    code = 3;
  }
  ::_exit(code);
}

class PtySession {
 public:
  PtySession(const std::string& drive, Ending ending, const char* escdelay = nullptr,
             FeedPace pace = FeedPace::kFast, ChildEnv env = {}) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = ::forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ == 0) RunChild(drive, ending, escdelay, pace, env);
  }
  ~PtySession() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Reads until the text shown (escape sequences left out) contains `want`.
  bool WaitForText(const std::string& want, std::chrono::milliseconds limit = 5s) {
    Clock::time_point end = Clock::now() + limit;
    while (text_.find(want) == std::string::npos) {
      if (Clock::now() >= end || !ReadSome(end)) return false;
    }
    return true;
  }

  void Send(std::string_view bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  void Resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(fd_, TIOCSWINSZ, &ws);
  }

  // Forgets what was read so far (the next wait looks at new output only).
  void Forget() {
    text_.clear();
    raw_.clear();
  }
  const std::string& raw() const { return raw_; }

  // Waits for the child to end, reading its last output; returns the wait status.
  int Finish() {
    Clock::time_point end = Clock::now() + 5s;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() >= end) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      ReadSome(Clock::now() + 20ms);
    }
    reaped_ = true;
    while (ReadSome(Clock::now() + 20ms)) {
    }
    return status;
  }

  termios Settings() const {
    termios t{};
    ::tcgetattr(fd_, &t);
    return t;
  }

 private:
  bool ReadSome(Clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::max<long>(0, left.count()))) <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    raw_.append(buf, static_cast<std::size_t>(n));
    for (ssize_t i = 0; i < n; ++i) Filter(static_cast<unsigned char>(buf[i]));
    return true;
  }

  // Keeps the printable text, drops escape sequences (CSI, ESC ( B and other short ones).
  void Filter(unsigned char c) {
    switch (state_) {
      case 0:
        if (c == 0x1B) {
          state_ = 1;
        } else if (c >= 0x20) {
          text_.push_back(static_cast<char>(c));
        }
        break;
      case 1:
        state_ = c == '[' ? 2 : (c >= 0x20 && c <= 0x2F) ? 3 : 0;
        break;
      case 2:
        if (c >= 0x40 && c <= 0x7E) state_ = 0;
        break;
      default:
        state_ = 0;
        break;
    }
  }

  int fd_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int state_ = 0;
  std::string raw_;
  std::string text_;
};

bool Cooked(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO); }

constexpr std::string_view kLeaveAlternateScreen = "\x1b[?1049l";

TEST(TerminalFrontend, DrawsDecodesAndGivesTheTerminalBack) {
  test::TempDir dir;
  PtySession s(dir.path().string(), Ending::kEnter);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitForText("READY"));
  EXPECT_FALSE(Cooked(s.Settings())) << "raw mode while the machine runs";

  // A key sequence becomes the PC key, and only the changed cells are sent.
  s.Forget();
  s.Send("\x1b[18;2~");
  ASSERT_TRUE(s.WaitForText("KEY 5A00 02"));
  EXPECT_LT(s.raw().size(), 120u) << "the whole screen was sent again";

  // A lone Esc is the Esc key once its time is up. (Only the cells that differ from the last
  // key's are sent.)
  s.Send("\x1b");
  ASSERT_TRUE(s.WaitForText("011B"));

  // Too small a terminal shows a notice; back at full size the screen is drawn again.
  s.Forget();
  s.Resize(20, 60);
  EXPECT_TRUE(s.WaitForText("enlarge"));
  s.Forget();
  s.Resize(25, 80);
  EXPECT_TRUE(s.WaitForText("READY"));

  s.Forget();
  s.Send("\r");
  int status = s.Finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(s.raw().find(kLeaveAlternateScreen), std::string::npos);
  EXPECT_TRUE(Cooked(s.Settings()));
}

TEST(TerminalFrontend, KeysTypedWhileTheTerminalIsTooSmallAreDroppedWithABeep) {
  test::TempDir dir;
  PtySession s(dir.path().string(), Ending::kEnter);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitForText("READY"));
  s.Forget();
  s.Resize(20, 60);
  ASSERT_TRUE(s.WaitForText("enlarge"));
  // A letter, a function key and Enter (which would end the child): none may reach the PC,
  // now or after the resize, and each one beeps.
  s.Send("a");
  s.Send("\x1b[18~");
  s.Send("\r");
  Clock::time_point end = Clock::now() + 5s;
  while (std::count(s.raw().begin(), s.raw().end(), '\a') < 3 && Clock::now() < end) {
    s.WaitForText("never shown", 50ms);
  }
  EXPECT_EQ(std::count(s.raw().begin(), s.raw().end(), '\a'), 3) << "one beep per key";
  s.Forget();
  s.Resize(25, 80);
  ASSERT_TRUE(s.WaitForText("READY"));
  int status = 0;
  ASSERT_EQ(::waitpid(s.pid(), &status, WNOHANG), 0) << "the Enter typed meanwhile reached the PC";
  // At full size keys reach the PC again; the dropped ones never come.
  s.Send("b");
  ASSERT_TRUE(s.WaitForText("KEY 3062"));
  EXPECT_EQ(s.raw().find("1E61"), std::string::npos) << "the dropped 'a' came after all";
  s.Send("\r");
  EXPECT_EQ(s.Finish(), 0);
}

struct RefusalCase {
  const char* name;
  const char* term;  // nullptr: unset
  const char* says;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class TerminalRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(TerminalRefusals, ATerminalThatCannotShowTheScreenIsRefusedInOneLine) {
  test::TempDir dir;
  PtySession s(dir.path().string(), Ending::kEnter, nullptr, FeedPace::kFast,
               ChildEnv{GetParam().term, "C.UTF-8"});
  ASSERT_TRUE(s.started());
  const std::string line = std::string("refused: ") + GetParam().says +
                           ": Wageline needs a full-screen terminal of at least 80 x 25, such as "
                           "TERM=xterm-256color";
  EXPECT_TRUE(s.WaitForText(line)) << s.raw();
  int status = s.Finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(s.raw().find("READY"), std::string::npos);
  EXPECT_EQ(s.raw().find(kLeaveAlternateScreen), std::string::npos) << "the terminal was taken";
  EXPECT_TRUE(Cooked(s.Settings()));
}

INSTANTIATE_TEST_SUITE_P(
    Types, TerminalRefusals,
    ::testing::Values(RefusalCase{"Dumb", "dumb", "the terminal TERM=dumb cannot place the cursor"},
                      RefusalCase{"Unset", nullptr, "TERM is not set"},
                      RefusalCase{"Unknown", "no-such-terminal-type",
                                  "unknown terminal type TERM=no-such-terminal-type"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LocaleCase {
  const char* locale;
  std::string_view sent;  // how row 1 reaches the terminal
};
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.locale; }

class TerminalLocales : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(TerminalLocales, TheScreenIsSentInTheLocalesCharacters) {
  test::TempDir dir;
  PtySession s(dir.path().string(), Ending::kEnter, nullptr, FeedPace::kFast,
               ChildEnv{"xterm-256color", GetParam().locale});
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitForText("READY"));
  s.WaitForText("never shown", 200ms);  // the rest of the first screen
  EXPECT_NE(s.raw().find(GetParam().sent), std::string::npos) << s.raw();
  if (!GetParam().sent.ends_with("\xC3\xA9")) {
    EXPECT_EQ(std::count_if(s.raw().begin(), s.raw().end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
              0)
        << "a byte outside ASCII reached a terminal of an ASCII locale";
  }
  s.Send("\r");
  EXPECT_EQ(s.Finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, TerminalLocales,
    ::testing::Values(LocaleCase{"C.UTF-8", "READY \xE2\x94\x80\xE2\x94\x82\xC3\xA9"},
                      LocaleCase{"C", "READY -|?"}, LocaleCase{"POSIX", "READY -|?"}),
    [](const auto& info) {
      std::string name = info.param.locale;
      std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
      return name;
    });

TEST(TerminalFrontend, AnEscapeSequenceSplitWithinTheEscDelayIsOneKey) {
  test::TempDir dir;
  PtySession s(dir.path().string(), Ending::kEnter, "1000");
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitForText("READY"));
  s.Forget();
  // Shift-F7 in two writes, as a slow link may deliver it.
  s.Send("\x1b");
  ::usleep(200 * 1000);
  s.Send("[18;2~");
  EXPECT_TRUE(s.WaitForText("KEY 5A00 02")) << "taken as Esc and the text after it";
  s.Send("\r");
  EXPECT_EQ(s.Finish(), 0);
}

TEST(TerminalFrontend, KeysTypedWhileTheKeyboardIsLockedAreNotTypedLater) {
  test::TempDir dir;
  PtySession s(dir.path().string(), Ending::kLockOnL);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitForText("READY"));
  s.Send("L");
  ASSERT_TRUE(s.WaitForText("LOCKED"));
  s.Send("abc");
  ASSERT_TRUE(s.WaitForText("UNLOCKED"));
  s.Send("\r");
  int status = s.Finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "keys read after the lock besides Enter";
}

struct PaceCase {
  const char* name;
  FeedPace pace;
  int status;  // the child's exit status
};

class TerminalFeedPaces : public ::testing::TestWithParam<PaceCase> {};

TEST_P(TerminalFeedPaces, KeysTypedDuringAFeedMeetTheLockedKeyboard) {
  // The fast feed never sleeps: the terminal must still be read between its extra ticks, or
  // the key would only come after the feed and be typed into the host.
  test::TempDir dir;
  PtySession s(dir.path().string(), Ending::kFeedOnF, nullptr, GetParam().pace);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.WaitForText("READY"));
  s.Send("F");
  ASSERT_TRUE(s.WaitForText("FEEDING"));
  s.Send("abc");
  ASSERT_TRUE(s.WaitForText("UNLOCKED")) << "the key never reached the locked keyboard";
  s.Send("\r");
  int status = s.Finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), GetParam().status)
      << "keys read after the lock, plus " << kSawExtraTicks << " for extra ticks and "
      << kCountRanAhead << " for a BIOS count ahead of the clock";
}

INSTANTIATE_TEST_SUITE_P(Paces, TerminalFeedPaces,
                         ::testing::Values(PaceCase{"Fast", FeedPace::kFast, kSawExtraTicks},
                                           PaceCase{"RealTime", FeedPace::kRealTime, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalFrontend, ACrashOrAKillStillGivesTheTerminalBack) {
  for (int sig : {SIGSEGV, SIGTERM}) {
    SCOPED_TRACE(sig == SIGSEGV ? "crash" : "killed");
    test::TempDir dir;
    PtySession s(dir.path().string(), sig == SIGSEGV ? Ending::kCrashOnKey : Ending::kEnter);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.WaitForText("READY"));
    ASSERT_FALSE(Cooked(s.Settings()));
    s.Forget();
    if (sig == SIGSEGV) {
      s.Send("x");
    } else {
      ::kill(s.pid(), SIGTERM);
    }
    int status = s.Finish();
    ASSERT_TRUE(WIFSIGNALED(status)) << "the signal ends the process as it would have";
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_NE(s.raw().find(kLeaveAlternateScreen), std::string::npos);
    EXPECT_TRUE(Cooked(s.Settings()));
  }
}

}  // namespace
}  // namespace wl
