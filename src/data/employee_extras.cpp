#include "data/employee_extras.h"

#include <algorithm>
#include <unordered_set>

#include "journal/journal_format.h"

namespace wl {

namespace {

using F = EmployeeField;

bool IsEmployeeLine(const CompanionLine& line, std::string_view number) {
  return line.Kind == kEmployeeLineKind && line.Get(kEmployeeNoKey) == number;
}

// The kind letter of a damaged line as far as it can be made out.
char LooseKind(const CompanionEntry& e) { return e.Raw.empty() ? '\0' : e.Raw[0]; }

// Whether a damaged line stands for the employee `number` (the template for an empty number).
bool DamagedLineNames(const CompanionEntry& e, std::string_view number) {
  if (number.empty()) return LooseKind(e) == kTemplateLineKind;
  return LooseKind(e) != kNumbersLineKind && LooseKind(e) != kTemplateLineKind &&
         e.LooseGet(kEmployeeNoKey) == number;
}

uint32_t NumberOf(std::string_view text) { return EmployeeNoValue(text).value_or(0); }

}  // namespace

void EmployeeExtras::Set(std::string_view key, std::string_view value) {
  auto it =
      std::find_if(Values.begin(), Values.end(), [&](const auto& v) { return v.first == key; });
  if (value.empty()) {
    if (it != Values.end()) Values.erase(it);
  } else if (it != Values.end()) {
    it->second = std::string(value);
  } else {
    Values.emplace_back(key, value);
  }
}

std::optional<EmployeeExtras> FindExtras(const CompanionFile& file, std::string_view number) {
  if (number.empty()) return std::nullopt;
  for (const CompanionEntry& e : file.Entries) {
    if (e.Damaged || !IsEmployeeLine(e.Line, number)) continue;
    EmployeeExtras out;
    for (const auto& [key, value] : e.Line.Fields)
      if (key != kEmployeeNoKey) out.Values.emplace_back(key, value);
    return out;
  }
  return std::nullopt;
}

EmployeeExtras TemplateExtras(const CompanionFile& file) {
  EmployeeExtras out;
  for (const CompanionEntry& e : file.Entries) {
    if (e.Damaged || e.Line.Kind != kTemplateLineKind) continue;
    out.Values = e.Line.Fields;
    break;
  }
  return out;
}

int DamagedLineFor(const CompanionFile& file, std::string_view number) {
  const bool readable = number.empty() || FindExtras(file, number).has_value();
  for (const CompanionEntry& e : file.Entries) {
    if (!e.Damaged) continue;
    if (DamagedLineNames(e, number)) return e.Number;
    // A line whose number cannot be read may be the one of an employee without a readable line.
    if (number.empty() || readable) continue;
    const char kind = LooseKind(e);
    if (kind != kNumbersLineKind && kind != kTemplateLineKind &&
        !EmployeeNoValue(e.LooseGet(kEmployeeNoKey)))
      return e.Number;
  }
  return 0;
}

void PutExtras(CompanionFile& file, std::string_view number, const EmployeeExtras& extras) {
  const char kind = number.empty() ? kTemplateLineKind : kEmployeeLineKind;
  CompanionLine line;
  line.Kind = kind;
  if (!number.empty()) line.Fields.emplace_back(kEmployeeNoKey, number);
  for (const auto& v : extras.Values) line.Fields.push_back(v);

  auto& entries = file.Entries;
  auto names = [&](const CompanionEntry& e) {
    if (e.Damaged) return DamagedLineNames(e, number);
    return number.empty() ? e.Line.Kind == kTemplateLineKind : IsEmployeeLine(e.Line, number);
  };
  auto first = std::find_if(entries.begin(), entries.end(), names);
  if (first == entries.end()) {
    CompanionEntry added;
    added.Line = std::move(line);
    entries.push_back(std::move(added));
    return;
  }
  // The first line of the employee takes the values; every later one (and every damaged one)
  // goes, so that the employee has one line again.
  first->Damaged = false;
  first->Raw.clear();
  first->Reason.clear();
  first->Line = std::move(line);
  const auto at = first - entries.begin();
  entries.erase(std::remove_if(entries.begin() + at + 1, entries.end(), names), entries.end());
}

uint32_t HighestNumberInExtras(const CompanionFile& file) {
  uint32_t highest = 0;
  for (const CompanionEntry& e : file.Entries) {
    highest = std::max(
        {highest, NumberOf(e.LooseGet(kEmployeeNoKey)), NumberOf(e.LooseGet(kLastNumberKey))});
  }
  return highest;
}

bool HasNumberCount(const CompanionFile& file) {
  return std::any_of(file.Entries.begin(), file.Entries.end(), [](const CompanionEntry& e) {
    return !e.Damaged && e.Line.Kind == kNumbersLineKind;
  });
}

void SetNumberCount(CompanionFile& file, uint32_t highest) {
  for (CompanionEntry& e : file.Entries) {
    if (e.Damaged || e.Line.Kind != kNumbersLineKind) continue;
    e.Line.Set(kLastNumberKey, EmployeeNoText(highest));
    return;
  }
  CompanionEntry count;
  count.Line.Kind = kNumbersLineKind;
  count.Line.Set(kLastNumberKey, EmployeeNoText(highest));
  file.Entries.insert(file.Entries.begin(), std::move(count));
}

CompanionRead ReadEmployeeExtras(Dos& dos, CompanionFile& out) {
  return ReadCompanionFile(dos, kEmployeeExtrasFileName, out);
}

bool WriteEmployeeExtras(Dos& dos, const CompanionFile& file) {
  return WriteCompanionFile(dos, kEmployeeExtrasFileName, file);
}

uint32_t HighestJournaledNumber(Dos& dos) {
  auto h = dos.Open(kJournalFileName, OpenMode::kRead);
  if (!h) return 0;
  // Every "TAB no=NNNN TAB" in the file, read a part at a time; the last bytes of each part are
  // looked at again with the next, so that a key across two parts is found too.
  constexpr std::string_view kKey = "\tno=";
  constexpr std::size_t kMatch = kKey.size() + kEmployeeNoWidth + 1;
  std::vector<uint8_t> chunk(0x8000);
  std::string window;
  uint32_t highest = 0;
  for (;;) {
    auto r = dos.Read(h.value, chunk);
    if (!r || r.value == 0) break;
    window.append(reinterpret_cast<const char*>(chunk.data()), r.value);
    for (std::size_t at = window.find(kKey); at != std::string::npos;
         at = window.find(kKey, at + 1)) {
      if (at + kMatch > window.size()) break;
      if (window[at + kMatch - 1] != '\t') continue;
      highest = std::max(
          highest, NumberOf(std::string_view(window).substr(at + kKey.size(), kEmployeeNoWidth)));
    }
    if (window.size() > kMatch) window.erase(0, window.size() - kMatch);
  }
  dos.Close(h.value);
  return highest;
}

namespace {

// The numbers of records 2 to the count of the open file: the highest, and the records without
// a number of their own (none, a damaged one, or one that an earlier record holds).
bool ScanNumbers(EmployeeFile& f, uint32_t& highest, std::vector<int>& without) {
  const std::optional<std::vector<EmployeeRecord>> records = ReadEmployeeRecords(*f.dos);
  const int counted = EmployeeCount(f);
  if (!records || counted < 1) return false;  // the open file holds its template at least
  const int count = std::min(counted, static_cast<int>(records->size()) + 1);
  std::unordered_set<uint32_t> seen;
  highest = 0;
  without.clear();
  for (int k = 2; k <= count; ++k) {
    const EmployeeRecord& rec = (*records)[static_cast<std::size_t>(k - 2)];
    std::optional<uint32_t> n = EmployeeNoValue(rec.Get(F::EmployeeNo));
    if (n && !seen.insert(*n).second) n.reset();
    if (n) {
      highest = std::max(highest, *n);
    } else {
      without.push_back(k);
    }
  }
  return true;
}

// One above every number ever given, `more` numbers after it being free too; nothing when the
// numbers would run out.
std::optional<uint32_t> NextNumber(Dos& dos, uint32_t in_file, const CompanionFile& extras,
                                   std::size_t more = 1) {
  uint32_t last = std::max(in_file, HighestNumberInExtras(extras));
  if (!HasNumberCount(extras)) last = std::max(last, HighestJournaledNumber(dos));
  if (kLargestEmployeeNo - last < more) return std::nullopt;
  return last + 1;
}

}  // namespace

bool GiveEmployeeNumbers(EmployeeFile& f) {
  if (f.NumbersGiven) return true;
  uint32_t highest = 0;
  std::vector<int> without;
  if (!ScanNumbers(f, highest, without)) return false;
  f.HighestNumber = std::max(f.HighestNumber, highest);
  if (without.empty()) {
    f.NumbersGiven = true;
    return true;
  }
  Dos& dos = *f.dos;
  CompanionFile extras;
  if (ReadEmployeeExtras(dos, extras) == CompanionRead::kFailed) return false;
  const std::optional<uint32_t> first = NextNumber(dos, f.HighestNumber, extras, without.size());
  if (!first) return false;
  const uint32_t last = *first + static_cast<uint32_t>(without.size()) - 1;
  SetNumberCount(extras, last);
  if (!WriteEmployeeExtras(dos, extras)) return false;
  uint32_t next = *first;
  for (int k : without) {
    EmployeeRecord rec;
    if (!ReadEmployee(f, k, rec)) return false;
    rec.Set(F::EmployeeNo, EmployeeNoText(next++));
    if (!WriteEmployee(f, k, rec)) return false;
  }
  f.HighestNumber = last;
  f.NumbersGiven = true;
  return true;
}

std::optional<std::string> NewEmployeeNumber(EmployeeFile& f, CompanionFile& extras) {
  uint32_t highest = 0;
  std::vector<int> without;
  if (!ScanNumbers(f, highest, without)) return std::nullopt;
  const std::optional<uint32_t> n = NextNumber(*f.dos, std::max(f.HighestNumber, highest), extras);
  if (!n) return std::nullopt;
  SetNumberCount(extras, *n);
  f.HighestNumber = *n;
  return EmployeeNoText(*n);
}

}  // namespace wl
