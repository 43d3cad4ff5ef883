#include "tax/tax_source.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "tax/state_program_source.h"
#include "tax/tax_file.h"
#include "tax/tax_program_source.h"

namespace wl {

namespace {

constexpr std::size_t kMaxSourceBytes = 65536;
constexpr std::size_t kMaxLineLength = 256;
constexpr std::size_t kMaxTokens = 40;
constexpr std::string_view kStatusLetters = "SMH";
constexpr std::size_t kMaxTables = 80;
// The federal settings of the Form W-4 2020-or-later method (Worksheet 1A).
constexpr std::string_view kW4WageAdjustment = "w4-2020-wage-adjustment";
constexpr std::string_view kStep2Schedule = "w4-2020-step2-schedule";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string CentsText(int64_t cents) {
  std::string digits = std::to_string(cents / 100);
  int64_t c = cents % 100;
  return digits + "." + (c < 10 ? "0" : "") + std::to_string(c);
}

using Line = SourceLine;

// Splits the text into lines of words; false when a line is too long or holds a character
// other than printable ASCII, a blank or a tab.
bool SplitLines(std::string_view text, std::string_view file, std::vector<Line>& lines,
                SourceError& error) {
  if (text.size() > kMaxSourceBytes) {
    error = {std::string(file), 0, "the file is larger than 65536 bytes"};
    return false;
  }
  int number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (raw.size() > kMaxLineLength) {
      error = {std::string(file), number, "the line is longer than 256 characters"};
      return false;
    }
    for (char c : raw) {
      auto u = static_cast<unsigned char>(c);
      if (c != '\t' && (u < 0x20 || u >= 0x7F)) {
        error = {std::string(file), number,
                 "the line holds a character that is not printable ASCII"};
        return false;
      }
    }
    std::string_view body = raw.substr(0, raw.find('#'));
    Line line{number, {}};
    std::size_t i = 0;
    while (i < body.size()) {
      while (i < body.size() && (body[i] == ' ' || body[i] == '\t')) ++i;
      std::size_t start = i;
      while (i < body.size() && body[i] != ' ' && body[i] != '\t') ++i;
      if (i > start) line.words.push_back(body.substr(start, i - start));
    }
    if (line.words.size() > kMaxTokens) {
      error = {std::string(file), number, "the line has too many words"};
      return false;
    }
    if (!line.words.empty()) lines.push_back(std::move(line));
  }
  return true;
}

// The text of a line from its n-th word to its last (for the description's texts and hints).
std::string_view Rest(const Line& l, std::size_t n) {
  if (n >= l.words.size()) return {};
  const char* begin = l.words[n].data();
  const char* end = l.words.back().data() + l.words.back().size();
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

bool ReadSmallFile(const std::filesystem::path& path, std::string& text, SourceError& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = {path.string(), 0, "cannot be read"};
    return false;
  }
  text.assign(kMaxSourceBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  std::streamsize got = in.gcount();
  if (in.bad()) {
    error = {path.string(), 0, "cannot be read"};
    return false;
  }
  text.resize(static_cast<std::size_t>(got));
  if (text.size() > kMaxSourceBytes) {
    error = {path.string(), 0, "the file is larger than 65536 bytes"};
    return false;
  }
  return true;
}

struct KindInfo {
  std::string_view name;
  TaxKind kind;
  std::vector<std::string_view> required;
  std::vector<std::string_view> optional;
  bool schedules;
  bool program = false;  // the lines are those of a program (tax_program_source.h)
};

const std::vector<KindInfo>& Kinds() {
  static const std::vector<KindInfo> kinds = {
      {"federal",
       TaxKind::kFederal,
       {"allowance", "social-security-rate", "social-security-wage-base", "medicare-rate",
        "additional-medicare-rate", "additional-medicare-threshold"},
       {kW4WageAdjustment},
       true},
      {"state",
       TaxKind::kStateBrackets,
       {},
       {"allowance", "credit", "standard-deduction", "round", "misc-rate"},
       true},
      {"state-percent-of-federal", TaxKind::kStateOfFederal, {"rate"}, {"round"}, false},
      {"local-rate", TaxKind::kLocalRate, {"rate"}, {"exemption"}, false},
      {"local-head-tax", TaxKind::kLocalHeadTax, {"yearly"}, {}, false},
      {"state-program", TaxKind::kStateProgram, {}, {}, false, true},
      {"local-program", TaxKind::kLocalProgram, {}, {}, false, true},
  };
  return kinds;
}

class SourceParser {
 public:
  SourceParser(std::string_view file, TaxSource& out, SourceError& error)
      : file_(file), out_(out), error_(error) {}

  bool Parse(std::string_view text) {
    out_ = TaxSource{};
    std::vector<Line> lines;
    if (!SplitLines(text, file_, lines, error_)) return false;
    for (const Line& line : lines) {
      if (!Handle(line)) return false;
    }
    return Finish(lines.empty() ? 0 : lines.back().number);
  }

 private:
  bool Fail(int line, std::string message) {
    error_ = {file_, line, std::move(message)};
    return false;
  }

  bool Words(const Line& l, std::size_t n) {
    if (l.words.size() == n) return true;
    return Fail(l.number, std::string(l.words[0]) + " takes " + std::to_string(n - 1) +
                              (n == 2 ? " value" : " values"));
  }

  bool Amount(const Line& l, std::size_t i, int32_t& v) {
    if (ParseSourceAmount(l.words[i], v)) return true;
    return Fail(l.number, "\"" + std::string(l.words[i]) +
                              "\" is not an amount such as 1234.56 (0 to 21474836.47)");
  }

  bool Rate(const Line& l, std::size_t i, uint32_t& v) {
    if (ParseSourceRate(l.words[i], v)) return true;
    return Fail(l.number, "\"" + std::string(l.words[i]) +
                              "\" is not a rate such as 6.2% (0% to 100%, four decimals at most)");
  }

  bool Status(const Line& l, std::string_view word, std::vector<int>& statuses) {
    statuses.clear();
    if (word == "all") {
      statuses = {0, 1, 2};
      return true;
    }
    if (word.size() == 1 && kStatusLetters.find(word[0]) != std::string_view::npos) {
      statuses = {static_cast<int>(kStatusLetters.find(word[0]))};
      return true;
    }
    return Fail(l.number, "\"" + std::string(word) + "\" is not a filing status (S, M, H or all)");
  }

  bool Handle(const Line& l) {
    std::string_view key = l.words[0];
    if (key == "code") {
      if (!Words(l, 2)) return false;
      if (have_code_) return Fail(l.number, "the code is given twice");
      if (l.words[1].size() != 2) return Fail(l.number, "a table code is two characters");
      out_.Code = std::string(l.words[1]);
      have_code_ = true;
      return true;
    }
    if (key == "entry-word") {
      if (!Words(l, 2)) return false;
      std::string_view w = l.words[1];
      uint32_t v = 0;
      bool ok = !w.empty() && w.size() <= 5;
      for (char c : w) ok = ok && IsDigit(c);
      if (ok) {
        for (char c : w) v = v * 10 + static_cast<uint32_t>(c - '0');
      }
      if (!ok || v == 0 || v > 0xFFFF) return Fail(l.number, "the entry word is 1 to 65535");
      out_.EntryWord = static_cast<uint16_t>(v);
      return true;
    }
    if (key == "kind") {
      if (!Words(l, 2)) return false;
      if (kind_ != nullptr) return Fail(l.number, "the kind is given twice");
      for (const KindInfo& k : Kinds()) {
        if (k.name == l.words[1]) kind_ = &k;
      }
      if (kind_ == nullptr)
        return Fail(l.number, "\"" + std::string(l.words[1]) +
                                  "\" is not a kind (federal, state, state-percent-of-federal, "
                                  "local-rate, local-head-tax, state-program, local-program)");
      out_.Table.Kind = kind_->kind;
      if (kind_->program)
        program_.emplace(kind_->kind == TaxKind::kLocalProgram, out_.Table.Program);
      return true;
    }
    if (std::string* text = InfoText(key)) {
      if (l.words.size() < 2) return Fail(l.number, std::string(key) + " takes a text");
      if (!text->empty()) return Fail(l.number, std::string(key) + " is given twice");
      std::string_view rest = Rest(l, 1);
      if (rest.size() > 255) return Fail(l.number, std::string(key) + " is at most 255 characters");
      *text = std::string(rest);
      return true;
    }
    if (kind_ == nullptr) return Fail(l.number, "the kind must come before " + std::string(key));
    if (program_) {
      std::string message;
      if (!program_->Line(l.words, Rest(l, 2), l.number, message)) return Fail(l.number, message);
      return true;
    }

    if (key == "schedule" || key == "bracket") {
      if (!kind_->schedules)
        return Fail(l.number, "a " + std::string(kind_->name) + " table has no schedules");
      return key == "schedule" ? HandleSchedule(l, false) : HandleBracket(l);
    }
    if (key == kStep2Schedule) {
      if (kind_->kind != TaxKind::kFederal)
        return Fail(l.number, "\"" + std::string(key) + "\" is not a setting of a " +
                                  std::string(kind_->name) + " table");
      return HandleSchedule(l, true);
    }
    bool required =
        std::find(kind_->required.begin(), kind_->required.end(), key) != kind_->required.end();
    bool optional =
        std::find(kind_->optional.begin(), kind_->optional.end(), key) != kind_->optional.end();
    if (!required && !optional) {
      return Fail(l.number, "\"" + std::string(key) + "\" is not a setting of a " +
                                std::string(kind_->name) + " table");
    }
    if (key == "standard-deduction")
      return HandleStatusAmount(l, out_.Table.StandardDeduction, deduction_set_,
                                "the standard deduction");
    if (key == kW4WageAdjustment)
      return HandleStatusAmount(l, out_.Table.W4WageAdjustment, wage_adjustment_set_,
                                "the wage adjustment");
    if (!seen_.insert(std::string(key)).second)
      return Fail(l.number, std::string(key) + " is given twice");
    if (!Words(l, 2)) return false;

    TaxTable& t = out_.Table;
    if (key == "allowance") return Amount(l, 1, t.Allowance);
    if (key == "credit") return Amount(l, 1, t.Credit);
    if (key == "social-security-rate") return Rate(l, 1, t.SocialSecurityRate);
    if (key == "social-security-wage-base") return Amount(l, 1, t.SocialSecurityWageBase);
    if (key == "medicare-rate") return Rate(l, 1, t.MedicareRate);
    if (key == "additional-medicare-rate") return Rate(l, 1, t.AdditionalMedicareRate);
    if (key == "additional-medicare-threshold") return Amount(l, 1, t.AdditionalMedicareThreshold);
    if (key == "rate") return Rate(l, 1, t.Rate);
    if (key == "exemption") return Amount(l, 1, t.Exemption);
    if (key == "yearly") return Amount(l, 1, t.YearlyAmount);
    if (key == "round") {
      if (l.words[1] == "dollar") {
        t.Flags |= kRoundToDollar;
      } else if (l.words[1] != "cent") {
        return Fail(l.number, "round is cent or dollar");
      }
      return true;
    }
    if (key == "misc-rate") {
      if (l.words[1] == "yes") {
        t.Flags |= kMiscRate;
      } else if (l.words[1] != "no") {
        return Fail(l.number, "misc-rate is yes or no");
      }
      return true;
    }
    return Fail(l.number, "\"" + std::string(key) + "\" is not handled");
  }

  // "KEY STATUS AMOUNT": an amount for each filing status, each given once.
  bool HandleStatusAmount(const Line& l, std::array<int32_t, kScheduleCount>& amounts,
                          std::array<bool, kScheduleCount>& set, std::string_view what) {
    if (!Words(l, 3)) return false;
    std::vector<int> statuses;
    if (!Status(l, l.words[1], statuses)) return false;
    int32_t amount = 0;
    if (!Amount(l, 2, amount)) return false;
    for (int s : statuses) {
      if (set[static_cast<std::size_t>(s)])
        return Fail(l.number, std::string(what) + " of " +
                                  kStatusLetters[static_cast<std::size_t>(s)] + " is given twice");
      set[static_cast<std::size_t>(s)] = true;
      amounts[static_cast<std::size_t>(s)] = amount;
    }
    return true;
  }

  // A schedule line: the brackets after it belong to the standard schedules of its statuses or,
  // for a Step 2 schedule line, to their Step 2 schedules.
  bool HandleSchedule(const Line& l, bool step2) {
    if (!Words(l, 2)) return false;
    if (!Status(l, l.words[1], current_)) return false;
    step2_current_ = step2;
    std::array<int, kScheduleCount>& lines = step2 ? step2_line_ : schedule_line_;
    for (int s : current_) {
      if (lines[static_cast<std::size_t>(s)] != 0)
        return Fail(l.number, std::string(step2 ? "the Step 2 schedule of " : "the schedule of ") +
                                  kStatusLetters[static_cast<std::size_t>(s)] + " is given twice");
      lines[static_cast<std::size_t>(s)] = l.number;
    }
    return true;
  }

  bool HandleBracket(const Line& l) {
    if (current_.empty()) return Fail(l.number, "a bracket must follow a schedule line");
    if (!Words(l, 4)) return false;
    TaxBracket b;
    if (!Amount(l, 1, b.Over) || !Amount(l, 2, b.Base) || !Rate(l, 3, b.Rate)) return false;
    for (int s : current_) {
      TaxSchedule& sch = (step2_current_ ? out_.Table.Step2Schedules
                                         : out_.Table.Schedules)[static_cast<std::size_t>(s)];
      if (sch.Count == kMaxBrackets) return Fail(l.number, "a schedule has at most 16 brackets");
      if (sch.Count == 0 && b.Over != 0)
        return Fail(l.number, "the first bracket of a schedule starts at 0");
      if (sch.Count > 0) {
        const TaxBracket& prev = sch.Rows[sch.Count - 1u];
        if (b.Over <= prev.Over)
          return Fail(l.number, "a bracket must start above the one before it");
        // The base tax is what the brackets below give at this bracket's start.
        int64_t expected =
            int64_t{prev.Base} * kRateScale + int64_t{prev.Rate} * (int64_t{b.Over} - prev.Over);
        int64_t given = int64_t{b.Base} * kRateScale;
        // Half a cent; the Step 2 schedules are the standard ones halved with each start rounded
        // to the dollar, so their base taxes may also differ by the rate on half a dollar.
        int64_t slack = kRateScale / 2;
        if (step2_current_) slack += int64_t{prev.Rate} * 50;
        if (given - expected > slack || expected - given > slack) {
          int64_t cents = (expected + kRateScale / 2) / kRateScale;
          return Fail(l.number, "the base tax " + CentsText(b.Base) +
                                    " does not follow from the bracket before it: expected " +
                                    CentsText(cents));
        }
      } else if (b.Base != 0) {
        return Fail(l.number, "the first bracket's base tax is 0.00");
      }
      sch.Rows[sch.Count++] = b;
    }
    return true;
  }

  std::string* InfoText(std::string_view key) {
    TaxModuleInfo& i = out_.Info;
    if (key == "title") return &i.Title;
    if (key == "source") return &i.Source;
    if (key == "edition") return &i.Edition;
    if (key == "effective") return &i.Effective;
    if (key == "sample") return &i.Sample;
    return nullptr;
  }

  bool Finish(int last_line) {
    if (!have_code_) return Fail(0, "the table has no code line");
    if (kind_ == nullptr) return Fail(0, "the table has no kind line");
    if (program_) {
      std::string message;
      int line = 0;
      if (!program_->Finish(message, line)) return Fail(line, message);
    }
    for (std::string_view key : kind_->required) {
      if (!seen_.count(std::string(key)))
        return Fail(0, "the table has no " + std::string(key) + " line");
    }
    if (kind_->schedules) {
      for (std::size_t s = 0; s < kScheduleCount; ++s) {
        if (out_.Table.Schedules[s].Count == 0)
          return Fail(schedule_line_[s] != 0 ? schedule_line_[s] : last_line,
                      std::string("the schedule of ") + kStatusLetters[s] + " has no brackets");
      }
    }
    if (!FinishW4From2020(last_line)) return false;
    // What the program will decode must be what was written.
    std::vector<uint8_t> bytes = EncodeTaxModule(out_.Table);
    TaxTable back;
    std::string_view bad = DecodeTaxModule(bytes, back);
    if (!bad.empty()) return Fail(0, std::string(bad));
    return true;
  }

  // A federal table carries the Form W-4 2020-or-later method when it gives any of its settings;
  // then it must give the wage adjustment and the Step 2 schedule of every filing status.
  bool FinishW4From2020(int last_line) {
    bool any = std::find(wage_adjustment_set_.begin(), wage_adjustment_set_.end(), true) !=
                   wage_adjustment_set_.end() ||
               std::any_of(step2_line_.begin(), step2_line_.end(), [](int n) { return n != 0; });
    if (!any) return true;
    for (std::size_t s = 0; s < kScheduleCount; ++s) {
      if (!wage_adjustment_set_[s])
        return Fail(0, std::string("the table has no ") + std::string(kW4WageAdjustment) + " " +
                           kStatusLetters[s] + " line");
      if (out_.Table.Step2Schedules[s].Count == 0)
        return Fail(
            step2_line_[s] != 0 ? step2_line_[s] : last_line,
            std::string("the Step 2 schedule of ") + kStatusLetters[s] + " has no brackets");
    }
    out_.Table.HasW4From2020 = true;
    return true;
  }

  std::string file_;
  TaxSource& out_;
  SourceError& error_;
  const KindInfo* kind_ = nullptr;
  bool have_code_ = false;
  std::set<std::string> seen_;
  std::array<bool, kScheduleCount> deduction_set_{};
  std::array<int, kScheduleCount> schedule_line_{};
  std::array<bool, kScheduleCount> wage_adjustment_set_{};
  std::array<int, kScheduleCount> step2_line_{};
  bool step2_current_ = false;  // the brackets go to the Step 2 schedules
  std::vector<int> current_;
  std::optional<ProgramSourceParser> program_;
};

bool PlainFileName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '.' ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool SplitSourceLines(std::string_view text, std::string_view file, std::vector<SourceLine>& lines,
                      SourceError& error) {
  return SplitLines(text, file, lines, error);
}

std::string_view SourceRest(const SourceLine& l, std::size_t n) { return Rest(l, n); }

std::string SourceError::Text() const {
  if (Line == 0) return File + ": " + Message;
  return File + ":" + std::to_string(Line) + ": " + Message;
}

bool ParseSourceAmount(std::string_view text, int32_t& cents) {
  std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view frac =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (whole.empty() || (point != std::string_view::npos && (frac.empty() || frac.size() > 2)))
    return false;
  // The whole dollars: plain digits, or groups of three after a first group of one to three.
  int64_t value = 0;
  std::size_t digits = 0;
  bool grouped = whole.find(',') != std::string_view::npos;
  std::size_t group = 0;  // digits since the last comma
  bool first_group = true;
  for (char c : whole) {
    if (c == ',') {
      if (group == 0 || group > 3 || (!first_group && group != 3)) return false;
      first_group = false;
      group = 0;
      continue;
    }
    if (!IsDigit(c)) return false;
    ++group;
    if (++digits > 8) return false;
    value = value * 10 + (c - '0');
  }
  if (grouped && group != 3) return false;
  int64_t c = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    char d = i < frac.size() ? frac[i] : '0';
    if (!IsDigit(d)) return false;
    c = c * 10 + (d - '0');
  }
  int64_t total = value * 100 + c;
  if (total > 2147483647) return false;
  cents = static_cast<int32_t>(total);
  return true;
}

bool ParseSourceRate(std::string_view text, uint32_t& millionths) {
  if (text.size() < 2 || text.back() != '%') return false;
  text.remove_suffix(1);
  std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view frac =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (whole.empty() || whole.size() > 3) return false;
  if (point != std::string_view::npos && (frac.empty() || frac.size() > 4)) return false;
  uint32_t value = 0;
  for (char c : whole) {
    if (!IsDigit(c)) return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  for (std::size_t i = 0; i < 4; ++i) {
    char d = i < frac.size() ? frac[i] : '0';
    if (!IsDigit(d)) return false;
    value = value * 10 + static_cast<uint32_t>(d - '0');
  }
  if (value > kRateScale) return false;
  millionths = value;
  return true;
}

bool ParseTaxSource(std::string_view text, std::string_view file, TaxSource& out,
                    SourceError& error) {
  return SourceParser(file, out, error).Parse(text);
}

bool ParseTaxManifest(std::string_view text, std::string_view file, TaxManifest& out,
                      SourceError& error) {
  out = TaxManifest{};
  std::vector<Line> lines;
  if (!SplitLines(text, file, lines, error)) return false;
  auto fail = [&](int line, std::string message) {
    error = {std::string(file), line, std::move(message)};
    return false;
  };
  for (const Line& l : lines) {
    if (l.words.size() != 2)
      return fail(l.number, "a line is \"edition XXXX\", \"table FILE\" or \"part FILE\"");
    if (l.words[0] == "edition") {
      if (!out.Edition.empty()) return fail(l.number, "the edition is given twice");
      if (l.words[1].size() != 4) return fail(l.number, "the edition is four characters");
      out.Edition = std::string(l.words[1]);
    } else if (l.words[0] == "table") {
      if (!PlainFileName(l.words[1]))
        return fail(l.number, "a table is a file name in the same folder (letters, digits, . - _)");
      if (out.Tables.size() == kMaxTables)
        return fail(l.number, "a tax file holds at most 80 tables");
      out.Tables.push_back({std::string(l.words[1]), l.number});
    } else if (l.words[0] == "part") {
      if (!PlainFileName(l.words[1]))
        return fail(l.number, "a part is a file name in the same folder (letters, digits, . - _)");
      out.Parts.push_back({std::string(l.words[1]), l.number});
    } else {
      return fail(l.number, "\"" + std::string(l.words[0]) + "\" is not edition, table or part");
    }
  }
  if (out.Edition.empty()) return fail(0, "the manifest has no edition line");
  if (out.Tables.empty()) return fail(0, "the manifest names no table");
  return true;
}

bool BuildTaxFileFromSources(const std::filesystem::path& dir, std::vector<uint8_t>& out,
                             SourceError& error) {
  std::filesystem::path manifest_path = dir / kTaxManifestName;
  std::string text;
  if (!ReadSmallFile(manifest_path, text, error)) return false;
  TaxManifest manifest;
  if (!ParseTaxManifest(text, manifest_path.string(), manifest, error)) return false;

  std::vector<TaxSource> sources;
  std::map<std::string, std::string> used;  // code -> file
  for (const TaxManifest::Table& t : manifest.Tables) {
    std::filesystem::path path = dir / t.File;
    if (!ReadSmallFile(path, text, error)) {
      error.Message +=
          " (named on line " + std::to_string(t.Line) + " of " + kTaxManifestName + ")";
      return false;
    }
    TaxSource source;
    if (!ParseTaxSource(text, path.string(), source, error)) return false;
    bool first = sources.empty();
    if (first != (source.Table.Kind == TaxKind::kFederal)) {
      error = {manifest_path.string(), t.Line,
               first ? "the first table must be the federal one"
                     : "only the first table may be a federal one"};
      return false;
    }
    auto [it, fresh] = used.emplace(source.Code, t.File);
    if (!fresh) {
      error = {
          manifest_path.string(), t.Line,
          "the code " + source.Code + " of " + t.File + " is already the code of " + it->second};
      return false;
    }
    sources.push_back(std::move(source));
  }
  // The parts add the state programs to the state tables of their codes.
  for (const TaxManifest::Table& part : manifest.Parts) {
    std::filesystem::path path = dir / part.File;
    if (!ReadSmallFile(path, text, error)) {
      error.Message +=
          " (named on line " + std::to_string(part.Line) + " of " + kTaxManifestName + ")";
      return false;
    }
    std::vector<StateProgramSection> sections;
    if (!ParseStateProgramPart(text, path.string(), sections, error)) return false;
    if (!AttachStatePrograms(sections, path.string(), sources, error)) return false;
  }
  std::vector<TaxFileEntry> entries;
  for (const TaxSource& source : sources) {
    std::vector<uint8_t> module = EncodeTaxModule(source.Table);
    std::vector<uint8_t> info = EncodeModuleInfo(source.Info);
    module.insert(module.end(), info.begin(), info.end());
    entries.push_back({source.Code, source.EntryWord, std::move(module)});
  }
  std::string message;
  out = BuildTaxFile(manifest.Edition, entries, message);
  if (out.empty()) {
    error = {manifest_path.string(), 0, message};
    return false;
  }
  return true;
}

}  // namespace wl
