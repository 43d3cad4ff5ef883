#include "paper/form_worksheet.h"

namespace wl::paper {

namespace {

constexpr double kLeft = 0.75 * kInch;
constexpr double kRight = kPageWidth - 0.75 * kInch;
constexpr double kBottom = kPageHeight - 0.75 * kInch;
constexpr double kColumn2 = kRight;
constexpr double kColumn1 = kRight - 1.5 * kInch;
constexpr double kLine = 15;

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
    if (!s.Headers.empty()) {
      pdf.Text(kColumn1, y, s.Headers[0], kHeader);
      if (s.Headers.size() > 1) pdf.Text(kColumn2, y, s.Headers[1], kHeader);
      y += kLine - 3;
    }
    pdf.Line(kLeft, y, kRight, y, 0.6);
    y += 3;
    for (const WorksheetLine& line : s.Lines) {
      page_break(kLine);
      pdf.Text(kLeft, y, line.Number, kBold);
      const double caption_width =
          (line.Column1.empty() ? kColumn2 - 90 : kColumn1 - 80) - (kLeft + 34);
      pdf.Text(kLeft + 34, y, line.Caption, kText, caption_width);
      if (!line.Column1.empty()) pdf.Text(kColumn1, y, line.Column1, kFigure);
      if (!line.Column2.empty()) pdf.Text(kColumn2, y, line.Column2, kFigure);
      y += kLine;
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

std::string RenderWorksheets(const std::vector<FormWorksheet>& forms) {
  PdfPages pdf(forms.empty() ? "Forms" : forms.front().Title);
  for (const FormWorksheet& f : forms) DrawWorksheet(pdf, f);
  return pdf.Finish();
}

}  // namespace wl::paper
