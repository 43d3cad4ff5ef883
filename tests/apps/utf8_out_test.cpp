// wlreport's output: code page 437 written as UTF-8, the line ends as they are, whatever the
// bytes around them and however the text is cut into writes; a write that fails is reported.
#include "utf8_out.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "console/cp437_unicode.h"
#include "support/test_machine.h"

namespace wl {
namespace {

// Byte by byte, as the PC shows each byte.
std::string Expected(const std::string& cp437) {
  std::string out;
  for (char c : cp437) {
    const auto b = static_cast<uint8_t>(c);
    if ((b >= 0x20 && b < 0x80) || c == '\n' || c == '\r') {
      out += c;
    } else {
      AppendUtf8(out, Cp437ToUnicode(b));
    }
  }
  return out;
}

// What Utf8Out writes into a file for `text`, given to it in pieces of `piece` bytes.
std::string Written(const std::string& text, std::size_t piece) {
  const test::TempDir dir;
  const std::string path = (dir / "out").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  {
    Utf8Out converter(fd);
    std::ostream out(&converter);
    for (std::size_t at = 0; at < text.size(); at += piece)
      out.write(text.data() + at, static_cast<std::streamsize>(std::min(piece, text.size() - at)));
    out.put('.');  // one byte on its own
    out.flush();
    EXPECT_TRUE(converter.Finish());
  }
  ::close(fd);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Utf8OutTest, EveryByteIsShownAsThePcShowsIt) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string line_ends;
  for (int i = 0; i < 40; ++i) line_ends += std::string(static_cast<std::size_t>(i), 'a') + "\r\n";
  // A byte that is not plain ASCII at each place of an eight-byte step.
  std::string high;
  for (int i = 0; i < 24; ++i)
    high += std::string(static_cast<std::size_t>(i), 'x') + "\x82\x1f\x7f\xe9";
  // More than the buffer holds, with a character of three bytes across its end.
  const std::string big =
      std::string(64 * 1024 - 1, 'z') + "\xdb" + std::string(70000, 'q') + "\x01";
  const std::vector<std::string> texts = {"", "plain text\n", all, line_ends, high, big};
  for (const std::string& text : texts)
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::to_string(text.size()) + " bytes in pieces of " + std::to_string(piece));
      EXPECT_EQ(Written(text, piece), Expected(text) + ".");
    }
}

TEST(Utf8OutTest, AWriteThatFailsIsReported) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // nobody reads
  const auto old = std::signal(SIGPIPE, SIG_IGN);
  {
    Utf8Out converter(fds[1]);
    std::ostream out(&converter);
    out << "a report\n";
    EXPECT_FALSE(converter.Finish());
  }
  std::signal(SIGPIPE, old);
  ::close(fds[1]);
}

}  // namespace
}  // namespace wl
