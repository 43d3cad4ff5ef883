// Terminal input to PC key events. The decoder is a pure function over the bytes received so
// far: it either takes one key from the front, asks for more bytes, or tells how many bytes to
// drop. It understands the xterm forms (CSI and SS3, modifier parameters, CSI-u and
// modifyOtherKeys), the Linux console and rxvt function keys, UTF-8, and Alt sent as an Esc
// prefix.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "platform/keys.h"

namespace wl {

enum class DecodeStatus {
  kAccepted,  // `key` is the next key; it took `length` bytes
  kNeedMore,  // the bytes so far begin a key that is not complete yet
  kRejected,  // the first `length` bytes are no key (an unknown sequence, bad UTF-8): drop them
};

struct DecodeResult {
  DecodeStatus status = DecodeStatus::kNeedMore;
  KeyEvent key{};
  std::size_t length = 0;
  friend bool operator==(const DecodeResult&, const DecodeResult&) = default;
};

// Decodes the first key of `input`.
DecodeResult DecodeKey(std::string_view input);

// How long to wait for the rest of a sequence after an Esc by default. A terminal sends a
// sequence in one write, but a slow or remote link may split it; a person does not type Esc
// and another key this fast.
inline constexpr std::chrono::milliseconds kDefaultEscDelay{100};

// The wait after an Esc as the ESCDELAY environment variable gives it, in milliseconds, as
// ncurses programs read it: a whole number from 0 to 60000; anything else (or no variable)
// gives kDefaultEscDelay.
std::chrono::milliseconds EscDelayFrom(const char* escdelay);

// Decodes the first key of `input` when no more bytes came within the Esc delay. What DecodeKey
// still finds incomplete is then final: a lone Esc is the Esc key, Esc with one character is Alt
// with that key (Alt-[, Alt-O), and anything else is dropped.
DecodeResult DecodeKeyAfterTimeout(std::string_view input);

}  // namespace wl
