// Pages of US Letter drawn with cairo and pango and kept as PDF bytes in memory, so that the
// caller writes them wherever its files go (a DOS program through its DOS file services, a report
// through its target file). Coordinates are points (1/72 inch) from the top left corner of the
// page; text is UTF-8 in the DejaVu fonts, laid out by pango, so that a PDF reader or pdftotext
// reads it back as text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace wl::paper {

inline constexpr double kPageWidth = 612;   // 8.5 inches
inline constexpr double kPageHeight = 792;  // 11 inches
inline constexpr double kInch = 72;

enum class Align { kLeft, kRight, kCenter };

struct TextStyle {
  double Size = 9;  // points
  bool Bold = false;
  bool Mono = false;  // DejaVu Sans Mono, for figures that line up
  Align Alignment = Align::kLeft;
};

class PdfPages {
 public:
  // Starts the document with its first page. `title` goes into the document's information.
  explicit PdfPages(std::string_view title);
  ~PdfPages();
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;

  // Ends the page and starts the next one.
  void NewPage();
  // Starts a new page unless nothing has been drawn on this one yet.
  void FreshPage() {
    if (!blank_) NewPage();
  }
  int PageCount() const { return pages_; }

  // Moves everything drawn after it by (dx, dy) points (the printer alignment of a check).
  void SetOffset(double dx, double dy);
  // A line set across the top edge of this page and of every later one (a form printed over
  // known problems says so on each page); empty: none.
  void SetPageNotice(std::string_view utf8);

  // One line of text whose top is at y: from x to the right (kLeft), ending at x (kRight) or
  // centred on x (kCenter). A line wider than `max_width` (when given) is set smaller to fit.
  void Text(double x, double y, std::string_view utf8, const TextStyle& style,
            double max_width = 0);
  // Text wrapped to `width`; returns the height it took.
  double Paragraph(double x, double y, double width, std::string_view utf8, const TextStyle& style);
  double TextWidth(std::string_view utf8, const TextStyle& style);

  void Line(double x1, double y1, double x2, double y2, double width = 0.5);
  void DashedLine(double x1, double y1, double x2, double y2);  // a tear-off line
  void Box(double x, double y, double w, double h, double width = 0.5);

  // Ends the last page and returns the whole PDF; empty when cairo could not make it (no
  // memory). The document takes nothing more afterwards.
  std::string Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  void DrawPageNotice();
  int pages_ = 1;
  bool blank_ = true;  // nothing drawn on this page yet
  std::string notice_;
};

}  // namespace wl::paper
