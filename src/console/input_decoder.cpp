#include "console/input_decoder.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "console/cp437_unicode.h"
#include "console/pc_keys.h"

namespace wl {

namespace {

constexpr uint8_t kEscByte = 0x1B;
// A sequence longer than this without its final byte is garbage, not a key.
constexpr std::size_t kMaxSequence = 32;

DecodeResult NeedMore() { return {DecodeStatus::kNeedMore, {}, 0}; }
DecodeResult Reject(std::size_t n) { return {DecodeStatus::kRejected, {}, n}; }
DecodeResult Accept(KeyEvent k, std::size_t n) { return {DecodeStatus::kAccepted, k, n}; }
DecodeResult AcceptOrReject(std::optional<KeyEvent> k, std::size_t n) {
  return k ? Accept(*k, n) : Reject(n);
}

constexpr KeyEvent kEnter{13, Scan::kEnter, 0};
constexpr KeyEvent kCtrlEnter{10, Scan::kEnter, ShiftBits::kCtrl};
constexpr KeyEvent kEsc{27, Scan::kEsc, 0};
constexpr KeyEvent kTab{9, Scan::kTab, 0};
constexpr KeyEvent kShiftTab{0, Scan::kTab, ShiftBits::kLeftShift};
constexpr KeyEvent kBackspace{8, Scan::kBackspace, 0};
constexpr KeyEvent kCtrlBackspace{0x7F, Scan::kBackspace, ShiftBits::kCtrl};

KeyEvent WithMods(KeyEvent k, uint8_t mods) {
  k.shift = static_cast<uint8_t>(k.shift | mods);
  return k;
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta, ...). Meta and the lock bits
// have no PC counterpart and are ignored.
uint8_t ModsFromParam(int m) {
  int bits = m > 1 ? (m - 1) : 0;
  uint8_t mods = 0;
  if (bits & 1) mods |= ShiftBits::kLeftShift;
  if (bits & 2) mods |= ShiftBits::kAlt;
  if (bits & 4) mods |= ShiftBits::kCtrl;
  return mods;
}

std::optional<KeyEvent> Unmodified(std::optional<KeyEvent> k, uint8_t mods) {
  if (k) *k = WithMods(*k, mods);
  return k;
}

// A single byte that is a key on its own (everything but Esc and UTF-8 lead bytes).
std::optional<KeyEvent> ByteKey(uint8_t b) {
  switch (b) {
    case 0x0D:
      return kEnter;
    case 0x0A:
      return kCtrlEnter;  // Ctrl-J: what Ctrl-Enter sends where the terminal tells it apart
    case 0x09:
      return kTab;
    case 0x08:
      return kCtrlBackspace;  // ^H: the terminal's Ctrl-Backspace (Backspace itself sends DEL)
    case 0x7F:
      return kBackspace;
    case 0x00:
      return CtrlKey(' ');
    case 0x1C:
      return CtrlKey('\\');
    case 0x1D:
      return CtrlKey(']');
    case 0x1E:
      return CtrlKey('^');
    case 0x1F:
      return CtrlKey('_');
    default:
      break;
  }
  if (b < 0x1B) return CtrlKey(static_cast<char>('a' + b - 1));
  return KeyForChar(b);
}

// A key reported by its Unicode code and modifiers (CSI-u, modifyOtherKeys).
std::optional<KeyEvent> CodeKey(int code, uint8_t mods) {
  const bool alt = mods & ShiftBits::kAlt;
  const bool ctrl = mods & ShiftBits::kCtrl;
  const bool shift = mods & ShiftBits::kAnyShift;
  switch (code) {
    case 13:
      return WithMods(ctrl ? kCtrlEnter : alt ? KeyEvent{0, Scan::kEnter, 0} : kEnter, mods);
    case 9:
      if (alt) return KeyEvent{0, 0xA5, mods};
      if (ctrl) return KeyEvent{0, 0x94, mods};
      return WithMods(shift ? kShiftTab : kTab, mods);
    case 27:
      return WithMods(alt ? KeyEvent{0, Scan::kEsc, 0} : kEsc, mods);
    case 8:
    case 127:
      if (alt) return KeyEvent{0, Scan::kBackspace, mods};
      return WithMods(ctrl ? kCtrlBackspace : kBackspace, mods);
    default:
      break;
  }
  if (code >= 0x20 && code <= 0x7E) {
    char c = static_cast<char>(code);
    if (alt) return Unmodified(AltKey(c), mods);
    if (ctrl) return Unmodified(CtrlKey(c), mods);
    if (shift && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return KeyForChar(static_cast<uint8_t>(c));
  }
  if (code >= 0x80 && code <= 0x10FFFF && !alt && !ctrl) {
    if (auto byte = UnicodeToCp437(static_cast<char32_t>(code))) return KeyForChar(*byte);
  }
  return std::nullopt;
}

// The cursor-block key of a final byte (xterm CSI and SS3 forms).
std::optional<uint8_t> CursorScan(char final) {
  switch (final) {
    case 'A':
      return Scan::kUp;
    case 'B':
      return Scan::kDown;
    case 'C':
      return Scan::kRight;
    case 'D':
      return Scan::kLeft;
    case 'H':
      return Scan::kHome;
    case 'F':
      return Scan::kEnd;
    default:
      return std::nullopt;
  }
}

// ESC [ n ~ (and rxvt's ESC [ n ^ / $ / @): editing and function keys by number.
std::optional<KeyEvent> TildeKey(int n, uint8_t mods) {
  switch (n) {
    case 1:
    case 7:
      return NavigationKey(Scan::kHome, mods);
    case 2:
      return NavigationKey(Scan::kIns, mods);
    case 3:
      return NavigationKey(Scan::kDel, mods);
    case 4:
    case 8:
      return NavigationKey(Scan::kEnd, mods);
    case 5:
      return NavigationKey(Scan::kPgUp, mods);
    case 6:
      return NavigationKey(Scan::kPgDn, mods);
    default:
      break;
  }
  // F1-F5 as 11-15 (older xterm, rxvt), then F6-F12 with the gaps of the VT220 numbering.
  // 25-34 are the terminal's F13-F20, which the Linux console and rxvt send for Shift-F3 to
  // Shift-F10 (their Shift-F1 and Shift-F2 are F11 and F12).
  struct Numbered {
    int code;
    int fkey;
    bool shift;
  };
  constexpr Numbered kNumbered[] = {
      {11, 1, false},  {12, 2, false},  {13, 3, false}, {14, 4, false}, {15, 5, false},
      {17, 6, false},  {18, 7, false},  {19, 8, false}, {20, 9, false}, {21, 10, false},
      {23, 11, false}, {24, 12, false}, {25, 3, true},  {26, 4, true},  {28, 5, true},
      {29, 6, true},   {31, 7, true},   {32, 8, true},  {33, 9, true},  {34, 10, true},
  };
  for (const Numbered& k : kNumbered) {
    if (k.code == n) {
      uint8_t m = k.shift ? static_cast<uint8_t>(mods | ShiftBits::kLeftShift) : mods;
      return FunctionKey(k.fkey, m);
    }
  }
  return std::nullopt;
}

// Parameters of a CSI sequence: numbers separated by ';' (a ':' sub-parameter is ignored).
// Missing numbers are -1.
struct Params {
  std::array<int, 4> v{-1, -1, -1, -1};
  std::size_t count = 0;
  bool ok = true;
  int Get(std::size_t i, int dflt) const { return i < count && v[i] >= 0 ? v[i] : dflt; }
};

Params ParseParams(std::string_view s) {
  Params p;
  if (s.empty()) return p;
  if (s[0] < '0' || s[0] > ';') {  // a private marker (<, =, >, ?): a report, not a key
    p.ok = false;
    return p;
  }
  p.count = 1;
  bool in_sub = false;
  for (char c : s) {
    if (c == ';') {
      if (p.count == p.v.size()) {
        p.ok = false;
        return p;
      }
      ++p.count;
      in_sub = false;
    } else if (c == ':') {
      in_sub = true;
    } else if (c >= '0' && c <= '9') {
      if (in_sub) continue;
      int& x = p.v[p.count - 1];
      if (x < 0) x = 0;
      if (x > 1'000'000) {
        p.ok = false;
        return p;
      }
      x = x * 10 + (c - '0');
    } else {
      p.ok = false;
      return p;
    }
  }
  return p;
}

std::optional<KeyEvent> CsiKey(const Params& p, char final) {
  const uint8_t mods = ModsFromParam(p.Get(1, 1));
  if (auto scan = CursorScan(final)) return NavigationKey(*scan, mods);
  switch (final) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FunctionKey(final - 'P' + 1, mods);
    case 'Z':
      return WithMods(kShiftTab, mods);
    case '~':
      if (p.Get(0, 0) == 27) return CodeKey(p.Get(2, -1), ModsFromParam(p.Get(1, 1)));
      return TildeKey(p.Get(0, 0), mods);
    case 'u':
      return CodeKey(p.Get(0, -1), mods);
    case '^':
      return TildeKey(p.Get(0, 0), ShiftBits::kCtrl);
    case '$':
      return TildeKey(p.Get(0, 0), ShiftBits::kLeftShift);
    case '@':
      return TildeKey(p.Get(0, 0), ShiftBits::kCtrl | ShiftBits::kLeftShift);
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt's Shift-arrows
      return NavigationKey(*CursorScan(static_cast<char>(final - 'a' + 'A')),
                           ShiftBits::kLeftShift);
    default:
      return std::nullopt;
  }
}

// ESC [ ...: parameters 30h-3Fh, intermediates 20h-2Fh, a final byte 40h-7Eh.
DecodeResult DecodeCsi(std::string_view in) {
  if (in.size() < 3) return NeedMore();
  if (in[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (in.size() < 4) return NeedMore();
    char c = in[3];
    if (c >= 'A' && c <= 'E') return Accept(FunctionKey(c - 'A' + 1, 0), 4);
    return Reject(4);
  }
  std::size_t i = 2;
  while (i < in.size() && in[i] >= 0x30 && in[i] <= 0x3F) ++i;
  std::size_t params_end = i;
  // rxvt ends its Shift sequences with '$', which the grammar counts as an intermediate.
  if (i < in.size() && in[i] == '$') {
    return AcceptOrReject(CsiKey(ParseParams(in.substr(2, params_end - 2)), '$'), i + 1);
  }
  while (i < in.size() && in[i] >= 0x20 && in[i] <= 0x2F) ++i;
  if (i == in.size()) return i >= kMaxSequence ? Reject(i) : NeedMore();
  auto final = static_cast<uint8_t>(in[i]);
  if (final < 0x40 || final > 0x7E) return Reject(i);  // broken off: drop what came so far
  std::size_t length = i + 1;
  if (params_end != i) return Reject(length);  // intermediates: no key uses them
  Params p = ParseParams(in.substr(2, params_end - 2));
  if (!p.ok) return Reject(length);
  return AcceptOrReject(CsiKey(p, static_cast<char>(final)), length);
}

// ESC O x, optionally with a modifier digit before x (older xterm).
DecodeResult DecodeSs3(std::string_view in) {
  std::size_t i = 2;
  int mod = 1;
  if (i < in.size() && in[i] >= '1' && in[i] <= '9') {
    mod = in[i] - '0';
    ++i;
  }
  if (i == in.size()) return NeedMore();
  char c = in[i];
  std::size_t length = i + 1;
  uint8_t mods = ModsFromParam(mod);
  if (auto scan = CursorScan(c)) return AcceptOrReject(NavigationKey(*scan, mods), length);
  if (c >= 'P' && c <= 'S') return Accept(FunctionKey(c - 'P' + 1, mods), length);
  if (c == 'M') return Accept(WithMods(kEnter, mods), length);  // keypad Enter
  if (c >= 'a' && c <= 'd') {                                   // rxvt's Ctrl-arrows
    return AcceptOrReject(
        NavigationKey(*CursorScan(static_cast<char>(c - 'a' + 'A')), ShiftBits::kCtrl), length);
  }
  // The keypad in application mode: j..y are * + , - . / 0-9.
  constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (c >= 'j' && c <= 'y') return AcceptOrReject(KeyForChar(kKeypad[c - 'j']), length);
  return Reject(length);
}

DecodeResult DecodeEscape(std::string_view in) {
  if (in.size() < 2) return NeedMore();
  auto next = static_cast<uint8_t>(in[1]);
  if (next == '[') return DecodeCsi(in);
  if (next == 'O') return DecodeSs3(in);
  if (next >= 0x20 && next <= 0x7E) return AcceptOrReject(AltKey(static_cast<char>(next)), 2);
  return Accept(kEsc, 1);  // Esc, then a key of its own
}

DecodeResult DecodeText(std::string_view in) {
  Utf8Char u = DecodeUtf8(in);
  switch (u.status) {
    case Utf8Char::Status::kIncomplete:
      return NeedMore();
    case Utf8Char::Status::kInvalid:
      return Reject(u.length);
    case Utf8Char::Status::kOk:
      break;
  }
  auto byte = UnicodeToCp437(u.code);
  if (!byte) return Reject(u.length);
  return AcceptOrReject(KeyForChar(*byte), u.length);
}

}  // namespace

DecodeResult DecodeKey(std::string_view input) {
  if (input.empty()) return NeedMore();
  auto b = static_cast<uint8_t>(input[0]);
  if (b == kEscByte) return DecodeEscape(input);
  if (b >= 0x80) return DecodeText(input);
  return AcceptOrReject(ByteKey(b), 1);
}

std::chrono::milliseconds EscDelayFrom(const char* escdelay) {
  if (escdelay == nullptr) return kDefaultEscDelay;
  std::string_view text(escdelay);
  int ms = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || ms < 0 || ms > 60000)
    return kDefaultEscDelay;
  return std::chrono::milliseconds(ms);
}

DecodeResult DecodeKeyAfterTimeout(std::string_view input) {
  DecodeResult r = DecodeKey(input);
  if (r.status != DecodeStatus::kNeedMore || input.empty()) return r;
  if (static_cast<uint8_t>(input[0]) == kEscByte) {
    if (input.size() == 1) return Accept(kEsc, 1);
    if (input.size() == 2) return AcceptOrReject(AltKey(input[1]), 2);
  }
  return Reject(input.size());
}

}  // namespace wl
