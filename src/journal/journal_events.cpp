#include "journal/journal_events.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

namespace wl {

namespace {

constexpr std::array<std::string_view, kYtdItemCount> kYtdKeys = {
    "gross", "fwh", "swh", "lwh1", "lwh2", "sdi", "sui", "fica", "mcare"};
constexpr std::array<std::string_view, kTaxItemCount> kTaxKeys = {
    "fwh", "swh", "lwh", "sdi", "sui", "futa", "fica", "mcare"};

// Prefixed keys built once: "b.gross", "w.fwh", ...
template <std::size_t N>
std::array<std::string, N> Prefixed(std::string_view prefix,
                                    const std::array<std::string_view, N>& keys) {
  std::array<std::string, N> out;
  for (std::size_t i = 0; i < N; ++i) out[i] = std::string(prefix) + std::string(keys[i]);
  return out;
}

const auto& BeforeKeys() {
  static const auto k = Prefixed("b.", kYtdKeys);
  return k;
}
const auto& RestoredKeys() {
  static const auto k = Prefixed("r.", kYtdKeys);
  return k;
}
const auto& OldKeys() {
  static const auto k = Prefixed("o.", kYtdKeys);
  return k;
}
const auto& NewKeys() {
  static const auto k = Prefixed("n.", kYtdKeys);
  return k;
}
const auto& SubjectKeys() {
  static const auto k = Prefixed("w.", kTaxKeys);
  return k;
}
const auto& TaxableKeys() {
  static const auto k = Prefixed("t.", kTaxKeys);
  return k;
}

constexpr bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
constexpr int DaysIn(int y, int m) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}
bool ValidDate(int y, int m, int d) {
  return y >= 1900 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysIn(y, m);
}

bool Digits(std::string_view s, int& out) {
  if (s.empty()) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// Deduction keys of one kind: "ed1", "ed1a", "ed1w2", "ed1pre".
struct DeductionKeys {
  std::string amount, account, code, pretax;
};
std::array<DeductionKeys, 2> MakeDeductionKeys(std::string_view prefix) {
  std::array<DeductionKeys, 2> out;
  for (int i = 0; i < 2; ++i) {
    std::string base = std::string(prefix) + std::to_string(i + 1);
    out[static_cast<std::size_t>(i)] = {base, base + "a", base + "w2", base + "pre"};
  }
  return out;
}
const std::array<std::array<DeductionKeys, 2>, 3>& AllDeductionKeys() {
  static const std::array<std::array<DeductionKeys, 2>, 3> k = {
      MakeDeductionKeys("ed"), MakeDeductionKeys("cd"), MakeDeductionKeys("er")};
  return k;
}

void WriteDeductions(JournalLineWriter& w, const std::array<DeductionKeys, 2>& keys,
                     const std::array<PaycheckDeduction, 2>& d) {
  for (std::size_t i = 0; i < 2; ++i) {
    if (d[i].Amount == 0) continue;
    w.Amount(keys[i].amount, d[i].Amount);
    w.TextIfSet(keys[i].account, d[i].Account);
    w.TextIfSet(keys[i].code, d[i].W2Code);
    if (d[i].PreTaxMask != 0) w.Number(keys[i].pretax, d[i].PreTaxMask);
  }
}

void WriteYtd(JournalLineWriter& w, const std::array<std::string, kYtdItemCount>& keys,
              const YtdAmounts& a) {
  for (std::size_t i = 0; i < kYtdItemCount; ++i) w.Amount(keys[i], a[i]);
}

// Reads the fields of a line into an event: each field is offered to `take`, which returns
// false when a value it knows is malformed.
class FieldReader {
 public:
  explicit FieldReader(const JournalFields& f) : f_(f) {}

  std::string error;

  bool Amount(std::string_view value, std::string_view key, Money& out) {
    int64_t v = 0;
    if (!ParseAmount(value, v) || v < std::numeric_limits<Money>::min() ||
        v > std::numeric_limits<Money>::max())
      return Fail(key);
    out = static_cast<Money>(v);
    return true;
  }
  bool Mask(std::string_view value, std::string_view key, uint16_t& out) {
    int64_t v = 0;
    if (!ParseNumber(value, v) || v < 0 || v > 0xFFFF) return Fail(key);
    out = static_cast<uint16_t>(v);
    return true;
  }
  bool Count(std::string_view value, std::string_view key, int32_t& out) {
    int64_t v = 0;
    if (!ParseNumber(value, v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
      return Fail(key);
    out = static_cast<int32_t>(v);
    return true;
  }
  bool Day(std::string_view key, Date& out) {
    if (!ParseIsoDate(f_.Get(key), out)) return Fail(key);
    return true;
  }
  bool Fail(std::string_view key) {
    error = "malformed value of " + std::string(key);
    return false;
  }

 private:
  const JournalFields& f_;
};

template <std::size_t N>
int IndexOf(const std::array<std::string, N>& keys, std::string_view key) {
  for (std::size_t i = 0; i < N; ++i)
    if (keys[i] == key) return static_cast<int>(i);
  return -1;
}

bool ReadYtdField(FieldReader& r, const std::array<std::string, kYtdItemCount>& keys,
                  std::string_view key, std::string_view value, YtdAmounts& out, bool& known) {
  int i = IndexOf(keys, key);
  if (i < 0) return true;
  known = true;
  return r.Amount(value, key, out[static_cast<std::size_t>(i)]);
}

std::string DecodePaycheck(const JournalFields& f, PaycheckEvent& e) {
  FieldReader r(f);
  if (!r.Day("date", e.PayDate)) return r.error;
  std::array<bool, kTaxItemCount> taxable_set{};
  for (const auto& [key, value] : f.Fields) {
    bool ok = true;
    bool known = false;
    if (key.size() > 2 && key[1] == '.') {
      switch (key[0]) {
        case 'b':
          ok = ReadYtdField(r, BeforeKeys(), key, value, e.YtdBefore, known);
          if (key == "b.last") e.LastPayDateBefore = std::string(value);
          break;
        case 'w':
          if (int i = IndexOf(SubjectKeys(), key); i >= 0)
            ok = r.Amount(value, key, e.SubjectWages[static_cast<std::size_t>(i)]);
          break;
        case 't':
          if (int i = IndexOf(TaxableKeys(), key); i >= 0) {
            ok = r.Amount(value, key, e.TaxableWages[static_cast<std::size_t>(i)]);
            taxable_set[static_cast<std::size_t>(i)] = true;
          }
          break;
        default:
          break;
      }
      if (!ok) return r.error;
      continue;
    }
    // Adjustments: a1, a1t, a1c, a1d, a1m (and a2...).
    if (key.size() >= 2 && key[0] == 'a' && (key[1] == '1' || key[1] == '2')) {
      PaycheckAdjustment& a = e.Adjustments[static_cast<std::size_t>(key[1] - '1')];
      std::string_view rest = key.substr(2);
      if (rest.empty()) {
        ok = r.Amount(value, key, a.Value);
      } else if (rest == "t") {
        a.Type = value.empty() ? ' ' : value[0];
      } else if (rest == "c") {
        a.Category = std::string(value);
      } else if (rest == "d") {
        a.Description = std::string(value);
      } else if (rest == "m") {
        ok = r.Mask(value, key, a.TaxMask);
      }
      if (!ok) return r.error;
      continue;
    }
    // Deductions: ed1, ed1a, ed1w2, ed1pre, cd.., er..
    if (key.size() >= 3 && (key[0] == 'e' || key[0] == 'c') &&
        (key.substr(0, 2) == "ed" || key.substr(0, 2) == "cd" || key.substr(0, 2) == "er") &&
        (key[2] == '1' || key[2] == '2')) {
      const std::size_t kind = key[0] == 'c' ? 1 : key[1] == 'd' ? 0 : 2;
      std::array<PaycheckDeduction, 2>& list = kind == 0   ? e.EmployeeDeductions
                                               : kind == 1 ? e.CompanyDeductions
                                                           : e.EmployerDeductions;
      PaycheckDeduction& d = list[static_cast<std::size_t>(key[2] - '1')];
      std::string_view rest = key.substr(3);
      if (rest.empty()) {
        ok = r.Amount(value, key, d.Amount);
      } else if (rest == "a") {
        d.Account = std::string(value);
      } else if (rest == "w2") {
        d.W2Code = std::string(value);
      } else if (rest == "pre") {
        ok = r.Mask(value, key, d.PreTaxMask);
      }
      if (!ok) return r.error;
      continue;
    }
    // The plain keys.
    struct Plain {
      std::string_view key;
      Money PaycheckEvent::*amount;
    };
    static constexpr Plain kAmounts[] = {
        {"gross", &PaycheckEvent::GrossPay},   {"gw", &PaycheckEvent::GrossWages},
        {"ag", &PaycheckEvent::AdjustedGross}, {"net", &PaycheckEvent::NetPay},
        {"fwh", &PaycheckEvent::Fwh},          {"swh", &PaycheckEvent::Swh},
        {"lwh1", &PaycheckEvent::Lwh1},        {"lwh2", &PaycheckEvent::Lwh2},
        {"sdi", &PaycheckEvent::Sdi},          {"sui", &PaycheckEvent::Sui},
        {"fica", &PaycheckEvent::Fica},        {"mcare", &PaycheckEvent::Mcare},
        {"cfica", &PaycheckEvent::CompanyFica}, {"cmcare", &PaycheckEvent::CompanyMcare},
        {"csdi", &PaycheckEvent::CompanySdi},  {"csui", &PaycheckEvent::CompanySui},
        {"futa", &PaycheckEvent::Futa},        {"cb", &PaycheckEvent::CommissionBase},
        {"r1", nullptr},                       {"r2", nullptr},
        {"r3", nullptr},
    };
    bool handled = false;
    for (const Plain& p : kAmounts) {
      if (p.key != key) continue;
      handled = true;
      if (p.amount != nullptr) {
        ok = r.Amount(value, key, e.*(p.amount));
      } else {
        ok = r.Amount(value, key, e.Rates[static_cast<std::size_t>(key[1] - '1')]);
      }
      break;
    }
    if (!ok) return r.error;
    if (handled) continue;
    if (key == "ssn") {
      e.Ssn = std::string(value);
    } else if (key == "name") {
      e.Name = std::string(value);
    } else if (key == "per") {
      e.PayPeriod = value.empty() ? ' ' : value[0];
    } else if (key == "h1" || key == "h2" || key == "h3") {
      ok = r.Amount(value, key, e.Hours[static_cast<std::size_t>(key[1] - '1')]);
    } else if (key == "hrs") {
      ok = r.Amount(value, key, e.TotalHours);
    } else if (key == "sh") {
      e.SalaryHours = std::string(value);
    } else if (key == "cp") {
      e.CommissionPct = std::string(value);
    } else if (key == "swht") {
      e.SwhTable = std::string(value);
    } else if (key == "lwh1t") {
      e.Lwh1Table = std::string(value);
    } else if (key == "lwh2t") {
      e.Lwh2Table = std::string(value);
    }
    if (!ok) return r.error;
  }
  // A ceiling that this pay did not reach leaves the taxable wages equal to the subject wages,
  // and the line then does not repeat them.
  for (std::size_t i = 0; i < kTaxItemCount; ++i)
    if (!taxable_set[i]) e.TaxableWages[i] = e.SubjectWages[i];
  if (e.Ssn.empty() && e.Name.empty()) return "a paycheck without an employee";
  return {};
}

std::string DecodeUndo(const JournalFields& f, UndoEvent& e) {
  FieldReader r(f);
  if (!r.Day("date", e.Day)) return r.error;
  for (const auto& [key, value] : f.Fields) {
    bool known = false;
    if (!ReadYtdField(r, RestoredKeys(), key, value, e.Restored, known)) return r.error;
    if (known) continue;
    if (key == "ssn") e.Ssn = std::string(value);
    if (key == "name") e.Name = std::string(value);
    if (key == "paid") e.ClearedPayDate = std::string(value);
    if (key == "r.last") e.RestoredPayDate = std::string(value);
  }
  if (e.Ssn.empty() && e.Name.empty()) return "an undo without an employee";
  return {};
}

std::string DecodeEdit(const JournalFields& f, YtdEditEvent& e) {
  FieldReader r(f);
  if (!r.Day("date", e.Day)) return r.error;
  for (const auto& [key, value] : f.Fields) {
    bool known = false;
    if (!ReadYtdField(r, OldKeys(), key, value, e.Old, known)) return r.error;
    if (!ReadYtdField(r, NewKeys(), key, value, e.New, known)) return r.error;
    if (known) continue;
    if (key == "ssn") e.Ssn = std::string(value);
    if (key == "name") e.Name = std::string(value);
  }
  if (e.Ssn.empty() && e.Name.empty()) return "a hand edit without an employee";
  return {};
}

std::string DecodeVoid(const JournalFields& f, VoidEvent& e) {
  FieldReader r(f);
  if (!r.Day("date", e.Day)) return r.error;
  std::string_view id = f.Get("id");
  if (id.size() != 8) return "malformed value of id";
  uint32_t v = 0;
  for (char c : id) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return "malformed value of id";
    v = v << 4 | static_cast<uint32_t>(d);
  }
  e.PaycheckId = v;
  e.Ssn = std::string(f.Get("ssn"));
  e.Name = std::string(f.Get("name"));
  return {};
}

std::string DecodeClear(const JournalFields& f, ClearEvent& e) {
  FieldReader r(f);
  if (!r.Day("date", e.Day)) return r.error;
  if (f.Has("n") && !r.Count(f.Get("n"), "n", e.Employees)) return r.error;
  return {};
}

std::string HexId(uint32_t id) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, id >>= 4) out[static_cast<std::size_t>(i)] = kHex[id & 0xF];
  return out;
}

}  // namespace

std::string_view YtdItemKey(YtdItem item) { return kYtdKeys[static_cast<std::size_t>(item)]; }
std::string_view TaxItemKey(TaxItem item) { return kTaxKeys[static_cast<std::size_t>(item)]; }

std::string IsoDate(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

bool ParseIsoDate(std::string_view text, Date& out) {
  int y = 0, m = 0, d = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!Digits(text.substr(0, 4), y) || !Digits(text.substr(5, 2), m) ||
      !Digits(text.substr(8, 2), d) || !ValidDate(y, m, d))
    return false;
  out = Date{y, m, d};
  return true;
}

bool ParseRecordDate(std::string_view text, Date& out) {
  int y = 0, m = 0, d = 0;
  if (text.size() < 8 || text[2] != '/' || text[5] != '/') return false;
  if (!Digits(text.substr(0, 2), m) || !Digits(text.substr(3, 2), d) ||
      !Digits(text.substr(6, 2), y))
    return false;
  for (char c : text.substr(8))
    if (c != ' ' && c != '\0') return false;
  y += y >= 80 ? 1900 : 2000;
  if (!ValidDate(y, m, d)) return false;
  out = Date{y, m, d};
  return true;
}

YtdAmounts PaycheckEvent::YtdAdded() const {
  return {GrossWages, Fwh, Swh, Lwh1, Lwh2, Sdi, Sui, Fica, Mcare};
}

std::string JournalLine(const PaycheckEvent& e) {
  JournalLineWriter w('P');
  w.Text("date", IsoDate(e.PayDate)).Text("ssn", e.Ssn).Text("name", e.Name);
  w.TextIfSet("per", std::string_view(&e.PayPeriod, 1));
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    w.Amount("h" + n, e.Hours[i]);
    if (e.Hours[i] != 0) w.Amount("r" + n, e.Rates[i], true);
  }
  w.TextIfSet("sh", e.SalaryHours);
  w.Amount("cb", e.CommissionBase);
  if (e.CommissionBase != 0) w.TextIfSet("cp", e.CommissionPct);
  w.Amount("hrs", e.TotalHours);
  w.Amount("gross", e.GrossPay, true).Amount("gw", e.GrossWages, true);
  w.Amount("ag", e.AdjustedGross, true).Amount("net", e.NetPay, true);
  for (std::size_t i = 0; i < 2; ++i) {
    const PaycheckAdjustment& a = e.Adjustments[i];
    if (a.Value == 0) continue;
    const std::string k = "a" + std::to_string(i + 1);
    w.Amount(k, a.Value);
    w.TextIfSet(k + "t", std::string_view(&a.Type, 1));
    w.TextIfSet(k + "c", a.Category).TextIfSet(k + "d", a.Description);
    if (a.TaxMask != 0) w.Number(k + "m", a.TaxMask);
  }
  w.Amount("fwh", e.Fwh).Amount("swh", e.Swh).TextIfSet("swht", e.SwhTable);
  w.Amount("lwh1", e.Lwh1).TextIfSet("lwh1t", e.Lwh1Table);
  w.Amount("lwh2", e.Lwh2).TextIfSet("lwh2t", e.Lwh2Table);
  w.Amount("sdi", e.Sdi).Amount("sui", e.Sui).Amount("fica", e.Fica).Amount("mcare", e.Mcare);
  w.Amount("cfica", e.CompanyFica).Amount("cmcare", e.CompanyMcare);
  w.Amount("csdi", e.CompanySdi).Amount("csui", e.CompanySui).Amount("futa", e.Futa);
  const auto& dk = AllDeductionKeys();
  WriteDeductions(w, dk[0], e.EmployeeDeductions);
  WriteDeductions(w, dk[1], e.CompanyDeductions);
  WriteDeductions(w, dk[2], e.EmployerDeductions);
  for (std::size_t i = 0; i < kTaxItemCount; ++i) {
    w.Amount(SubjectKeys()[i], e.SubjectWages[i]);
    if (e.TaxableWages[i] != e.SubjectWages[i]) w.Amount(TaxableKeys()[i], e.TaxableWages[i], true);
  }
  WriteYtd(w, BeforeKeys(), e.YtdBefore);
  w.TextIfSet("b.last", e.LastPayDateBefore);
  return w.Finish();
}

std::string JournalLine(const VoidEvent& e) {
  JournalLineWriter w('X');
  w.Text("date", IsoDate(e.Day)).Text("id", HexId(e.PaycheckId));
  w.Text("ssn", e.Ssn).Text("name", e.Name);
  return w.Finish();
}

std::string JournalLine(const UndoEvent& e) {
  JournalLineWriter w('U');
  w.Text("date", IsoDate(e.Day)).Text("ssn", e.Ssn).Text("name", e.Name);
  w.TextIfSet("paid", e.ClearedPayDate);
  WriteYtd(w, RestoredKeys(), e.Restored);
  w.TextIfSet("r.last", e.RestoredPayDate);
  return w.Finish();
}

std::string JournalLine(const YtdEditEvent& e) {
  JournalLineWriter w('H');
  w.Text("date", IsoDate(e.Day)).Text("ssn", e.Ssn).Text("name", e.Name);
  WriteYtd(w, OldKeys(), e.Old);
  WriteYtd(w, NewKeys(), e.New);
  return w.Finish();
}

std::string JournalLine(const ClearEvent& e) {
  JournalLineWriter w('C');
  w.Text("date", IsoDate(e.Day)).Number("n", e.Employees);
  return w.Finish();
}

std::string DecodeJournalEvent(const JournalFields& fields, JournalEvent& out) {
  if (fields.Version > kJournalVersion)
    return "written in format " + std::to_string(fields.Version) +
           " by a later Wageline (this one reads format " + std::to_string(kJournalVersion) +
           ")";
  switch (fields.Kind) {
    case 'P':
      return DecodePaycheck(fields, out.emplace<PaycheckEvent>());
    case 'X':
      return DecodeVoid(fields, out.emplace<VoidEvent>());
    case 'U':
      return DecodeUndo(fields, out.emplace<UndoEvent>());
    case 'H':
      return DecodeEdit(fields, out.emplace<YtdEditEvent>());
    case 'C':
      return DecodeClear(fields, out.emplace<ClearEvent>());
    default:
      return "unknown kind of line";
  }
}

std::string EmployeeKey(std::string_view ssn, std::string_view name) {
  std::string key;
  for (char c : ssn)
    if (c >= '0' && c <= '9') key += c;
  if (!key.empty()) return key;
  std::string_view n = name;
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.remove_suffix(1);
  while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
  key = "name:";
  for (char c : n) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

std::string MaskedSsn(std::string_view ssn) {
  std::string digits;
  for (char c : ssn)
    if (c >= '0' && c <= '9') digits += c;
  if (digits.size() < 4) return digits.empty() ? "" : "XXX-XX-????";
  return "XXX-XX-" + digits.substr(digits.size() - 4);
}

}  // namespace wl
