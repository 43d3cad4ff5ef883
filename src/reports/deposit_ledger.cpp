#include "reports/deposit_ledger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "journal/journal_events.h"
#include "journal/journal_format.h"
#include "platform/host_files.h"

namespace wl {

namespace fs = std::filesystem;

namespace {

std::string LinePrefix(const CompanionEntry& e) {
  return std::string(kDepositLedgerFile) + " line " + std::to_string(e.Number) + ": ";
}

// Reads a deposit line; an empty string, or why it makes no sense.
std::string ReadDeposit(const CompanionLine& l, Deposit& d) {
  if (!ParseIsoDate(l.Get("date"), d.Day)) return "the date is not a day";
  int64_t cents = 0;
  if (!ParseAmount(l.Get("amount"), cents) || cents <= 0) return "the amount is not an amount";
  d.Amount = cents;
  const std::string_view form = l.Get("form");
  const std::string_view period = l.Get("for");
  if (form == "941") {
    d.Form = 941;
    if (!ParseQuarter(period, d.For)) return "the quarter it is for is not a quarter";
  } else if (form == "940") {
    d.Form = 940;
    d.For.Number = 0;
    if (!ParseYear(period, d.For.Year)) return "the year it is for is not a year";
  } else {
    return "the form is neither 941 nor 940";
  }
  return {};
}

std::string ReadReported(const CompanionLine& l, ReportedReturn& r) {
  if (!ParseQuarter(l.Get("quarter"), r.Period)) return "the quarter is not a quarter";
  int64_t cents = 0;
  if (!ParseAmount(l.Get("line12"), cents) || cents < 0) return "line 12 is not an amount";
  r.Line12 = cents;
  return {};
}

// The name the ledger has in the directory (found as DOS finds a name, in any case), or the
// name it is made with.
fs::path LedgerPath(const fs::path& dir, const char* name) {
  std::error_code ec;
  std::string wanted = name;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string n = entry.path().filename().string();
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (n == wanted) return entry.path();
  }
  return dir / name;
}

std::string Errno() { return std::strerror(errno); }

}  // namespace

Cents DepositLedger::DepositedFor941(const Quarter& q) const {
  Cents sum = 0;
  for (const Deposit& d : Deposits)
    if (d.Form == 941 && d.For.Year == q.Year && d.For.Number == q.Number) sum += d.Amount;
  return sum;
}

Cents DepositLedger::DepositedFor940(int year) const {
  Cents sum = 0;
  for (const Deposit& d : Deposits)
    if (d.Form == 940 && d.For.Year == year) sum += d.Amount;
  return sum;
}

ReportedReturns DepositLedger::ReportedLine12() const {
  ReportedReturns out;
  for (const ReportedReturn& r : Reported) out[QuarterKey(r.Period)] = r.Line12;  // the last
  return out;
}

DepositLedger ParseDepositLedger(std::string_view bytes) {
  DepositLedger l;
  l.File = ParseCompanionText(bytes);
  for (const CompanionEntry& e : l.File.Entries) {
    if (e.Damaged) {
      l.Problems.push_back(LinePrefix(e) + e.Reason + "; it is kept and not counted");
      continue;
    }
    std::string why;
    if (e.Line.Kind == 'D') {
      Deposit d;
      why = ReadDeposit(e.Line, d);
      if (why.empty()) l.Deposits.push_back(d);
    } else if (e.Line.Kind == 'R') {
      ReportedReturn r;
      why = ReadReported(e.Line, r);
      if (why.empty()) l.Reported.push_back(r);
    } else {
      why = std::string("a line of kind ") + e.Line.Kind + " that this program does not know";
    }
    if (!why.empty()) l.Problems.push_back(LinePrefix(e) + why + "; it is kept and not counted");
  }
  return l;
}

std::optional<Deposit> DepositOf(const CompanionEntry& e) {
  Deposit d;
  if (e.Damaged || e.Line.Kind != 'D' || !ReadDeposit(e.Line, d).empty()) return std::nullopt;
  return d;
}

std::optional<ReportedReturn> ReportedOf(const CompanionEntry& e) {
  ReportedReturn r;
  if (e.Damaged || e.Line.Kind != 'R' || !ReadReported(e.Line, r).empty()) return std::nullopt;
  return r;
}

std::string ReturnPeriodText(const Deposit& d) {
  return d.Form == 940 ? std::to_string(d.For.Year)
                       : std::to_string(d.For.Year) + "Q" + std::to_string(d.For.Number);
}

CompanionLine DepositLine(const Deposit& d) {
  CompanionLine l;
  l.Kind = 'D';
  l.Set("date", IsoDate(d.Day));
  l.Set("amount", MoneyText(d.Amount, false));
  l.Set("form", std::to_string(d.Form));
  l.Set("for", ReturnPeriodText(d));
  return l;
}

CompanionLine ReportedLine(const ReportedReturn& r) {
  CompanionLine l;
  l.Kind = 'R';
  l.Set("quarter", std::to_string(r.Period.Year) + "Q" + std::to_string(r.Period.Number));
  l.Set("line12", MoneyText(r.Line12, false));
  return l;
}

bool ReadDepositLedger(const fs::path& dir, DepositLedger& out, std::string& error) {
  out = DepositLedger{};
  const fs::path path = LedgerPath(dir, kDepositLedgerFile);
  if (const std::string other = NotARegularFile(path); !other.empty()) {
    error = path.string() + ": is " + other + ", not the deposits ledger";
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    error = path.string() + ": cannot be read (" + Errno() + ")";
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = path.string() + ": is not a regular file, not the deposits ledger";
    return false;
  }
  std::string bytes;
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path.string() + ": cannot be read (" + Errno() + ")";
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    if (bytes.size() > (64u << 20)) {
      error = path.string() + ": is larger than any deposits ledger (64 MiB)";
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  out = ParseDepositLedger(bytes);
  out.Exists = true;
  return true;
}

bool WriteDepositLedger(const fs::path& dir, const CompanionFile& file, std::string& error) {
  const fs::path target = LedgerPath(dir, kDepositLedgerFile);
  if (const std::string why = WriteHostFileWhole(target, CompanionText(file), 0600); !why.empty()) {
    error = target.string() + ": " + why;
    return false;
  }
  // The rename itself to the disk.
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return true;
}

bool ParseUserAmount(std::string_view text, Cents& out) {
  std::string_view whole = text, cents;
  if (const std::size_t dot = text.find('.'); dot != std::string_view::npos) {
    whole = text.substr(0, dot);
    cents = text.substr(dot + 1);
    if (cents.empty() || cents.size() > 2) return false;
  }
  // Digits, or groups of three after the first (1,234,567).
  std::string digits;
  std::size_t group = 0;
  bool grouped = false;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const char c = whole[i];
    if (c == ',') {
      if (group == 0 || (grouped && group != 3) || (!grouped && group > 3)) return false;
      grouped = true;
      group = 0;
      continue;
    }
    if (c < '0' || c > '9') return false;
    digits += c;
    ++group;
  }
  if (digits.empty() || digits.size() > 13 || (grouped && group != 3)) return false;
  int64_t v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  int64_t c = 0;
  for (char ch : cents) {
    if (ch < '0' || ch > '9') return false;
    c = c * 10 + (ch - '0');
  }
  if (cents.size() == 1) c *= 10;
  out = v * 100 + c;
  return true;
}

}  // namespace wl
