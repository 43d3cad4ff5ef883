#include "console/terminal_frontend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <string_view>

#include "console/cp437_unicode.h"
#include "console/input_decoder.h"
#include "platform/bios.h"
#include "platform/machine.h"

// Function forms only: the macro forms (erase, clear, move, timeout) would clash with C++ names.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace wl {

namespace {

constexpr int kColumns = 80;
// Unread terminal bytes beyond this stay in the terminal's own buffer until keys are taken.
constexpr std::size_t kMaxPendingInput = 4096;
// How often a busy foreground's keyboard polls look at the terminal and show the screen.
constexpr std::chrono::milliseconds kBusyCheckInterval{2};
// xterm's "report Ctrl-Enter and the like as sequences of their own", and its reset.
constexpr std::string_view kModifyOtherKeysOn = "\x1b[>4;1m";
constexpr std::string_view kModifyOtherKeysOff = "\x1b[>4m";

// What a signal handler needs to give the terminal back. Signal handlers cannot reach an
// object, so this one record is process-wide; it belongs to the single TerminalFrontend.
struct RestoreState {
  volatile sig_atomic_t active = 0;
  int in_fd = STDIN_FILENO;
  int out_fd = STDOUT_FILENO;
  termios saved{};
  char leave[512] = {};  // bytes that leave the alternate screen and reset the modes we set
  std::size_t leave_len = 0;
};
RestoreState g_restore;
volatile sig_atomic_t g_resized = 0;
bool g_atexit_registered = false;

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
                                 SIGTERM, SIGHUP,  SIGINT, SIGQUIT};
struct sigaction g_old_fatal[std::size(kFatalSignals)];
struct sigaction g_old_winch;

// Async-signal-safe: write(2) and tcsetattr(3) only.
void RestoreTerminalNow() {
  if (!g_restore.active) return;
  g_restore.active = 0;
  std::size_t done = 0;
  while (done < g_restore.leave_len) {
    ssize_t n = ::write(g_restore.out_fd, g_restore.leave + done, g_restore.leave_len - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::tcsetattr(g_restore.in_fd, TCSANOW, &g_restore.saved);
}

void OnFatalSignal(int sig) {
  int saved_errno = errno;
  RestoreTerminalNow();
  errno = saved_errno;
  // SA_RESETHAND put the default action back; the signal is blocked until we return, then it
  // ends the process as it would have without us.
  ::raise(sig);
}

void OnWinch(int) { g_resized = 1; }

void RestoreAtExit() { RestoreTerminalNow(); }

void InstallSignalHandlers() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnFatalSignal;
  sa.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    ::sigaction(kFatalSignals[i], &sa, &g_old_fatal[i]);
  }
  struct sigaction winch {};
  sigemptyset(&winch.sa_mask);
  winch.sa_handler = OnWinch;
  winch.sa_flags = 0;  // no SA_RESTART: a resize wakes the sleeping poll
  ::sigaction(SIGWINCH, &winch, &g_old_winch);
}

void RemoveSignalHandlers() {
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    ::sigaction(kFatalSignals[i], &g_old_fatal[i], nullptr);
  }
  ::sigaction(SIGWINCH, &g_old_winch, nullptr);
}

// A string capability of the terminal, or nullptr when it has none.
const char* Capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return nullptr;
  return s;
}

void AppendCapability(const char* name) {
  const char* s = Capability(name);
  if (s == nullptr) return;
  std::size_t n = std::strlen(s);
  if (g_restore.leave_len + n > sizeof g_restore.leave) return;
  std::memcpy(g_restore.leave + g_restore.leave_len, s, n);
  g_restore.leave_len += n;
}

void AppendBytes(std::string_view s) {
  if (g_restore.leave_len + s.size() > sizeof g_restore.leave) return;
  std::memcpy(g_restore.leave + g_restore.leave_len, s.data(), s.size());
  g_restore.leave_len += s.size();
}

bool LocaleIsUtf8() {
  const char* cs = nl_langinfo(CODESET);
  return cs != nullptr && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

// Whether the locale's character set has the character `c`.
bool LocaleHas(char32_t c) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, static_cast<wchar_t>(c), &state) != static_cast<std::size_t>(-1);
}

// A terminal that Wageline can draw on: one with a type it knows, which can place the cursor.
// Otherwise why not, in a line that names what is needed.
void CheckTerminalType() {
  const char* term = std::getenv("TERM");
  const std::string needed =
      "Wageline needs a full-screen terminal of at least 80 x 25, such as TERM=xterm-256color";
  if (term == nullptr || *term == '\0') throw std::runtime_error("TERM is not set: " + needed);
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != OK) {
    throw std::runtime_error("unknown terminal type TERM=" + std::string(term) + ": " + needed);
  }
  const bool places_cursor = Capability("cup") != nullptr;
  del_curterm(cur_term);
  if (!places_cursor) {
    throw std::runtime_error("the terminal TERM=" + std::string(term) +
                             " cannot place the cursor: " + needed);
  }
}

bool TerminalKnowsModifyOtherKeys() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  std::string_view t(term);
  return t.starts_with("xterm") || t.starts_with("tmux");
}

// A control sequence for the terminal outside the screen contents (modes, cursor shape).
// ncurses sends these through stdio's buffer, which has to be flushed for them to go out now.
void SendControl(const char* s) {
  putp(s);
  std::fflush(stdout);
}

// PC colour number (black, blue, green, cyan, red, magenta, brown, light grey, then the bright
// ones) to the terminal's (black, red, green, yellow, blue, magenta, cyan, white, bright ones).
constexpr short kPcToCurses[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The pair that shows colours (fg, bg) with `n` colours per axis. Pair 0 is fixed to the
// terminal's white on black, so light grey on black takes it and black on black takes grey's.
int PairNumber(int fg, int bg, int n) {
  int p = fg * n + bg;
  if (p == 7 * n) return 0;
  if (p == 0) return 7 * n;
  return p;
}

}  // namespace

TerminalFrontend::TerminalFrontend(FeedPace pace)
    : in_fd_(STDIN_FILENO), clock_(pace), esc_delay_(EscDelayFrom(std::getenv("ESCDELAY"))) {
  if (g_restore.active) throw std::runtime_error("the terminal is already in use");
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    throw std::runtime_error("standard input and output must be a terminal");
  }
  CheckTerminalType();
  // The screen's characters in the locale's character set: all of them under UTF-8; otherwise
  // those it has, and plain ASCII for the rest (box lines as '-', '|' and '+').
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = LocaleIsUtf8();
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<uint8_t>(byte);
    const char32_t c = Cp437ToUnicode(b);
    glyphs_[b] = utf8 || c < 0x80 || LocaleHas(c)
                     ? static_cast<wchar_t>(c)
                     : static_cast<wchar_t>(static_cast<unsigned char>(Cp437ToAscii(b)));
  }

  g_restore.in_fd = STDIN_FILENO;
  g_restore.out_fd = STDOUT_FILENO;
  if (::tcgetattr(in_fd_, &g_restore.saved) != 0) {
    throw std::runtime_error("cannot read the terminal settings");
  }
  // Ours are in place before ncurses starts, so it installs no SIGINT/SIGTERM/SIGWINCH handlers
  // of its own.
  InstallSignalHandlers();
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    RemoveSignalHandlers();
    throw std::runtime_error("unknown terminal type (check TERM)");
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  meta(stdscr, TRUE);
  typeahead(-1);  // we read the input ourselves; ncurses must not look at it mid-update
  // Every byte as it comes: no CR to LF, no flow control, no signals from keys, 8 bits.
  termios t{};
  ::tcgetattr(in_fd_, &t);
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON | BRKINT | PARMRK);
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::tcsetattr(in_fd_, TCSANOW, &t);
  def_prog_mode();

  InitColours();

  bool modify_keys = TerminalKnowsModifyOtherKeys();
  g_restore.leave_len = 0;
  if (modify_keys) AppendBytes(kModifyOtherKeysOff);
  AppendCapability("sgr0");
  AppendCapability("Se");  // the user's own cursor shape
  AppendCapability("cnorm");
  AppendCapability("rmcup");
  g_restore.active = 1;
  if (!g_atexit_registered) {
    g_atexit_registered = true;
    std::atexit(RestoreAtExit);
  }
  if (modify_keys) SendControl(std::string(kModifyOtherKeysOn).c_str());

  werase(stdscr);
  wrefresh(stdscr);
  clock_ = RealClock(pace);
  last_input_ = Clock::now();
}

TerminalFrontend::~TerminalFrontend() {
  if (TerminalKnowsModifyOtherKeys()) SendControl(std::string(kModifyOtherKeysOff).c_str());
  if (cursor_shape_ >= 0) {
    if (const char* reset = Capability("Se")) SendControl(reset);
  }
  curs_set(1);
  endwin();
  delscreen(screen_);
  ::tcsetattr(in_fd_, TCSANOW, &g_restore.saved);
  g_restore.active = 0;
  RemoveSignalHandlers();
}

void TerminalFrontend::InitColours() {
  if (!has_colors() || start_color() == ERR) return;
  int n = 0;
  if (COLORS >= 16 && COLOR_PAIRS >= 256) {
    n = 16;
    colours_ = ColourMode::kSixteen;
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    n = 8;
    colours_ = ColourMode::kEight;
  } else {
    return;
  }
  for (int fg = 0; fg < n; ++fg) {
    for (int bg = 0; bg < n; ++bg) {
      int pair = PairNumber(fg, bg, n);
      if (pair == 0) continue;
#if defined(NCURSES_EXT_COLORS) && NCURSES_VERSION_MAJOR >= 6
      init_extended_pair(pair, kPcToCurses[fg], kPcToCurses[bg]);
#else
      init_pair(static_cast<short>(pair), kPcToCurses[fg], kPcToCurses[bg]);
#endif
    }
  }
}

// --- The clock and the keyboard --------------------------------------------------------------

void TerminalFrontend::ReadInput() {
  if (input_closed_ || input_.size() >= kMaxPendingInput) return;
  char buf[512];
  std::size_t room = std::min(sizeof buf, kMaxPendingInput - input_.size());
  ssize_t n = ::read(in_fd_, buf, room);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    input_closed_ = true;
    return;
  }
  input_.append(buf, static_cast<std::size_t>(n));
  last_input_ = Clock::now();
}

bool TerminalFrontend::InputReady() {
  if (input_closed_ || input_.size() >= kMaxPendingInput) return false;
  pollfd p{in_fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool TerminalFrontend::CanTakeKey(const Machine& m) const {
  // While the keyboard interrupt is masked (WAGELINE types a check) a key goes to the keyboard
  // as it would on a PC, where it is held or lost; kept back here, it would reach the host
  // once the keyboard is unmasked.
  if (m.KeyboardIrqMasked()) return true;
  if (m.KeyHeld()) return false;
  uint16_t head = m.mem().Peek16(Bda::kSeg, Bda::kKbdHead);
  uint16_t tail = m.mem().Peek16(Bda::kSeg, Bda::kKbdTail);
  uint16_t next = static_cast<uint16_t>(tail + 2);
  if (next >= Bda::kKbdBufferEnd) next = Bda::kKbdBufferStart;
  return next != head;  // hold keys back while the BIOS buffer is full
}

bool TerminalFrontend::TooSmall(const Machine& m) {
  HandleResize();
  return LINES < m.bios().Rows() || COLS < kColumns;
}

bool TerminalFrontend::DeliverKey(Machine& m) {
  // While the terminal is too small to show the PC's screen, each key typed is dropped with a
  // beep: kept, it would act on a screen that the user cannot see once the terminal is larger.
  const bool drop = TooSmall(m);
  while (!input_.empty() && (drop || CanTakeKey(m))) {
    DecodeResult r = DecodeKey(input_);
    if (r.status == DecodeStatus::kNeedMore) {
      if (Clock::now() - last_input_ < esc_delay_) return false;
      r = DecodeKeyAfterTimeout(input_);
    }
    input_.erase(0, r.length);
    if (r.status != DecodeStatus::kAccepted) continue;
    if (drop) {
      Bell();
      continue;
    }
    m.PressKey(r.key);
    return true;
  }
  return false;
}

bool TerminalFrontend::DeliverExtraTick(Machine& m) {
  if (!clock_.ExtraTickWanted(m)) return false;
  // The extra tick takes the place of a sleep, in which keys typed meanwhile would have been
  // read: they go to the keyboard now, as it is (locked while a check is typed).
  if (InputReady()) ReadInput();
  if (DeliverKey(m)) return true;
  if (!clock_.DeliverExtraTick(m)) return false;
  // Many extra ticks can come within a millisecond: the screen is shown now and then.
  Clock::time_point now = Clock::now();
  if (now - last_fast_present_ >= kBusyCheckInterval) {
    last_fast_present_ = now;
    Present(m);
  }
  return true;
}

bool TerminalFrontend::Sleep(const Machine& m) {
  Clock::time_point now = Clock::now();
  Clock::time_point until = clock_.NextTick();
  bool want_input = !input_closed_ && input_.size() < kMaxPendingInput;
  if (!input_.empty() && (CanTakeKey(m) || TooSmall(m))) {
    // Only an unfinished sequence is left: decide it when its time is up.
    until = std::min(until, last_input_ + esc_delay_);
  }
  auto wait = std::max(Clock::duration::zero(), until - now);
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
  timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  pollfd p{in_fd_, static_cast<short>(want_input ? POLLIN : 0), 0};
  int r = ::ppoll(&p, want_input ? 1 : 0, &ts, nullptr);
  return r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void TerminalFrontend::Wait(Machine& m, bool may_block) {
  if (!may_block) {
    // The foreground is busy and polls: look at the terminal and the screen now and then, not
    // on every poll.
    Clock::time_point now = Clock::now();
    if (now - last_busy_check_ >= kBusyCheckInterval) {
      last_busy_check_ = now;
      Present(m);
      if (InputReady()) ReadInput();
    }
    bool ticked = clock_.DeliverDueTicks(m);
    DeliverKey(m);
    if (ticked) Present(m);
    return;
  }
  // A blocking wait reads the terminal only when the sleep says there is something to read:
  // polling a terminal costs more than everything else an idle tick does.
  for (;;) {
    bool ticked = clock_.DeliverDueTicks(m);
    bool keyed = DeliverKey(m);
    if (ticked) Present(m);
    if (ticked || keyed) return;
    if (input_closed_ && input_.empty()) throw MachineHalt{};
    if (DeliverExtraTick(m)) return;
    Present(m);
    if (Sleep(m)) ReadInput();
  }
}

void TerminalFrontend::Bell() { beep(); }

// --- The screen --------------------------------------------------------------------------

void TerminalFrontend::HandleResize() {
  if (!g_resized) return;
  g_resized = 0;
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resize_term(ws.ws_row, ws.ws_col);
  }
  clearok(curscr, TRUE);
  shadow_valid_ = false;
  cursor_valid_ = false;
  notice_lines_ = notice_cols_ = -1;
}

void TerminalFrontend::ShowNotice(int rows) {
  shadow_valid_ = false;
  cursor_valid_ = false;
  if (notice_lines_ == LINES && notice_cols_ == COLS) return;
  notice_lines_ = LINES;
  notice_cols_ = COLS;
  std::string text = "Please enlarge the terminal to 80 x " + std::to_string(rows) + " (it is " +
                     std::to_string(COLS) + " x " + std::to_string(LINES) + ")";
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  mvwaddnstr(stdscr, 0, 0, text.c_str(), COLS);
  if (curs_set_ != 0) {
    curs_set(0);
    curs_set_ = 0;
  }
  wrefresh(stdscr);
}

void TerminalFrontend::DrawCell(int row, int col, uint8_t ch, uint8_t attr, bool mono) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x0F;  // bit 7: a bright background in the terminal
  attr_t extra = A_NORMAL;
  if (mono) {
    // The monochrome adapter knows normal, bright, underlined, reverse and invisible.
    int plain = attr & 0x77;
    if (plain == 0x00) {
      fg = bg = 0;
      extra = A_INVIS;
    } else if (plain == 0x70) {
      fg = 0;
      bg = 7;
      extra = A_REVERSE;
    } else {
      if ((attr & 0x07) == 0x01) extra = A_UNDERLINE;
      fg = (attr & 0x08) ? 15 : 7;
      bg = 0;
      if (fg == 15) extra |= A_BOLD;
    }
    // With colours the grey shades carry it; the flags are only for terminals without colours.
    if (colours_ != ColourMode::kNone) extra &= A_UNDERLINE;
  }
  int pair = 0;
  switch (colours_) {
    case ColourMode::kSixteen:
      pair = PairNumber(fg, bg, 16);
      break;
    case ColourMode::kEight:
      pair = PairNumber(fg & 7, bg & 7, 8);
      if (fg >= 8) extra |= A_BOLD;
      break;
    case ColourMode::kNone:
      if (!mono) {
        if ((bg & 7) != 0 && (fg & 7) == 0) extra |= A_REVERSE;
        if (fg >= 8) extra |= A_BOLD;
      }
      break;
  }
  wchar_t text[2] = {glyphs_[ch], L'\0'};
  cchar_t cell;
#if defined(NCURSES_EXT_COLORS) && NCURSES_VERSION_MAJOR >= 6
  setcchar(&cell, text, extra, 0, &pair);
#else
  setcchar(&cell, text, extra, static_cast<short>(pair), nullptr);
#endif
  // The bottom-right cell reports an error (the cursor cannot wrap) but is written.
  mvwadd_wch(stdscr, row, col, &cell);
}

void TerminalFrontend::ShowCursor(const CursorState& c) {
  int want = !c.visible ? 0 : c.block ? 2 : 1;
  if (want != curs_set_) {
    if (curs_set(want) == ERR && want == 2) curs_set(1);
    curs_set_ = want;
  }
  // Where the terminal can set the cursor's shape (DECSCUSR): a blinking block or underline.
  const char* set_shape = Capability("Ss");
  int shape = c.block ? 1 : 3;
  if (c.visible && set_shape != nullptr && shape != cursor_shape_) {
    SendControl(tiparm(set_shape, shape));
    cursor_shape_ = shape;
  }
  if (c.visible) wmove(stdscr, c.row - 1, c.col - 1);
}

void TerminalFrontend::Present(const Machine& m) {
  int rows = m.bios().Rows();
  if (TooSmall(m)) {
    ShowNotice(rows);
    return;
  }
  bool mono = m.bios().VideoSegment() == kMonoVideoSeg;
  std::size_t cells = static_cast<std::size_t>(rows) * kColumns;
  if (!shadow_valid_ || rows != shadow_rows_ || mono != shadow_mono_ || notice_lines_ >= 0) {
    werase(stdscr);
    shadow_.assign(cells, 0);
    shadow_rows_ = rows;
    shadow_mono_ = mono;
    notice_lines_ = notice_cols_ = -1;
    cursor_valid_ = false;
    shadow_valid_ = false;
  }
  bool all = !shadow_valid_;
  bool changed = false;
  const Memory& mem = m.mem();
  uint32_t base = Linear(m.bios().VideoSegment(), 0);
  for (std::size_t i = 0; i < cells; ++i) {
    uint16_t word = mem.Read16(base + static_cast<uint32_t>(2 * i));
    if (!all && shadow_[i] == word) continue;
    shadow_[i] = word;
    changed = true;
    DrawCell(static_cast<int>(i / kColumns), static_cast<int>(i % kColumns),
             static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), mono);
  }
  shadow_valid_ = true;
  CursorState c = ReadCursor(m);
  bool cursor_moved = !cursor_valid_ || !(c == cursor_);
  if (!changed && !cursor_moved) return;
  cursor_ = c;
  cursor_valid_ = true;
  ShowCursor(c);
  wnoutrefresh(stdscr);
  doupdate();
}

}  // namespace wl
