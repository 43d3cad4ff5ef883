// The output of wlreport: code page 437 in, UTF-8 out to a file descriptor, converted as it is
// written.
#pragma once

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <streambuf>
#include <string>

#include "console/cp437_unicode.h"

namespace wl {

// Code page 437 in, UTF-8 out to a file descriptor, through a buffer. The report's line ends
// stay as they are; every other byte is shown as the PC shows it.
class Utf8Out : public std::streambuf {
 public:
  explicit Utf8Out(int fd) : fd_(fd) {
    for (int b = 0; b < 256; ++b) {
      const auto c = static_cast<char>(b);
      std::string& s = utf8_[static_cast<std::size_t>(b)];
      if (b < 0x80 && (b >= 0x20 || c == '\n' || c == '\r')) {
        s = c;
      } else {
        wl::AppendUtf8(s, wl::Cp437ToUnicode(static_cast<uint8_t>(b)));
      }
    }
    out_.reserve(kBuffer + 8);
  }
  // False when a write failed (a full disk, a closed pipe).
  bool Finish() {
    Drain();
    return ok_;
  }

 protected:
  int_type overflow(int_type ch) override {
    if (ch != traits_type::eof()) Put(static_cast<char>(ch));
    return traits_type::not_eof(ch);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const char* p = s;
    const char* const end = s + n;
    while (p < end) {
      // A run of bytes shown as they are (printable ASCII and the line ends) goes out whole:
      // a long one straight from where it is, a short one through the buffer.
      const char* run = PlainRun(p, end);
      if (run > p) {
        if (static_cast<std::size_t>(run - p) >= kDirect) {
          Drain();
          Send(p, static_cast<std::size_t>(run - p));
        } else {
          out_.append(p, run);
          if (out_.size() >= kBuffer) Drain();
        }
        p = run;
        continue;
      }
      Put(*p++);
    }
    return n;
  }
  int sync() override {
    Drain();
    return ok_ ? 0 : -1;
  }

 private:
  static constexpr std::size_t kBuffer = 64 * 1024;
  // A run at least this long is written from where it is, without copying it.
  static constexpr std::size_t kDirect = 16 * 1024;
  static bool Plain(char c) {
    const auto b = static_cast<uint8_t>(c);
    return (b >= 0x20 && b < 0x80) || c == '\n' || c == '\r';
  }
  // The end of the run of plain bytes from `p`.
  static const char* PlainRun(const char* p, const char* end) {
    for (;;) {
      // Eight bytes at a time while none is below 0x20 or above 0x7F.
      while (end - p >= 8) {
        uint64_t x;
        std::memcpy(&x, p, 8);
        constexpr uint64_t kHigh = 0x8080808080808080ull, kBlank = 0x2020202020202020ull;
        if (((x | ((x - kBlank) & ~x)) & kHigh) != 0) break;
        p += 8;
      }
      if (p < end && Plain(*p)) {
        ++p;
        continue;
      }
      return p;
    }
  }
  void Put(char c) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x20 && b < 0x80) {
      out_.push_back(c);
    } else {
      out_ += utf8_[b];
    }
    if (out_.size() >= kBuffer) Drain();
  }
  void Drain() {
    Send(out_.data(), out_.size());
    out_.clear();
  }
  void Send(const char* p, std::size_t size) {
    std::size_t done = 0;
    while (ok_ && done < size) {
      const ssize_t n = ::write(fd_, p + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok_ = false;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
  }

  int fd_;
  std::array<std::string, 256> utf8_;
  std::string out_;
  bool ok_ = true;
};

}  // namespace wl
