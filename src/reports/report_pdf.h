// The employer's reports as printed pages: the form worksheets of the 941, the 940 and the state
// wage list, the W-2 copies with the W-3's figures, and pay stubs. Each is a pure function of the
// computed form (Form941, Form940, W2Year, StateWageList) or of a paycheck and its year to date,
// giving the structs of the page library; the Pdf functions make the PDF bytes of them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "paper/form_worksheet.h"
#include "paper/pay_stub.h"
#include "paper/w2_copies.h"
#include "reports/report_pass.h"
#include "reports/tax_forms.h"

namespace wl {

struct FormCheck;  // form_check.h

paper::FormWorksheet Worksheet941(const ReportInput& in, const Form941& f);
paper::FormWorksheet Worksheet940(const ReportInput& in, const Form940& f);
paper::FormWorksheet WorksheetScheduleB(const ReportInput& in, const Form941& f);
paper::FormWorksheet WorksheetScheduleA(const ReportInput& in, const Form940& f);
paper::FormWorksheet WorksheetStateWages(const ReportInput& in, const Quarter& q,
                                         const StateWageList& list);
paper::FormWorksheet WorksheetW3(const ReportInput& in, const W2Year& w);

// The form W-2 of a statement, as its copies print it.
paper::W2Form W2FormOf(const ReportInput& in, const W2Year& w, const W2Statement& s);
// Every employee's Copies B, C and 2, then the employer's Copies D and 1 of every form, then the
// W-3's figures. With `check` (a year printed over problems of the journal, --force), every page
// says so and the W-3's page lists them.
std::string W2Pdf(const ReportInput& in, const W2Year& w, const FormCheck* check = nullptr);

// What the year's paychecks of an employee added up to, through one paycheck (that one
// included): the year to date of a pay stub.
struct StubYearToDate {
  Cents Gross = 0, Net = 0;
  Cents Fwh = 0, Swh = 0, Lwh1 = 0, Lwh2 = 0, Fica = 0, Mcare = 0, Sdi = 0, Sui = 0;
  std::map<std::string, Cents> Deductions;      // by the deduction's account
  std::map<std::string, Cents> NetAdjustments;  // by the adjustment's description
  std::map<std::string, Cents> Programs;        // the state programs, by their name
  void Add(const PaycheckEvent& e);
};
paper::PayStub PayStubOf(const ReportInput& in, const PaycheckEvent& e, const StubYearToDate& ytd);

// The stubs of the booked paychecks paid from `from` to `to` (of one employee when `key` is not
// empty), in pay-date order, each with its year to date (the employee's paychecks of the year up
// to this one, in journal order). Nothing when the journal cannot be read (in.Journal.Error).
struct PaycheckStub {
  PaycheckEvent Event;  // a copy: the journal's pass keeps no event
  paper::PayStub Stub;
};
std::vector<PaycheckStub> PayStubs(const ReportInput& in, const Date& from, const Date& to,
                                   const std::string& key);
// The text that goes with the stubs' PDF: one row a stub.
Report StubsReport(const ReportInput& in, const Date& from, const Date& to,
                   const std::vector<PaycheckStub>& stubs);

}  // namespace wl
