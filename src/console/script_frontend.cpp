#include "console/script_frontend.h"

#include <charconv>
#include <string>

#include "console/cp437_unicode.h"
#include "console/key_names.h"
#include "console/screen_png.h"
#include "platform/bios.h"
#include "platform/machine.h"

namespace wl {

namespace {

constexpr uint32_t kMaxCount = 10'000'000;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits off the first blank-separated word of `s`.
std::string_view NextWord(std::string_view& s) {
  s = TrimLeft(s);
  std::size_t n = 0;
  while (n < s.size() && !IsBlank(s[n])) ++n;
  std::string_view word = s.substr(0, n);
  s.remove_prefix(n);
  return word;
}

std::optional<uint32_t> ParseCount(std::string_view s, uint32_t min) {
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty() || v < min || v > kMaxCount)
    return std::nullopt;
  return v;
}

bool KeyboardBufferEmpty(const Machine& m) {
  return m.mem().Peek16(Bda::kSeg, Bda::kKbdHead) == m.mem().Peek16(Bda::kSeg, Bda::kKbdTail);
}

}  // namespace

ScriptError::ScriptError(int line, const std::string& message)
    : std::runtime_error("script line " + std::to_string(line) + ": " + message), line_(line) {}

ScriptFrontend::ScriptFrontend(std::string_view script, std::ostream& out) : out_(out) {
  Parse(script);
}

void ScriptFrontend::Parse(std::string_view script) {
  int number = 0;
  while (!script.empty()) {
    std::size_t eol = script.find('\n');
    std::string_view line = script.substr(0, eol);
    script.remove_prefix(eol == std::string_view::npos ? script.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ParseLine(line, ++number);
  }
}

void ScriptFrontend::ParseLine(std::string_view line, int number) {
  std::string_view rest = TrimLeft(line);
  if (rest.empty() || rest.front() == '#') return;
  std::string_view command = NextWord(rest);
  if (command == "type") {
    // The text is everything after the one blank that follows the word, trailing blanks too.
    if (rest.empty() || rest.size() == 1) throw ScriptError(number, "type needs a text");
    std::string_view text = rest.substr(1);
    while (!text.empty()) {
      Utf8Char u = DecodeUtf8(text);
      if (u.status != Utf8Char::Status::kOk) throw ScriptError(number, "the text is not UTF-8");
      std::optional<uint8_t> byte = UnicodeToCp437(u.code);
      std::optional<KeyEvent> key = byte ? KeyForTypedChar(*byte) : std::nullopt;
      if (!key) {
        throw ScriptError(number, "cannot type \"" + std::string(text.substr(0, u.length)) + "\"");
      }
      steps_.push_back({Step::Kind::kKey, *key, 0, false, {}, number});
      text.remove_prefix(u.length);
    }
    return;
  }
  std::string_view arg1 = NextWord(rest);
  if (command == "dump" && arg1 == "png") {
    // The file is the rest of the line, so that its name may hold blanks.
    std::string_view file = TrimRight(TrimLeft(rest));
    if (file.empty()) throw ScriptError(number, "dump png needs a file name");
    if (!PngSupported()) {
      throw ScriptError(number,
                        "dump png: this build cannot write PNG files (built without libpng)");
    }
    Step step{Step::Kind::kDump, {}, 0, false};
    step.png_file = std::string(file);
    step.line = number;
    steps_.push_back(std::move(step));
    return;
  }
  std::string_view arg2 = NextWord(rest);
  if (!TrimRight(rest).empty()) throw ScriptError(number, "too many words");
  if (command == "key") {
    if (arg1.empty()) throw ScriptError(number, "key needs a key name");
    std::optional<KeyEvent> key = KeyByName(arg1);
    if (!key) throw ScriptError(number, "unknown key name \"" + std::string(arg1) + "\"");
    uint32_t count = 1;
    if (!arg2.empty()) {
      std::optional<uint32_t> c = ParseCount(arg2, 1);
      if (!c) throw ScriptError(number, "bad count \"" + std::string(arg2) + "\"");
      count = *c;
    }
    steps_.insert(steps_.end(), count, Step{Step::Kind::kKey, *key, 0, false, {}, number});
  } else if (command == "wait") {
    std::optional<uint32_t> ticks = ParseCount(arg1, 0);
    if (!ticks || !arg2.empty()) {
      throw ScriptError(number, "wait needs a number of ticks");
    }
    steps_.push_back({Step::Kind::kWait, {}, *ticks, false, {}, number});
  } else if (command == "dump") {
    if (!arg2.empty() || (!arg1.empty() && arg1 != "attrs")) {
      throw ScriptError(number, "dump takes nothing, \"attrs\" or \"png FILE\"");
    }
    steps_.push_back({Step::Kind::kDump, {}, 0, arg1 == "attrs", {}, number});
  } else {
    throw ScriptError(number, "unknown command \"" + std::string(command) + "\"");
  }
}

void ScriptFrontend::Dump(const Machine& m, bool attrs) {
  dumps_.push_back(CaptureScreen(m));
  out_ << FormatDump(dumps_.back(), attrs);
  out_.flush();
}

void ScriptFrontend::Picture(const Machine& m, const Step& step) {
  std::string reason = WritePng(RenderScreenImage(CaptureScreen(m)), step.png_file);
  if (!reason.empty()) {
    failures_.push_back("script line " + std::to_string(step.line) + ": cannot write " +
                        step.png_file + ": " + reason);
  }
}

void ScriptFrontend::DeliverTick(Machine& m) {
  // The counters are settled before the tick runs: a pop-up that the tick grants runs inside it
  // and waits through this frontend again.
  ticked_since_key_ = true;
  ++ticks_;
  m.Tick();
}

void ScriptFrontend::Finish(const Machine& m) {
  Dump(m, false);
  throw MachineHalt{};
}

void ScriptFrontend::GiveUp(const Machine& m) {
  std::string cause;
  if (m.KeyboardIrqMasked()) {
    cause = "the keyboard stayed locked (interrupt masked)";
  } else if (!KeyboardBufferEmpty(m) || m.KeyHeld()) {
    cause = "keys stayed in the keyboard buffer";
  } else {
    cause = "the machine never waited for a key";
  }
  const std::string ticks = std::to_string(kTickCap) + " ticks";
  if (next_ < steps_.size()) {
    stop_reason_ = "script line " + std::to_string(steps_[next_].line) +
                   ": its key was not taken in " + ticks + ": " + cause;
  } else {
    stop_reason_ = "the machine did not come to rest within " + ticks +
                   " after the last script line: " + cause;
  }
  Finish(m);
}

void ScriptFrontend::Wait(Machine& m, bool may_block) {
  for (;;) {
    if (wait_left_ > 0) {
      --wait_left_;
      DeliverTick(m);
      return;
    }
    if (next_ < steps_.size()) {
      const Step& step = steps_[next_];
      switch (step.kind) {
        case Step::Kind::kDump:
          ++next_;
          if (step.png_file.empty()) {
            Dump(m, step.attrs);
          } else {
            Picture(m, step);
          }
          continue;
        case Step::Kind::kWait:
          ++next_;
          ticks_without_progress_ = 0;
          wait_left_ = step.ticks;
          continue;
        case Step::Kind::kKey:
          if (ticked_since_key_ && KeyboardBufferEmpty(m) && !m.KeyHeld()) {
            KeyEvent key = step.key;
            ++next_;
            ++keys_;
            ticked_since_key_ = false;
            ticks_without_progress_ = 0;
            m.PressKey(key);
            return;
          }
          break;
      }
    } else {
      // At rest: the foreground waits for a key (a program at work only polls the keyboard
      // between its other calls), and no key is on its way.
      bool quiet = may_block && KeyboardBufferEmpty(m) && !m.KeyboardIrqMasked() && !m.KeyHeld();
      quiet_waits_ = quiet ? quiet_waits_ + 1 : 0;
      if (quiet_waits_ >= kQuietWaits) Finish(m);
    }
    if (ticks_without_progress_ >= kTickCap) GiveUp(m);
    ++ticks_without_progress_;
    DeliverTick(m);
    return;
  }
}

}  // namespace wl
