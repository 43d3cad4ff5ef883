#include "data/companion_file.h"

#include <algorithm>

#include "journal/journal_format.h"
#include "platform/dos_files.h"

namespace wl {

namespace {

// A companion file holds a line per employee or state: a few megabytes at the very most. A file
// larger than this is not one of ours and is not read into memory.
constexpr uint32_t kLargestCompanionFile = 64u * 1024u * 1024u;

CompanionEntry ParseEntry(std::string_view text, int number) {
  CompanionEntry e;
  e.Number = number;
  JournalFields fields;
  std::string why = ParseJournalLine(text, fields);
  if (why.empty() && fields.Version > kCompanionVersion)
    why = "written in format " + std::to_string(fields.Version) + " by a later Wageline";
  if (!why.empty()) {
    e.Damaged = true;
    e.Raw = std::string(text);
    e.Reason = std::move(why);
    return e;
  }
  e.Line.Kind = fields.Kind;
  e.Line.Version = fields.Version;
  e.Line.Fields.reserve(fields.Fields.size());
  for (const auto& [key, value] : fields.Fields) e.Line.Fields.emplace_back(key, value);
  return e;
}

}  // namespace

std::string_view CompanionLine::Get(std::string_view key) const {
  for (const auto& [k, v] : Fields)
    if (k == key) return v;
  return {};
}

bool CompanionLine::Has(std::string_view key) const {
  return std::any_of(Fields.begin(), Fields.end(), [&](const auto& f) { return f.first == key; });
}

void CompanionLine::Set(std::string_view key, std::string_view value) {
  auto it =
      std::find_if(Fields.begin(), Fields.end(), [&](const auto& f) { return f.first == key; });
  if (value.empty()) {
    if (it != Fields.end()) Fields.erase(it);
    return;
  }
  if (it != Fields.end()) {
    it->second = std::string(value);
  } else {
    Fields.emplace_back(key, value);
  }
}

std::string_view CompanionEntry::LooseGet(std::string_view key) const {
  if (!Damaged) return Line.Get(key);
  // KIND TAB VERSION TAB fields...: every TAB-separated part after the first two that starts
  // with the key and "=".
  std::string_view rest = Raw;
  for (int part = 0; !rest.empty(); ++part) {
    const std::size_t tab = rest.find('\t');
    const std::string_view field = rest.substr(0, tab);
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
    if (part < 2) continue;
    if (field.size() > key.size() && field.substr(0, key.size()) == key && field[key.size()] == '=')
      return field.substr(key.size() + 1);
  }
  return {};
}

std::vector<const CompanionLine*> CompanionFile::LinesOf(char kind) const {
  std::vector<const CompanionLine*> out;
  for (const CompanionEntry& e : Entries)
    if (!e.Damaged && e.Line.Kind == kind) out.push_back(&e.Line);
  return out;
}

std::vector<const CompanionEntry*> CompanionFile::DamagedEntries() const {
  std::vector<const CompanionEntry*> out;
  for (const CompanionEntry& e : Entries)
    if (e.Damaged) out.push_back(&e);
  return out;
}

CompanionFile ParseCompanionText(std::string_view bytes) {
  CompanionFile file;
  file.Exists = true;
  int number = 0;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    std::string_view line = bytes.substr(0, lf);
    bytes = lf == std::string_view::npos ? std::string_view() : bytes.substr(lf + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    file.Entries.push_back(ParseEntry(line, number));
  }
  return file;
}

std::string CompanionLineText(const CompanionLine& line) {
  JournalLineWriter w(line.Kind, line.Version);
  for (const auto& [key, value] : line.Fields) w.Text(key, value);
  return w.Finish();
}

std::string CompanionText(const CompanionFile& file) {
  std::string out;
  for (const CompanionEntry& e : file.Entries) {
    if (e.Damaged) {
      out += e.Raw;
      out += "\r\n";
    } else {
      out += CompanionLineText(e.Line);
    }
  }
  return out;
}

CompanionRead ReadCompanionFile(Dos& dos, std::string_view name, CompanionFile& out) {
  out = CompanionFile{};
  auto h = dos.Open(name, OpenMode::kRead);
  if (!h)
    return h.error == DosError::kFileNotFound ? CompanionRead::kMissing : CompanionRead::kFailed;
  auto size = dos.FileSize(h.value);
  bool ok = size.ok() && size.value <= kLargestCompanionFile;
  std::string bytes;
  if (ok) bytes.resize(size.value);
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const std::size_t n = std::min<std::size_t>(bytes.size() - done, 0xFFFF);
    auto r = dos.Read(h.value, {reinterpret_cast<uint8_t*>(bytes.data() + done), n});
    ok = r.ok() && r.value > 0;
    if (ok) done += r.value;
  }
  dos.Close(h.value);
  if (!ok) return CompanionRead::kFailed;
  out = ParseCompanionText(bytes);
  return CompanionRead::kRead;
}

bool WriteCompanionFile(Dos& dos, std::string_view name, const CompanionFile& file) {
  // Whatever stands at the temporary file's name (a copy left by a write that was cut short, or
  // a link planted there) is removed, not written through.
  const std::string temp = WholeFileTempName(name);
  if (dos.Exists(temp)) dos.Delete(temp);
  const std::string text = CompanionText(file);
  return WriteWholeFile(dos, name, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace wl
