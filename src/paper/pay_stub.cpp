#include "paper/pay_stub.h"

#include "paper/amounts.h"
#include "paper/pdf_pages.h"

namespace wl::paper {

namespace {

constexpr double kLeft = 0.6 * kInch;
constexpr double kRight = kPageWidth - 0.6 * kInch;
constexpr double kHalf = kPageHeight / 2;
constexpr double kLine = 10.5;

const TextStyle kText{.Size = 8.5};
const TextStyle kHead{.Size = 8.5, .Bold = true};
const TextStyle kFigure{.Size = 8.5, .Mono = true, .Alignment = Align::kRight};
const TextStyle kHeadRight{.Size = 8.5, .Bold = true, .Alignment = Align::kRight};

// A table of items with a "This check" and a "Year to date" column ending at `right`; returns
// the y below it.
double ItemTable(PdfPages& pdf, double x, double right, double y, const std::string& title,
                 const std::vector<StubItem>& items) {
  pdf.Text(x, y, title, kHead);
  pdf.Text(right - 80, y, "This check", kHeadRight);
  pdf.Text(right, y, "Year to date", kHeadRight);
  y += kLine + 1;
  pdf.Line(x, y, right, y, 0.4);
  y += 2;
  if (items.empty()) {
    pdf.Text(x, y, "(none)", kText);
    y += kLine;
  }
  for (const StubItem& item : items) {
    pdf.Text(x, y, item.Name, kText, right - x - 170);
    pdf.Text(right - 80, y, MoneyText(item.ThisCheck), kFigure);
    pdf.Text(right, y, MoneyText(item.YearToDate), kFigure);
    y += kLine;
  }
  return y;
}

void DrawStub(PdfPages& pdf, const PayStub& s, double top) {
  double y = top + 0.45 * kInch;
  // The company at the left, the stub's facts at the right.
  for (std::size_t i = 0; i < s.Company.size(); ++i) {
    pdf.Text(kLeft, y + static_cast<double>(i) * kLine, s.Company[i], i == 0 ? kHead : kText,
             3.2 * kInch);
  }
  pdf.Text(kRight, y, "Earnings statement",
           TextStyle{.Size = 11, .Bold = true, .Alignment = Align::kRight});
  pdf.Text(kRight - 150, y + 16, "Pay date", kText);
  pdf.Text(kRight, y + 16, s.PayDate,
           TextStyle{.Size = 8.5, .Bold = true, .Alignment = Align::kRight});
  pdf.Text(kRight - 150, y + 16 + kLine, "Pay period", kText);
  pdf.Text(kRight, y + 16 + kLine, s.Period, TextStyle{.Size = 8.5, .Alignment = Align::kRight});
  if (!s.EmployeeId.empty()) {
    pdf.Text(kRight - 150, y + 16 + 2 * kLine, "Employee", kText);
    pdf.Text(kRight, y + 16 + 2 * kLine, s.EmployeeId,
             TextStyle{.Size = 8.5, .Alignment = Align::kRight});
  }
  y += 4.5 * kLine;
  for (std::size_t i = 0; i < s.Employee.size(); ++i)
    pdf.Text(1.0 * kInch, y + static_cast<double>(i) * kLine, s.Employee[i], i == 0 ? kHead : kText,
             3.2 * kInch);
  y += static_cast<double>(std::max<std::size_t>(s.Employee.size(), 3)) * kLine + 8;

  // Earnings at the left, taxes at the right; deductions and the net below the taxes.
  const double mid = kPageWidth / 2 - 8;
  double ly = y;
  pdf.Text(kLeft, ly, "Earnings", kHead);
  pdf.Text(kLeft + 125, ly, "Hours", kHeadRight);
  pdf.Text(kLeft + 175, ly, "Rate", kHeadRight);
  pdf.Text(mid, ly, "This check", kHeadRight);
  ly += kLine + 1;
  pdf.Line(kLeft, ly, mid, ly, 0.4);
  ly += 2;
  for (const StubEarning& e : s.Earnings) {
    pdf.Text(kLeft, ly, e.Name, kText, 80);
    if (!e.Hours.empty()) pdf.Text(kLeft + 125, ly, e.Hours, kFigure);
    if (!e.Rate.empty()) pdf.Text(kLeft + 175, ly, e.Rate, kFigure);
    pdf.Text(mid, ly, MoneyText(e.Amount), kFigure);
    ly += kLine;
  }
  if (!s.TotalHours.empty()) {
    pdf.Text(kLeft, ly, "Total hours", kText);
    pdf.Text(kLeft + 125, ly, s.TotalHours, kFigure);
    ly += kLine;
  }
  ly += 4;
  pdf.Text(kLeft, ly, "Gross pay", kHead);
  pdf.Text(mid - 80, ly, MoneyText(s.Gross.ThisCheck),
           TextStyle{.Size = 8.5, .Bold = true, .Mono = true, .Alignment = Align::kRight});
  pdf.Text(mid, ly, MoneyText(s.Gross.YearToDate), kFigure);
  pdf.Text(mid - 80, ly + kLine, "this check", TextStyle{.Size = 6.5, .Alignment = Align::kRight});
  pdf.Text(mid, ly + kLine, "year to date", TextStyle{.Size = 6.5, .Alignment = Align::kRight});

  const double rx = kPageWidth / 2 + 8;
  double ry = ItemTable(pdf, rx, kRight, y, "Taxes", s.Taxes);
  ry = ItemTable(pdf, rx, kRight, ry + 6, "Deductions", s.Deductions);
  if (!s.NetAdjustments.empty())
    ry = ItemTable(pdf, rx, kRight, ry + 6, "Added to the net pay", s.NetAdjustments);
  ry += 6;
  pdf.Line(rx, ry, kRight, ry, 0.8);
  ry += 3;
  pdf.Text(rx, ry, "Net pay", TextStyle{.Size = 10, .Bold = true});
  pdf.Text(kRight - 80, ry, MoneyText(s.Net.ThisCheck),
           TextStyle{.Size = 10, .Bold = true, .Mono = true, .Alignment = Align::kRight});
  pdf.Text(kRight, ry, MoneyText(s.Net.YearToDate), kFigure);
}

}  // namespace

std::string RenderPayStubs(const std::vector<PayStub>& stubs) {
  PdfPages pdf("Pay stubs");
  for (std::size_t i = 0; i < stubs.size(); ++i) {
    const bool lower = i % 2 == 1;
    if (i > 0 && !lower) pdf.NewPage();
    if (lower) pdf.DashedLine(0.25 * kInch, kHalf, kPageWidth - 0.25 * kInch, kHalf);
    DrawStub(pdf, stubs[i], lower ? kHalf : 0);
  }
  return pdf.Finish();
}

}  // namespace wl::paper
