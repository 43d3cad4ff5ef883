// The DOS prompt: the command interpreter of the emulated PC.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/bios.h"
#include "platform/dos.h"

namespace wl {

namespace {

std::string Trim(std::string_view s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  std::size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void ClearScreen(Machine& m) {
  Regs r;
  r.set_ah(0x06);
  r.set_al(0);
  r.set_bh(0x07);
  r.cx = 0;
  r.set_dh(static_cast<uint8_t>(m.bios().Rows() - 1));
  r.set_dl(79);
  m.Int(0x10, r);
  Regs p;
  p.set_ah(0x02);
  p.dx = 0;
  m.Int(0x10, p);
}

std::string DirLine(const FileInfo& f) {
  std::string base = f.name.substr(0, f.name.find('.'));
  std::string ext = f.name.find('.') == std::string::npos ? "" : f.name.substr(f.name.find('.') + 1);
  auto sys = std::chrono::file_clock::to_sys(f.mtime);
  std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
  std::tm tm{};
  localtime_r(&t, &tm);
  int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%-8s %-3s %9u %02d-%02d-%02d  %2d:%02d%c\r\n", base.c_str(),
                ext.c_str(), f.size, tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100, hour, tm.tm_min,
                tm.tm_hour < 12 ? 'a' : 'p');
  return buf;
}

void Dir(Machine& m, std::string_view args) {
  Dos& dos = m.dos();
  std::string a = Upper(Trim(args));
  char drive = dos.CurrentDrive();
  if (a.size() >= 2 && a[1] == ':') drive = a[0];
  auto list = dos.List(drive);
  if (!list) {
    dos.WriteText(list.error == DosError::kInvalidDrive ? "Invalid drive\r\n"
                                                       : "File not found\r\n");
    return;
  }
  dos.WriteText(std::string(" Volume in drive ") + drive + " has no label\r\n");
  dos.WriteText(std::string(" Directory of ") + drive + ":\\\r\n\r\n");
  uint64_t total = 0;
  for (const FileInfo& f : list.value) {
    dos.WriteText(DirLine(f));
    total += f.size;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%9zu file(s) %10llu bytes\r\n", list.value.size(),
                static_cast<unsigned long long>(total));
  dos.WriteText(buf);
}

}  // namespace

int RunDosPrompt(Machine& m, const std::vector<std::string>& autoexec) {
  Dos& dos = m.dos();
  std::size_t next = 0;
  for (;;) {
    dos.WriteText(std::string(1, dos.CurrentDrive()) + ":\\>");
    std::string line;
    if (next < autoexec.size()) {
      line = autoexec[next++];
      dos.WriteText(line + "\r\n");
    } else {
      line = dos.ReadLine(126);
    }
    line = Trim(line);
    if (line.empty()) continue;
    std::size_t end = line.find_first_of(" /");
    std::string command = Upper(line.substr(0, end));
    std::string tail = end == std::string::npos ? std::string{} : line.substr(end);
    if (command == "EXIT") return 0;
    if (command == "CLS") {
      ClearScreen(m);
      continue;
    }
    if (command == "DIR") {
      Dir(m, tail);
    } else if (dos.HasProgram(command)) {
      if (dos.Exec(command, tail) == -2) dos.WriteText("Insufficient memory\r\n");
    } else {
      dos.WriteText("Bad command or file name\r\n");
    }
    dos.WriteText("\r\n");
  }
}

}  // namespace wl
