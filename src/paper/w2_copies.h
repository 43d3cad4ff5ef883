// Forms W-2 on plain paper, four copies to a page of US Letter (each a quarter of the page, with
// tear-off lines between them): the employee's Copies B, C and 2 (one Copy 2 for each state and
// each locality of the form) and the employer's Copy D and Copy 1 (one for each state and
// locality). Each copy carries the boxes of the official form with their numbers and captions,
// the form's name, year and agency, the copy's caption and the notice that copy must carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "paper/pdf_pages.h"

namespace wl::paper {

enum class W2Copy { kB, kC, k2, kD, k1 };

struct W2Amount {
  std::string Code;  // box 12: the code ("D"); box 14: the label
  int64_t Amount = 0;
};

struct W2StateRow {
  std::string State;                            // box 15
  std::string StateId;                          // box 15, the employer's state ID number
  std::optional<int64_t> StateWages, StateTax;  // boxes 16 and 17
  std::optional<int64_t> LocalWages, LocalTax;  // boxes 18 and 19
  std::string Locality;                         // box 20
};

struct W2Form {
  int Year = 0;
  std::string Ssn;                    // box a, as the copy shows it (employee copies may truncate)
  std::string Ein;                    // box b, never truncated
  std::vector<std::string> Employer;  // box c: name, then address lines
  std::string ControlNumber;          // box d
  std::vector<std::string> Employee;  // boxes e and f: name, then address lines
  // Boxes 1 to 11 (index 1 is box 1); an empty box is left blank.
  std::optional<int64_t> Box[12];
  std::vector<W2Amount> Box12;
  bool StatutoryEmployee = false, RetirementPlan = false, ThirdPartySickPay = false;  // box 13
  std::vector<W2Amount> Box14;       // 14a: each label with its amount
  std::vector<std::string> Box14b;   // the Treasury Tipped Occupation Codes, at most two
  std::vector<W2StateRow> States;  // boxes 15 to 20, two rows to a form
};

// The caption and notice of a copy, as the copy prints them.
std::string W2CopyCaption(W2Copy copy);
std::string W2CopyNotice(W2Copy copy);

// The copies of a form for one reader: kEmployee gives B, C and the Copies 2; kEmployer gives D
// and the Copies 1. A form with more than two state or local rows is printed as several forms,
// the federal boxes on the first only.
enum class W2Set { kEmployee, kEmployer };
struct W2Page {
  W2Form Form;
  W2Copy Copy;
};
std::vector<W2Page> W2CopiesOf(const W2Form& form, W2Set set);

// Draws the copies, four to a page, each group (the copies of one form for one reader) starting
// on a fresh page.
void DrawW2Copies(PdfPages& pdf, const std::vector<std::vector<W2Page>>& groups);

}  // namespace wl::paper
