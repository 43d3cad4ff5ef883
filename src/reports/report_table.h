// What every report produces: a title, lines about what it covers, tables of rows and closing
// notes. The text form aligns the columns (amounts to the cent with thousands separators) and
// shows everything. The CSV form is for a spreadsheet: one table of the report (the first, or
// the one named), its header in row 1, one value to a cell, amounts as plain numbers (1234.56),
// and no total rows (a spreadsheet adds up for itself); the title, heading and notes are a
// table of their own ("notes"). Both are code page 437 bytes.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace wl {

using Cents = int64_t;  // sums of many paychecks

struct Cell {
  enum class Kind { kText, kMoney, kCount } Kind = Kind::kText;
  std::string Text;
  int64_t Value = 0;
};
Cell TextCell(std::string text);
Cell MoneyCell(Cents cents);
Cell CountCell(int64_t n);

struct Table {
  inline static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::string Name;  // for --csv-table: short, lower case ("w2", "states"); empty: "tableN"
  std::string Title;
  std::vector<std::string> Headers;
  std::vector<std::vector<Cell>> Rows;
  // Rows that the text form sets off with a rule above them (totals).
  std::vector<std::size_t> RuleBefore;
  // How the text form fits a table wider than its page. The column `Wrap` (none: kNone) may be
  // narrowed, its text wrapped onto further lines of the row; when that is not enough, the
  // columns that do not fit go onto further lines of each row, which start under the column
  // after the first `Keep` columns (those that name the row).
  std::size_t Wrap = kNone;
  std::size_t Keep = 1;

  void Add(std::vector<Cell> row) { Rows.push_back(std::move(row)); }
  void AddTotal(std::vector<Cell> row) {
    RuleBefore.push_back(Rows.size());
    Rows.push_back(std::move(row));
  }
};

struct Report {
  std::string Title;
  std::vector<std::string> Heading;  // lines under the title
  std::vector<Table> Tables;
  std::vector<std::string> Notes;  // lines after the tables
  // A form printed over problems of the journal: what every CSV row carries in a last column
  // ("Incomplete"), so that the notice stays with the figures (the text form has it in the
  // heading).
  std::string Incomplete;
};

// The names of a report's tables as --csv-table takes them, "notes" last.
std::vector<std::string> CsvTableNames(const Report& r);
// Whether the report has a table of that name.
bool HasCsvTable(const Report& r, std::string_view name);

// 1234567.8 as "12,345.67"-style text: thousands separated, always two decimals.
std::string MoneyText(Cents cents, bool separators = true);

// The width of the text form: what an 80-column terminal shows without wrapping a line. A width
// of 0 is no limit (each row on one line, however long: wlreport --wide).
inline constexpr std::size_t kTextWidth = 80;

std::string RenderText(const Report& r, std::size_t width = kTextWidth);
// The CSV of one table: `table` names it (empty: the report's first table).
std::string RenderCsv(const Report& r, std::string_view table = {});
// The same, written to `out` as they are made.
void WriteText(const Report& r, std::ostream& out, std::size_t width = kTextWidth);
void WriteCsv(const Report& r, std::ostream& out, std::string_view table = {});

// `text` broken into lines of at most `width` characters at its blanks (a word longer than the
// width is cut), each line after the first starting with `indent` blanks. Width 0: one line.
std::vector<std::string> WrapText(std::string_view text, std::size_t width, std::size_t indent = 0);

// The length of an amount as text (with separators).
std::size_t MoneyWidth(Cents cents);
// The amount as text into `out` (room for 32 characters); its length.
std::size_t WriteMoney(char* out, Cents cents, bool separators);

// The lines of one table in the text form, with the widths of its columns known beforehand
// (so that a long table can be written row by row). A column is right-aligned when any of its
// cells is a number. A row takes one line, or several when the layout is fitted to a width.
class TextTableLayout {
 public:
  TextTableLayout(std::vector<std::size_t> widths, std::vector<bool> right);
  // The widths and alignment of a whole table, fitted to `width` (0: one line a row).
  static TextTableLayout Of(const Table& t, std::size_t width = 0);
  // The same columns fitted to `width` as Table::Wrap and Table::Keep say (0: one line a row).
  TextTableLayout Fitted(std::size_t width, std::size_t keep = 1,
                         std::size_t wrap = Table::kNone) const;
  void Header(std::string& out, const std::vector<std::string>& headers) const;
  void Rule(std::string& out) const;
  void Row(std::string& out, const std::vector<Cell>& row) const;
  // A row of texts already made (numbers written as their cells would be).
  void Row(std::string& out, const std::string_view* cells, std::size_t n) const;
  // How many lines a row without wrapped text takes.
  std::size_t LinesPerRow() const { return lines_.size(); }

 private:
  void Put(std::string& line, std::size_t i, std::string_view text, bool first) const;
  void MakeRule();
  std::vector<std::size_t> width_;
  std::vector<bool> right_;
  // The columns of each line of a row, and where the lines after the first begin.
  std::vector<std::vector<std::size_t>> lines_;
  std::size_t indent_ = 0;
  std::size_t wrap_ = Table::kNone;
  std::string rule_;
  // Where each line's cells begin, and the line's whole width (its blanks).
  std::vector<std::vector<std::size_t>> places_;
  std::vector<std::size_t> line_width_;
};

// A row of the CSV form.
void CsvCells(std::string& out, const std::vector<Cell>& row);
void CsvTexts(std::string& out, const std::vector<std::string>& cells);
void CsvTexts(std::string& out, const std::string_view* cells, std::size_t n);

}  // namespace wl
