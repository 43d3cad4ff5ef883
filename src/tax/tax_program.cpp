#include "tax/tax_program.h"

#include <algorithm>
#include <limits>

#include "tax/certificate_lines.h"

namespace wl {

namespace {

__extension__ typedef __int128 Wide;

// Every register value is kept within +-2^62 (some 46 billion dollars), so that the product of
// any two fits the 128-bit intermediate value with room to spare.
constexpr Wide kRegisterLimit = Wide{1} << 62;

Wide Clamp(Wide v) { return std::clamp(v, -kRegisterLimit, kRegisterLimit); }

struct InputInfo {
  ProgramInput input;
  std::string_view name;
  enum Scope { kBoth, kState, kLocal } scope;
};

constexpr std::array<InputInfo, static_cast<std::size_t>(ProgramInput::kStateTax)> kInputs = {{
    {ProgramInput::kWages, "wages", InputInfo::kBoth},
    {ProgramInput::kPeriods, "periods", InputInfo::kBoth},
    {ProgramInput::kExemptions, "exemptions", InputInfo::kBoth},
    {ProgramInput::kStatus, "status", InputInfo::kBoth},
    {ProgramInput::kMisc, "misc", InputInfo::kState},
    {ProgramInput::kMiscRate, "misc-rate", InputInfo::kState},
    {ProgramInput::kMiscAmount, "misc-amount", InputInfo::kState},
    {ProgramInput::kExtra, "extra", InputInfo::kState},
    {ProgramInput::kFederal, "federal", InputInfo::kBoth},
    {ProgramInput::kSocialSecurity, "social-security", InputInfo::kBoth},
    {ProgramInput::kMedicare, "medicare", InputInfo::kBoth},
    {ProgramInput::kYtdWages, "ytd-wages", InputInfo::kBoth},
    {ProgramInput::kYtdSocialSecurity, "ytd-social-security", InputInfo::kBoth},
    {ProgramInput::kYtdMedicare, "ytd-medicare", InputInfo::kBoth},
    {ProgramInput::kPayDate, "pay-date", InputInfo::kBoth},
    {ProgramInput::kJoint, "joint", InputInfo::kState},
    {ProgramInput::kValue1, "value1", InputInfo::kLocal},
    {ProgramInput::kValue1Amount, "value1-amount", InputInfo::kLocal},
    {ProgramInput::kValue2, "value2", InputInfo::kLocal},
    {ProgramInput::kValue2Rate, "value2-rate", InputInfo::kLocal},
    {ProgramInput::kLocalYtd, "local-ytd", InputInfo::kLocal},
    {ProgramInput::kLocalNet, "local-net", InputInfo::kLocal},
    {ProgramInput::kHours, "hours", InputInfo::kLocal},
    {ProgramInput::kStateTax, "state-tax", InputInfo::kLocal},
}};

// A fixed-point number from a stored value of the unit.
Wide Scaled(ProgramUnit unit, int32_t v) {
  return unit == ProgramUnit::kRate ? Wide{v} : Wide{v} * kProgramScale;
}

bool ValidUnit(uint8_t u) { return u >= 1 && u <= 3; }

// --- Reading the body ---------------------------------------------------------------------

struct BodyReader {
  std::span<const uint8_t> b;
  std::size_t pos = 0;
  bool bad = false;

  bool Take(std::size_t n) {
    if (bad || n > b.size() - pos) {
      bad = true;
      return false;
    }
    return true;
  }
  uint8_t U8() { return Take(1) ? b[pos++] : 0; }
  int32_t I32() {
    if (!Take(4)) return 0;
    uint32_t v = uint32_t{b[pos]} | (uint32_t{b[pos + 1]} << 8) | (uint32_t{b[pos + 2]} << 16) |
                 (uint32_t{b[pos + 3]} << 24);
    pos += 4;
    return static_cast<int32_t>(v);
  }
  // A short text: a length byte and that many printable characters.
  bool Text(std::string& out, std::size_t max) {
    uint8_t n = U8();
    if (bad || n > max || !Take(n)) return false;
    out.assign(reinterpret_cast<const char*>(b.data() + pos), n);
    pos += n;
    return std::all_of(out.begin(), out.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  }
};

void Put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void PutI32(std::vector<uint8_t>& out, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}
void PutText(std::vector<uint8_t>& out, std::string_view text) {
  Put8(out, static_cast<uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

std::string_view DecodeRule(BodyReader& r, ProgramInputRule& rule) {
  uint8_t use = r.U8();
  rule.Min = r.I32();
  rule.Max = r.I32();
  uint8_t n = r.U8();
  if (r.bad) return "the program ends inside its input rules";
  if (use > 2) return "an input rule's use is unknown";
  rule.Use = static_cast<InputUse>(use);
  if (rule.Min > rule.Max) return "an input rule's least value is above its largest";
  if (n > kMaxRuleValues) return "an input rule lists more than 16 values";
  for (int i = 0; i < n; ++i) rule.Values.push_back(r.I32());
  if (!r.Text(rule.Hint, kMaxHintLength)) return "an input rule's hint is not a short text";
  return {};
}

void EncodeRule(std::vector<uint8_t>& out, const ProgramInputRule& rule) {
  Put8(out, static_cast<uint8_t>(rule.Use));
  PutI32(out, rule.Min);
  PutI32(out, rule.Max);
  Put8(out, static_cast<uint8_t>(rule.Values.size()));
  for (int32_t v : rule.Values) PutI32(out, v);
  PutText(out, rule.Hint);
}

// The status slots of a program: one per letter, or a single one when any status is taken.
int StatusSlots(const TaxProgram& p) {
  return p.Statuses.empty() ? 1 : static_cast<int>(p.Statuses.size());
}

std::string_view DecodeTable(BodyReader& r, const TaxProgram& p, ProgramTable& t) {
  uint8_t key_unit = r.U8();
  uint8_t above = r.U8();
  uint8_t columns = r.U8();
  if (r.bad) return "the program ends inside a table";
  if (!ValidUnit(key_unit) || above > 1) return "a table's key is of an unknown kind";
  if (columns < 1 || columns > kMaxTableColumns) return "a table has 1 to 3 columns";
  t.KeyUnit = static_cast<ProgramUnit>(key_unit);
  t.Above = above == 1;
  t.Columns = columns;
  for (int c = 0; c < columns; ++c) {
    uint8_t u = r.U8();
    if (!ValidUnit(u)) return "a table's column is of an unknown kind";
    t.ColumnUnits[static_cast<std::size_t>(c)] = static_cast<ProgramUnit>(u);
  }
  uint8_t variants = r.U8();
  if (r.bad) return "the program ends inside a table";
  if (variants < 1 || variants > kMaxTableVariants) return "a table has 1 to 64 variants";
  for (int v = 0; v < variants; ++v) {
    ProgramTable::Variant var;
    var.StatusMask = r.U8();
    var.PeriodMask = r.U8();
    uint8_t rows = r.U8();
    if (r.bad) return "the program ends inside a table";
    if (rows < 1 || rows > kMaxTableRows) return "a table variant has 1 to 64 rows";
    for (int i = 0; i < rows; ++i) {
      std::array<int32_t, 1 + kMaxTableColumns> row{};
      for (int c = 0; c <= columns; ++c) row[static_cast<std::size_t>(c)] = r.I32();
      if (r.bad) return "the program ends inside a table";
      if (i > 0 && row[0] <= var.Rows.back()[0]) return "the keys of a table must rise";
      var.Rows.push_back(row);
    }
    t.Variants.push_back(std::move(var));
  }
  // Every status and pay period that the program takes is served by exactly one variant.
  for (int s = 0; s < StatusSlots(p); ++s) {
    for (int period = 0; period < kPayPeriodCount; ++period) {
      if ((p.PeriodMask & (1u << period)) == 0) continue;
      int serving = 0;
      for (const ProgramTable::Variant& var : t.Variants) {
        if ((var.StatusMask & (1u << s)) != 0 && (var.PeriodMask & (1u << period)) != 0) ++serving;
      }
      if (serving != 1)
        return serving == 0 ? "a table has no figures for a status and pay period it must serve"
                            : "a table has two sets of figures for one status and pay period";
    }
  }
  return {};
}

void EncodeTable(std::vector<uint8_t>& out, const ProgramTable& t) {
  Put8(out, static_cast<uint8_t>(t.KeyUnit));
  Put8(out, t.Above ? 1 : 0);
  Put8(out, t.Columns);
  for (int c = 0; c < t.Columns; ++c)
    Put8(out, static_cast<uint8_t>(t.ColumnUnits[static_cast<std::size_t>(c)]));
  Put8(out, static_cast<uint8_t>(t.Variants.size()));
  for (const ProgramTable::Variant& var : t.Variants) {
    Put8(out, var.StatusMask);
    Put8(out, var.PeriodMask);
    Put8(out, static_cast<uint8_t>(var.Rows.size()));
    for (const auto& row : var.Rows) {
      for (int c = 0; c <= t.Columns; ++c) PutI32(out, row[static_cast<std::size_t>(c)]);
    }
  }
}

bool Writes(ProgramOp op) {
  return op != ProgramOp::kJump && op != ProgramOp::kIfLess && op != ProgramOp::kIfAtLeast &&
         op != ProgramOp::kIfEqual && op != ProgramOp::kIfNotEqual && op != ProgramOp::kStop;
}
bool Jumps(ProgramOp op) {
  return op == ProgramOp::kJump || op == ProgramOp::kIfLess || op == ProgramOp::kIfAtLeast ||
         op == ProgramOp::kIfEqual || op == ProgramOp::kIfNotEqual;
}
bool TakesTable(ProgramOp op) { return op == ProgramOp::kLookup || op == ProgramOp::kBracket; }

std::string_view CheckOperand(const ProgramOperand& o, const TaxProgram& p, bool local,
                              bool needed) {
  switch (o.Kind) {
    case OperandKind::kNone:
      return needed ? "a step lacks an operand" : std::string_view{};
    case OperandKind::kRegister:
      return o.Value >= 0 && o.Value < kProgramRegisters ? std::string_view{}
                                                         : "a step names a register beyond r7";
    case OperandKind::kInput:
      if (o.Value < 1 || o.Value > kLastProgramInput) return "a step names an unknown input";
      return ProgramMayRead(static_cast<ProgramInput>(o.Value), local)
                 ? std::string_view{}
                 : "a step reads an input that this kind of table is not given";
    case OperandKind::kAmount:
    case OperandKind::kRate:
    case OperandKind::kCount:
      return {};
    case OperandKind::kTable:
      return o.Value >= 0 && o.Value < static_cast<int32_t>(p.Tables.size())
                 ? std::string_view{}
                 : "a step names a table that the program does not hold";
  }
  return "a step's operand is of an unknown kind";
}

std::string_view DecodeStep(BodyReader& r, const TaxProgram& p, bool local, int index, int count,
                            ProgramStep& s) {
  uint8_t op = r.U8();
  s.Dest = r.U8();
  s.X = r.U8();
  uint8_t ak = r.U8();
  s.A.Value = r.I32();
  uint8_t bk = r.U8();
  s.B.Value = r.I32();
  if (r.bad) return "the program ends inside its steps";
  if (op < 1 || op > kLastProgramOp) return "a step's operation is unknown";
  if (ak > 6 || bk > 6) return "a step's operand is of an unknown kind";
  s.Op = static_cast<ProgramOp>(op);
  s.A.Kind = static_cast<OperandKind>(ak);
  s.B.Kind = static_cast<OperandKind>(bk);
  if (Writes(s.Op) && s.Dest >= kProgramRegisters) return "a step writes a register beyond r7";
  if (Jumps(s.Op) && (s.X <= index || s.X > count))
    return "a step jumps backwards or beyond the end";

  bool needs_a = s.Op != ProgramOp::kJump;
  bool needs_b = s.Op != ProgramOp::kJump && s.Op != ProgramOp::kSet && s.Op != ProgramOp::kStop;
  if (auto e = CheckOperand(s.A, p, local, needs_a); !e.empty()) return e;
  if (auto e = CheckOperand(s.B, p, local, needs_b); !e.empty()) return e;
  if ((!needs_a && s.A.Kind != OperandKind::kNone) || (!needs_b && s.B.Kind != OperandKind::kNone))
    return "a step has an operand it does not use";
  if (TakesTable(s.Op)) {
    if (s.A.Kind != OperandKind::kTable) return "a lookup or bracket step names no table";
    const ProgramTable& t = p.Tables[static_cast<std::size_t>(s.A.Value)];
    if (s.Op == ProgramOp::kLookup && s.X > t.Columns)
      return "a lookup step names a column the table does not have";
    if (s.Op == ProgramOp::kBracket && (t.Columns < 2 || t.ColumnUnits[1] != ProgramUnit::kRate ||
                                        (t.Columns == 3 && t.ColumnUnits[2] != t.KeyUnit)))
      return "a bracket step needs a table of base, rate and optional start";
  }
  return {};
}

void EncodeStep(std::vector<uint8_t>& out, const ProgramStep& s) {
  Put8(out, static_cast<uint8_t>(s.Op));
  Put8(out, s.Dest);
  Put8(out, s.X);
  Put8(out, static_cast<uint8_t>(s.A.Kind));
  PutI32(out, s.A.Value);
  Put8(out, static_cast<uint8_t>(s.B.Kind));
  PutI32(out, s.B.Value);
}

// --- Running ------------------------------------------------------------------------------

struct ProgramRun {
  const TaxProgram& p;
  const TaxParams& params;
  int status_slot;
  int period;
  std::array<Wide, kProgramRegisters> reg{};

  Wide Field(TaxField f) const { return params.Get(f); }

  Wide Input(ProgramInput in) const {
    switch (in) {
      case ProgramInput::kWages:
        return Field(TaxField::Wages) * kProgramScale;
      case ProgramInput::kPeriods:
        return Field(TaxField::PeriodsPerYear) * kProgramScale;
      case ProgramInput::kExemptions:
        return Field(TaxField::CertExemptions) * kProgramScale;
      case ProgramInput::kStatus:
        return Field(TaxField::StateLetter) * kProgramScale;
      case ProgramInput::kMisc:  // four decimals
        return Field(TaxField::StateMisc) * (kProgramScale / 10000);
      case ProgramInput::kMiscRate:  // a percentage with four decimals is millionths already
        return Field(TaxField::StateMisc);
      case ProgramInput::kMiscAmount:  // dollars with four decimals, in cents
        return Field(TaxField::StateMisc) * (kProgramScale / 100);
      case ProgramInput::kExtra:
        return Field(TaxField::StateExtra) * kProgramScale;
      case ProgramInput::kFederal:
        return Field(TaxField::FedTaxSoFar) * kProgramScale;
      case ProgramInput::kSocialSecurity:
        return Field(TaxField::FicaSoFar) * kProgramScale;
      case ProgramInput::kMedicare:
        return Field(TaxField::McareSoFar) * kProgramScale;
      case ProgramInput::kYtdWages:
        return Field(TaxField::YtdWages) * kProgramScale;
      case ProgramInput::kYtdSocialSecurity:
        return Field(TaxField::YtdFica) * kProgramScale;
      case ProgramInput::kYtdMedicare:
        return Field(TaxField::YtdMcare) * kProgramScale;
      case ProgramInput::kPayDate:
        return Field(TaxField::PayDate) * kProgramScale;
      case ProgramInput::kJoint:
        return Field(TaxField::StateJoint) * kProgramScale;
      case ProgramInput::kValue1:  // two decimals
        return Field(TaxField::LocalValue1) * (kProgramScale / 100);
      case ProgramInput::kValue1Amount:  // dollars with two decimals: cents
        return Field(TaxField::LocalValue1) * kProgramScale;
      case ProgramInput::kValue2:
        return Field(TaxField::LocalValue2) * (kProgramScale / 10000);
      case ProgramInput::kValue2Rate:
        return Field(TaxField::LocalValue2);
      case ProgramInput::kLocalYtd:
        return Field(TaxField::LocalYtdTax) * kProgramScale;
      case ProgramInput::kLocalNet:
        return Field(TaxField::LocalNet) * kProgramScale;
      case ProgramInput::kHours:  // hundredths of an hour
        return Field(TaxField::LocalHours) * (kProgramScale / 100);
      case ProgramInput::kStateTax:
        return Field(TaxField::StateTaxSoFar) * kProgramScale;
      default:
        break;
    }
    // A certificate line: its value (a count, cents, 1 for Y) or whether it is given.
    const auto n = static_cast<std::size_t>(in);
    const auto first = static_cast<std::size_t>(ProgramInput::kCertificateFirst);
    const auto given = static_cast<std::size_t>(ProgramInput::kCertificateGivenFirst);
    if (n >= given && n < given + kCertificateLineSlots)
      return ((Field(TaxField::CertificateGiven) >> (n - given)) & 1) * kProgramScale;
    if (n >= first && n < first + kCertificateLineSlots)
      return Wide{params.Certificate(n - first)} * kProgramScale;
    return 0;
  }

  const ProgramTable::Variant& VariantOf(const ProgramTable& t) const {
    for (const ProgramTable::Variant& v : t.Variants) {
      if ((v.StatusMask & (1u << status_slot)) != 0 && (v.PeriodMask & (1u << period)) != 0)
        return v;
    }
    return t.Variants.front();  // not reached: the decoder checked that every pair is served
  }

  // The row for `key`: the last whose key is at most (or, for an "above" table, below) the
  // key; the first row when none is.
  const std::array<int32_t, 1 + kMaxTableColumns>& RowOf(const ProgramTable& t, Wide key) const {
    const ProgramTable::Variant& v = VariantOf(t);
    std::size_t row = 0;
    for (std::size_t i = 1; i < v.Rows.size(); ++i) {
      Wide k = Scaled(t.KeyUnit, v.Rows[i][0]);
      if (t.Above ? k < key : k <= key) row = i;
    }
    return v.Rows[row];
  }

  Wide Value(const ProgramOperand& o) const {
    switch (o.Kind) {
      case OperandKind::kNone:
        return 0;
      case OperandKind::kRegister:
        return reg[static_cast<std::size_t>(o.Value)];
      case OperandKind::kInput:
        return Input(static_cast<ProgramInput>(o.Value));
      case OperandKind::kAmount:
        return Scaled(ProgramUnit::kAmount, o.Value);
      case OperandKind::kRate:
        return Scaled(ProgramUnit::kRate, o.Value);
      case OperandKind::kCount:
        return Scaled(ProgramUnit::kCount, o.Value);
      case OperandKind::kTable: {
        const ProgramTable& t = p.Tables[static_cast<std::size_t>(o.Value)];
        return Scaled(t.ColumnUnits[0], VariantOf(t).Rows.front()[1]);
      }
    }
    return 0;
  }
};

// a / b rounded to the nearest whole number, halves away from zero (b > 0).
Wide DivRound(Wide a, Wide b) { return a >= 0 ? (a * 2 + b) / (b * 2) : -((-a * 2 + b) / (b * 2)); }
Wide DivFloor(Wide a, Wide b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
Wide DivCeil(Wide a, Wide b) { return a >= 0 ? (a + b - 1) / b : -(-a / b); }

Wide Compute(ProgramRun& m, const ProgramStep& s) {
  Wide a = m.Value(s.A);
  Wide b = m.Value(s.B);
  switch (s.Op) {
    case ProgramOp::kSet:
      return a;
    case ProgramOp::kAdd:
      return a + b;
    case ProgramOp::kSub:
      return a - b;
    case ProgramOp::kMul:
      return a * b / kProgramScale;
    case ProgramOp::kDiv:
      return b == 0 ? 0 : a * kProgramScale / b;
    case ProgramOp::kMin:
      return std::min(a, b);
    case ProgramOp::kMax:
      return std::max(a, b);
    case ProgramOp::kRound:
      return b <= 0 ? a : DivRound(a, b) * b;
    case ProgramOp::kFloor:
      return b <= 0 ? a : DivFloor(a, b) * b;
    case ProgramOp::kCeil:
      return b <= 0 ? a : DivCeil(a, b) * b;
    case ProgramOp::kLookup: {
      const ProgramTable& t = m.p.Tables[static_cast<std::size_t>(s.A.Value)];
      const auto& row = m.RowOf(t, b);
      if (s.X == 0) return Scaled(t.KeyUnit, row[0]);  // the row's own key
      return Scaled(t.ColumnUnits[s.X - 1u], row[s.X]);
    }
    case ProgramOp::kBracket: {
      const ProgramTable& t = m.p.Tables[static_cast<std::size_t>(s.A.Value)];
      const auto& row = m.RowOf(t, b);
      Wide base = Scaled(t.ColumnUnits[0], row[1]);
      Wide start = Scaled(t.KeyUnit, t.Columns == 3 ? row[3] : row[0]);
      return base + Clamp(b - start) * row[2] / kProgramScale;
    }
    default:
      return 0;
  }
}

bool Taken(ProgramRun& m, const ProgramStep& s) {
  if (s.Op == ProgramOp::kJump) return true;
  Wide a = m.Value(s.A);
  Wide b = m.Value(s.B);
  switch (s.Op) {
    case ProgramOp::kIfLess:
      return a < b;
    case ProgramOp::kIfAtLeast:
      return a >= b;
    case ProgramOp::kIfEqual:
      return a == b;
    case ProgramOp::kIfNotEqual:
      return a != b;
    default:
      return false;
  }
}

bool RuleTakes(const ProgramInputRule& rule, bool given, int32_t value) {
  if (rule.Use == InputUse::kIgnored) return true;
  if (!given) return rule.Use == InputUse::kOptional;
  if (value < rule.Min || value > rule.Max) return false;
  return rule.Values.empty() ||
         std::find(rule.Values.begin(), rule.Values.end(), value) != rule.Values.end();
}

}  // namespace

std::optional<ProgramInput> ProgramInputByName(std::string_view name) {
  for (const InputInfo& i : kInputs) {
    if (i.name == name) return i.input;
  }
  const std::span<const CertificateLine> lines = CertificateLines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].Input == name)
      return static_cast<ProgramInput>(static_cast<std::size_t>(ProgramInput::kCertificateFirst) +
                                       i);
    if (lines[i].GivenInput == name)
      return static_cast<ProgramInput>(
          static_cast<std::size_t>(ProgramInput::kCertificateGivenFirst) + i);
  }
  return std::nullopt;
}

bool ProgramMayRead(ProgramInput input, bool local) {
  for (const InputInfo& i : kInputs) {
    if (i.input == input)
      return i.scope == InputInfo::kBoth || (i.scope == InputInfo::kLocal) == local;
  }
  // A certificate line may be read by a state table or a local one (New York City's and
  // Yonkers' lines are on the state's certificate).
  const auto n = static_cast<uint8_t>(input);
  return n >= static_cast<uint8_t>(ProgramInput::kCertificateFirst) && n <= kLastProgramInput;
}

uint16_t CertificateLinesRead(const TaxProgram& program) {
  uint16_t read = 0;
  const auto first = static_cast<int32_t>(ProgramInput::kCertificateFirst);
  const auto given = static_cast<int32_t>(ProgramInput::kCertificateGivenFirst);
  for (const ProgramStep& s : program.Steps) {
    for (const ProgramOperand* o : {&s.A, &s.B}) {
      if (o->Kind != OperandKind::kInput || o->Value < first || o->Value > kLastProgramInput)
        continue;
      const int32_t line = o->Value >= given ? o->Value - given : o->Value - first;
      read = static_cast<uint16_t>(read | (1u << line));
    }
  }
  return read;
}

std::string_view DecodeTaxProgram(std::span<const uint8_t> body, bool local, TaxProgram& out) {
  out = TaxProgram{};
  BodyReader r{body};
  out.Flags = r.U8();
  uint8_t statuses = r.U8();
  if (r.bad) return "the program ends inside its header";
  if ((out.Flags & ~kProgramNoExtra) != 0) return "the program's flags are unknown";
  if (statuses > kMaxStatusLetters) return "a program takes at most 8 filing statuses";
  for (int i = 0; i < statuses; ++i) {
    char c = static_cast<char>(r.U8());
    if (c <= 0x20 || c >= 0x7F || out.Statuses.find(c) != std::string::npos)
      return "a program's filing statuses must be distinct printable characters";
    out.Statuses += c;
  }
  out.PeriodMask = r.U8();
  if (r.bad) return "the program ends inside its header";
  if (out.PeriodMask == 0 || (out.PeriodMask & ~kAllPayPeriods) != 0)
    return "a program must take some of the seven pay periods and no other";
  if (!r.Text(out.StatusHint, kMaxHintLength) || !r.Text(out.PeriodHint, kMaxHintLength))
    return "a program's hint is not a short text";
  for (ProgramInputRule* rule : {&out.Exemptions, &out.Misc, &out.Value1, &out.Value2}) {
    if (auto e = DecodeRule(r, *rule); !e.empty()) return e;
  }
  uint8_t tables = r.U8();
  if (r.bad) return "the program ends before its tables";
  if (tables > kMaxProgramTables) return "a program holds at most 64 tables";
  out.Tables.resize(tables);
  for (ProgramTable& t : out.Tables) {
    if (auto e = DecodeTable(r, out, t); !e.empty()) return e;
  }
  uint8_t steps = r.U8();
  if (r.bad) return "the program ends before its steps";
  out.Steps.resize(steps);
  for (int i = 0; i < steps; ++i) {
    if (auto e = DecodeStep(r, out, local, i, steps, out.Steps[static_cast<std::size_t>(i)]);
        !e.empty())
      return e;
  }
  if (r.pos != body.size()) return "the module's tables do not fill its declared size";
  return {};
}

void EncodeTaxProgram(const TaxProgram& p, std::vector<uint8_t>& out) {
  Put8(out, p.Flags);
  Put8(out, static_cast<uint8_t>(p.Statuses.size()));
  for (char c : p.Statuses) Put8(out, static_cast<uint8_t>(c));
  Put8(out, p.PeriodMask);
  PutText(out, p.StatusHint);
  PutText(out, p.PeriodHint);
  for (const ProgramInputRule* rule : {&p.Exemptions, &p.Misc, &p.Value1, &p.Value2})
    EncodeRule(out, *rule);
  Put8(out, static_cast<uint8_t>(p.Tables.size()));
  for (const ProgramTable& t : p.Tables) EncodeTable(out, t);
  Put8(out, static_cast<uint8_t>(p.Steps.size()));
  for (const ProgramStep& s : p.Steps) EncodeStep(out, s);
}

int32_t RunTaxProgram(const TaxProgram& p, bool local, const TaxParams& params) {
  (void)local;
  if (params.Get(TaxField::PeriodsPerYear) <= 0) return 0;
  int period = params.Get(TaxField::PeriodIndex);
  if (period < 0 || period >= kPayPeriodCount || (p.PeriodMask & (1u << period)) == 0) return 0;
  int status_slot = 0;
  if (!p.Statuses.empty()) {
    int32_t letter = params.Get(TaxField::StateLetter);
    std::size_t at = letter > 0 && letter < 0x7F ? p.Statuses.find(static_cast<char>(letter))
                                                 : std::string::npos;
    if (at == std::string::npos) return 0;
    status_slot = static_cast<int>(at);
  }

  ProgramRun m{p, params, status_slot, period};
  Wide result = 0;
  bool stopped = false;
  std::size_t pc = 0;
  while (pc < p.Steps.size()) {
    const ProgramStep& s = p.Steps[pc];
    if (s.Op == ProgramOp::kStop) {
      result = m.Value(s.A);
      stopped = true;
      break;
    }
    if (Jumps(s.Op)) {
      pc = Taken(m, s) ? s.X : pc + 1;  // always forward: the decoder checked it
      continue;
    }
    m.reg[s.Dest] = Clamp(Compute(m, s));
    ++pc;
  }
  if (!stopped) result = m.reg[0];

  // The result in cents, rounded half up; never negative, at most the largest Money.
  if (result <= 0) return 0;
  Wide cents = DivRound(result, kProgramScale);
  return cents > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                     : static_cast<int32_t>(cents);
}

std::optional<TableInputProblem> CheckProgramInputs(const TaxProgram& p, bool local,
                                                    const TableInputs& in, std::string_view code) {
  auto problem = [&](TableInput field, std::string_view name, std::string_view hint) {
    return TableInputProblem{
        field, "Check " + std::string(name) + " For " + std::string(code) + ":", std::string(hint)};
  };
  if (in.PeriodIndex < 0 || in.PeriodIndex >= kPayPeriodCount ||
      (p.PeriodMask & (1u << in.PeriodIndex)) == 0)
    return problem(TableInput::kPayPeriod, "Pay Period", p.PeriodHint);
  if (!p.Statuses.empty() && (in.Status <= ' ' || p.Statuses.find(in.Status) == std::string::npos))
    return problem(TableInput::kFilingStatus, "Filing Status", p.StatusHint);
  if (!RuleTakes(p.Exemptions, in.ExemptionsGiven, in.Exemptions))
    return problem(TableInput::kExemptions, "Exemptions#", p.Exemptions.Hint);
  if (!local) {
    if (!RuleTakes(p.Misc, in.MiscGiven, in.Misc))
      return problem(TableInput::kMisc, "Misc", p.Misc.Hint);
  } else {
    if (!RuleTakes(p.Value1, in.Value1Given, in.Value1))
      return problem(TableInput::kLocalValue1, "LWH Value 1", p.Value1.Hint);
    if (!RuleTakes(p.Value2, in.Value2Given, in.Value2))
      return problem(TableInput::kLocalValue2, "LWH Value 2", p.Value2.Hint);
  }
  return std::nullopt;
}

}  // namespace wl
