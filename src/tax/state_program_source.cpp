#include "tax/state_program_source.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace wl {

namespace {

constexpr std::string_view kPeriods = "DWBSMQY";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class PartParser {
 public:
  PartParser(std::string_view file, std::vector<StateProgramSection>& out, SourceError& error)
      : file_(file), out_(out), error_(error) {}

  bool Parse(std::string_view text) {
    out_.clear();
    std::vector<SourceLine> lines;
    if (!SplitSourceLines(text, file_, lines, error_)) return false;
    for (const SourceLine& l : lines) {
      if (!Handle(l)) return false;
    }
    if (!FinishProgram()) return false;
    if (out_.empty()) return Fail(0, "the file has no state line");
    for (const StateProgramSection& s : out_) {
      if (std::string_view bad = CheckStateProgramSet(s.Set); !bad.empty())
        return Fail(s.Line, std::string(bad));
    }
    return true;
  }

 private:
  bool Fail(int line, std::string message) {
    error_ = {file_, line, std::move(message)};
    return false;
  }

  bool Words(const SourceLine& l, std::size_t n) {
    if (l.words.size() == n) return true;
    return Fail(l.number, std::string(l.words[0]) + " takes " + std::to_string(n - 1) +
                              (n == 2 ? " value" : " values"));
  }

  bool Amount(const SourceLine& l, std::string_view word, int32_t& v) {
    if (ParseSourceAmount(word, v)) return true;
    return Fail(l.number, "\"" + std::string(word) +
                              "\" is not an amount such as 1234.56 (0 to 21474836.47)");
  }

  bool Rate(const SourceLine& l, std::string_view word, uint32_t& v) {
    if (ParseSourceRate(word, v)) return true;
    return Fail(l.number, "\"" + std::string(word) +
                              "\" is not a rate such as 0.5% (0% to 100%, four decimals at most)");
  }

  bool Count(const SourceLine& l, std::string_view word, uint16_t& v) {
    uint32_t n = 0;
    bool ok = !word.empty() && word.size() <= 5 && std::all_of(word.begin(), word.end(), IsDigit);
    if (ok) {
      for (char c : word) n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    if (!ok || n == 0 || n > 65535)
      return Fail(l.number,
                  "\"" + std::string(word) + "\" is not a number of employees (1 to 65535)");
    v = static_cast<uint16_t>(n);
    return true;
  }

  // "employee RATE [share RATE] employer RATE [share RATE]" from word `i` on, into `t`; both
  // shares may be left out, and so may the employer part of a tier's line.
  bool Rates(const SourceLine& l, std::size_t i, ProgramTier& t, bool need_employee) {
    bool employee = false, employer = false;
    while (i < l.words.size()) {
      std::string_view who = l.words[i];
      if ((who != "employee" && who != "employer") || i + 1 >= l.words.size())
        return Fail(l.number,
                    "expected \"employee RATE [share RATE]\" or \"employer RATE "
                    "[share RATE]\"");
      bool is_employee = who == "employee";
      if ((is_employee ? employee : employer))
        return Fail(l.number, "the " + std::string(who) + "'s rate is given twice");
      (is_employee ? employee : employer) = true;
      uint32_t& rate = is_employee ? t.EmployeeRate : t.EmployerRate;
      uint32_t& share = is_employee ? t.EmployeeShare : t.EmployerShare;
      if (!Rate(l, l.words[i + 1], rate)) return false;
      i += 2;
      if (i + 1 < l.words.size() && l.words[i] == "share") {
        if (!Rate(l, l.words[i + 1], share)) return false;
        i += 2;
      }
    }
    if (need_employee && !employee) return Fail(l.number, "the tier needs the employee's rate");
    return true;
  }

  // "KEY D AMOUNT W AMOUNT ... Y AMOUNT": a figure for each of the seven pay periods.
  bool PeriodAmounts(const SourceLine& l, std::array<int32_t, 7>& out) {
    if (l.words.size() != 15)
      return Fail(l.number,
                  std::string(l.words[0]) +
                      " takes an amount for each pay period: D A W A B A S A M A Q A Y A");
    for (std::size_t n = 0; n < 7; ++n) {
      std::string_view letter = l.words[1 + 2 * n];
      if (letter.size() != 1 || letter[0] != kPeriods[n])
        return Fail(l.number, std::string("expected the pay period ") + kPeriods[n] + ", not \"" +
                                  std::string(letter) + "\"");
      int32_t v = 0;
      if (!Amount(l, l.words[2 + 2 * n], v)) return false;
      if (v == 0) return Fail(l.number, "a limit of one pay is above 0.00");
      out[n] = v;
    }
    return true;
  }

  bool Text(const SourceLine& l, std::string& text, std::size_t max, std::string_view what) {
    if (l.words.size() < 2) return Fail(l.number, std::string(l.words[0]) + " takes a text");
    if (!text.empty()) return Fail(l.number, std::string(what) + " is given twice");
    std::string_view rest = SourceRest(l, 1);
    if (rest.size() > max)
      return Fail(l.number,
                  std::string(what) + " is at most " + std::to_string(max) + " characters");
    text = std::string(rest);
    return true;
  }

  bool Once(const SourceLine& l) {
    std::string key(l.words[0]);
    if (!seen_.insert(key).second) return Fail(l.number, key + " is given twice");
    return true;
  }

  bool Handle(const SourceLine& l) {
    std::string_view key = l.words[0];
    if (key == "state") {
      if (!Words(l, 2) || !FinishProgram()) return false;
      if (l.words[1].size() != 2) return Fail(l.number, "a state code is two characters");
      for (const StateProgramSection& s : out_) {
        if (s.Code == l.words[1])
          return Fail(l.number, "the state " + s.Code +
                                    " already has a section in this file (line " +
                                    std::to_string(s.Line) + ")");
      }
      StateProgramSection s;
      s.Code = std::string(l.words[1]);
      s.Line = l.number;
      s.Set.Present = true;
      out_.push_back(std::move(s));
      return true;
    }
    if (out_.empty()) return Fail(l.number, "a state line must come before " + std::string(key));
    StateProgramSection& section = out_.back();
    if (key == "sui-base" || key == "sui-note") {
      if (program_) return Fail(l.number, std::string(key) + " belongs before the programs");
      if (key == "sui-note")
        return Text(l, section.Set.SuiNote, kMaxProgramTextLength, "the base's note");
      if (!Words(l, 2)) return false;
      if (section.HasSuiBase) return Fail(l.number, "sui-base is given twice");
      section.HasSuiBase = true;
      return Amount(l, l.words[1], section.Set.SuiBase);
    }
    if (key == "program") {
      if (!Words(l, 2) || !FinishProgram()) return false;
      program_ = StateProgram{};
      program_->Id = std::string(l.words[1]);
      program_line_ = l.number;
      base_tier_ = {};
      have_employee_ = false;
      seen_.clear();
      return true;
    }
    if (!program_) return Fail(l.number, "a program line must come before " + std::string(key));
    StateProgram& p = *program_;
    if (key == "name") return Text(l, p.Name, kMaxProgramNameLength, "the name");
    if (key == "label") return Text(l, p.Label, kMaxProgramLabelLength, "the label");
    if (key == "source") return Text(l, p.Source, kMaxProgramTextLength, "the source");
    if (key == "note") return Text(l, p.Note, kMaxProgramTextLength, "the note");
    if (key == "private-plan") {
      if (!Once(l)) return false;
      p.Flags |= kProgramPrivatePlan;
      if (l.words.size() == 1) return true;
      std::string_view label = SourceRest(l, 1);
      if (label.size() > kMaxProgramLabelLength)
        return Fail(l.number, "the private plan label is at most 12 characters");
      p.PrivatePlanLabel = std::string(label);
      return true;
    }
    if (key == "role") {
      if (!Words(l, 2) || !Once(l)) return false;
      std::string_view r = l.words[1];
      if (r == "insurance")
        p.Role = ProgramRole::kInsurance;
      else if (r == "unemployment")
        p.Role = ProgramRole::kUnemployment;
      else if (r == "disability")
        p.Role = ProgramRole::kDisability;
      else
        return Fail(l.number, "role is insurance, unemployment or disability");
      return true;
    }
    if (key == "employee" || key == "employer") {
      // The rates of every employer that no tier line serves: "employee RATE [share RATE]".
      if (!Once(l)) return false;
      if (l.words.size() != 2 && !(l.words.size() == 4 && l.words[2] == "share"))
        return Fail(l.number, std::string(key) + " takes a rate and optionally \"share RATE\"");
      if (key == "employee") have_employee_ = true;
      return Rates(l, 0, base_tier_, false);
    }
    if (key == "wage-base" || key == "employee-base" || key == "employer-base" ||
        key == "employee-year-max") {
      if (!Words(l, 2) || !Once(l)) return false;
      if ((key == "wage-base" && (seen_.count("employee-base") || seen_.count("employer-base"))) ||
          (key != "wage-base" && key != "employee-year-max" && seen_.count("wage-base")))
        return Fail(l.number, "wage-base sets both bases: give it or the two bases apart");
      int32_t v = 0;
      if (!Amount(l, l.words[1], v)) return false;
      if (key == "wage-base" || key == "employee-base") p.EmployeeBase = v;
      if (key == "wage-base" || key == "employer-base") p.EmployerBase = v;
      if (key == "employee-year-max") p.EmployeeYearMax = v;
      return true;
    }
    if (key == "period-wage-cap") return Once(l) && PeriodAmounts(l, p.PeriodWageCap);
    if (key == "period-employee-max") return Once(l) && PeriodAmounts(l, p.PeriodEmployeeMax);
    if (key == "size-tier" || key == "claimed-tier") {
      if (l.words.size() < 3) return Fail(l.number, std::string(key) + " takes a size and rates");
      if (p.Tiers.size() + 1 >= static_cast<std::size_t>(kMaxProgramTiers))
        return Fail(l.number, "a program has at most 3 tier lines");
      ProgramTier t;
      if (!Count(l, l.words[1], t.UpTo)) return false;
      if (key == "claimed-tier") t.Flags |= kTierClaimed;
      if (l.words.size() == 3 && l.words[2] == "not-covered") {
        if (key == "claimed-tier") return Fail(l.number, "a claimed tier has rates");
        t.Flags |= kTierNotCovered;
        t.EmployeeRate = 0;
      } else if (!Rates(l, 2, t, true)) {
        return false;
      }
      p.Tiers.push_back(t);
      return true;
    }
    return Fail(l.number, "\"" + std::string(key) + "\" is not a setting of the state programs");
  }

  bool FinishProgram() {
    if (!program_) return true;
    StateProgram& p = *program_;
    if (p.Name.empty()) return Fail(program_line_, "the program " + p.Id + " has no name line");
    if (p.Label.empty()) return Fail(program_line_, "the program " + p.Id + " has no label line");
    if (!have_employee_)
      return Fail(program_line_, "the program " + p.Id + " has no employee line (0% for none)");
    p.Tiers.push_back(base_tier_);
    StateProgramSection& section = out_.back();
    if (section.Set.Find(p.Id) != nullptr)
      return Fail(program_line_, "the program " + p.Id + " is given twice");
    section.Set.Programs.push_back(std::move(p));
    section.ProgramLines.push_back(program_line_);
    program_.reset();
    return true;
  }

  std::string file_;
  std::vector<StateProgramSection>& out_;
  SourceError& error_;
  std::optional<StateProgram> program_;
  int program_line_ = 0;
  ProgramTier base_tier_;
  bool have_employee_ = false;
  std::set<std::string> seen_;
};

}  // namespace

bool ParseStateProgramPart(std::string_view text, std::string_view file,
                           std::vector<StateProgramSection>& out, SourceError& error) {
  return PartParser(file, out, error).Parse(text);
}

bool AttachStatePrograms(const std::vector<StateProgramSection>& sections, std::string_view file,
                         std::vector<TaxSource>& sources, SourceError& error) {
  for (const StateProgramSection& s : sections) {
    auto it = std::find_if(sources.begin(), sources.end(),
                           [&](const TaxSource& t) { return t.Code == s.Code; });
    if (it == sources.end()) {
      error = {std::string(file), s.Line, "no table of the manifest has the code " + s.Code};
      return false;
    }
    if (!IsStateKind(it->Table.Kind)) {
      error = {std::string(file), s.Line,
               "the table " + s.Code + " is not a state table, so it carries no state programs"};
      return false;
    }
    StateProgramSet& set = it->Table.Programs;
    if (s.HasSuiBase || !s.Set.SuiNote.empty()) {
      if (set.SuiBase != 0 || !set.SuiNote.empty()) {
        error = {std::string(file), s.Line,
                 "the unemployment base of " + s.Code + " is already given by another part"};
        return false;
      }
      set.SuiBase = s.Set.SuiBase;
      set.SuiNote = s.Set.SuiNote;
    }
    for (std::size_t n = 0; n < s.Set.Programs.size(); ++n) {
      if (set.Find(s.Set.Programs[n].Id) != nullptr) {
        error = {std::string(file), s.ProgramLines[n],
                 "the program " + s.Set.Programs[n].Id + " of " + s.Code +
                     " is already given by another part"};
        return false;
      }
      set.Programs.push_back(s.Set.Programs[n]);
    }
    set.Present = true;
    if (std::string_view bad = CheckStateProgramSet(set); !bad.empty()) {
      error = {std::string(file), s.Line, std::string(bad)};
      return false;
    }
  }
  return true;
}

}  // namespace wl
