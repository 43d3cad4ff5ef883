#include "data/state_settings.h"

#include <algorithm>
#include <vector>

#include "journal/journal_format.h"
#include "platform/dos_files.h"

namespace wl {

namespace {

// A file of settings per state is a few lines per state; anything far larger is not one.
constexpr uint32_t kMaxFileBytes = 1u << 20;

constexpr std::string_view kState = "st";
constexpr std::string_view kWithholding = "wh.acct";
constexpr std::string_view kUnemployment = "ui.acct";
constexpr std::string_view kSuiRate = "sui.rate";
constexpr std::string_view kSuiBase = "sui.base";
constexpr std::string_view kEmployees = "employees";
constexpr std::string_view kSmall = "small";
// Per program, followed by the program's id.
constexpr std::string_view kChoice = "prog.";
constexpr std::string_view kPlan = "plan.";
constexpr std::string_view kEmployerRate = "errate.";

bool ValidProgramId(std::string_view id) {
  return !id.empty() && id.size() <= 8 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

bool ValidPercentText(std::string_view text) {
  if (text.empty() || text.size() > 8) return false;
  int points = 0, digits = 0;
  for (char c : text) {
    if (c == '.')
      ++points;
    else if (c >= '0' && c <= '9')
      ++digits;
    else
      return false;
  }
  return points <= 1 && digits > 0;
}

namespace {

bool Printable(std::string_view t, std::size_t max) {
  return t.size() <= max && std::all_of(t.begin(), t.end(),
                                        [](char c) { return static_cast<unsigned char>(c) >= 32; });
}

StateProgramSetting& ProgramOf(StateSetting& s, std::string_view id) {
  for (StateProgramSetting& p : s.Programs)
    if (p.Id == id) return p;
  StateProgramSetting p;
  p.Id = std::string(id);
  s.Programs.push_back(std::move(p));
  return s.Programs.back();
}

// The setting of a line that reads; an empty reason when every value is of its form.
std::string ReadSetting(const JournalFields& f, StateSetting& s) {
  std::vector<std::string> seen;
  for (const auto& [key, value] : f.Fields) {
    if (std::find(seen.begin(), seen.end(), key) != seen.end())
      return "the key " + std::string(key) + " is given twice";
    seen.emplace_back(key);
    if (key == kState) {
      if (!ValidStateCode(value)) return "st is not a state code";
      s.State = std::string(value);
    } else if (key == kWithholding || key == kUnemployment) {
      if (!Printable(value, kMaxAccountLength))
        return std::string(key) + " is longer than 20 characters";
      (key == kWithholding ? s.WithholdingAccount : s.UnemploymentAccount) = std::string(value);
    } else if (key == kSuiRate) {
      if (!ValidPercentText(value)) return "sui.rate is not a percentage";
      s.SuiRate = std::string(value);
    } else if (key == kSuiBase) {
      int64_t cents = 0;
      if (!ParseAmount(value, cents) || cents < 0 || cents > 2147483647)
        return "sui.base is not an amount";
      s.SuiBase = static_cast<Money>(cents);
    } else if (key == kEmployees) {
      int64_t n = 0;
      if (!ParseNumber(value, n) || n < 0 || n > 65535) return "employees is not a number";
      s.Employees = static_cast<int>(n);
    } else if (key == kSmall) {
      if (value != "Y" && value != "N") return "small is not Y or N";
      s.SmallEmployer = value == "Y";
    } else if (key.starts_with(kChoice) && ValidProgramId(key.substr(kChoice.size()))) {
      if (value != "Y" && value != "N" && value != "P")
        return std::string(key) + " is not Y, N or P";
      ProgramOf(s, key.substr(kChoice.size())).Choice = value[0];
    } else if (key.starts_with(kPlan) && ValidProgramId(key.substr(kPlan.size()))) {
      if (!Printable(value, kMaxPlanNumberLength))
        return std::string(key) + " is longer than 12 characters";
      ProgramOf(s, key.substr(kPlan.size())).PlanNumber = std::string(value);
    } else if (key.starts_with(kEmployerRate) && ValidProgramId(key.substr(kEmployerRate.size()))) {
      if (!ValidPercentText(value)) return std::string(key) + " is not a percentage";
      ProgramOf(s, key.substr(kEmployerRate.size())).EmployerRate = std::string(value);
    } else {
      s.OtherKeys.emplace_back(std::string(key), std::string(value));
    }
  }
  if (s.State.empty()) return "the line names no state (st=)";
  return {};
}

// The st= value of a line that does not read, as far as it can be made out.
std::string LooseState(std::string_view raw) {
  std::size_t at = raw.find("\tst=");
  if (at == std::string_view::npos) return {};
  std::string_view v = raw.substr(at + 4, 2);
  return ValidStateCode(v) ? std::string(v) : std::string();
}

}  // namespace

bool ValidStateCode(std::string_view code) {
  return code.size() == 2 && std::all_of(code.begin(), code.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

const StateProgramSetting* StateSetting::Program(std::string_view id) const {
  for (const StateProgramSetting& p : Programs)
    if (p.Id == id) return &p;
  return nullptr;
}

const StateSetting* StateSettingsFile::Find(std::string_view state) const {
  for (const StateSettingsEntry& e : Entries)
    if (!e.Damaged && e.Setting.State == state) return &e.Setting;
  return nullptr;
}

StateSetting* StateSettingsFile::Find(std::string_view state) {
  for (StateSettingsEntry& e : Entries)
    if (!e.Damaged && e.Setting.State == state) return &e.Setting;
  return nullptr;
}

bool StateSettingsFile::Blocks(std::string_view state) const {
  const bool own = Find(state) != nullptr;
  for (const StateSettingsEntry& e : Entries) {
    if (!e.Damaged) continue;
    if (e.State == state) return true;
    if (e.State.empty() && !own) return true;
  }
  return false;
}

void StateSettingsFile::Put(const StateSetting& setting) {
  if (StateSetting* s = Find(setting.State)) {
    *s = setting;
    return;
  }
  StateSettingsEntry e;
  e.Setting = setting;
  Entries.push_back(std::move(e));
}

void StateSettingsFile::Remove(std::size_t index) {
  if (index < Entries.size()) Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(index));
}

StateSettingsFile ParseStateSettings(std::string_view text) {
  StateSettingsFile file;
  file.Exists = true;
  int number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(' ') == std::string_view::npos) continue;
    StateSettingsEntry e;
    e.Number = number;
    JournalFields f;
    std::string reason = ParseJournalLine(line, f);
    if (reason.empty() && f.Kind != kStateSettingsKind)
      reason = std::string("a line of kind ") + f.Kind + ", not S";
    if (reason.empty() && f.Version > kStateSettingsVersion)
      reason = "written by a later version (" + std::to_string(f.Version) + ")";
    if (reason.empty()) reason = ReadSetting(f, e.Setting);
    if (reason.empty()) {
      for (const StateSettingsEntry& before : file.Entries) {
        if (!before.Damaged && before.Setting.State == e.Setting.State)
          reason = "the state " + e.Setting.State + " is given on line " +
                   std::to_string(before.Number) + " too";
      }
    }
    if (!reason.empty()) {
      e.Damaged = true;
      e.Raw = std::string(line);
      e.Reason = std::move(reason);
      e.State = e.Setting.State.empty() ? LooseState(line) : e.Setting.State;
      e.Setting = {};
    }
    file.Entries.push_back(std::move(e));
  }
  return file;
}

std::string StateSettingLine(const StateSetting& s) {
  JournalLineWriter w(kStateSettingsKind, kStateSettingsVersion);
  w.Text(kState, s.State);
  w.TextIfSet(kWithholding, s.WithholdingAccount);
  w.TextIfSet(kUnemployment, s.UnemploymentAccount);
  w.TextIfSet(kSuiRate, s.SuiRate);
  w.Amount(kSuiBase, s.SuiBase);
  if (s.Employees > 0) w.Number(kEmployees, s.Employees);
  if (s.SmallEmployer) w.Text(kSmall, "Y");
  for (const StateProgramSetting& p : s.Programs) {
    w.Text(std::string(kChoice) + p.Id, std::string(1, p.Choice));
    w.TextIfSet(std::string(kPlan) + p.Id, p.PlanNumber);
    w.TextIfSet(std::string(kEmployerRate) + p.Id, p.EmployerRate);
  }
  for (const auto& [key, value] : s.OtherKeys) w.Text(key, value);
  return w.Finish();
}

std::string StateSettingsText(const StateSettingsFile& file) {
  std::string out;
  for (const StateSettingsEntry& e : file.Entries)
    out += e.Damaged ? e.Raw + "\r\n" : StateSettingLine(e.Setting);
  return out;
}

StateSettingsRead ReadStateSettings(Dos& dos, StateSettingsFile& out) {
  out = StateSettingsFile{};
  auto h = dos.Open(kStateSettingsFileName, OpenMode::kRead);
  if (!h)
    return h.error == DosError::kFileNotFound ? StateSettingsRead::kMissing
                                              : StateSettingsRead::kFailed;
  auto size = dos.FileSize(h.value);
  bool ok = size.ok() && size.value <= kMaxFileBytes;
  std::string bytes(ok ? size.value : 0, '\0');
  for (std::size_t done = 0; ok && done < bytes.size();) {
    auto r = dos.Read(h.value, std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()) + done,
                                                  bytes.size() - done));
    ok = r.ok() && r.value > 0;
    if (ok) done += r.value;
  }
  dos.Close(h.value);
  if (!ok) return StateSettingsRead::kFailed;
  out = ParseStateSettings(bytes);
  return StateSettingsRead::kRead;
}

bool WriteStateSettings(Dos& dos, const StateSettingsFile& file) {
  // A temporary file left by an earlier failed write is removed first, so that whatever stands at
  // its name is replaced, never written through.
  dos.Delete(WholeFileTempName(kStateSettingsFileName));
  const std::string text = StateSettingsText(file);
  return WriteWholeFile(
      dos, kStateSettingsFileName,
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

SuiTerms SuiTermsFor(const StateSettingsFile& file, const CompanySettings& company,
                     std::string_view state) {
  SuiTerms t;
  t.Blocked = file.Blocks(state);
  if (const StateSetting* s = file.Find(state)) {
    t.OwnSettings = true;
    t.EmployerRate = s->SuiRate;
    t.EmployerBase = s->SuiBase;
    return t;
  }
  using S = SettingsField;
  t.EmployerRate = std::string(company.Trimmed(S::EmployerSuiRate));
  t.EmployerBase = ScaledValue(company.Get(S::EmployerSuiMax), 2);
  t.EmployeeRate = std::string(company.Trimmed(S::EmployeeSuiRate));
  t.EmployeeBase = ScaledValue(company.Get(S::EmployeeSuiMax), 2);
  return t;
}

}  // namespace wl
