#include "tax/tax_program_source.h"

#include <algorithm>
#include <array>

#include "tax/tax_source.h"

namespace wl {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string Quote(std::string_view w) { return "\"" + std::string(w) + "\""; }

struct OpInfo {
  std::string_view name;
  ProgramOp op;
  enum Form { kDA, kDAB, kTable, kLabel, kABLabel, kA } form;
};

constexpr std::array<OpInfo, 18> kOps = {{
    {"set", ProgramOp::kSet, OpInfo::kDA},
    {"add", ProgramOp::kAdd, OpInfo::kDAB},
    {"sub", ProgramOp::kSub, OpInfo::kDAB},
    {"mul", ProgramOp::kMul, OpInfo::kDAB},
    {"div", ProgramOp::kDiv, OpInfo::kDAB},
    {"min", ProgramOp::kMin, OpInfo::kDAB},
    {"max", ProgramOp::kMax, OpInfo::kDAB},
    {"round", ProgramOp::kRound, OpInfo::kDAB},
    {"floor", ProgramOp::kFloor, OpInfo::kDAB},
    {"ceil", ProgramOp::kCeil, OpInfo::kDAB},
    {"lookup", ProgramOp::kLookup, OpInfo::kTable},
    {"bracket", ProgramOp::kBracket, OpInfo::kTable},
    {"jump", ProgramOp::kJump, OpInfo::kLabel},
    {"if-less", ProgramOp::kIfLess, OpInfo::kABLabel},
    {"if-at-least", ProgramOp::kIfAtLeast, OpInfo::kABLabel},
    {"if-equal", ProgramOp::kIfEqual, OpInfo::kABLabel},
    {"if-not-equal", ProgramOp::kIfNotEqual, OpInfo::kABLabel},
    {"stop", ProgramOp::kStop, OpInfo::kA},
}};

const OpInfo* FindOp(std::string_view name) {
  for (const OpInfo& o : kOps) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

bool UnitOf(std::string_view w, ProgramUnit& u) {
  if (w == "amount") {
    u = ProgramUnit::kAmount;
  } else if (w == "rate") {
    u = ProgramUnit::kRate;
  } else if (w == "count") {
    u = ProgramUnit::kCount;
  } else {
    return false;
  }
  return true;
}

// An amount with an optional sign: dollars and cents as the other sources write them.
bool SignedAmount(std::string_view w, int32_t& v) {
  bool neg = !w.empty() && w[0] == '-';
  if (neg) w.remove_prefix(1);
  if (!ParseSourceAmount(w, v)) return false;
  if (neg) v = -v;
  return true;
}

bool SignedRate(std::string_view w, int32_t& v) {
  bool neg = !w.empty() && w[0] == '-';
  if (neg) w.remove_prefix(1);
  uint32_t u = 0;
  if (!ParseSourceRate(w, u)) return false;
  v = neg ? -static_cast<int32_t>(u) : static_cast<int32_t>(u);
  return true;
}

// A whole number with an optional sign, a date YYYY-MM-DD (as YYYYMMDD) or a character in single
// quotes (its character code).
bool CountText(std::string_view w, int32_t& v) {
  if (w.size() == 3 && w[0] == '\'' && w[2] == '\'' && w[1] > ' ' && w[1] < 0x7F) {
    v = w[1];
    return true;
  }
  if (w.size() == 10 && w[4] == '-' && w[7] == '-') {
    std::string digits =
        std::string(w.substr(0, 4)) + std::string(w.substr(5, 2)) + std::string(w.substr(8, 2));
    if (!std::all_of(digits.begin(), digits.end(), IsDigit)) return false;
    int month = std::stoi(digits.substr(4, 2));
    int day = std::stoi(digits.substr(6, 2));
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    v = std::stoi(digits);
    return true;
  }
  return ParseScaledNumber(w, 0, v);
}

}  // namespace

bool ParseScaledNumber(std::string_view text, int decimals, int32_t& out) {
  bool neg = !text.empty() && text[0] == '-';
  if (neg) text.remove_prefix(1);
  std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view frac =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (whole.empty() || whole.size() > 10) return false;
  if (point != std::string_view::npos && (frac.empty() || static_cast<int>(frac.size()) > decimals))
    return false;
  int64_t v = 0;
  for (char c : whole) {
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  for (int i = 0; i < decimals; ++i) {
    char d = static_cast<std::size_t>(i) < frac.size() ? frac[static_cast<std::size_t>(i)] : '0';
    if (!IsDigit(d)) return false;
    v = v * 10 + (d - '0');
    if (v > 2147483647) return false;
  }
  if (v > 2147483647) return false;
  out = static_cast<int32_t>(neg ? -v : v);
  return true;
}

bool ProgramSourceParser::NewName(std::string_view name, std::string& m) {
  bool ok = !name.empty() && name.size() <= 32 && IsLetter(name[0]);
  for (char c : name) ok = ok && (IsLetter(c) || IsDigit(c) || c == '-' || c == '_');
  uint8_t reg = 0;
  std::string ignored;
  if (!ok || ProgramInputByName(name) || Register(name, reg, ignored) || FindOp(name)) {
    m = Quote(name) +
        " cannot name a table or label: use letters, digits, - and _, starting with a letter, "
        "and no input, register or step name";
    return false;
  }
  return true;
}

bool ProgramSourceParser::Register(std::string_view w, uint8_t& r, std::string& m) {
  if (w.size() == 2 && w[0] == 'r' && w[1] >= '0' && w[1] <= '7') {
    r = static_cast<uint8_t>(w[1] - '0');
    return true;
  }
  m = Quote(w) + " is not a register (r0 to r7)";
  return false;
}

bool ProgramSourceParser::Number(std::string_view w, ProgramUnit unit, int32_t& v, std::string& m) {
  bool ok = false;
  switch (unit) {
    case ProgramUnit::kAmount:
      ok = SignedAmount(w, v);
      break;
    case ProgramUnit::kRate:
      ok = SignedRate(w, v);
      break;
    case ProgramUnit::kCount:
      ok = CountText(w, v);
      break;
  }
  if (!ok) {
    m = Quote(w) + (unit == ProgramUnit::kAmount ? " is not an amount such as 1234.56"
                    : unit == ProgramUnit::kRate ? " is not a rate such as 4.95%"
                                                 : " is not a count such as 3, a date or 'M'");
  }
  return ok;
}

bool ProgramSourceParser::Operand(std::string_view w, ProgramOperand& o, std::string& m) {
  uint8_t reg = 0;
  if (Register(w, reg, m)) {
    o = {OperandKind::kRegister, reg};
    return true;
  }
  if (auto in = ProgramInputByName(w)) {
    if (!ProgramMayRead(*in, local_)) {
      m = "a " + std::string(local_ ? "local" : "state") + " table is not given " + Quote(w);
      return false;
    }
    o = {OperandKind::kInput, static_cast<int32_t>(*in)};
    return true;
  }
  if (auto t = tables_.find(std::string(w)); t != tables_.end()) {
    o = {OperandKind::kTable, t->second};
    return true;
  }
  if (!w.empty() && (IsDigit(w[0]) || w[0] == '-' || w[0] == '\'')) {
    int32_t v = 0;
    if (w.find('%') != std::string_view::npos) {
      o.Kind = OperandKind::kRate;
      if (!Number(w, ProgramUnit::kRate, v, m)) return false;
    } else if (w.find('.') != std::string_view::npos) {
      o.Kind = OperandKind::kAmount;
      if (!Number(w, ProgramUnit::kAmount, v, m)) return false;
    } else {
      o.Kind = OperandKind::kCount;
      if (!Number(w, ProgramUnit::kCount, v, m)) return false;
    }
    o.Value = v;
    return true;
  }
  m = Quote(w) + " is not a register, an input, a table or a number";
  return false;
}

bool ProgramSourceParser::Masks(std::string_view statuses, std::string_view periods,
                                uint8_t& status_mask, uint8_t& period_mask, std::string& m) {
  status_mask = 0;
  if (statuses == "all") {
    status_mask = static_cast<uint8_t>((1u << std::max<std::size_t>(1, out_.Statuses.size())) - 1);
  } else {
    if (out_.Statuses.empty()) {
      m = "the table takes any filing status: its figures are \"for all\"";
      return false;
    }
    for (char c : statuses) {
      std::size_t at = out_.Statuses.find(c);
      if (at == std::string::npos) {
        m = "\"" + std::string(1, c) + "\" is not one of the statuses " + out_.Statuses;
        return false;
      }
      status_mask = static_cast<uint8_t>(status_mask | (1u << at));
    }
  }
  period_mask = 0;
  if (periods == "all") {
    period_mask = out_.PeriodMask;
  } else {
    for (char c : periods) {
      std::size_t at = kPayPeriodLetters.find(c);
      if (at == std::string::npos || (out_.PeriodMask & (1u << at)) == 0) {
        m = "\"" + std::string(1, c) + "\" is not one of the pay periods the table takes";
        return false;
      }
      period_mask = static_cast<uint8_t>(period_mask | (1u << at));
    }
  }
  return true;
}

bool ProgramSourceParser::Rule(std::span<const std::string_view> w, ProgramInputRule& rule,
                               int decimals, std::string& m) {
  std::size_t i = 1;
  rule = ProgramInputRule{InputUse::kOptional, 0, 2147483647, {}, rule.Hint};
  if (i < w.size() && (w[i] == "ignored" || w[i] == "optional" || w[i] == "required")) {
    rule.Use = w[i] == "ignored"    ? InputUse::kIgnored
               : w[i] == "optional" ? InputUse::kOptional
                                    : InputUse::kRequired;
    ++i;
  }
  if (w.size() == i) return true;
  if (w.size() != i + 2 || rule.Use == InputUse::kIgnored ||
      !ParseScaledNumber(w[i], decimals, rule.Min) ||
      !ParseScaledNumber(w[i + 1], decimals, rule.Max) || rule.Min > rule.Max) {
    m = std::string(w[0]) + " is ignored, optional or required, then optionally the least and " +
        "the largest value, such as \"" + std::string(w[0]) + " optional 0 10\"";
    return false;
  }
  return true;
}

bool ProgramSourceParser::RuleValues(std::span<const std::string_view> w, ProgramInputRule& rule,
                                     int decimals, std::string& m) {
  if (w.size() < 2 || w.size() > kMaxRuleValues + 1u) {
    m = std::string(w[0]) + " lists 1 to 16 values";
    return false;
  }
  rule.Values.clear();
  for (std::size_t i = 1; i < w.size(); ++i) {
    int32_t v = 0;
    if (!ParseScaledNumber(w[i], decimals, v)) {
      m = Quote(w[i]) + " is not a number with at most " + std::to_string(decimals) + " decimals";
      return false;
    }
    rule.Values.push_back(v);
  }
  return true;
}

bool ProgramSourceParser::Header(std::span<const std::string_view> w, std::string_view rest,
                                 std::string& m) {
  std::string_view key = w[0];
  if (body_started_) {
    m = std::string(key) + " must come before the first table and step";
    return false;
  }
  std::string seen_key(key);
  if (key == "hint") seen_key += " " + std::string(w.size() > 1 ? w[1] : "");
  if (!header_seen_.insert(seen_key).second) {
    m = seen_key + " is given twice";
    return false;
  }
  if (key == "statuses") {
    if (w.size() != 2) {
      m = "statuses takes the letters, such as \"statuses SMH\", or \"any\"";
      return false;
    }
    out_.Statuses.clear();
    if (w[1] == "any") return true;
    for (char c : w[1]) {
      if (out_.Statuses.find(c) != std::string::npos || out_.Statuses.size() == kMaxStatusLetters) {
        m = "statuses are at most 8 different characters";
        return false;
      }
      out_.Statuses += c;
    }
    return true;
  }
  if (key == "periods") {
    if (w.size() != 2) {
      m = "periods takes letters of DWBSMQY, such as \"periods WBSM\", or \"all\"";
      return false;
    }
    if (w[1] == "all") {
      out_.PeriodMask = kAllPayPeriods;
      return true;
    }
    out_.PeriodMask = 0;
    for (char c : w[1]) {
      std::size_t at = kPayPeriodLetters.find(c);
      if (at == std::string::npos) {
        m = "\"" + std::string(1, c) + "\" is not a pay period (D W B S M Q Y)";
        return false;
      }
      out_.PeriodMask = static_cast<uint8_t>(out_.PeriodMask | (1u << at));
    }
    return true;
  }
  if (key == "hint") {
    if (w.size() < 3) {
      m = "hint takes what it is for and its text, such as \"hint status S, M or H\"";
      return false;
    }
    if (rest.size() > kMaxHintLength) {
      m = "a hint is at most 32 characters";
      return false;
    }
    std::string text(rest);
    if (w[1] == "status") {
      out_.StatusHint = text;
    } else if (w[1] == "periods") {
      out_.PeriodHint = text;
    } else if (w[1] == "exemptions") {
      out_.Exemptions.Hint = text;
    } else if (w[1] == "misc" && !local_) {
      out_.Misc.Hint = text;
    } else if (w[1] == "value1" && local_) {
      out_.Value1.Hint = text;
    } else if (w[1] == "value2" && local_) {
      out_.Value2.Hint = text;
    } else {
      m = Quote(w[1]) + " has no hint in this kind of table";
      return false;
    }
    return true;
  }
  if (key == "exemptions") return Rule(w, out_.Exemptions, 0, m);
  if (key == "misc" && !local_) return Rule(w, out_.Misc, 4, m);
  if (key == "misc-values" && !local_) return RuleValues(w, out_.Misc, 4, m);
  if (key == "value1" && local_) return Rule(w, out_.Value1, 2, m);
  if (key == "value1-values" && local_) return RuleValues(w, out_.Value1, 2, m);
  if (key == "value2" && local_) return Rule(w, out_.Value2, 4, m);
  if (key == "value2-values" && local_) return RuleValues(w, out_.Value2, 4, m);
  if (key == "extra" && !local_) {
    if (w.size() != 2 || (w[1] != "no" && w[1] != "yes")) {
      m = "extra is yes or no";
      return false;
    }
    out_.Flags = static_cast<uint8_t>(w[1] == "no" ? out_.Flags | kProgramNoExtra
                                                   : out_.Flags & ~kProgramNoExtra);
    return true;
  }
  m = Quote(key) + " is not a setting or a step of a " + (local_ ? "local" : "state") +
      " program table";
  return false;
}

bool ProgramSourceParser::TableLine(std::span<const std::string_view> w, std::string& m) {
  bool value = w[0] == "value";
  if (out_.Tables.size() == kMaxProgramTables) {
    m = "a program holds at most 64 tables";
    return false;
  }
  if (w.size() < 3 || !NewName(w[1], m)) {
    if (m.empty())
      m = value ? "value takes a name and a unit, such as \"value deduction amount\""
                : "table takes a name, the key's unit and one to three column units";
    return false;
  }
  if (tables_.count(std::string(w[1]))) {
    m = "the table " + std::string(w[1]) + " is given twice";
    return false;
  }
  ProgramTable t;
  if (value) {
    if (w.size() != 3 || !UnitOf(w[2], t.ColumnUnits[0])) {
      m = "value takes a name and a unit (amount, rate or count)";
      return false;
    }
    t.KeyUnit = ProgramUnit::kCount;
  } else {
    std::size_t n = w.size();
    if (w.back() == "above") {
      t.Above = true;
      --n;
    }
    if (n < 4 || n > 3 + kMaxTableColumns || !UnitOf(w[2], t.KeyUnit)) {
      m = "table takes a name, the key's unit and one to three column units (amount, rate or "
          "count), and optionally \"above\"";
      return false;
    }
    t.Columns = static_cast<uint8_t>(n - 3);
    for (std::size_t c = 0; c < t.Columns; ++c) {
      if (!UnitOf(w[3 + c], t.ColumnUnits[c])) {
        m = Quote(w[3 + c]) + " is not a unit (amount, rate or count)";
        return false;
      }
    }
  }
  tables_[std::string(w[1])] = static_cast<int>(out_.Tables.size());
  out_.Tables.push_back(t);
  table_ = static_cast<int>(out_.Tables.size()) - 1;
  value_table_ = value;
  variant_ = -1;
  return true;
}

bool ProgramSourceParser::ForLine(std::span<const std::string_view> w, std::string& m) {
  if (table_ < 0) {
    m = "for must follow a table or value line";
    return false;
  }
  ProgramTable& t = out_.Tables[static_cast<std::size_t>(table_)];
  if (w.size() != (value_table_ ? 4u : 3u)) {
    m = value_table_ ? "for takes the statuses, the pay periods and the value, such as "
                       "\"for S all 12000.00\""
                     : "for takes the statuses and the pay periods, such as \"for SH WB\"";
    return false;
  }
  if (t.Variants.size() == kMaxTableVariants) {
    m = "a table has at most 64 variants";
    return false;
  }
  ProgramTable::Variant v;
  if (!Masks(w[1], w[2], v.StatusMask, v.PeriodMask, m)) return false;
  if (value_table_) {
    std::array<int32_t, 1 + kMaxTableColumns> row{};
    if (!Number(w[3], t.ColumnUnits[0], row[1], m)) return false;
    v.Rows.push_back(row);
  }
  t.Variants.push_back(v);
  variant_ = static_cast<int>(t.Variants.size()) - 1;
  return true;
}

bool ProgramSourceParser::RowLine(std::span<const std::string_view> w, std::string& m) {
  if (table_ < 0 || value_table_ || variant_ < 0) {
    m = "row must follow a for line of a table";
    return false;
  }
  ProgramTable& t = out_.Tables[static_cast<std::size_t>(table_)];
  ProgramTable::Variant& v = t.Variants[static_cast<std::size_t>(variant_)];
  if (w.size() != 2u + t.Columns) {
    m = "row takes the key and " + std::to_string(t.Columns) +
        (t.Columns == 1 ? " value" : " values");
    return false;
  }
  if (v.Rows.size() == kMaxTableRows) {
    m = "a table variant has at most 64 rows";
    return false;
  }
  std::array<int32_t, 1 + kMaxTableColumns> row{};
  if (!Number(w[1], t.KeyUnit, row[0], m)) return false;
  for (std::size_t c = 0; c < t.Columns; ++c) {
    if (!Number(w[2 + c], t.ColumnUnits[c], row[1 + c], m)) return false;
  }
  if (!v.Rows.empty() && row[0] <= v.Rows.back()[0]) {
    m = "a row's key must be above the one before it";
    return false;
  }
  v.Rows.push_back(row);
  return true;
}

bool ProgramSourceParser::StepLine(std::span<const std::string_view> w, int number,
                                   std::string& m) {
  const OpInfo* op = FindOp(w[0]);
  if (op == nullptr) {
    m = Quote(w[0]) + " is not a setting or a step of a program table";
    return false;
  }
  if (out_.Steps.size() == kMaxProgramSteps) {
    m = "a program has at most 255 steps";
    return false;
  }
  table_ = -1;
  ProgramStep s;
  s.Op = op->op;
  auto count = [&](std::size_t n, std::string_view form) {
    if (w.size() == n) return true;
    m = std::string(w[0]) + " takes " + std::string(form);
    return false;
  };
  auto label = [&](std::string_view name) {
    jumps_.push_back({out_.Steps.size(), std::string(name), number});
  };
  switch (op->form) {
    case OpInfo::kDA:
      if (!count(3, "a register and a value") || !Register(w[1], s.Dest, m) ||
          !Operand(w[2], s.A, m))
        return false;
      break;
    case OpInfo::kDAB:
      if (!count(4, "a register and two values") || !Register(w[1], s.Dest, m) ||
          !Operand(w[2], s.A, m) || !Operand(w[3], s.B, m))
        return false;
      break;
    case OpInfo::kTable: {
      if (!count(4, "a register, a table and the key") || !Register(w[1], s.Dest, m)) return false;
      std::string_view name = w[2];
      s.X = 1;
      if (std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        std::string_view col = name.substr(dot + 1);
        if (col.size() != 1 || col[0] < '0' || col[0] > '3' || (s.Op == ProgramOp::kBracket)) {
          m = Quote(name) + ": a column is .1, .2 or .3, or .0 for the row's key (lookup only)";
          return false;
        }
        s.X = static_cast<uint8_t>(col[0] - '0');
        name = name.substr(0, dot);
      }
      auto t = tables_.find(std::string(name));
      if (t == tables_.end()) {
        m = Quote(name) + " is not a table given before this step";
        return false;
      }
      const ProgramTable& table = out_.Tables[static_cast<std::size_t>(t->second)];
      s.A = {OperandKind::kTable, t->second};
      if (!Operand(w[3], s.B, m)) return false;
      if (s.X > table.Columns) {
        m = "the table " + std::string(name) + " has " + std::to_string(table.Columns) +
            (table.Columns == 1 ? " column" : " columns");
        return false;
      }
      if (s.Op == ProgramOp::kBracket &&
          (table.Columns < 2 || table.ColumnUnits[1] != ProgramUnit::kRate ||
           (table.Columns == 3 && table.ColumnUnits[2] != table.KeyUnit))) {
        m = "bracket needs a table of columns base, rate and optionally start (of the key's "
            "unit)";
        return false;
      }
      if (s.Op == ProgramOp::kBracket) s.X = 0;
      break;
    }
    case OpInfo::kLabel:
      if (!count(2, "a label")) return false;
      label(w[1]);
      break;
    case OpInfo::kABLabel:
      if (!count(4, "two values and a label") || !Operand(w[1], s.A, m) || !Operand(w[2], s.B, m))
        return false;
      label(w[3]);
      break;
    case OpInfo::kA:
      if (!count(2, "a value") || !Operand(w[1], s.A, m)) return false;
      break;
  }
  out_.Steps.push_back(s);
  return true;
}

bool ProgramSourceParser::Line(std::span<const std::string_view> w, std::string_view rest,
                               int number, std::string& m) {
  std::string_view key = w[0];
  if (key == "table" || key == "value") {
    body_started_ = true;
    table_lines_.push_back(number);
    return TableLine(w, m);
  }
  if (key == "for") return ForLine(w, m);
  if (key == "row") return RowLine(w, m);
  if (key == "label") {
    body_started_ = true;
    table_ = -1;
    if (w.size() != 2 || !NewName(w[1], m)) {
      if (m.empty()) m = "label takes a name";
      return false;
    }
    if (!labels_.emplace(std::string(w[1]), out_.Steps.size()).second) {
      m = "the label " + std::string(w[1]) + " is given twice";
      return false;
    }
    return true;
  }
  if (FindOp(key) != nullptr) {
    body_started_ = true;
    return StepLine(w, number, m);
  }
  return Header(w, rest, m);
}

bool ProgramSourceParser::Finish(std::string& m, int& line) {
  line = 0;
  // Every table serves each status and pay period once.
  int slots = std::max<int>(1, static_cast<int>(out_.Statuses.size()));
  for (std::size_t i = 0; i < out_.Tables.size(); ++i) {
    const ProgramTable& t = out_.Tables[i];
    std::string name;
    for (const auto& [n, index] : tables_) {
      if (index == static_cast<int>(i)) name = n;
    }
    for (const ProgramTable::Variant& v : t.Variants) {
      if (!v.Rows.empty()) continue;
      m = "a set of figures of the table " + name + " has no rows";
      line = table_lines_[i];
      return false;
    }
    for (int s = 0; s < slots; ++s) {
      for (int p = 0; p < kPayPeriodCount; ++p) {
        if ((out_.PeriodMask & (1u << p)) == 0) continue;
        int serving = 0;
        for (const ProgramTable::Variant& v : t.Variants)
          serving += (v.StatusMask >> s & 1u) && (v.PeriodMask >> p & 1u);
        if (serving == 1) continue;
        std::string status =
            out_.Statuses.empty()
                ? "any status"
                : "status " + std::string(1, out_.Statuses[static_cast<std::size_t>(s)]);
        m = "the table " + name + (serving == 0 ? " has no figures for " : " has two sets for ") +
            status + " and pay period " +
            std::string(1, kPayPeriodLetters[static_cast<std::size_t>(p)]);
        line = table_lines_[i];
        return false;
      }
    }
  }
  for (const PendingJump& j : jumps_) {
    auto l = labels_.find(j.label);
    if (l == labels_.end()) {
      m = "the label " + j.label + " is not given";
      line = j.line;
      return false;
    }
    if (l->second <= j.step) {
      m = "a step jumps forward only: the label " + j.label + " comes before it";
      line = j.line;
      return false;
    }
    out_.Steps[j.step].X = static_cast<uint8_t>(l->second);
  }
  return true;
}

}  // namespace wl
