#include "host/check_register.h"

#include <span>

#include "host/tillbox.h"
#include "platform/dos_files.h"

namespace wl::tillbox {

namespace {

constexpr std::size_t kPiece = 32 * 1024;
// A line longer than this keeps its beginning (the register's lines are short: a check's fields).
constexpr std::size_t kMaxLine = 4096;

std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', pos);
    out.emplace_back(
        line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos));
    if (tab == std::string_view::npos) return out;
    pos = tab + 1;
  }
}

// A check number of the N line: 1 to 9999999; 0 for anything else.
int32_t NumberOf(std::string_view text) {
  if (text.empty() || text.size() > 7) return 0;
  int32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Reads the register line by line (without the line end); `line` is called for each. The last
// line counts even without its line end.
bool ForEachLine(Dos& dos, const std::function<void(const std::string&, bool ended)>& line) {
  auto h = dos.Open(kTillboxRegisterFile, OpenMode::kRead);
  if (!h) return h.error == DosError::kFileNotFound;
  std::string text;
  std::vector<uint8_t> piece(kPiece);
  bool ok = true;
  for (;;) {
    auto r = dos.Read(h.value, piece);
    if (!r) {
      ok = false;
      break;
    }
    if (r.value == 0) break;
    for (uint16_t i = 0; i < r.value; ++i) {
      const char c = static_cast<char>(piece[i]);
      if (c == '\n') {
        line(text, true);
        text.clear();
      } else if (text.size() < kMaxLine) {
        text.push_back(c);
      }
    }
  }
  if (!text.empty()) line(text, false);
  dos.Close(h.value);
  return ok;
}

std::string WithoutCr(const std::string& line) {
  return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

}  // namespace

bool ForEachRegisterCheck(Dos& dos, const std::function<void(RegisterCheck&&)>& each) {
  RegisterCheck current;
  bool open = false;
  int entry = 0;
  const bool ok = ForEachLine(dos, [&](const std::string& raw, bool) {
    const std::string line = WithoutCr(raw);
    if (line.size() < 2 || line[1] != '\t') return;
    std::vector<std::string> f = Fields(std::string_view(line).substr(2));
    switch (line[0]) {
      case 'C':
        if (open) each(std::move(current));
        current = RegisterCheck{};
        open = true;
        current.Entry = ++entry;
        f.resize(std::max<std::size_t>(f.size(), 4));
        current.Date = f[0];
        current.Payee = f[1];
        current.Amount = f[2];
        current.Memo = f[3];
        current.Address.assign(f.begin() + 4, f.end());
        break;
      case 'S':
        if (!open) break;
        f.resize(std::max<std::size_t>(f.size(), 3));
        current.Lines.push_back({f[0], f[1], f[2]});
        break;
      case 'N':
        if (open && current.Number == 0) current.Number = NumberOf(f[0]);
        break;
      default:
        break;
    }
  });
  if (open) each(std::move(current));
  return ok;
}

bool WriteChunks(Dos& dos, uint16_t handle, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t n = std::min<std::size_t>(bytes.size() - done, 0xFFFF);
    auto w = dos.Write(handle, std::span(reinterpret_cast<const uint8_t*>(bytes.data()) + done, n));
    if (!w.ok() || w.value != n) return false;
    done += n;
  }
  return true;
}

bool NumberRegisterChecks(Dos& dos, const std::map<int, int32_t>& numbers,
                          const std::string& printed_date) {
  const std::string temp = WholeFileTempName(kTillboxRegisterFile);
  // A temporary file left by a crash (or put there) is removed first, never written through.
  if (dos.Exists(temp)) dos.Delete(temp);
  auto h = dos.Create(temp);
  if (!h) return false;
  std::string out;
  bool ok = true;
  auto flush = [&](bool all) {
    if (!ok || (out.size() < kPiece && !all)) return;
    ok = WriteChunks(dos, h.value, out);
    out.clear();
  };
  // The old register, line by line; lines too long to keep whole are copied as read (cut), which
  // the reader would have cut too. A new N line waits for the line after its C line: when that
  // is an N line already, the check keeps its old number.
  int entry = 0;
  std::string pending;
  const bool read = ForEachLine(dos, [&](const std::string& raw, bool ended) {
    const std::string line = WithoutCr(raw);
    const bool is_check = line.size() >= 2 && line[0] == 'C' && line[1] == '\t';
    const bool is_number = line.size() >= 2 && line[0] == 'N' && line[1] == '\t';
    if (!is_number) out += pending;
    pending.clear();
    out += raw;
    if (ended) out += '\n';
    if (is_check) {
      ++entry;
      auto it = numbers.find(entry);
      if (it != numbers.end()) {
        if (!ended) out += "\r\n";
        pending = "N\t" + std::to_string(it->second) + "\t" + printed_date + "\r\n";
      }
    }
    flush(false);
  });
  out += pending;
  flush(true);
  if (!read) ok = false;
  if (ok) ok = dos.Commit(h.value) == DosError::kNone;
  if (dos.Close(h.value) != DosError::kNone) ok = false;
  if (ok) ok = dos.Rename(temp, kTillboxRegisterFile) == DosError::kNone;
  if (!ok) dos.Delete(temp);
  return ok;
}

}  // namespace wl::tillbox
