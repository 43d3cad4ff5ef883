// A tax form as a page of numbered lines: each line its number, its caption and the figures to
// copy onto the official form (in one or more columns at the right), in sections, with a heading
// and notes. A form is data: adding one (a schedule, a state's return) is a list of lines, not a
// new layout.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "paper/pdf_pages.h"

namespace wl::paper {

struct WorksheetLine {
  std::string Number;  // "5a"; empty for a line without a number
  std::string Caption;
  // The figures as the form takes them, one a column; the last stands at the right margin, an
  // empty one leaves its column blank.
  std::vector<std::string> Figures;
};

struct WorksheetSection {
  std::string Title;                 // may be empty
  std::vector<std::string> Headers;  // the titles of the figure columns, may be empty
  std::vector<WorksheetLine> Lines;
};

struct FormWorksheet {
  std::string Title;                 // "Form 941 for 2026: quarter 1"
  std::vector<std::string> Heading;  // the employer, the period, ...
  std::vector<WorksheetSection> Sections;
  std::vector<std::string> Notes;
};

// Draws the worksheet from a fresh page on, continuing on further pages when it is long.
void DrawWorksheet(PdfPages& pdf, const FormWorksheet& form);
// The PDF of one or more worksheets, each from a fresh page, with `page_notice` across the top of
// every page (PdfPages::SetPageNotice). Empty when no PDF could be made.
std::string RenderWorksheets(const std::vector<FormWorksheet>& forms,
                             std::string_view page_notice = {});

}  // namespace wl::paper
