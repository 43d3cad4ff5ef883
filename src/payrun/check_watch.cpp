#include "payrun/check_watch.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "data/main_menu.h"
#include "journal/journal_format.h"
#include "journal/journal_history.h"
#include "platform/dos_files.h"
#include "ui/number_text.h"

namespace wl {

namespace {

// How far the two files have been compared: the positions after their last whole line read, and
// what stands before each (the journal line's checksum; a CRC of the register's last bytes).
struct WatchMark {
  uint32_t Journal = 0;
  std::string JournalSum;
  uint32_t Register = 0;
  std::string RegisterSum;
};

constexpr std::size_t kRegisterSumBytes = 64;
constexpr uint32_t kPiece = 0xFFFF;
constexpr std::size_t kMaxLine = 64 * 1024;  // longer lines are no lines of either file

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

std::span<uint8_t> Writable(std::string& s) {
  return {reinterpret_cast<uint8_t*>(s.data()), s.size()};
}

// The size of a file; 0 for a missing one, nullopt when it cannot be read.
std::optional<uint32_t> SizeOf(Dos& dos, const char* name) {
  auto found = dos.Find(name);
  if (!found) {
    if (found.error == DosError::kFileNotFound) return 0;
    return std::nullopt;
  }
  return found.value.size;
}

// Bytes [from, from + count) of a file, as far as it holds them; nullopt when it cannot be read.
std::optional<std::string> ReadRange(Dos& dos, const char* name, uint32_t from, uint32_t count) {
  std::string out;
  if (count == 0) return out;
  auto h = dos.Open(name, OpenMode::kRead);
  if (!h) return std::nullopt;
  bool ok = from <= 0x7FFFFFFF && dos.Seek(h.value, static_cast<int32_t>(from), SeekFrom::kStart);
  while (ok && out.size() < count) {
    std::string piece(std::min<std::size_t>(count - out.size(), kPiece), '\0');
    auto r = dos.Read(h.value, Writable(piece));
    if (!r) ok = false;
    if (!r || r.value == 0) break;
    out.append(piece, 0, r.value);
  }
  dos.Close(h.value);
  if (!ok) return std::nullopt;
  return out;
}

// Calls `each(line)` for every whole line from `from` on (a line end included; CR LF and the LF
// dropped); `skip_first` drops the first line, which a window may start inside. Returns the
// position after the last whole line, or nullopt when the file cannot be read.
template <class Each>
std::optional<uint32_t> ReadLines(Dos& dos, const char* name, uint32_t from, bool skip_first,
                                  Each&& each) {
  const std::optional<uint32_t> size = SizeOf(dos, name);
  if (!size) return std::nullopt;
  if (*size <= from) return from;
  auto h = dos.Open(name, OpenMode::kRead);
  if (!h) return std::nullopt;
  bool ok = from <= 0x7FFFFFFF && dos.Seek(h.value, static_cast<int32_t>(from), SeekFrom::kStart);
  uint32_t pos = from, end_of_lines = from;
  std::string line, piece(kPiece, '\0');
  bool skipping = skip_first, too_long = false;
  while (ok) {
    auto r = dos.Read(h.value, Writable(piece));
    if (!r) ok = false;
    if (!r || r.value == 0) break;
    for (uint16_t i = 0; i < r.value; ++i) {
      const char c = piece[i];
      ++pos;
      if (c != '\n') {
        if (line.size() < kMaxLine) {
          line.push_back(c);
        } else {
          too_long = true;
        }
        continue;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!skipping && !too_long) each(std::string_view(line));
      skipping = too_long = false;
      line.clear();
      end_of_lines = pos;
    }
  }
  dos.Close(h.value);
  if (!ok) return std::nullopt;
  return end_of_lines;
}

std::string Clean(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = ' ';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// --- What stands before a position ----------------------------------------------------------

// The checksum of the journal line that ends at `end`, empty at the start of the file; nullopt
// when no whole line of the journal ends there.
std::optional<std::string> JournalSumAt(Dos& dos, uint32_t end) {
  if (end == 0) return std::string();
  constexpr uint32_t kBack = 16 * 1024;
  const uint32_t from = end > kBack ? end - kBack : 0;
  const std::optional<std::string> bytes = ReadRange(dos, kJournalFileName, from, end - from);
  if (!bytes || bytes->size() != end - from || bytes->back() != '\n') return std::nullopt;
  const std::size_t start = bytes->rfind('\n', bytes->size() - 2);
  if (start == std::string::npos && from != 0) return std::nullopt;
  JournalFields fields;
  const std::size_t begin = start == std::string::npos ? 0 : start + 1;
  if (!ParseJournalLine(std::string_view(*bytes).substr(begin), fields).empty())
    return std::nullopt;
  return Hex(fields.Checksum);
}

std::optional<std::string> RegisterSumAt(Dos& dos, uint32_t end) {
  const uint32_t from = end > kRegisterSumBytes ? end - kRegisterSumBytes : 0;
  const std::optional<std::string> bytes = ReadRange(dos, kHostRegisterFileName, from, end - from);
  if (!bytes || bytes->size() != end - from) return std::nullopt;
  return Hex(Crc32(*bytes));
}

// --- WAGELINE.CHK -----------------------------------------------------------------------------
// Lines of the journal's format: "W" the positions, then one "N" line per missing check.

std::string Amounts(const YtdAmounts& a) {
  std::string out;
  for (std::size_t i = 0; i < a.size(); ++i) out += (i ? "," : "") + CentsToText(a[i]);
  return out;
}

bool ParseAmounts(std::string_view text, YtdAmounts& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t comma = text.find(',');
    int64_t cents = 0;
    if (!ParseAmount(text.substr(0, comma), cents) || cents < INT32_MIN || cents > INT32_MAX)
      return false;
    out[i] = static_cast<Money>(cents);
    if ((comma == std::string_view::npos) != (i + 1 == out.size())) return false;
    if (comma != std::string_view::npos) text.remove_prefix(comma + 1);
  }
  return true;
}

bool ParseHex(std::string_view text, uint32_t& out) {
  if (text.size() != 8) return false;
  out = 0;
  for (char c : text) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    out = out << 4 | static_cast<uint32_t>(d);
  }
  return true;
}

std::string WatchFileText(const WatchMark& mark, const std::vector<MissingCheck>& missing) {
  std::string text = JournalLineWriter('W')
                         .Number("journal", mark.Journal)
                         .TextIfSet("jsum", mark.JournalSum)
                         .Number("register", mark.Register)
                         .TextIfSet("rsum", mark.RegisterSum)
                         .Finish();
  for (const MissingCheck& m : missing)
    text += JournalLineWriter('N')
                .Text("id", Hex(m.LineId))
                .Text("key", m.Key)
                .Text("name", m.Name)
                .Text("date", IsoDate(m.PayDate))
                .Amount("net", m.NetPay, true)
                .Text("before", Amounts(m.YtdBefore))
                .Text("last", m.Last ? "Y" : "N")
                .TextIfSet("later", m.LaterLine != 0 ? Hex(m.LaterLine) : "")
                .Finish();
  return text;
}

// The file's positions and missing checks; nothing when there is no such file or it is damaged
// (then it is made again).
std::optional<std::pair<WatchMark, std::vector<MissingCheck>>> ReadWatchFile(Dos& dos) {
  const std::optional<uint32_t> size = SizeOf(dos, kCheckWatchFileName);
  if (!size || *size == 0 || *size > 4u << 20) return std::nullopt;
  const std::optional<std::string> text = ReadRange(dos, kCheckWatchFileName, 0, *size);
  if (!text || text->size() != *size || text->back() != '\n') return std::nullopt;
  WatchMark mark;
  std::vector<MissingCheck> missing;
  bool first = true;
  for (std::size_t pos = 0; pos < text->size();) {
    const std::size_t end = text->find('\n', pos);
    JournalFields f;
    if (!ParseJournalLine(std::string_view(*text).substr(pos, end + 1 - pos), f).empty())
      return std::nullopt;
    pos = end + 1;
    int64_t journal = 0, reg = 0, net = 0;
    if (first) {
      if (f.Kind != 'W' || !ParseNumber(f.Get("journal"), journal) ||
          !ParseNumber(f.Get("register"), reg) || journal < 0 || reg < 0 || journal > UINT32_MAX ||
          reg > UINT32_MAX)
        return std::nullopt;
      mark = {static_cast<uint32_t>(journal), std::string(f.Get("jsum")),
              static_cast<uint32_t>(reg), std::string(f.Get("rsum"))};
      first = false;
      continue;
    }
    MissingCheck m;
    if (f.Kind != 'N' || !ParseHex(f.Get("id"), m.LineId) ||
        !ParseIsoDate(f.Get("date"), m.PayDate) || !ParseAmount(f.Get("net"), net) ||
        net < INT32_MIN || net > INT32_MAX || !ParseAmounts(f.Get("before"), m.YtdBefore))
      return std::nullopt;
    if (f.Has("later") && !ParseHex(f.Get("later"), m.LaterLine)) return std::nullopt;
    m.Key = std::string(f.Get("key"));
    m.Name = std::string(f.Get("name"));
    m.NetPay = static_cast<Money>(net);
    m.Last = f.Get("last") == "Y";
    missing.push_back(std::move(m));
  }
  if (first) return std::nullopt;
  return std::make_pair(mark, std::move(missing));
}

// --- Comparing --------------------------------------------------------------------------------

// The paychecks of the part of the journal read, and those still missing from earlier starts.
struct Candidate {
  MissingCheck Check;
  bool Earlier = false;    // missing since an earlier start
  bool Recorded = false;   // its check is in the register
  bool TakenBack = false;  // by Clear Last Payroll
  bool Voided = false;     // its booking never happened: no check was typed
};

struct Comparison {
  std::vector<Candidate> Candidates;
  // What each check written by hand added to the totals a candidate's undo restores, for a void
  // of its line.
  struct HandRaise {
    uint32_t LineId = 0;
    std::size_t Candidate = 0;
    YtdAmounts Added{};
  };
  std::vector<HandRaise> HandRaises;

  void Journal(std::string_view line) {
    JournalFields fields;
    JournalEvent event;
    if (!ParseJournalLine(line, fields).empty() || !DecodeJournalEvent(fields, event).empty())
      return;
    std::visit([&](const auto& e) { Take(fields.Checksum, e); }, event);
  }

  void Take(uint32_t id, const PaycheckEvent& p) {
    const std::string key = EmployeeKey(p.Ssn, p.Name);
    if (p.ByHand) {
      // A check written by hand was never typed into the register, and Clear Last Payroll never
      // takes it back; its booking raised the totals that the undo of the employee's last
      // paycheck restores (the record's copies), so that paycheck's are raised as well.
      for (std::size_t i = 0; i < Candidates.size(); ++i) {
        MissingCheck& m = Candidates[i].Check;
        if (m.Key != key || !m.Last || Candidates[i].Voided || Candidates[i].TakenBack) continue;
        m.YtdBefore = AddYtd(m.YtdBefore, p.YtdAdded());
        HandRaises.push_back({id, i, p.YtdAdded()});
      }
      return;
    }
    for (Candidate& c : Candidates) {
      if (c.Check.Key == key && c.Check.Last) {
        c.Check.Last = false;
        c.Check.LaterLine = id;
      }
    }
    Candidate c;
    c.Check = {id, key, p.Name, p.PayDate, p.NetPay, p.YtdBefore, true, 0};
    Candidates.push_back(std::move(c));
  }
  // A void line: its paycheck never happened, and the one before it is the last again.
  void Take(uint32_t, const VoidEvent& v) {
    for (const HandRaise& r : HandRaises)
      if (r.LineId == v.LineId)
        Candidates[r.Candidate].Check.YtdBefore =
            SubtractYtd(Candidates[r.Candidate].Check.YtdBefore, r.Added);
    std::erase_if(HandRaises, [&](const HandRaise& r) { return r.LineId == v.LineId; });
    for (Candidate& c : Candidates) {
      if (c.Check.LineId == v.LineId && !c.Voided) {
        c.Voided = true;
        for (Candidate& before : Candidates)
          if (before.Check.LaterLine == v.LineId) {
            before.Check.Last = c.Check.Last;
            before.Check.LaterLine = c.Check.LaterLine;
          }
      }
    }
  }
  // Clear Last Payroll takes back the employee's last paycheck when it was paid on the date the
  // undo clears and found the totals the undo restores (as the journal's history reads it).
  void Take(uint32_t, const UndoEvent& u) {
    Date cleared{};
    if (!ParseRecordDate(u.ClearedPayDate, cleared)) return;
    const std::string key = EmployeeKey(u.Ssn, u.Name);
    for (Candidate& c : Candidates) {
      if (c.Check.Key != key || !c.Check.Last || c.TakenBack || c.Voided) continue;
      if (c.Check.PayDate == cleared && c.Check.YtdBefore == u.Restored) c.TakenBack = true;
    }
  }
  void Take(uint32_t, const RenameEvent& r) {
    const std::string from = EmployeeKey(r.FromSsn, r.FromName);
    for (Candidate& c : Candidates) {
      if (c.Check.Key != from) continue;
      c.Check.Key = EmployeeKey(r.Ssn, r.Name);
      c.Check.Name = r.Name;
    }
  }
  // A delete: the employee's last paycheck can no longer be taken back (its check stays missing
  // until it is written).
  void Take(uint32_t, const DeleteEvent& d) {
    const std::string key = EmployeeKey(d.Ssn, d.Name);
    for (Candidate& c : Candidates)
      if (c.Check.Key == key) c.Check.Last = false;
  }
  void Take(uint32_t, const YtdEditEvent&) {}
  void Take(uint32_t, const OpeningEvent&) {}
  void Take(uint32_t, const ClearEvent&) {}

  // The candidates by the payee and amount of their check, in journal order; made once the
  // journal is read (a rename changes the payee).
  std::unordered_map<std::string, std::vector<std::size_t>> ByCheck;
  void IndexByCheck() {
    for (std::size_t i = 0; i < Candidates.size(); ++i) {
      const MissingCheck& m = Candidates[i].Check;
      ByCheck[RegisterCheckKey(m.Name, m.NetPay)].push_back(i);
    }
  }

  // A check of the register: it stands for the first paycheck read now that it fits (checks
  // are recorded in the order their paychecks are booked), else for the latest one missing
  // since an earlier start (a check the user wrote for it afterwards). A check that fits none
  // was written by hand for something else.
  void Register(std::string_view line) {
    if (line.size() < 2 || line[0] != 'C' || line[1] != '\t') return;
    std::vector<std::string_view> parts;
    for (std::size_t pos = 2; parts.size() < 3;) {
      const std::size_t tab = line.find('\t', pos);
      parts.push_back(line.substr(pos, tab == std::string_view::npos ? tab : tab - pos));
      if (tab == std::string_view::npos) break;
      pos = tab + 1;
    }
    if (parts.size() < 3) return;
    int64_t cents = 0;
    if (!ParseAmount(parts[2], cents) || cents < INT32_MIN || cents > INT32_MAX) return;
    const auto same = ByCheck.find(RegisterCheckKey(parts[1], static_cast<Money>(cents)));
    if (same == ByCheck.end()) return;
    // Only a paycheck that stands booked needs its check: one taken back by Clear Last Payroll
    // (after its check stopped) or voided does not, so a check of the employee for the amount
    // belongs to the booked one (the paycheck paid again).
    auto fits = [&](std::size_t i) {
      const Candidate& c = Candidates[i];
      return !c.Recorded && !c.Voided && !c.TakenBack;
    };
    for (std::size_t i : same->second) {
      if (!Candidates[i].Earlier && fits(i)) {
        Candidates[i].Recorded = true;
        return;
      }
    }
    for (auto it = same->second.rbegin(); it != same->second.rend(); ++it) {
      if (Candidates[*it].Earlier && fits(*it)) {
        Candidates[*it].Recorded = true;
        return;
      }
    }
  }

  std::vector<MissingCheck> Missing() const {
    std::vector<MissingCheck> out;
    for (const Candidate& c : Candidates)
      if (!c.Recorded && !c.TakenBack && !c.Voided) out.push_back(c.Check);
    return out;
  }
};

}  // namespace

std::string RegisterCheckKey(std::string_view payee, Money amount) {
  return Clean(payee).substr(0, 40) + '\t' + CentsToText(amount);
}

std::vector<MissingCheck> FindMissingChecks(Dos& dos) {
  std::optional<std::pair<WatchMark, std::vector<MissingCheck>>> kept = ReadWatchFile(dos);
  const std::optional<uint32_t> journal_size = SizeOf(dos, kJournalFileName);
  const std::optional<uint32_t> register_size = SizeOf(dos, kHostRegisterFileName);
  if (!journal_size || !register_size) return kept ? kept->second : std::vector<MissingCheck>{};

  // Where to go on from: the positions of WAGELINE.CHK while the files still hold what they held
  // there; otherwise the last part of each file.
  Comparison cmp;
  uint32_t journal_from = 0, register_from = 0;
  bool journal_window = true, register_window = true;
  if (kept) {
    const WatchMark& m = kept->first;
    if (m.Journal <= *journal_size && JournalSumAt(dos, m.Journal) == m.JournalSum) {
      journal_from = m.Journal;
      journal_window = false;
      for (const MissingCheck& check : kept->second) {
        Candidate c;
        c.Check = check;
        c.Earlier = true;
        cmp.Candidates.push_back(std::move(c));
      }
    }
    // The register is gone on from its position only with the journal: a journal compared anew
    // needs the register's checks of its paychecks, which lie before that position.
    if (!journal_window && m.Register <= *register_size &&
        RegisterSumAt(dos, m.Register) == m.RegisterSum) {
      register_from = m.Register;
      register_window = false;
    }
  }
  if (journal_window && *journal_size > kCheckWatchWindow)
    journal_from = *journal_size - kCheckWatchWindow;
  if (register_window && *register_size > kCheckWatchWindow)
    register_from = *register_size - kCheckWatchWindow;

  const std::optional<uint32_t> journal_end =
      ReadLines(dos, kJournalFileName, journal_from, journal_window && journal_from > 0,
                [&](std::string_view line) { cmp.Journal(line); });
  cmp.IndexByCheck();
  const std::optional<uint32_t> register_end =
      ReadLines(dos, kHostRegisterFileName, register_from, register_window && register_from > 0,
                [&](std::string_view line) { cmp.Register(line); });
  if (!journal_end || !register_end) return kept ? kept->second : std::vector<MissingCheck>{};

  // Without what an earlier start kept, only the paychecks after the last one whose check the
  // register holds can be told missing (the checks of those before it may lie before the part
  // of the register read); when it holds none of them, none can.
  if (journal_window) {
    auto last = std::find_if(cmp.Candidates.rbegin(), cmp.Candidates.rend(),
                             [](const Candidate& c) { return c.Recorded; });
    if (last == cmp.Candidates.rend()) {
      cmp.Candidates.clear();
    } else {
      cmp.Candidates.erase(cmp.Candidates.begin(), last.base());
    }
  }

  std::vector<MissingCheck> missing = cmp.Missing();
  WatchMark mark;
  mark.Journal = *journal_end;
  mark.Register = *register_end;
  const std::optional<std::string> jsum = JournalSumAt(dos, mark.Journal);
  const std::optional<std::string> rsum = RegisterSumAt(dos, mark.Register);
  if (!jsum || !rsum) return missing;
  mark.JournalSum = *jsum;
  mark.RegisterSum = *rsum;
  const std::string text = WatchFileText(mark, missing);
  const std::optional<std::string> old =
      ReadRange(dos, kCheckWatchFileName, 0, static_cast<uint32_t>(text.size()) + 1);
  if (!old || *old != text)
    WriteWholeFile(dos, kCheckWatchFileName,
                   {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  return missing;
}

void MissingChecksNotice(TextScreen& s, const std::vector<MissingCheck>& missing) {
  // The employees with their pay dates on two lines; what does not fit is counted.
  constexpr std::size_t kWidth = 52;  // from column 16 to the window's frame
  std::array<std::string, 2> names;
  std::size_t line = 0, shown = 0;
  while (shown < missing.size()) {
    const MissingCheck& m = missing[shown];
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", m.PayDate.month % 100, m.PayDate.day % 100,
                  m.PayDate.year % 100);
    const std::string item = (names[line].empty() ? "" : ", ") + Clean(m.Name) + " " + date;
    const std::size_t after = missing.size() - shown - 1;
    // The first line keeps room for its closing comma, the last one for the count of those
    // that may not fit after this one.
    const std::size_t reserve = after == 0  ? 0
                                : line == 0 ? 1
                                            : (", and " + std::to_string(after) + " more").size();
    if (names[line].size() + item.size() + reserve <= kWidth) {
      names[line] += item;
      ++shown;
    } else if (line == 0 && !names[0].empty()) {
      names[0] += ",";
      line = 1;
    } else {
      break;
    }
  }
  if (shown < missing.size())
    names[line] += (names[line].empty() ? "and " : ", and ") +
                   std::to_string(missing.size() - shown) + " more";
  NoticeWindow(s, "Checks Not Recorded In Tillbox!",
               {"Wageline booked these paychecks, but Tillbox has", "not recorded their checks:",
                names[0], names[1], "Select each employee, choose 1. Clear Last Payroll",
                "(Ctrl-C on a later day) and pay again, or write the",
                "check in Tillbox yourself. See the manual."});
}

}  // namespace wl
