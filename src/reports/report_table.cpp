#include "reports/report_table.h"

#include <algorithm>
#include <array>
#include <cstring>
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
  right_.resize(width_.size(), false);
  std::vector<std::size_t> all(width_.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  lines_ = {std::move(all)};
  MakeRule();
}

void TextTableLayout::MakeRule() {
  std::size_t longest = 0;
  places_.assign(lines_.size(), {});
  line_width_.assign(lines_.size(), 0);
  for (std::size_t j = 0; j < lines_.size(); ++j) {
    std::size_t length = j == 0 ? 0 : indent_;
    for (std::size_t k = 0; k < lines_[j].size(); ++k) {
      length += k > 0 ? 2 : 0;
      places_[j].push_back(length);
      length += width_[lines_[j][k]];
    }
    line_width_[j] = length;
    longest = std::max(longest, length);
  }
  rule_.assign(longest, '-');
  rule_ += '\n';
}

TextTableLayout TextTableLayout::Of(const Table& t, std::size_t width) {
  std::size_t cols = t.Headers.size();
  for (const auto& row : t.Rows) cols = std::max(cols, row.size());
  std::vector<std::size_t> widths(cols, 0);
  for (std::size_t i = 0; i < t.Headers.size(); ++i) widths[i] = t.Headers[i].size();
  char buf[32];
  for (const auto& row : t.Rows)
    for (std::size_t i = 0; i < row.size(); ++i)
      widths[i] = std::max(widths[i], CellText(row[i], true, buf).size());
  std::vector<bool> right(cols);
  for (std::size_t i = 0; i < cols; ++i) right[i] = RightAligned(t, i);
  return TextTableLayout(std::move(widths), std::move(right)).Fitted(width, t.Keep, t.Wrap);
}

TextTableLayout TextTableLayout::Fitted(std::size_t width, std::size_t keep,
                                        std::size_t wrap) const {
  TextTableLayout out(width_, right_);
  const std::size_t n = width_.size();
  if (width == 0 || n == 0) return out;
  std::size_t total = 2 * (n - 1);
  for (std::size_t w : width_) total += w;
  if (total <= width) return out;
  // First the wrapping column gives up what it can (down to a readable width).
  if (wrap < n && !right_[wrap]) {
    const std::size_t least = std::min<std::size_t>(width_[wrap], 24);
    const std::size_t over = total - width;
    out.wrap_ = wrap;
    if (width_[wrap] - least >= over) {
      out.width_[wrap] -= over;
      out.MakeRule();
      return out;
    }
    total -= width_[wrap] - least;
    out.width_[wrap] = least;
  }
  // Then the columns that do not fit go onto further lines of the row. The first line holds the
  // columns that name the row and the further lines start under the column after them, so each
  // line has the same room; the other columns are shared out evenly over as few lines as hold
  // them, in their order.
  keep = std::clamp<std::size_t>(keep, 1, n);
  const std::vector<std::size_t>& w = out.width_;
  std::size_t names = 0;  // the columns that name the row, with the blanks after them
  for (std::size_t k = 0; k < keep; ++k) names += w[k] + 2;
  std::size_t indent = names;
  for (std::size_t k = keep; k < n; ++k)
    if (indent + w[k] > width) indent = 0;  // a column too wide to stand beside the names
  // Lines of the columns from `keep` on, each at most `room` wide, none fuller than `target`
  // while more lines are left.
  auto share = [&](std::size_t lines_wanted) {
    std::vector<std::vector<std::size_t>> lines;
    std::size_t content = 0;
    for (std::size_t k = keep; k < n; ++k) content += w[k] + 2;
    std::size_t i = keep;
    while (i < n) {
      const bool first = lines.empty();
      const std::size_t taken = first ? names : indent;
      const std::size_t room = width > taken ? width - taken : 0;
      const std::size_t left = lines_wanted > lines.size() ? lines_wanted - lines.size() : 1;
      const std::size_t target = (content + left - 1) / left;
      std::vector<std::size_t> line;
      std::size_t used = 0;
      for (; i < n; ++i) {
        const std::size_t need = used + 2 + w[i];
        if (!line.empty() && (need > room + 2 || (used >= target && left > 1))) break;
        used = need;
        line.push_back(i);
      }
      content -= std::min(content, used);
      lines.push_back(std::move(line));
    }
    return lines;
  };
  std::vector<std::vector<std::size_t>> lines = share(0);
  for (std::size_t wanted = 2; wanted <= lines.size(); ++wanted) {
    std::vector<std::vector<std::size_t>> even = share(wanted);
    if (even.size() <= wanted) {
      lines = std::move(even);
      break;
    }
  }
  for (std::size_t k = keep; k-- > 0;) lines.front().insert(lines.front().begin(), k);
  out.lines_ = std::move(lines);
  out.indent_ = indent;
  out.MakeRule();
  return out;
}

void TextTableLayout::Put(std::string& line, std::size_t i, std::string_view c, bool first) const {
  if (!first) line.append(2, ' ');
  const std::size_t pad = c.size() < width_[i] ? width_[i] - c.size() : 0;
  if (right_[i]) line.append(pad, ' ');
  line.append(c);
  if (!right_[i]) line.append(pad, ' ');
}

namespace {

// Ends a line: without its trailing blanks; a further line of a row that holds nothing is left
// out.
void FinishLine(std::string& out, std::size_t start, bool drop_empty = false) {
  std::size_t end = out.size();
  while (end > start && out[end - 1] == ' ') --end;
  out.resize(end);
  if (drop_empty && end == start) return;
  out += '\n';
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text, std::size_t width, std::size_t indent) {
  std::vector<std::string> lines;
  if (width == 0 || text.size() <= width) {
    lines.emplace_back(text);
    return lines;
  }
  if (indent >= width) indent = 0;
  // The first line keeps the blanks it starts with.
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == ' ') ++lead;
  if (lead >= width) lead = 0;
  std::string line(text.substr(0, lead));
  std::size_t start = lead;  // where the words of the line being made begin
  auto flush = [&] {
    lines.push_back(std::move(line));
    line.assign(indent, ' ');
    start = indent;
  };
  std::size_t pos = lead;
  while (pos < text.size()) {
    const std::size_t blank = text.find(' ', pos);
    std::string_view word =
        text.substr(pos, blank == std::string_view::npos ? text.npos : blank - pos);
    pos = blank == std::string_view::npos ? text.size() : blank + 1;
    while (!word.empty()) {
      const bool empty = line.size() == start;
      if (empty && line.size() + word.size() > width) {  // a word longer than a line is cut
        const std::size_t room = width - line.size();
        line.append(word.substr(0, room));
        word.remove_prefix(room);
        flush();
        continue;
      }
      if (!empty && line.size() + 1 + word.size() > width) {
        flush();
        continue;
      }
      if (!empty) line += ' ';
      line.append(word);
      word = {};
    }
  }
  if (line.size() > start || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

void TextTableLayout::Header(std::string& out, const std::vector<std::string>& headers) const {
  std::vector<std::string_view> cells(headers.begin(), headers.end());
  Row(out, cells.data(), cells.size());
}

void TextTableLayout::Rule(std::string& out) const { out += rule_; }

void TextTableLayout::Row(std::string& out, const std::vector<Cell>& row) const {
  constexpr std::size_t kStack = 24;
  char stack[kStack][32];
  std::vector<std::array<char, 32>> heap(row.size() > kStack ? row.size() : 0);
  std::string_view texts[kStack];
  std::vector<std::string_view> more(row.size() > kStack ? row.size() : 0);
  std::string_view* cells = row.size() > kStack ? more.data() : texts;
  for (std::size_t i = 0; i < row.size(); ++i)
    cells[i] = CellText(row[i], true, row.size() > kStack ? heap[i].data() : stack[i]);
  Row(out, cells, row.size());
}

void TextTableLayout::Row(std::string& out, const std::string_view* cells, std::size_t n) const {
  auto cell = [&](std::size_t i) { return i < n ? cells[i] : std::string_view(); };
  // Every cell within its column (as a long table's rows are): each line laid out in one go, its
  // blanks first and each cell put in its place.
  bool fits = true;
  for (std::size_t i = 0; i < width_.size() && fits; ++i) fits = cell(i).size() <= width_[i];
  if (fits) {
    for (std::size_t j = 0; j < lines_.size(); ++j) {
      const std::size_t start = out.size();
      out.resize(start + line_width_[j], ' ');
      char* line = out.data() + start;
      for (std::size_t k = 0; k < lines_[j].size(); ++k) {
        const std::size_t col = lines_[j][k];
        const std::string_view c = cell(col);
        if (!c.empty())
          std::memcpy(line + places_[j][k] + (right_[col] ? width_[col] - c.size() : 0), c.data(),
                      c.size());
      }
      FinishLine(out, start, j > 0);
    }
    return;
  }
  for (std::size_t j = 0; j < lines_.size(); ++j) {
    const std::vector<std::size_t>& cols = lines_[j];
    // The wrapping column of this line, when its text is longer than the column.
    std::vector<std::string> pieces;
    std::size_t at = Table::kNone;
    for (std::size_t k = 0; k < cols.size(); ++k)
      if (cols[k] == wrap_ && cell(wrap_).size() > width_[wrap_]) {
        pieces = WrapText(cell(wrap_), width_[wrap_]);
        at = k;
      }
    const std::size_t physical = pieces.empty() ? 1 : pieces.size();
    for (std::size_t p = 0; p < physical; ++p) {
      const std::size_t start = out.size();
      if (j > 0) out.append(indent_, ' ');
      for (std::size_t k = 0; k < cols.size(); ++k) {
        std::string_view text;
        if (k == at) {
          text = pieces[p];
        } else if (at == Table::kNone || (k < at ? p == 0 : p + 1 == physical)) {
          // Beside wrapped text, the cells before it stand on its first line, those after it on
          // its last.
          text = cell(cols[k]);
        }
        Put(out, cols[k], text, k == 0);
      }
      FinishLine(out, start, j > 0);
    }
  }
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

namespace {

// A line of text broken to the width, continuation lines set in under its own indent.
void PutWrapped(std::string& buf, std::string_view line, std::size_t width) {
  std::size_t lead = 0;
  while (lead < line.size() && line[lead] == ' ') ++lead;
  for (const std::string& l : WrapText(line, width, lead + 2)) buf += l + "\n";
}

}  // namespace

void WriteText(const Report& r, std::ostream& out, std::size_t width) {
  std::string buf;
  PutWrapped(buf, r.Title, width);
  for (const std::string& line : r.Heading) PutWrapped(buf, line, width);
  for (const Table& t : r.Tables) {
    buf += "\n";
    if (!t.Title.empty()) PutWrapped(buf, t.Title, width);
    const TextTableLayout layout = TextTableLayout::Of(t, width);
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
  for (const std::string& n : r.Notes) PutWrapped(buf, n, width);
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

std::string RenderText(const Report& r, std::size_t width) {
  std::ostringstream out;
  WriteText(r, out, width);
  return std::move(out).str();
}

std::string RenderCsv(const Report& r, std::string_view table) {
  std::ostringstream out;
  WriteCsv(r, out, table);
  return std::move(out).str();
}

}  // namespace wl
