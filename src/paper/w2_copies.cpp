/*
 * Turns a W-2 form into the copies one reader needs and draws them four to a page. W2CopiesOf cuts
 * the form's lists into parts that fit the printed boxes and pairs each part with its kinds of
 * copy; DrawW2Copies then gives each copy a quarter of a page, and DrawCopy lays it out from that
 * quarter's corner with the small box helpers. The drawing shows no more rows than a form has room
 * for and drops the rest silently, so a form has to pass through the splitting first, and both
 * sides must keep the same limits.
 */
#include "paper/w2_copies.h"

#include <algorithm>

#include "paper/amounts.h"

namespace wl::paper {

namespace {

// A copy fills a quarter of the page.
constexpr double kQuarterWidth = kPageWidth / 2;
constexpr double kQuarterHeight = kPageHeight / 2;
constexpr double kMargin = 10;
constexpr double kWidth = kQuarterWidth - 2 * kMargin;  // 286
constexpr double kLeftWidth = 124;
constexpr double kBoxWidth = (kWidth - kLeftWidth) / 2;  // 81: at least 1 1/8 inch
// Ten rows take 220 points. With the boxes starting 52 below the quarter's top, and 45 for the
// state rows and a gap of 4 after them, the form's name stands at 321 of the 396 points available.
constexpr double kRow = 22;
constexpr std::size_t kStateRowsPerForm = 2;
// DrawCopy draws exactly four boxes, 12a to 12d, from its own list of letters; change the two
// together.
constexpr std::size_t kBox12PerForm = 4;
// Box 14a's lines (the state programs' labels): three in a small type, so that New Jersey's
// UI/WF/SWF, DI and FLI fit on one form.
constexpr std::size_t kBox14PerForm = 3;
const TextStyle kBox14Line{.Size = 4.6};

const TextStyle kCaption{.Size = 4.8};
const TextStyle kValue{.Size = 7.5, .Mono = true};
const TextStyle kValueRight{.Size = 7.5, .Mono = true, .Alignment = Align::kRight};
const TextStyle kName{.Size = 7};

// A missing amount gives an empty text and so a blank box, while a stored 0 is still formatted as
// an amount.
std::string Amount(const std::optional<int64_t>& v) {
  return v ? MoneyText(*v, false) : std::string();
}

// A box with its caption at the top left and its amount at the bottom right; `bold` outlines it
// with a heavier rule.
void AmountBox(PdfPages& pdf, double x, double y, double w, double h, const std::string& caption,
               const std::string& value, bool bold = false) {
  pdf.Box(x, y, w, h, bold ? 2 : 0.5);
  pdf.Text(x + 2, y + 1.5, caption, kCaption, w - 4);
  // The amount ends 3 points inside the right edge. An empty value writes nothing, which lets the
  // callers for boxes a, b and d set their text at the left instead.
  if (!value.empty()) pdf.Text(x + w - 3, y + h - 10, value, kValueRight, w - 6);
}

// Prints the lines from `first` on for as long as a whole line fits, and leaves out the others. A
// box of three rows, 66 points, holds six lines: the sixth starts at 50.5 and a seventh at 59
// would need 67. A box of one row holds a single line.
void TextBox(PdfPages& pdf, double x, double y, double w, double h, const std::string& caption,
             const std::vector<std::string>& lines, std::size_t first = 0) {
  pdf.Box(x, y, w, h);
  pdf.Text(x + 2, y + 1.5, caption, kCaption, w - 4);
  double ly = y + 8;
  for (std::size_t i = first; i < lines.size() && ly + 8 <= y + h; ++i, ly += 8.5)
    pdf.Text(x + 4, ly, lines[i], kName, w - 8);
}

// A null item gives the empty box with its caption and divider, so unused boxes still appear on
// the form.
void Box12(PdfPages& pdf, double x, double y, const char* letter, const W2Amount* item) {
  pdf.Box(x, y, kBoxWidth, kRow);
  pdf.Text(x + 2, y + 1.5, std::string("12") + letter + "  See instructions for box 12", kCaption,
           kBoxWidth - 4);
  // The divider stands at 16. The code is held to 12 points from 3, ending by 15, and the amount
  // to 59 points ending at 78, so it starts no further left than 19; neither can cross the line.
  pdf.Line(x + 16, y + 8, x + 16, y + kRow, 0.3);
  pdf.Text(x + 2, y + 7, "Code", TextStyle{.Size = 3.8});
  if (item == nullptr) return;
  pdf.Text(x + 3, y + kRow - 10, item->Code, kValue, 12);
  pdf.Text(x + kBoxWidth - 3, y + kRow - 10, MoneyText(item->Amount, false), kValueRight,
           kBoxWidth - 22);
}

void CheckBox(PdfPages& pdf, double x, double y, const std::string& caption, bool checked) {
  // The caption wraps within 24 points, the same step DrawCopy uses between the three check boxes
  // (8, 32 and 56), so neighbours do not run into each other.
  pdf.Paragraph(x, y, 24, caption, TextStyle{.Size = 3.8});
  pdf.Box(x + 8, y + 11, 6, 6, 0.4);
  if (checked) pdf.Text(x + 9, y + 10.5, "X", TextStyle{.Size = 6, .Bold = true});
}

// (qx, qy) is the top left corner of the copy's quarter. The top of the boxes, y, is fixed once
// the caption and notice are set, and everything below is placed from it.
void DrawCopy(PdfPages& pdf, const W2Page& page, double qx, double qy) {
  const W2Form& f = page.Form;
  const double x = qx + kMargin;
  double y = qy + kMargin + 2;
  y += pdf.Paragraph(x, y, kWidth, W2CopyCaption(page.Copy), TextStyle{.Size = 6.5, .Bold = true});
  const std::string notice = W2CopyNotice(page.Copy);
  if (!notice.empty()) y += pdf.Paragraph(x, y + 1, kWidth, notice, TextStyle{.Size = 5.2}) + 1;
  // The boxes start at least 52 points down, so copies with short headings line up across the
  // page. A longer heading pushes the whole form down instead of being overprinted.
  y = std::max(y + 3, qy + 52);

  // Left: boxes a to f.
  const double rx = x + kLeftWidth;
  AmountBox(pdf, x, y, kLeftWidth, kRow, "a  Employee's social security number", "");
  pdf.Text(x + 4, y + kRow - 10, f.Ssn, kValue);
  AmountBox(pdf, x, y + kRow, kLeftWidth, kRow, "b  Employer identification number (EIN)", "");
  pdf.Text(x + 4, y + 2 * kRow - 10, f.Ein, kValue);
  TextBox(pdf, x, y + 2 * kRow, kLeftWidth, 3 * kRow, "c  Employer's name, address, and ZIP code",
          f.Employer);
  AmountBox(pdf, x, y + 5 * kRow, kLeftWidth, kRow, "d  Control number", "");
  pdf.Text(x + 4, y + 6 * kRow - 10, f.ControlNumber, kValue);
  // Boxes e and f share one frame of four rows, which ends at row 10, level with the right-hand
  // columns.
  const double ey = y + 6 * kRow;
  pdf.Box(x, ey, kLeftWidth, 4 * kRow);
  pdf.Text(x + 2, ey + 1.5, "e  Employee's first name and initial    Last name    Suff.", kCaption,
           kLeftWidth - 4);
  // The first entry is the name and the later ones are the address; an employee without entries
  // leaves both blank.
  if (!f.Employee.empty()) pdf.Text(x + 4, ey + 8, f.Employee[0], kName, kLeftWidth - 8);
  pdf.Text(x + 2, ey + 2 * kRow - 4, "f  Employee's address and ZIP code", kCaption);
  double ay = ey + 2 * kRow + 4;
  // Lines start 48 points into the frame and step by 8.5, so four fit in its 88 points; further
  // ones are not printed.
  for (std::size_t i = 1; i < f.Employee.size() && ay + 8 <= ey + 4 * kRow; ++i, ay += 8.5)
    pdf.Text(x + 4, ay, f.Employee[i], kName, kLeftWidth - 8);

  // Right: boxes 1 to 14, two to a row, under the OMB number.
  pdf.Box(rx, y, 2 * kBoxWidth, kRow);
  pdf.Text(rx + kBoxWidth, y + 7, "OMB No. 1545-0008",
           TextStyle{.Size = 6, .Alignment = Align::kCenter});
  static const char* kBoxCaptions[12] = {"",
                                         "1  Wages, tips, other compensation",
                                         "2  Federal income tax withheld",
                                         "3  Social security wages",
                                         "4  Social security tax withheld",
                                         "5  Medicare wages and tips",
                                         "6  Medicare tax withheld",
                                         "7  Social security tips",
                                         "8  Allocated tips",
                                         "9",
                                         "10  Dependent care benefits",
                                         "11  Nonqualified plans"};
  const bool copy_b = page.Copy == W2Copy::kB;
  // Odd boxes go left and even ones right, two to a row, below the OMB row. Box 4 gives column 3 %
  // 2 = 1 and row 1 + 3 / 2 = 2, so it sits 44 points below y.
  for (int box = 1; box <= 10; ++box) {
    const double bx = rx + ((box - 1) % 2) * kBoxWidth;
    const double by = y + kRow * (1 + (box - 1) / 2);
    AmountBox(pdf, bx, by, kBoxWidth, kRow, kBoxCaptions[box], Amount(f.Box[box]),
              copy_b && box <= 2);
  }
  // Box 11 is outside the loop because only the left column is free here: from row 6 down the
  // right column belongs to boxes 12a to 12d.
  AmountBox(pdf, rx, y + 6 * kRow, kBoxWidth, kRow, kBoxCaptions[11], Amount(f.Box[11]));
  const double bx2 = rx + kBoxWidth;
  static const char* kLetters[4] = {"a", "b", "c", "d"};
  // Slots beyond the end of the list get a null item and are drawn empty.
  for (std::size_t i = 0; i < 4; ++i)
    Box12(pdf, bx2, y + kRow * static_cast<double>(6 + i), kLetters[i],
          i < f.Box12.size() ? &f.Box12[i] : nullptr);
  pdf.Box(rx, y + 7 * kRow, kBoxWidth, kRow);
  pdf.Text(rx + 2, y + 7 * kRow + 1.5, "13", kCaption);
  CheckBox(pdf, rx + 8, y + 7 * kRow + 1, "Statutory employee", f.StatutoryEmployee);
  CheckBox(pdf, rx + 32, y + 7 * kRow + 1, "Retirement plan", f.RetirementPlan);
  CheckBox(pdf, rx + 56, y + 7 * kRow + 1, "Third-party sick pay", f.ThirdPartySickPay);
  // Box 14a: three lines in a smaller type (further forms carry any more).
  pdf.Box(rx, y + 8 * kRow, kBoxWidth, kRow);
  pdf.Text(rx + 2, y + 8 * kRow + 1.5, "14a  Other", kCaption, kBoxWidth - 4);
  // The lines start 6.2, 10.6 and 15 points into the row, which leaves the third just enough of
  // the 22 points. A fourth would start at 19.4 and run over the frame.
  for (std::size_t i = 0; i < f.Box14.size() && i < kBox14PerForm; ++i)
    pdf.Text(rx + 4, y + 8 * kRow + 6.2 + 4.4 * static_cast<double>(i),
             f.Box14[i].Code + " " + MoneyText(f.Box14[i].Amount, false), kBox14Line,
             kBoxWidth - 8);
  // The codes are joined into one text because the box has room for one line; Text makes it
  // smaller if it is too wide.
  std::string codes;
  for (const std::string& c : f.Box14b) codes += (codes.empty() ? "" : "  ") + c;
  TextBox(pdf, rx, y + 9 * kRow, kBoxWidth, kRow, "14b  Treasury Tipped Occupation Code(s)",
          codes.empty() ? std::vector<std::string>{} : std::vector<std::string>{codes});

  // Bottom: the state and local rows.
  const double sy = y + 10 * kRow;
  struct Column {
    double width;
    const char* caption;
  };
  // The widths add up to 286, the whole of kWidth, so the last column ends level with the boxes
  // above. Widening one means narrowing another.
  static const Column kColumns[7] = {{22, "15  State"},
                                     {58, "Employer's state ID number"},
                                     {44, "16  State wages, tips, etc."},
                                     {40, "17  State income tax"},
                                     {44, "18  Local wages, tips, etc."},
                                     {40, "19  Local income tax"},
                                     {38, "20  Locality name"}};
  // Each column is three such rows high: one for its caption and one for each of the two state
  // rows.
  constexpr double kStateRow = 15;
  double cx = x;
  for (int c = 0; c < 7; ++c) {
    pdf.Box(cx, sy, kColumns[c].width, kStateRow * 3);
    pdf.Paragraph(cx + 1.5, sy + 1, kColumns[c].width - 3, kColumns[c].caption,
                  TextStyle{.Size = 4.2});
    for (std::size_t r = 0; r < kStateRowsPerForm && r < f.States.size(); ++r) {
      const W2StateRow& row = f.States[r];
      // The first state row prints at 18 below sy and the second at 33, both clear of the
      // captions.
      const double ry = sy + kStateRow * static_cast<double>(r + 1) + 3;
      // Amounts end 2 points inside the column's right edge, names start 2 inside the left one,
      // and `w` shrinks either to the space between.
      const double right = cx + kColumns[c].width - 2;
      const double w = kColumns[c].width - 4;
      switch (c) {
        case 0:
          pdf.Text(cx + 2, ry, row.State, kValue, w);
          break;
        case 1:
          pdf.Text(cx + 2, ry, row.StateId, kValue, w);
          break;
        case 2:
          pdf.Text(right, ry, Amount(row.StateWages), kValueRight, w);
          break;
        case 3:
          pdf.Text(right, ry, Amount(row.StateTax), kValueRight, w);
          break;
        case 4:
          pdf.Text(right, ry, Amount(row.LocalWages), kValueRight, w);
          break;
        case 5:
          pdf.Text(right, ry, Amount(row.LocalTax), kValueRight, w);
          break;
        default:
          pdf.Text(cx + 2, ry, row.Locality, kValue, w);
          break;
      }
    }
    cx += kColumns[c].width;
  }
  // Separates the two state rows across all seven columns.
  pdf.Line(x, sy + 2 * kStateRow, x + kWidth, sy + 2 * kStateRow, 0.3);

  // The form's name, year and agency.
  const double fy = sy + 3 * kStateRow + 4;
  const std::string form_name = "Form W-2 Wage and Tax Statement";
  const TextStyle name_style{.Size = 8, .Bold = true};
  pdf.Text(x, fy, form_name, name_style);
  // The year follows the measured end of the name. Its larger type starts 3 points higher so that
  // both stand on about the same line.
  pdf.Text(x + pdf.TextWidth(form_name, name_style) + 10, fy - 3, std::to_string(f.Year),
           TextStyle{.Size = 12, .Bold = true});
  pdf.Text(x + kWidth, fy + 12,
           "Department of the Treasury"
           "\xE2\x80\x94"
           "Internal Revenue Service",
           TextStyle{.Size = 5.5, .Alignment = Align::kRight});
  if (page.Copy == W2Copy::kB)
    pdf.Paragraph(x, fy + 22, kWidth,
                  "Notice to employee: you may be able to take the earned income credit (EIC); "
                  "see IRS Notice 797, given to you with this form.",
                  TextStyle{.Size = 5});
}

}  // namespace

std::string W2CopyCaption(W2Copy copy) {
  switch (copy) {
    case W2Copy::kB:
      return "Copy B"
             "\xE2\x80\x94"
             "To Be Filed With Employee's FEDERAL Tax Return.";
    case W2Copy::kC:
      // The dash is given as UTF-8 bytes in a literal of its own. Joined to the next one, its last
      // escape would take in the F of "For", which is also a hexadecimal digit.
      return "Copy C"
             "\xE2\x80\x94"
             "For EMPLOYEE'S RECORDS.";
    case W2Copy::k2:
      return "Copy 2"
             "\xE2\x80\x94"
             "To Be Filed With Employee's State, City, or Local Income Tax Return.";
    case W2Copy::kD:
      return "Copy D"
             "\xE2\x80\x94"
             "For Employer.";
    case W2Copy::k1:
      return "Copy 1"
             "\xE2\x80\x94"
             "For State, City, or Local Tax Department.";
  }
  // Reached only with a value that is none of the enumerators.
  return {};
}

// Copies 2, D and 1 have no notice; DrawCopy then also leaves out the gap before it.
std::string W2CopyNotice(W2Copy copy) {
  switch (copy) {
    case W2Copy::kB:
      return "This information is being furnished to the Internal Revenue Service.";
    case W2Copy::kC:
      return "This information is being furnished to the Internal Revenue Service. If you are "
             "required to file a tax return, a negligence penalty or other sanction may be imposed "
             "on you if this income is taxable and you fail to report it.";
    default:
      return {};
  }
}

// The number of forms is the largest need among the three lists, each rounded up, and at least 1
// for a form without entries. Three state rows need (3 + 1) / 2 = 2 forms and five box 12 items (5
// + 3) / 4 = 2, so together they still make two.
std::vector<W2Page> W2CopiesOf(const W2Form& form, W2Set set) {
  // A form holds two state or local rows, four box 12 items and three box 14a lines; more make
  // further forms that carry the rest, without the federal amounts.
  const std::size_t forms =
      std::max<std::size_t>({1, (form.States.size() + kStateRowsPerForm - 1) / kStateRowsPerForm,
                             (form.Box12.size() + kBox12PerForm - 1) / kBox12PerForm,
                             (form.Box14.size() + kBox14PerForm - 1) / kBox14PerForm});
  std::vector<W2Page> pages;
  for (std::size_t n = 0; n < forms; ++n) {
    // Starting from a full copy keeps the names, numbers, year and box 13 ticks on every part;
    // only the lists are cut down below.
    W2Form part = form;
    part.States.clear();
    // Part n takes the rows from 2n up to 2n + 1, so the second form has rows 2 and 3. A list that
    // has run out simply leaves its boxes empty on the later parts.
    for (std::size_t i = n * kStateRowsPerForm;
         i < form.States.size() && i < (n + 1) * kStateRowsPerForm; ++i)
      part.States.push_back(form.States[i]);
    part.Box12.clear();
    for (std::size_t i = n * kBox12PerForm; i < form.Box12.size() && i < (n + 1) * kBox12PerForm;
         ++i)
      part.Box12.push_back(form.Box12[i]);
    part.Box14.clear();
    for (std::size_t i = n * kBox14PerForm; i < form.Box14.size() && i < (n + 1) * kBox14PerForm;
         ++i)
      part.Box14.push_back(form.Box14[i]);
    // Repeating the federal boxes would make the same wages and taxes appear twice when the forms
    // are read together.
    if (n > 0) {
      for (auto& box : part.Box) box.reset();
      part.Box14b.clear();
    }
    // One copy for the state or local return of each state and each locality.
    std::size_t departments = 0;
    // A row with a state and a locality counts 2 and one with only a state counts 1, so those two
    // rows make three copies. Rows are counted as they stand: the same state in two rows counts
    // twice.
    for (const W2StateRow& row : part.States)
      departments += (row.State.empty() ? 0 : 1) + (row.Locality.empty() ? 0 : 1);
    // A form without state or locality still gets one Copy 2 or Copy 1.
    departments = std::max<std::size_t>(departments, 1);
    // The order here is the order on the page: an employee's form with one state gives B, C and 2
    // and leaves the fourth quarter free.
    if (set == W2Set::kEmployee) {
      pages.push_back({part, W2Copy::kB});
      pages.push_back({part, W2Copy::kC});
      for (std::size_t i = 0; i < departments; ++i) pages.push_back({part, W2Copy::k2});
    } else {
      pages.push_back({part, W2Copy::kD});
      for (std::size_t i = 0; i < departments; ++i) pages.push_back({part, W2Copy::k1});
    }
  }
  return pages;
}

void DrawW2Copies(PdfPages& pdf, const std::vector<std::vector<W2Page>>& groups) {
  for (const std::vector<W2Page>& group : groups) {
    // Starts a page only if something is on the current one, so the first group uses the
    // document's first page, and an empty group leaves its blank page to the next.
    pdf.FreshPage();
    for (std::size_t i = 0; i < group.size(); ++i) {
      const std::size_t slot = i % 4;
      // The first copy is excluded because FreshPage has just provided its page; the fifth, at i =
      // 4, is the first to need another.
      if (i > 0 && slot == 0) pdf.NewPage();
      // Once per page, ahead of its first copy, even if fewer than four copies follow.
      if (slot == 0) {
        // The lines to cut or tear along.
        pdf.DashedLine(kQuarterWidth, 0.2 * kInch, kQuarterWidth, kPageHeight - 0.2 * kInch);
        pdf.DashedLine(0.2 * kInch, kQuarterHeight, kPageWidth - 0.2 * kInch, kQuarterHeight);
      }
      // Slots run left to right and then down: slot 1 starts at (306, 0), slot 2 at (0, 396) and
      // slot 3 at (306, 396).
      DrawCopy(pdf, group[i], (slot % 2) * kQuarterWidth, (slot / 2) * kQuarterHeight);
    }
  }
}

}  // namespace wl::paper
