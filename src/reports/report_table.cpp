#include "reports/report_table.h"

#include <algorithm>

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

std::string RenderText(const Report& r) {
  std::string out = r.Title + "\n";
  for (const std::string& line : r.Heading) out += line + "\n";
  char buf[32];
  for (const Table& t : r.Tables) {
    out += "\n";
    if (!t.Title.empty()) out += t.Title + "\n";
    std::size_t cols = t.Headers.size();
    for (const auto& row : t.Rows) cols = std::max(cols, row.size());
    // First the widths of the columns, then the lines.
    std::vector<std::size_t> width(cols, 0);
    for (std::size_t i = 0; i < t.Headers.size(); ++i) width[i] = t.Headers[i].size();
    std::size_t bytes = 0;
    for (const auto& row : t.Rows)
      for (std::size_t i = 0; i < row.size(); ++i)
        width[i] = std::max(width[i], CellText(row[i], true, buf).size());
    std::vector<bool> right(cols);
    for (std::size_t i = 0; i < cols; ++i) right[i] = RightAligned(t, i);
    std::size_t total_width = 0;
    for (std::size_t w : width) total_width += w;
    total_width += cols > 0 ? 2 * (cols - 1) : 0;
    bytes = (total_width + 1) * (t.Rows.size() + t.RuleBefore.size() + 2);
    out.reserve(out.size() + bytes);

    std::string line;
    auto finish = [&] {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line;
      out += '\n';
      line.clear();
    };
    auto put = [&](std::size_t i, std::string_view c) {
      if (i > 0) line.append(2, ' ');
      const std::size_t pad = width[i] - c.size();
      if (right[i]) line.append(pad, ' ');
      line.append(c);
      if (!right[i]) line.append(pad, ' ');
    };
    const std::string rule(total_width, '-');
    if (!t.Headers.empty()) {
      for (std::size_t i = 0; i < cols; ++i)
        put(i, i < t.Headers.size() ? std::string_view(t.Headers[i]) : std::string_view());
      finish();
      out += rule + "\n";
    }
    std::size_t next_rule = 0;
    std::vector<std::size_t> rules = t.RuleBefore;
    std::sort(rules.begin(), rules.end());
    for (std::size_t r_i = 0; r_i < t.Rows.size(); ++r_i) {
      while (next_rule < rules.size() && rules[next_rule] == r_i) {
        out += rule + "\n";
        ++next_rule;
      }
      const auto& row = t.Rows[r_i];
      for (std::size_t i = 0; i < cols; ++i)
        put(i, i < row.size() ? CellText(row[i], true, buf) : std::string_view());
      finish();
    }
  }
  if (!r.Notes.empty()) out += "\n";
  for (const std::string& n : r.Notes) out += n + "\n";
  return out;
}

std::string RenderCsv(const Report& r) {
  std::string out;
  CsvRow(out, {r.Title});
  for (const std::string& line : r.Heading) CsvRow(out, {line});
  for (const Table& t : r.Tables) {
    out += "\r\n";
    if (!t.Title.empty()) CsvRow(out, {t.Title});
    if (!t.Headers.empty()) CsvRow(out, t.Headers);
    char buf[32];
    for (const auto& row : t.Rows) {
      std::vector<std::string> cells;
      cells.reserve(row.size());
      for (const Cell& c : row) cells.emplace_back(CellText(c, false, buf));
      CsvRow(out, cells);
    }
  }
  if (!r.Notes.empty()) out += "\r\n";
  for (const std::string& n : r.Notes) CsvRow(out, {n});
  return out;
}

}  // namespace wl
