#include "reports/report_table.h"

#include <algorithm>

namespace wl {

Cell TextCell(std::string text) { return Cell{Cell::Kind::kText, std::move(text), 0}; }
Cell MoneyCell(Cents cents) { return Cell{Cell::Kind::kMoney, {}, cents}; }
Cell CountCell(int64_t n) { return Cell{Cell::Kind::kCount, {}, n}; }

std::string MoneyText(Cents cents, bool separators) {
  const bool negative = cents < 0;
  const uint64_t m = negative ? 0u - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string whole = std::to_string(m / 100);
  if (separators)
    for (std::size_t i = whole.size(); i > 3; i -= 3) whole.insert(i - 3, 1, ',');
  const uint64_t frac = m % 100;
  std::string out = negative ? "-" : "";
  out += whole;
  out += '.';
  out += static_cast<char>('0' + frac / 10);
  out += static_cast<char>('0' + frac % 10);
  return out;
}

namespace {

std::string CellText(const Cell& c, bool separators) {
  switch (c.Kind) {
    case Cell::Kind::kMoney:
      return MoneyText(c.Value, separators);
    case Cell::Kind::kCount:
      return std::to_string(c.Value);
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
  for (const Table& t : r.Tables) {
    out += "\n";
    if (!t.Title.empty()) out += t.Title + "\n";
    std::size_t cols = t.Headers.size();
    for (const auto& row : t.Rows) cols = std::max(cols, row.size());
    std::vector<std::vector<std::string>> text;
    std::vector<std::size_t> width(cols, 0);
    auto measure = [&](const std::vector<std::string>& cells) {
      for (std::size_t i = 0; i < cells.size(); ++i) width[i] = std::max(width[i], cells[i].size());
    };
    measure(t.Headers);
    for (const auto& row : t.Rows) {
      std::vector<std::string> cells;
      for (const Cell& c : row) cells.push_back(CellText(c, true));
      measure(cells);
      text.push_back(std::move(cells));
    }
    std::vector<bool> right(cols);
    for (std::size_t i = 0; i < cols; ++i) right[i] = RightAligned(t, i);
    auto line = [&](const std::vector<std::string>& cells) {
      std::string l;
      for (std::size_t i = 0; i < cols; ++i) {
        const std::string& c = i < cells.size() ? cells[i] : std::string();
        if (i > 0) l += "  ";
        const std::string pad(width[i] - c.size(), ' ');
        l += right[i] ? pad + c : c + pad;
      }
      while (!l.empty() && l.back() == ' ') l.pop_back();
      return l + "\n";
    };
    std::size_t total_width = 0;
    for (std::size_t w : width) total_width += w;
    total_width += cols > 0 ? 2 * (cols - 1) : 0;
    if (!t.Headers.empty()) {
      out += line(t.Headers);
      out += std::string(total_width, '-') + "\n";
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (std::find(t.RuleBefore.begin(), t.RuleBefore.end(), i) != t.RuleBefore.end())
        out += std::string(total_width, '-') + "\n";
      out += line(text[i]);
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
    for (const auto& row : t.Rows) {
      std::vector<std::string> cells;
      for (const Cell& c : row) cells.push_back(CellText(c, false));
      CsvRow(out, cells);
    }
  }
  if (!r.Notes.empty()) out += "\r\n";
  for (const std::string& n : r.Notes) CsvRow(out, {n});
  return out;
}

}  // namespace wl
