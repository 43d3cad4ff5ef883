// wlreport: the employer's reports from the payroll journal of a data directory, printed as
// aligned text or CSV (the code page 437 of the data shown as UTF-8), and the SSA wage file.
// The report is converted and written to standard output as it is made.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <streambuf>
#include <thread>
#include <string>
#include <vector>

#include "console/cp437_unicode.h"
#include "data_dir.h"
#include "data_dir_lock.h"
#include "reports/report_command.h"

namespace {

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
    for (std::streamsize i = 0; i < n; ++i) Put(s[i]);
    return n;
  }
  int sync() override {
    Drain();
    return ok_ ? 0 : -1;
  }

 private:
  static constexpr std::size_t kBuffer = 64 * 1024;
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
    std::size_t done = 0;
    while (ok_ && done < out_.size()) {
      const ssize_t n = ::write(fd_, out_.data() + done, out_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok_ = false;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    out_.clear();
  }

  int fd_;
  std::array<std::string, 256> utf8_;
  std::string out_;
  bool ok_ = true;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Without --dir the reports read the data directory that wageline uses.
  if (std::find(args.begin(), args.end(), "--dir") == args.end()) {
    std::string error;
    const auto choice = wl::ChooseDataDir(std::nullopt, wl::ProcessEnv, &error);
    if (!choice) {
      std::cerr << "wlreport: " << error << "\n";
      return wl::kReportBadInput;
    }
    args.insert(args.begin(), {"--dir", choice->dir.string()});
  }
  // The journal's length and the employee file are taken at one moment, under the data
  // directory's read lock, so that no change of a payroll is half seen; the lock is given back
  // as soon as they are (the report then reads the journal no further than that length), so
  // that a report paused in a pager never holds up a payroll.
  std::optional<wl::DataDirReadLock> lock;
  {
    const auto dir = std::find(args.begin(), args.end(), "--dir");
    std::string warning;
    lock.emplace(wl::DataDirReadLock::Take(
        dir != args.end() && dir + 1 != args.end() ? *(dir + 1) : std::string("."), warning));
    if (!warning.empty()) std::cerr << "wlreport: " << warning << "\n";
  }
  Utf8Out converter(STDOUT_FILENO);
  std::ostream out(&converter);
  // A change of the deposits ledger holds the ledger lock: another wlreport holds it for a
  // moment only, so it is waited for two seconds. Wageline never writes the ledger, so a deposit
  // is recorded while it runs.
  const wl::DataDirWriteLock write_lock = [](const std::string& dir,
                                             std::string& refusal) -> std::shared_ptr<void> {
    if (auto taken = wl::DataDirLedgerLock::Take(dir, std::chrono::seconds(2), refusal))
      return std::make_shared<wl::DataDirLedgerLock>(std::move(*taken));
    return nullptr;
  };
  int status = wl::RunReportCommand(args, out, std::cerr, [&] { lock.reset(); }, write_lock);
  lock.reset();
  out.flush();
  if (!converter.Finish() && status == wl::kReportOk) {
    std::cerr << "wlreport: the report could not be written to standard output\n";
    status = wl::kReportFailed;
  }
  std::cerr.flush();
  // Everything is written: the memory goes back with the process, without freeing it piece by
  // piece.
  std::_Exit(status);
}
