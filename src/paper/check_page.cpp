#include "paper/check_page.h"

#include <algorithm>

#include "paper/amounts.h"
#include "paper/pdf_pages.h"

namespace wl::paper {

namespace {

// The three parts of the page: the check and two stubs.
constexpr double kCheckHeight = 3.5 * kInch;
constexpr double kStubHeight = (kPageHeight - kCheckHeight) / 2;
constexpr double kLeft = 0.5 * kInch;
constexpr double kRight = kPageWidth - 0.5 * kInch;

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The dollars line: the words, then stars to the end of the line against alteration.
std::string WordsLine(PdfPages& pdf, const PrintedCheck& c, const TextStyle& style, double width) {
  std::string line = AmountInWords(c.Amount);
  if (line.empty()) return line;
  line += " ";
  while (pdf.TextWidth(line + "*", style) < width) line += "*";
  return line;
}

void DrawCheck(PdfPages& pdf, const PrintedCheck& c) {
  const TextStyle big{.Size = 10.5};
  const TextStyle bold{.Size = 10.5, .Bold = true};
  const TextStyle mark{.Size = 16, .Bold = true, .Alignment = Align::kCenter};
  const TextStyle right{.Size = 10.5, .Alignment = Align::kRight};
  if (c.Reprint) pdf.Text(kPageWidth / 2, 0.35 * kInch, "REPRINT", mark);
  if (c.Sample) pdf.Text(kPageWidth / 2, 0.35 * kInch, "VOID - ALIGNMENT TEST", mark);
  pdf.Text(kRight, 0.4 * kInch, "No. " + c.Number,
           TextStyle{.Size = 10, .Alignment = Align::kRight});
  pdf.Text(6.4 * kInch, 0.85 * kInch, c.Date, big);
  pdf.Text(1.1 * kInch, 1.3 * kInch, c.Payee, bold, 5.2 * kInch);
  pdf.Text(kRight - 0.1 * kInch, 1.3 * kInch, "**" + MoneyText(c.Amount), right);
  pdf.Text(kLeft, 1.65 * kInch, WordsLine(pdf, c, big, 6.3 * kInch), big, 6.4 * kInch);
  // The window of a double-window envelope, the check folded in three: the address lines, under
  // the payee's name unless the address block starts with it (as a paycheck's does).
  std::vector<std::string> window;
  for (const std::string& line : c.Address)
    if (!Trim(line).empty()) window.push_back(line);
  if (window.empty() || Trim(window.front()) != Trim(c.Payee))
    window.insert(window.begin(), c.Payee);
  const TextStyle address{.Size = 10};
  for (std::size_t i = 0; i < window.size(); ++i)
    pdf.Text(0.9 * kInch, 2.0 * kInch + 12.5 * static_cast<double>(i), window[i], address,
             3.4 * kInch);
  if (!Trim(c.Memo).empty()) pdf.Text(kLeft, 3.0 * kInch, c.Memo, big, 3.6 * kInch);
}

void DrawStub(PdfPages& pdf, const PrintedCheck& c, double top) {
  const TextStyle head{.Size = 9, .Bold = true};
  const TextStyle text{.Size = 8.5};
  const TextStyle figure{.Size = 8.5, .Mono = true, .Alignment = Align::kRight};
  const double amount_right = kRight - 4;
  double y = top + 0.3 * kInch;
  pdf.Text(kLeft, y, c.Payee, head, 3.3 * kInch);
  pdf.Text(4.1 * kInch, y, "Check No. " + c.Number, head);
  pdf.Text(5.6 * kInch, y, c.Date, head);
  pdf.Text(amount_right, y, MoneyText(c.Amount),
           TextStyle{.Size = 9, .Bold = true, .Mono = true, .Alignment = Align::kRight});
  if (c.Reprint || c.Sample)
    pdf.Text(kPageWidth / 2, top + 0.08 * kInch, c.Reprint ? "REPRINT" : "VOID - ALIGNMENT TEST",
             TextStyle{.Size = 9, .Bold = true, .Alignment = Align::kCenter});
  y += 16;
  pdf.Text(kLeft, y, "Category", text);
  pdf.Text(3.3 * kInch, y, "Memo", text);
  pdf.Text(amount_right, y, "Amount", TextStyle{.Size = 8.5, .Alignment = Align::kRight});
  y += 11;
  pdf.Line(kLeft, y, kRight, y, 0.4);
  y += 3;
  const std::size_t shown = std::min(c.Split.size(), kStubSplitLines);
  for (std::size_t i = 0; i < shown; ++i) {
    const CheckSplitLine& line = c.Split[i];
    if (IsFillerLine(line)) continue;
    pdf.Text(kLeft, y, line.Category, text, 2.7 * kInch);
    pdf.Text(3.3 * kInch, y, line.Memo, TextStyle{.Size = 8.5, .Mono = true}, 3.2 * kInch);
    if (line.Amount) pdf.Text(amount_right, y, MoneyText(*line.Amount), figure);
    y += 11;
  }
  pdf.Line(kLeft, y + 1, kRight, y + 1, 0.4);
  y += 5;
  pdf.Text(3.3 * kInch, y, "Check amount", head);
  pdf.Text(amount_right, y, MoneyText(c.Amount),
           TextStyle{.Size = 9, .Bold = true, .Mono = true, .Alignment = Align::kRight});
  if (!Trim(c.Memo).empty()) pdf.Text(kLeft, y, c.Memo, text, 2.7 * kInch);
}

}  // namespace

bool IsFillerLine(const CheckSplitLine& line) {
  const std::string memo = Trim(line.Memo);
  return Trim(line.Category).empty() && !line.Amount && (memo.empty() || memo == "-");
}

std::string RenderChecks(const std::vector<PrintedCheck>& checks, const CheckAlignment& align) {
  PdfPages pdf("Checks");
  pdf.SetOffset(align.Right, align.Down);
  for (std::size_t i = 0; i < checks.size(); ++i) {
    if (i > 0) pdf.NewPage();
    DrawCheck(pdf, checks[i]);
    DrawStub(pdf, checks[i], kCheckHeight);
    DrawStub(pdf, checks[i], kCheckHeight + kStubHeight);
  }
  return pdf.Finish();
}

}  // namespace wl::paper
