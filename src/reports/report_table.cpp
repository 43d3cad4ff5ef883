#include "reports/report_table.h"

#include <algorithm>
#include <sstream>

namespace wl {

Cell TextCell(std::string text) { return Cell{Cell::Kind::kText, std::move(text), 0}; }
Cell MoneyCell(Cents cents) { return Cell{Cell::Kind::kMoney, {}, cents}; }
Cell CountCell(int64_t n) { return Cell{Cell::Kind::kCount, {}, n}; }

namespace {

// Writes the amount into `out` (room for 32 characters) and returns its length.
std::size_t FormatMoney(char* out, Cents cents, bool separators) {
  const bool negative = cents < 0;
  uint64_t m = negative ? 0u - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  char rev[32];
  std::size_t n = 0;
  rev[n++] = static_cast<char>('0' + m % 10);
  m /= 10;
  rev[n++] = static_cast<char>('0' + m % 10);
  m /= 10;
  rev[n++] = '.';
  int digits = 0;
  do {
    if (separators && digits > 0 && digits % 3 == 0) rev[n++] = ',';
    rev[n++] = static_cast<char>('0' + m % 10);
    m /= 10;
    ++digits;
  } while (m != 0);
  if (negative) rev[n++] = '-';
  for (std::size_t i = 0; i < n; ++i) out[i] = rev[n - 1 - i];
  return n;
}

}  // namespace

std::string MoneyText(Cents cents, bool separators) {
  char buf[32];
  return std::string(buf, FormatMoney(buf, cents, separators));
}

namespace {

// The text of a cell: its own text, or the number written into `buf` (32 characters).
std::string_view CellText(const Cell& c, bool separators, char* buf) {
  switch (c.Kind) {
    case Cell::Kind::kMoney:
      return {buf, FormatMoney(buf, c.Value, separators)};
    case Cell::Kind::kCount: {
      const std::string digits = std::to_string(c.Value);
      std::copy(digits.begin(), digits.end(), buf);
      return {buf, digits.size()};
    }
    case Cell::Kind::kText:
      break;
  }
  return c.Text;
}

bool RightAligned(const Table& t, std::size_t col) {
  for (const auto& row : t.Rows)
    if (col < row.size() && row[col].Kind != Cell::Kind::kText) return true;
  return false;
}

std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void CsvRow(std::string& out, const std::vector<std::string>& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    out += CsvField(cells[i]);
  }
  out += "\r\n";
}

}  // namespace

std::size_t WriteMoney(char* out, Cents cents, bool separators) {
  return FormatMoney(out, cents, separators);
}

std::size_t MoneyWidth(Cents cents) {
  char buf[32];
  return FormatMoney(buf, cents, true);
}

TextTableLayout::TextTableLayout(std::vector<std::size_t> widths, std::vector<bool> right)
    : width_(std::move(widths)), right_(std::move(right)) {
  std::size_t total = 0;
  for (std::size_t w : width_) total += w;
  total += width_.empty() ? 0 : 2 * (width_.size() - 1);
  rule_.assign(total, '-');
  rule_ += '\n';
}

TextTableLayout TextTableLayout::Of(const Table& t) {
  std::size_t cols = t.Headers.size();
  for (const auto& row : t.Rows) cols = std::max(cols, row.size());
  std::vector<std::size_t> width(cols, 0);
  for (std::size_t i = 0; i < t.Headers.size(); ++i) width[i] = t.Headers[i].size();
  char buf[32];
  for (const auto& row : t.Rows)
    for (std::size_t i = 0; i < row.size(); ++i)
      width[i] = std::max(width[i], CellText(row[i], true, buf).size());
  std::vector<bool> right(cols);
  for (std::size_t i = 0; i < cols; ++i) right[i] = RightAligned(t, i);
  return TextTableLayout(std::move(width), std::move(right));
}

void TextTableLayout::Put(std::string& line, std::size_t i, std::string_view c) const {
  if (i > 0) line.append(2, ' ');
  const std::size_t pad = width_[i] - c.size();
  if (right_[i]) line.append(pad, ' ');
  line.append(c);
  if (!right_[i]) line.append(pad, ' ');
}

namespace {

void FinishLine(std::string& out, std::size_t start) {
  std::size_t end = out.size();
  while (end > start && out[end - 1] == ' ') --end;
  out.resize(end);
  out += '\n';
}

}  // namespace

void TextTableLayout::Header(std::string& out, const std::vector<std::string>& headers) const {
  const std::size_t start = out.size();
  for (std::size_t i = 0; i < width_.size(); ++i)
    Put(out, i, i < headers.size() ? std::string_view(headers[i]) : std::string_view());
  FinishLine(out, start);
}

void TextTableLayout::Rule(std::string& out) const { out += rule_; }

void TextTableLayout::Row(std::string& out, const std::vector<Cell>& row) const {
  const std::size_t start = out.size();
  char buf[32];
  for (std::size_t i = 0; i < width_.size(); ++i)
    Put(out, i, i < row.size() ? CellText(row[i], true, buf) : std::string_view());
  FinishLine(out, start);
}

void CsvTexts(std::string& out, const std::vector<std::string>& cells) { CsvRow(out, cells); }

void CsvTexts(std::string& out, const std::string_view* cells, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += ',';
    if (cells[i].find_first_of(",\"\r\n") == std::string_view::npos) {
      out.append(cells[i]);
    } else {
      out += CsvField(std::string(cells[i]));
    }
  }
  out += "\r\n";
}

void TextTableLayout::Row(std::string& out, const std::string_view* cells, std::size_t n) const {
  const std::size_t start = out.size();
  for (std::size_t i = 0; i < width_.size(); ++i) Put(out, i, i < n ? cells[i] : std::string_view());
  FinishLine(out, start);
}

void CsvCells(std::string& out, const std::vector<Cell>& row) {
  char buf[32];
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out += ',';
    const std::string_view text = CellText(row[i], false, buf);
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
      out.append(text);
    } else {
      out += CsvField(std::string(text));
    }
  }
  out += "\r\n";
}

namespace {

// Writes `buf` out once it holds this much.
constexpr std::size_t kFlushBytes = 64 * 1024;
void Flush(std::string& buf, std::ostream& out, bool always) {
  if (!always && buf.size() < kFlushBytes) return;
  out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
  buf.clear();
}

}  // namespace

void WriteText(const Report& r, std::ostream& out) {
  std::string buf = r.Title + "\n";
  for (const std::string& line : r.Heading) buf += line + "\n";
  for (const Table& t : r.Tables) {
    buf += "\n";
    if (!t.Title.empty()) buf += t.Title + "\n";
    const TextTableLayout layout = TextTableLayout::Of(t);
    if (!t.Headers.empty()) {
      layout.Header(buf, t.Headers);
      layout.Rule(buf);
    }
    std::vector<std::size_t> rules = t.RuleBefore;
    std::sort(rules.begin(), rules.end());
    std::size_t next_rule = 0;
    for (std::size_t i = 0; i < t.Rows.size(); ++i) {
      while (next_rule < rules.size() && rules[next_rule] == i) {
        layout.Rule(buf);
        ++next_rule;
      }
      layout.Row(buf, t.Rows[i]);
      Flush(buf, out, false);
    }
  }
  if (!r.Notes.empty()) buf += "\n";
  for (const std::string& n : r.Notes) buf += n + "\n";
  Flush(buf, out, true);
}

namespace {

std::string TableName(const Report& r, std::size_t i) {
  const std::string& n = r.Tables[i].Name;
  return n.empty() ? "table" + std::to_string(i + 1) : n;
}

}  // namespace

std::vector<std::string> CsvTableNames(const Report& r) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < r.Tables.size(); ++i) out.push_back(TableName(r, i));
  out.push_back("notes");
  return out;
}

bool HasCsvTable(const Report& r, std::string_view name) {
  const std::vector<std::string> names = CsvTableNames(r);
  return std::find(names.begin(), names.end(), name) != names.end();
}

void WriteCsv(const Report& r, std::ostream& out, std::string_view table) {
  std::string buf;
  const bool incomplete = !r.Incomplete.empty();
  const Table* t = nullptr;
  for (std::size_t i = 0; i < r.Tables.size() && t == nullptr; ++i)
    if (table.empty() ? true : TableName(r, i) == table) t = &r.Tables[i];
  if (t == nullptr) {
    // The title, the heading and the notes, a line to a row.
    CsvRow(buf, incomplete ? std::vector<std::string>{"Note", "Incomplete"}
                           : std::vector<std::string>{"Note"});
    auto note = [&](const std::string& line) {
      CsvRow(buf, incomplete ? std::vector<std::string>{line, r.Incomplete}
                             : std::vector<std::string>{line});
    };
    note(r.Title);
    for (const std::string& line : r.Heading) note(line);
    for (const std::string& line : r.Notes) note(line);
    Flush(buf, out, true);
    return;
  }
  std::vector<std::string> headers = t->Headers;
  if (incomplete) headers.push_back("Incomplete");
  CsvRow(buf, headers);
  std::vector<std::size_t> totals = t->RuleBefore;
  std::sort(totals.begin(), totals.end());
  for (std::size_t i = 0; i < t->Rows.size(); ++i) {
    if (std::binary_search(totals.begin(), totals.end(), i)) continue;
    // Every row as wide as the header, so that each value stands under its column.
    if (incomplete || t->Rows[i].size() < t->Headers.size()) {
      std::vector<Cell> row = t->Rows[i];
      row.resize(std::max(row.size(), t->Headers.size()), TextCell(""));
      if (incomplete) row.push_back(TextCell(r.Incomplete));
      CsvCells(buf, row);
    } else {
      CsvCells(buf, t->Rows[i]);
    }
    Flush(buf, out, false);
  }
  Flush(buf, out, true);
}

std::string RenderText(const Report& r) {
  std::ostringstream out;
  WriteText(r, out);
  return std::move(out).str();
}

std::string RenderCsv(const Report& r, std::string_view table) {
  std::ostringstream out;
  WriteCsv(r, out, table);
  return std::move(out).str();
}

}  // namespace wl
