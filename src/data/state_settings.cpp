#include "data/state_settings.h"

#include <algorithm>
#include <vector>

#include "data/companion_file.h"
#include "journal/journal_format.h"

namespace wl {

namespace {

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
std::string ReadSetting(const CompanionLine& line, StateSetting& s) {
  std::vector<std::string> seen;
  for (const auto& [key, value] : line.Fields) {
    if (std::find(seen.begin(), seen.end(), key) != seen.end())
      return "the key " + std::string(key) + " is given twice";
    seen.emplace_back(key);
    if (key == kState) {
      if (!ValidStateCode(value)) return "st is not a state code";
      s.State = value;
    } else if (key == kWithholding || key == kUnemployment) {
      if (!Printable(value, kMaxAccountLength))
        return std::string(key) + " is longer than 20 characters";
      (key == kWithholding ? s.WithholdingAccount : s.UnemploymentAccount) = value;
    } else if (key == kSuiRate) {
      if (!ValidPercentText(value)) return "sui.rate is not a percentage";
      s.SuiRate = value;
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
    } else if (key.starts_with(kChoice) &&
               ValidProgramId(std::string_view(key).substr(kChoice.size()))) {
      if (value != "Y" && value != "N" && value != "P")
        return std::string(key) + " is not Y, N or P";
      ProgramOf(s, std::string_view(key).substr(kChoice.size())).Choice = value[0];
    } else if (key.starts_with(kPlan) &&
               ValidProgramId(std::string_view(key).substr(kPlan.size()))) {
      if (!Printable(value, kMaxPlanNumberLength))
        return std::string(key) + " is longer than 12 characters";
      ProgramOf(s, std::string_view(key).substr(kPlan.size())).PlanNumber = value;
    } else if (key.starts_with(kEmployerRate) &&
               ValidProgramId(std::string_view(key).substr(kEmployerRate.size()))) {
      if (!ValidPercentText(value)) return std::string(key) + " is not a percentage";
      ProgramOf(s, std::string_view(key).substr(kEmployerRate.size())).EmployerRate = value;
    } else {
      s.OtherKeys.emplace_back(key, value);
    }
  }
  if (s.State.empty()) return "the line names no state (st=)";
  return {};
}

// The settings of a state as a companion line: every key that is set, in the file's order.
CompanionLine LineOf(const StateSetting& s) {
  CompanionLine line;
  line.Kind = kStateSettingsKind;
  line.Version = kStateSettingsVersion;
  line.Set(kState, s.State);
  line.Set(kWithholding, s.WithholdingAccount);
  line.Set(kUnemployment, s.UnemploymentAccount);
  line.Set(kSuiRate, s.SuiRate);
  if (s.SuiBase != 0) line.Set(kSuiBase, CentsToText(s.SuiBase));
  if (s.Employees > 0) line.Set(kEmployees, std::to_string(s.Employees));
  if (s.SmallEmployer) line.Set(kSmall, "Y");
  for (const StateProgramSetting& p : s.Programs) {
    line.Set(std::string(kChoice) + p.Id, std::string(1, p.Choice));
    line.Set(std::string(kPlan) + p.Id, p.PlanNumber);
    line.Set(std::string(kEmployerRate) + p.Id, p.EmployerRate);
  }
  for (const auto& [key, value] : s.OtherKeys) line.Fields.emplace_back(key, value);
  return line;
}

// The settings per state of a companion file's entries.
StateSettingsFile FromCompanion(const CompanionFile& cf) {
  StateSettingsFile file;
  file.Exists = cf.Exists;
  for (const CompanionEntry& ce : cf.Entries) {
    StateSettingsEntry e;
    e.Number = ce.Number;
    std::string reason;
    if (ce.Damaged) {
      reason = ce.Reason;
    } else if (ce.Line.Kind != kStateSettingsKind) {
      reason = std::string("a line of kind ") + ce.Line.Kind + ", not S";
    } else {
      reason = ReadSetting(ce.Line, e.Setting);
    }
    if (reason.empty()) {
      for (const StateSettingsEntry& before : file.Entries) {
        if (!before.Damaged && before.Setting.State == e.Setting.State)
          reason = "the state " + e.Setting.State + " is given on line " +
                   std::to_string(before.Number) + " too";
      }
    }
    if (!reason.empty()) {
      e.Damaged = true;
      e.Reason = std::move(reason);
      const std::string_view st = ce.LooseGet(kState);
      e.State = ValidStateCode(st) ? std::string(st) : std::string();
      e.Setting = {};
      e.Kept = ce;
    }
    file.Entries.push_back(std::move(e));
  }
  return file;
}

CompanionFile ToCompanion(const StateSettingsFile& file) {
  CompanionFile cf;
  cf.Exists = file.Exists;
  for (const StateSettingsEntry& e : file.Entries) {
    if (e.Damaged) {
      cf.Entries.push_back(e.Kept);
    } else {
      CompanionEntry ce;
      ce.Number = e.Number;
      ce.Line = LineOf(e.Setting);
      cf.Entries.push_back(std::move(ce));
    }
  }
  return cf;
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
  return FromCompanion(ParseCompanionText(text));
}

std::string StateSettingLine(const StateSetting& s) { return CompanionLineText(LineOf(s)); }

std::string StateSettingsText(const StateSettingsFile& file) {
  return CompanionText(ToCompanion(file));
}

StateSettingsRead ReadStateSettings(Dos& dos, StateSettingsFile& out) {
  out = StateSettingsFile{};
  CompanionFile cf;
  switch (ReadCompanionFile(dos, kStateSettingsFileName, cf)) {
    case CompanionRead::kMissing:
      return StateSettingsRead::kMissing;
    case CompanionRead::kFailed:
      return StateSettingsRead::kFailed;
    case CompanionRead::kRead:
      break;
  }
  out = FromCompanion(cf);
  return StateSettingsRead::kRead;
}

bool WriteStateSettings(Dos& dos, const StateSettingsFile& file) {
  return WriteCompanionFile(dos, kStateSettingsFileName, ToCompanion(file));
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
