#include "console/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wl {

// Shown by gtest when a case fails.
void PrintTo(const DecodeResult& r, std::ostream* os) {
  static const char* kStatus[] = {"accepted", "need more", "rejected"};
  *os << kStatus[static_cast<int>(r.status)] << " ascii=" << int{r.key.ascii}
      << " scan=" << std::hex << int{r.key.scan} << " shift=" << int{r.key.shift} << std::dec
      << " length=" << r.length;
}

namespace {

constexpr uint8_t kShift = ShiftBits::kLeftShift;
constexpr uint8_t kCtrl = ShiftBits::kCtrl;
constexpr uint8_t kAlt = ShiftBits::kAlt;

struct Case {
  const char* what;
  std::string bytes;
  DecodeResult want;
};

DecodeResult Key(uint8_t ascii, uint8_t scan, uint8_t shift, std::size_t length) {
  return {DecodeStatus::kAccepted, KeyEvent{ascii, scan, shift}, length};
}
DecodeResult More() { return {DecodeStatus::kNeedMore, {}, 0}; }
DecodeResult Drop(std::size_t length) { return {DecodeStatus::kRejected, {}, length}; }

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Single bytes.
      {"printable", "a", Key('a', 0x1E, 0, 1)},
      {"only the first key is taken", "ab", Key('a', 0x1E, 0, 1)},
      {"shifted printable", "?", Key('?', 0x35, 0, 1)},
      {"Enter is CR", "\r", Key(13, 0x1C, 0, 1)},
      {"Ctrl-Enter from ^J", "\n", Key(10, 0x1C, kCtrl, 1)},
      {"Tab", "\t", Key(9, 0x0F, 0, 1)},
      {"Backspace is DEL", "\x7F", Key(8, 0x0E, 0, 1)},
      {"Ctrl-Backspace is ^H", "\x08", Key(0x7F, 0x0E, kCtrl, 1)},
      {"Ctrl-A", "\x01", Key(1, 0x1E, kCtrl, 1)},
      {"Ctrl-S", "\x13", Key(0x13, 0x1F, kCtrl, 1)},
      {"Ctrl-Z", "\x1A", Key(0x1A, 0x2C, kCtrl, 1)},
      // Esc, Alt.
      {"Esc before another Esc", "\x1b\x1b", Key(27, 0x01, 0, 1)},
      {"Esc before a control byte", "\x1b\r", Key(27, 0x01, 0, 1)},
      {"Alt-x", "\x1bx", Key(0, 0x2D, kAlt, 2)},
      {"Alt-X", "\x1bX", Key(0, 0x2D, kAlt, 2)},
      {"Alt-1 has its own scan code",
       "\x1b"
       "1",
       Key(0, 0x78, kAlt, 2)},
      // Shift-Tab, Ctrl-Enter in the modern forms.
      {"Shift-Tab", "\x1b[Z", Key(0, 0x0F, kShift, 3)},
      {"Ctrl-Enter CSI-u", "\x1b[13;5u", Key(10, 0x1C, kCtrl, 7)},
      {"Ctrl-Enter modifyOtherKeys", "\x1b[27;5;13~", Key(10, 0x1C, kCtrl, 10)},
      {"Ctrl-Backspace CSI-u", "\x1b[127;5u", Key(0x7F, 0x0E, kCtrl, 8)},
      {"Esc CSI-u", "\x1b[27u", Key(27, 0x01, 0, 5)},
      // The cursor block in CSI and SS3 forms.
      {"Up CSI", "\x1b[A", Key(0, 0x48, 0, 3)},
      {"Up SS3", "\x1bOA", Key(0, 0x48, 0, 3)},
      {"Down CSI", "\x1b[B", Key(0, 0x50, 0, 3)},
      {"Right SS3", "\x1bOC", Key(0, 0x4D, 0, 3)},
      {"Left CSI", "\x1b[D", Key(0, 0x4B, 0, 3)},
      {"Home CSI H", "\x1b[H", Key(0, 0x47, 0, 3)},
      {"Home 1~", "\x1b[1~", Key(0, 0x47, 0, 4)},
      {"Home 7~", "\x1b[7~", Key(0, 0x47, 0, 4)},
      {"End SS3 F", "\x1bOF", Key(0, 0x4F, 0, 3)},
      {"End 4~", "\x1b[4~", Key(0, 0x4F, 0, 4)},
      {"End 8~", "\x1b[8~", Key(0, 0x4F, 0, 4)},
      {"Ins", "\x1b[2~", Key(0, 0x52, 0, 4)},
      {"Del", "\x1b[3~", Key(0, 0x53, 0, 4)},
      {"PgUp", "\x1b[5~", Key(0, 0x49, 0, 4)},
      {"PgDn", "\x1b[6~", Key(0, 0x51, 0, 4)},
      {"Ctrl-Left", "\x1b[1;5D", Key(0, 0x73, kCtrl, 6)},
      {"Shift-Up keeps the scan code", "\x1b[1;2A", Key(0, 0x48, kShift, 6)},
      // Function keys.
      {"F1 SS3", "\x1bOP", Key(0, 0x3B, 0, 3)},
      {"F4 SS3", "\x1bOS", Key(0, 0x3E, 0, 3)},
      {"F1 Linux console", "\x1b[[A", Key(0, 0x3B, 0, 4)},
      {"F5 Linux console", "\x1b[[E", Key(0, 0x3F, 0, 4)},
      {"F5", "\x1b[15~", Key(0, 0x3F, 0, 5)},
      {"F7", "\x1b[18~", Key(0, 0x41, 0, 5)},
      {"F10", "\x1b[21~", Key(0, 0x44, 0, 5)},
      {"F11", "\x1b[23~", Key(0, 0x85, 0, 5)},
      {"F12", "\x1b[24~", Key(0, 0x86, 0, 5)},
      {"Shift-F7 is not F7", "\x1b[18;2~", Key(0, 0x5A, kShift, 7)},
      {"Shift-F7 Linux console", "\x1b[31~", Key(0, 0x5A, kShift, 5)},
      {"Shift-F3 Linux console", "\x1b[25~", Key(0, 0x56, kShift, 5)},
      {"Shift-F1", "\x1b[1;2P", Key(0, 0x54, kShift, 6)},
      {"Ctrl-F1", "\x1b[1;5P", Key(0, 0x5E, kCtrl, 6)},
      {"Alt-F10", "\x1b[21;3~", Key(0, 0x71, kAlt, 7)},
      {"Shift-F12", "\x1b[24;2~", Key(0, 0x88, kShift, 7)},
      {"Ctrl-F11", "\x1b[23;5~", Key(0, 0x89, kCtrl, 7)},
      {"Alt-F12", "\x1b[24;3~", Key(0, 0x8C, kAlt, 7)},
      {"Ctrl-Alt-F7 takes Alt's code", "\x1b[18;7~", Key(0, 0x6E, kCtrl | kAlt, 7)},
      // UTF-8.
      {"UTF-8 in code page 437", "\xC3\xA9", Key(0x82, 0, 0, 2)},
      {"UTF-8 box drawing", "\xE2\x94\x82", Key(0xB3, 0, 0, 3)},
      // Incomplete.
      {"lone Esc", "\x1b", More()},
      {"CSI introducer", "\x1b[", More()},
      {"SS3 introducer", "\x1bO", More()},
      {"CSI without final", "\x1b[1;5", More()},
      {"Linux console prefix", "\x1b[[", More()},
      {"UTF-8 lead byte", "\xE2\x94", More()},
      {"nothing yet", "", More()},
      // Rejected, whole.
      {"unknown tilde key", "\x1b[99~", Drop(5)},
      {"unknown tilde key, then a key", "\x1b[99~a", Drop(5)},
      {"mouse report", "\x1b[<0;10;5M", Drop(10)},
      {"focus report", "\x1b[I", Drop(3)},
      {"unknown SS3", "\x1bOZ", Drop(3)},
      {"sequence broken off by a control byte", "\x1b[1\x01", Drop(3)},
      {"stray UTF-8 continuation", "\x80", Drop(1)},
      {"character outside code page 437", "\xE2\x82\xAC", Drop(3)},
      {"overlong UTF-8", "\xE0\x80\xAF", Drop(3)},
  };
  return cases;
}

TEST(InputDecoder, TerminalBytesBecomePcKeys) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeKey(c.bytes), c.want);
  }
}

// The lengths must be exact: a stream of keys decodes back into the same keys.
TEST(InputDecoder, AStreamOfKeysDecodesKeyByKey) {
  std::string stream;
  std::vector<KeyEvent> want;
  for (const Case& c : Cases()) {
    if (c.want.status != DecodeStatus::kAccepted) continue;
    std::string key = c.bytes.substr(0, c.want.length);
    if (key == "\x1b") continue;  // a lone Esc joins with whatever follows it
    stream += key;
    want.push_back(c.want.key);
  }
  std::vector<KeyEvent> got;
  std::string_view rest = stream;
  while (!rest.empty()) {
    DecodeResult r = DecodeKey(rest);
    ASSERT_EQ(r.status, DecodeStatus::kAccepted) << "at offset " << stream.size() - rest.size();
    got.push_back(r.key);
    rest.remove_prefix(r.length);
  }
  EXPECT_EQ(got, want);
}

TEST(InputDecoder, AfterTheTimeoutIncompleteInputIsDecided) {
  const Case cases[] = {
      {"lone Esc is the Esc key", "\x1b", Key(27, 0x01, 0, 1)},
      {"Esc [ is Alt-[", "\x1b[", Key(0, 0x1A, kAlt, 2)},
      {"Esc O is Alt-O", "\x1bO", Key(0, 0x18, kAlt, 2)},
      {"a broken-off sequence is dropped", "\x1b[1;5", Drop(5)},
      {"a broken-off character is dropped", "\xE2\x94", Drop(2)},
      {"complete input is unaffected", "\x1b[A", Key(0, 0x48, 0, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeKeyAfterTimeout(c.bytes), c.want);
  }
}

TEST(InputDecoder, OverlongGarbageIsDroppedInsteadOfWaitedFor) {
  std::string endless = "\x1b[" + std::string(40, '1');
  DecodeResult r = DecodeKey(endless);
  EXPECT_EQ(r.status, DecodeStatus::kRejected);
  EXPECT_GT(r.length, 0u);
  EXPECT_LE(r.length, endless.size());
}

TEST(InputDecoder, TheEscDelayFollowsEscdelayInMilliseconds) {
  struct DelayCase {
    const char* value;
    long ms;
  };
  for (const DelayCase& c :
       {DelayCase{nullptr, 100}, DelayCase{"250", 250}, DelayCase{"0", 0},
        DelayCase{"60000", 60000}, DelayCase{"60001", 100}, DelayCase{"", 100},
        DelayCase{"-5", 100}, DelayCase{"25ms", 100}, DelayCase{"99999999999999", 100}}) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    EXPECT_EQ(EscDelayFrom(c.value).count(), c.ms);
  }
}

}  // namespace
}  // namespace wl
