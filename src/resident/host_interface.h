// What WAGELINE takes as fixed about its host, the check writer Tillbox: the screen cells by which
// its screens are recognised, the cells it writes, and the cursor positions that mean something.
#pragma once

#include <array>
#include <utility>

#include "ui/screen.h"

namespace wl::host {

// A cell or cursor position, 1-based.
struct Cell {
  int row;
  int col;
};

// The host's cursor when a pop-up may open: the date, the payee ("Pay to the Order of") and the
// category line of a check.
constexpr Cell kDateField{5, 52};
constexpr Cell kPayeeField{7, 17};
constexpr Cell kCategoryField{21, 4};

// The host stopped a typed check with a question of its own.
constexpr std::array<Cell, 5> kStopPositions{{{16, 36}, {5, 36}, {9, 20}, {10, 16}, {8, 8}}};

// Row 1 key labels, three cells each, blanked while the pop-up is open.
constexpr std::array<int, 6> kKeyLabelColumns{2, 12, 28, 38, 54, 67};

// The hot-key hint on the host's check screen, at column 37 of the last row.
inline constexpr const char* kHotKeyHint = "  F7-Payroll   ";
constexpr int kHotKeyHintColumn = 37;
constexpr int kBannerRow = 21;
constexpr int kBannerColumn = 23;

constexpr bool Is(int row, int col, Cell c) { return row == c.row && col == c.col; }

inline bool AtStopPosition(int row, int col) {
  for (Cell c : kStopPositions)
    if (Is(row, col, c)) return true;
  return false;
}

inline bool AtPopUpPosition(int row, int col) {
  return Is(row, col, kDateField) || Is(row, col, kPayeeField) || Is(row, col, kCategoryField);
}

// The host's main menu: all cells must match.
inline bool IsMainMenu(const TextScreen& s) {
  return CellChar(s, 3, 10) != 'C' && CellChar(s, 9, 37) == 'T' && CellChar(s, 10, 36) == 'M' &&
         (CellChar(s, 17, 35) == 't' || CellChar(s, 18, 35) == 't' || CellChar(s, 18, 32) == 't');
}

// The host's check-writing screen: "Pay" on row 6, "O" of "Order of", "D" of "Dollars".
inline bool IsCheckScreen(const TextScreen& s) {
  return CellChar(s, 6, 6) == 'P' && CellChar(s, 6, 7) == 'a' && CellChar(s, 6, 8) == 'y' &&
         CellChar(s, 7, 6) == 'O' && CellChar(s, 9, 69) == 'D';
}

}  // namespace wl::host
