// TILLBOX's files: its settings, its list of names and its register, all read and written through
// the DOS of the emulated PC by plain names in the current drive.
#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/tillbox_internal.h"
#include "platform/dos_files.h"

namespace wl {

namespace {

// States and local tables of the shipped tax file whose withholding accounts WAGELINE types.
// The state and local table codes of the shipped WAGELINE.DAT, in its directory order.
constexpr const char* kShippedStates[] = {
    "PA", "IL", "MI", "IN", "NC", "AL", "AZ", "AR", "CA", "CO", "CT", "DC", "DE",
    "GA", "HI", "IA", "ID", "KS", "KY", "LA", "MA", "MD", "ME", "MN", "MO", "MS",
    "MT", "NE", "NJ", "NM", "NY", "ND", "OH", "OK", "OR", "RI", "SC", "UT", "VA",
    "VT", "WI", "WV", "AK", "FL", "NH", "NV", "SD", "TN", "TX", "WA", "WY"};
constexpr const char* kShippedLocals[] = {"01", "02", "03", "06", "07", "08", "09", "10", "11",
                                          "12", "13", "14", "15", "16", "17", "18", "19", "20",
                                          "21", "22", "23", "24", "25", "26", "27", "28"};

// The state programs of the shipped tables, the state and the program's id in upper case, in the
// order of the shipped WAGELINE.DAT: each is booked to an account of its own ("[Payroll-NJDI]")
// and its employer's share, which an employer's own rate in State Settings gives any program, to
// a category of its own ("Payroll:Comp NJDI").
constexpr const char* kShippedPrograms[] = {
    "PAUC", "CASDI", "COFAMLI", "CTPL",  "DEPL", "HITDI", "MAPFML", "MEPFML", "MNPL", "NJUI",
    "NJDI", "NJFLI", "NYDBL",   "NYPFL", "ORPL", "RITDI", "AKUI",   "WAPFML", "WALTC"};

// Files larger than this are read only this far: the lists are short texts.
constexpr uint32_t kMaxTextFile = 64 * 1024;
constexpr std::size_t kMaxNameLength = 64;

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The whole text of a file, or nothing when it cannot be read.
std::optional<std::string> ReadText(Dos& dos, std::string_view name, DosError* error = nullptr) {
  auto h = dos.Open(name, OpenMode::kRead);
  if (error != nullptr) *error = h.error;
  if (!h) return std::nullopt;
  auto size = dos.FileSize(h.value);
  std::string text(std::min<uint32_t>(size ? size.value : 0, kMaxTextFile), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    auto r = dos.Read(h.value, std::span<uint8_t>(reinterpret_cast<uint8_t*>(text.data()) + got,
                                                  text.size() - got));
    if (!r || r.value == 0) break;
    got += r.value;
  }
  dos.Close(h.value);
  text.resize(got);
  return text;
}

// The lines of a text, without their line ends and trailing blanks; empty lines dropped.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty()) out.emplace_back(line.substr(0, kMaxNameLength));
    pos = end + 1;
  }
  return out;
}

bool WriteAll(Dos& dos, uint16_t h, std::string_view text) {
  auto w = dos.Write(h, Bytes(text));
  return w && w.value == text.size();
}

// A file written whole through a temporary one: a failure leaves the old file, or none.
bool WriteNewFile(Dos& dos, std::string_view name, std::string_view text) {
  return WriteWholeFile(dos, name, Bytes(text));
}

// Appends to a file (creating it when absent) and flushes it to the disk; a short or failed
// write is cut off again.
bool Append(Dos& dos, std::string_view name, std::string_view text) {
  auto h = dos.Open(name, OpenMode::kReadWrite);
  if (!h && h.error == DosError::kFileNotFound) h = dos.Create(name);
  if (!h) return false;
  auto end = dos.Seek(h.value, 0, SeekFrom::kEnd);
  bool ok = end.ok() && WriteAll(dos, h.value, text) && dos.Commit(h.value) == DosError::kNone;
  if (!ok && end.ok()) {
    dos.Seek(h.value, static_cast<int32_t>(end.value), SeekFrom::kStart);
    dos.Write(h.value, {});  // a zero-byte write truncates the file there
  }
  if (dos.Close(h.value) != DosError::kNone) ok = false;
  return ok;
}

// "NAME=number" within [low, high] sets `value`; any other value leaves it.
void SettingNumber(std::string_view line, std::string_view name, int32_t low, int32_t high,
                   int32_t& value) {
  if (!line.starts_with(name)) return;
  std::string_view v = line.substr(name.size());
  const bool negative = !v.empty() && v.front() == '-';
  if (negative) v.remove_prefix(1);
  if (v.empty() || v.size() > 9) return;
  int32_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return;
    n = n * 10 + (c - '0');
  }
  if (negative) n = -n;
  if (n >= low && n <= high) value = n;
}

}  // namespace

std::vector<std::string> StandardPayrollNames() {
  std::vector<std::string> names = {"Payroll:Gross", "[Payroll-FWH]"};
  for (const char* state : kShippedStates)
    names.push_back(std::string("[Payroll-SWH") + state + "]");
  for (const char* local : kShippedLocals)
    names.push_back(std::string("[Payroll-LWH") + local + "]");
  for (const char* name :
       {"[Payroll-FICA]", "[Payroll-MCARE]", "[Payroll-SDI]", "[Payroll-SUI]", "[Payroll-FUTA]",
        "Payroll:Comp FICA", "Payroll:Comp MCARE", "Payroll:Comp FUTA", "Payroll:Comp SUI",
        "Payroll:Comp SDI", "Payroll:Tips", "[Payroll-TIPS]"})
    names.emplace_back(name);
  for (const char* program : kShippedPrograms)
    names.push_back(std::string("[Payroll-") + program + "]");
  for (const char* program : kShippedPrograms)
    names.push_back(std::string("Payroll:Comp ") + program);
  return names;
}

namespace tillbox {

void RemoveStaleTempFiles(Dos& dos) {
  for (const char* name : {kTillboxNamesFile, kTillboxSettingsFile}) {
    const std::string temp = WholeFileTempName(name);
    if (dos.Exists(temp)) dos.Delete(temp);
  }
}

Settings LoadSettings(Dos& dos) {
  Settings s;
  auto text = ReadText(dos, kTillboxSettingsFile);
  if (!text) return s;
  for (std::string line : Lines(*text)) {
    for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (line == "COLOURS=MONO") s.Mono = true;
    if (line == "COLOURS=COLOUR") s.Mono = false;
    if (line == "CHECKFORM=MESSAGE") s.MessageLine = true;
    if (line == "CHECKFORM=STANDARD") s.MessageLine = false;
    SettingNumber(line, "NEXTCHECK=", 1, kLastCheckNumber, s.NextCheck);
    SettingNumber(line, "ALIGNRIGHT=", -kMaxAlign, kMaxAlign, s.AlignRight);
    SettingNumber(line, "ALIGNDOWN=", -kMaxAlign, kMaxAlign, s.AlignDown);
  }
  return s;
}

bool SaveSettings(Dos& dos, const Settings& s) {
  std::string text = std::string("COLOURS=") + (s.Mono ? "MONO" : "COLOUR") + "\r\n" +
                     "CHECKFORM=" + (s.MessageLine ? "MESSAGE" : "STANDARD") + "\r\n" +
                     "NEXTCHECK=" + std::to_string(s.NextCheck) + "\r\n" +
                     "ALIGNRIGHT=" + std::to_string(s.AlignRight) + "\r\n" +
                     "ALIGNDOWN=" + std::to_string(s.AlignDown) + "\r\n";
  return WriteNewFile(dos, kTillboxSettingsFile, text);
}

std::vector<std::string> LoadNames(Dos& dos) {
  DosError error = DosError::kNone;
  auto text = ReadText(dos, kTillboxNamesFile, &error);
  if (text) return Lines(*text);
  std::vector<std::string> names = StandardPayrollNames();
  if (error == DosError::kFileNotFound) {
    std::string file;
    for (const std::string& n : names) file += n + "\r\n";
    WriteNewFile(dos, kTillboxNamesFile, file);
  }
  return names;
}

bool AppendName(Dos& dos, std::string_view name) {
  return Append(dos, kTillboxNamesFile, std::string(name) + "\r\n");
}

bool AppendRegister(Dos& dos, std::string_view text) {
  return Append(dos, kTillboxRegisterFile, text);
}

std::vector<std::string> ReadRegisterChecks(Dos& dos) {
  // The register grows with every check, so it is read a piece at a time to its end and only the
  // check lines are kept; a line that runs on past kMaxRegisterLine keeps its beginning.
  constexpr std::size_t kPiece = 32 * 1024;
  constexpr std::size_t kMaxRegisterLine = 4096;
  std::vector<std::string> checks;
  auto h = dos.Open(kTillboxRegisterFile, OpenMode::kRead);
  if (!h) return checks;
  std::string line;
  auto end_line = [&] {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.size() > 2 && line[0] == 'C' && line[1] == '\t') checks.push_back(line.substr(2));
    line.clear();
  };
  std::vector<uint8_t> piece(kPiece);
  for (;;) {
    auto r = dos.Read(h.value, piece);
    if (!r || r.value == 0) break;
    for (uint16_t i = 0; i < r.value; ++i) {
      const char c = static_cast<char>(piece[i]);
      if (c == '\n') {
        end_line();
      } else if (line.size() < kMaxRegisterLine) {
        line.push_back(c);
      }
    }
  }
  end_line();
  dos.Close(h.value);
  return checks;
}

}  // namespace tillbox
}  // namespace wl
