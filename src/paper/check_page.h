// Checks on the common voucher layout for pre-printed check stock, one check to a page of US
// Letter: the check at the top (date, payee, the amount in figures and in words, the payee's
// address where the window of an envelope shows it, the memo), two stubs below it, each with the
// check's split lines (the first 16, as many as the stub holds). Only the check's own figures are
// printed: the stock carries the bank's printing, the labels and the signature line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wl::paper {

struct CheckSplitLine {
  std::string Category;
  std::string Memo;
  std::optional<int64_t> Amount;  // cents; none for a line that only carries a memo
};

struct PrintedCheck {
  std::string Number;  // the check number ("Ref #")
  std::string Date;    // as the check was written (MM/DD/YY)
  std::string Payee;
  int64_t Amount = 0;                // cents
  std::vector<std::string> Address;  // up to four lines, under the payee's name in the window
  std::string Memo;
  std::vector<CheckSplitLine> Split;
  bool Reprint = false;  // printed before: marked "REPRINT"
  bool Sample = false;   // the alignment test: marked "VOID", never a real check
};

// How far the user's printer must move the print to meet the stock, in points (positive: to the
// right and down).
struct CheckAlignment {
  double Right = 0;
  double Down = 0;
};

// The split lines a stub holds, and how many of a check's split lines it looks at: the stock's
// stub has room for 16, and the payroll puts the employer's lines after the 16th on voucher checks.
inline constexpr std::size_t kStubSplitLines = 16;

// A memo-only line that fills the split up to the stub's lines ("-", or nothing at all), which the
// stub leaves out.
bool IsFillerLine(const CheckSplitLine& line);

// The PDF of the checks, one page each, in the order given. Empty when no PDF could be made.
std::string RenderChecks(const std::vector<PrintedCheck>& checks, const CheckAlignment& align);

}  // namespace wl::paper
