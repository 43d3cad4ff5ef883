// A small year of paychecks whose figures can be worked out by hand, for the reports' tests:
//
//   Ann (111-11-1111)  biweekly 8,000.00 on the Fridays from 2026-01-02 (26 checks, 7 in Q1,
//                      6 in Q2, 7 in Q3, 6 in Q4): passes the social security wage base
//                      (184,500.00) with her 24th check, and 200,000.00 of Medicare wages
//                      with her 25th; state PA.
//   Bo  (222-22-2222)  weekly 500.00 on every Friday of 2026 (52 checks, 13 in each quarter);
//                      state PA.
//   Cy  (333-33-3333)  monthly 2,000.00 on 01-30, 02-27, 03-31; out of FUTA; state IL and local
//                      table 03; an employee deduction of 50.00 with W-2 code D each check.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "journal/sample_paychecks.h"
#include "reports/report_input.h"

namespace wl::test {

inline Date AddDays(Date d, int days) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int i = 0; i < days; ++i) {
    const bool leap = d.year % 4 == 0 && (d.year % 100 != 0 || d.year % 400 == 0);
    const int in_month = d.month == 2 && leap ? 29 : kDays[d.month - 1];
    if (++d.day > in_month) {
      d.day = 1;
      if (++d.month > 12) {
        d.month = 1;
        ++d.year;
      }
    }
  }
  return d;
}

struct SampleYear {
  std::vector<PaycheckEvent> ann, bo, cy;

  SampleYear() {
    YtdAmounts totals{};
    Date d{2026, 1, 2};
    for (int i = 0; i < 26; ++i, d = AddDays(d, 14)) {
      ann.push_back(SamplePaycheck(d, "111-11-1111", "Ann Lee", 800000, totals));
      ann.back().PayPeriod = 'B';
      totals = AddYtd(totals, ann.back().YtdAdded());
    }
    totals = {};
    d = {2026, 1, 2};
    for (int i = 0; i < 52; ++i, d = AddDays(d, 7)) {
      bo.push_back(SamplePaycheck(d, "222-22-2222", "Bo Yu", 50000, totals));
      totals = AddYtd(totals, bo.back().YtdAdded());
    }
    totals = {};
    for (Date day : {Date{2026, 1, 30}, Date{2026, 2, 27}, Date{2026, 3, 31}}) {
      PaycheckEvent p = SamplePaycheck(day, "333-33-3333", "Cy Dee", 200000, totals);
      p.PayPeriod = 'M';
      p.SwhTable = "IL";
      p.Swh = 9900;
      p.Lwh1Table = "03";
      p.Lwh1 = 5000;
      p.SubjectWages[static_cast<std::size_t>(TaxItem::kFuta)] = 0;
      p.TaxableWages[static_cast<std::size_t>(TaxItem::kFuta)] = 0;
      p.EmployeeDeductions[0] = {5000, "401K", "D", 0};
      p.NetPay = p.GrossPay - p.Fwh - p.Swh - p.Lwh1 - p.Fica - p.Mcare - 5000;
      cy.push_back(p);
      totals = AddYtd(totals, p.YtdAdded());
    }
  }

  // The journal in pay-date order (the order the bookings were made in).
  std::string Journal() const {
    std::vector<const PaycheckEvent*> all;
    for (const auto* list : {&ann, &bo, &cy})
      for (const PaycheckEvent& p : *list) all.push_back(&p);
    std::stable_sort(all.begin(), all.end(), [](const PaycheckEvent* a, const PaycheckEvent* b) {
      return DateKey(a->PayDate) < DateKey(b->PayDate);
    });
    std::string text;
    for (const PaycheckEvent* p : all) text += JournalLine(*p);
    return text;
  }
};

// An employee record of WAGELINE.TXT holding `totals` as its year-to-date amounts (a tax total
// of 10,000.00 or more in its field's text plus the high character).
inline EmployeeRecord RecordWithTotals(std::string_view name, std::string_view ssn,
                                       const YtdAmounts& totals) {
  EmployeeRecord rec = TemplateRecord();
  rec.Set(EmployeeField::FullName, name);
  rec.Set(EmployeeField::Ssn, ssn);
  rec.Set(EmployeeField::Address1, "12 Oak St");
  rec.Set(EmployeeField::CityStateZip, "Erie, PA 16502-1234");
  std::string high(8, ' ');
  for (std::size_t i = 0; i < kYtdItemCount; ++i) {
    Money v = totals[i];
    if (i > 0 && v >= 1000000) {
      const Money steps = v / 1000000;
      high[i - 1] = static_cast<char>(steps < 10 ? '0' + steps : 'A' + steps - 10);
      v -= steps * 1000000;
    }
    rec.Set(kYtdFields[i], CentsToText(v));
  }
  rec.Set(EmployeeField::YtdHigh, high);
  return rec;
}

// The company settings of the reports' tests.
inline CompanySettings SampleSettings() {
  CompanySettings s;
  s.bytes.fill(' ');
  s.Set(SettingsField::CompanyName, "Acme Tools Inc");
  s.Set(SettingsField::CompanyAddress, "1 Main St");
  s.Set(SettingsField::CompanyCityStateZip, "Erie, PA 16501");
  s.Set(SettingsField::FederalId, "12-3456789");
  s.Set(SettingsField::StateId, "PA-998877");
  return s;
}

inline ReportInput InputOf(const std::string& journal,
                           const CompanySettings& settings = SampleSettings(),
                           const std::vector<EmployeeRecord>& employees = {}) {
  std::string file(kEmployeeRecordSize, ' ');  // the template record
  for (const EmployeeRecord& r : employees) file.append(r.bytes.data(), r.bytes.size());
  ReportInput in;
  BuildReportInput(journal, true, std::string_view(settings.bytes.data(), settings.bytes.size()),
                   true, file, true, in);
  return in;
}

}  // namespace wl::test
