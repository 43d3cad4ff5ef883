#include "paper/form_worksheet.h"

#include <algorithm>

namespace wl::paper {

namespace {

constexpr double kLeft = 0.75 * kInch;
constexpr double kRight = kPageWidth - 0.75 * kInch;
constexpr double kBottom = kPageHeight - 0.75 * kInch;
constexpr double kColumnWidth = 1.2 * kInch;
constexpr double kLine = 15;

// The right edge of figure column `i` of `n`.
double ColumnRight(std::size_t i, std::size_t n) {
  return kRight - static_cast<double>(n - 1 - i) * kColumnWidth;
}

const TextStyle kText{.Size = 9.5};
const TextStyle kBold{.Size = 9.5, .Bold = true};
const TextStyle kFigure{.Size = 10, .Mono = true, .Alignment = Align::kRight};
const TextStyle kHeader{.Size = 8, .Bold = true, .Alignment = Align::kRight};

}  // namespace

void DrawWorksheet(PdfPages& pdf, const FormWorksheet& form) {
  pdf.FreshPage();
  double y = 0.75 * kInch;
  auto page_break = [&](double need) {
    if (y + need <= kBottom) return;
    pdf.NewPage();
    y = 0.75 * kInch;
    pdf.Text(kLeft, y, form.Title + " (continued)", kBold);
    y += 2 * kLine;
  };
  pdf.Text(kLeft, y, form.Title, TextStyle{.Size = 14, .Bold = true});
  y += 24;
  for (const std::string& h : form.Heading) {
    pdf.Text(kLeft, y, h, kText, kRight - kLeft);
    y += kLine - 2;
  }
  y += 8;
  for (const WorksheetSection& s : form.Sections) {
    page_break(3 * kLine);
    y += 4;
    if (!s.Title.empty()) {
      pdf.Text(kLeft, y, s.Title, TextStyle{.Size = 10.5, .Bold = true});
      y += kLine + 2;
    }
    std::size_t columns = s.Headers.size();
    for (const WorksheetLine& line : s.Lines) columns = std::max(columns, line.Figures.size());
    if (!s.Headers.empty()) {
      for (std::size_t i = 0; i < s.Headers.size(); ++i)
        pdf.Text(ColumnRight(i, columns), y, s.Headers[i], kHeader, kColumnWidth - 6);
      y += kLine - 3;
    }
    pdf.Line(kLeft, y, kRight, y, 0.6);
    y += 3;
    for (const WorksheetLine& line : s.Lines) {
      page_break(kLine);
      // The caption runs to the first column that holds a figure.
      const std::size_t offset = columns - line.Figures.size();
      std::size_t first = 0;
      while (first < line.Figures.size() && line.Figures[first].empty()) ++first;
      const double caption_end = first < line.Figures.size()
                                     ? ColumnRight(first + offset, columns) - kColumnWidth
                                     : kRight;
      // A caption too long for its room wraps onto further lines; the figures stand on its last.
      const double room = caption_end - (kLeft + 34) - 6;
      double height = kLine;
      if (pdf.TextWidth(line.Caption, kText) > room) {
        page_break(2 * kLine);
        height = std::max(kLine, pdf.Paragraph(kLeft + 34, y, room, line.Caption, kText) + 3);
      } else {
        pdf.Text(kLeft + 34, y, line.Caption, kText);
      }
      pdf.Text(kLeft, y, line.Number, kBold);
      const double figures_y = y + height - kLine;
      for (std::size_t i = 0; i < line.Figures.size(); ++i)
        if (!line.Figures[i].empty())
          pdf.Text(ColumnRight(i + offset, columns), figures_y, line.Figures[i], kFigure,
                   kColumnWidth - 6);
      y += height;
      pdf.Line(kLeft, y - 2, kRight, y - 2, 0.2);
    }
    y += 6;
  }
  y += 6;
  for (const std::string& note : form.Notes) {
    page_break(2 * kLine);
    y += pdf.Paragraph(kLeft, y, kRight - kLeft, note, TextStyle{.Size = 8.5}) + 4;
  }
}

std::string RenderWorksheets(const std::vector<FormWorksheet>& forms,
                             std::string_view page_notice) {
  PdfPages pdf(forms.empty() ? "Forms" : forms.front().Title);
  pdf.SetPageNotice(page_notice);
  for (const FormWorksheet& f : forms) DrawWorksheet(pdf, f);
  return pdf.Finish();
}

}  // namespace wl::paper
