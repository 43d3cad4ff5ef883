// Every line of Form 941 (four quarters), Schedule B, Form 940 and Schedule A by name, against
// sums worked out here from the journal's paychecks on their own: the year booked through the
// whole machine (golden/scripted: eleven employees in five states, a Clear Last Payroll, a hand
// edit), with three more employees written here: cash tips partly left uncollected, wages
// excluded from state unemployment tax, and a state with a credit reduction; deposits in the
// ledger, and the lookback period recorded so that the employer is a semiweekly depositor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "journal/journal_reader.h"
#include "journal/sample_paychecks.h"
#include "reports/deposit_ledger.h"
#include "reports/report_fixture.h"
#include "reports/tax_forms.h"
#include "support/test_machine.h"

namespace wl {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t Tx(TaxItem t) { return static_cast<std::size_t>(t); }

std::string ScriptedJournal() {
  return test::ReadHostBytes(fs::path(__FILE__).parent_path() / "golden" / "scripted" /
                             "WAGELINE.JNL");
}

// Weekly paychecks on the Fridays of 2026 for an employee written here.
std::vector<PaycheckEvent> Weekly(const std::string& ssn, const std::string& name,
                                  const std::string& state, Money gross,
                                  const std::function<void(PaycheckEvent&, int)>& adjust) {
  std::vector<PaycheckEvent> out;
  YtdAmounts totals{};
  Date d{2026, 1, 2};
  for (int week = 0; week < 52; ++week, d = test::AddDays(d, 7)) {
    PaycheckEvent p = test::SamplePaycheck(d, ssn, name, gross, totals);
    p.SwhTable = state;
    adjust(p, week);
    out.push_back(p);
    totals = AddYtd(totals, p.YtdAdded());
  }
  return out;
}

// The three employees written here.
std::vector<PaycheckEvent> Extra() {
  std::vector<PaycheckEvent> all;
  // Tess: 600.00 a week and 150.00 of cash tips in every tax's wages; in eight weeks the pay
  // could not cover 9.30 of social security and 2.18 of Medicare on the tips.
  for (PaycheckEvent& p :
       Weekly("100-00-0021", "Tess Tipton", "PA", 60000, [](PaycheckEvent&p, int week) {
         p.Tips = 15000;
         for (Money& w : p.SubjectWages) w += 15000;
         for (Money& w : p.TaxableWages) w += 15000;
         p.Fica = p.CompanyFica = 4650;  // 6.2 % of 750.00
         p.Mcare = p.CompanyMcare = 1088;
         p.Fwh = 7500;
         if (week % 6 == 0) {
           p.Uncollected[Tx(TaxItem::kFica)] = 930;
           p.Uncollected[Tx(TaxItem::kMcare)] = 218;
           p.Fica -= 930;
           p.Mcare -= 218;
         }
         p.Futa = 0;
       }))
    all.push_back(p);
  // Sam: 1,000.00 a week in California, out of state unemployment tax (its wages excluded); a
  // section 125 plan of 40.00 a week taken before every tax but FICA.
  for (PaycheckEvent& p :
       Weekly("100-00-0022", "Sam Stone", "CA", 100000, [](PaycheckEvent&p, int) {
         p.SubjectWages[Tx(TaxItem::kSui)] = 0;
         p.TaxableWages[Tx(TaxItem::kSui)] = 0;
         for (TaxItem t :
              {TaxItem::kFwh, TaxItem::kSwh, TaxItem::kLwh, TaxItem::kSdi, TaxItem::kFuta})
           p.SubjectWages[Tx(t)] -= 4000;
         p.EmployeeDeductions[0] = {4000, "125", "", 0x3f & ~(1u << 4)};
       }))
    all.push_back(p);
  // Nora: 2,000.00 a week in New York, the employer's unemployment tax 2.0 % of the first
  // 12,800.00.
  Money sui_wages = 0;
  for (PaycheckEvent& p :
       Weekly("100-00-0023", "Nora North", "NY", 200000, [&](PaycheckEvent&p, int) {
         const Money taxable = std::min<Money>(200000, std::max<Money>(0, 1280000 - sui_wages));
         sui_wages += 200000;
         p.TaxableWages[Tx(TaxItem::kSui)] = taxable;
         p.CompanySui = taxable / 50;
       }))
    all.push_back(p);
  return all;
}

// The year's paychecks as they stand: the journal's paycheck lines without the one Clear Last
// Payroll took back.
std::vector<PaycheckEvent> Paychecks(const std::string& journal) {
  std::vector<PaycheckEvent> out;
  for (const JournalEntry& e : ParseJournal(journal).Entries) {
    if (const auto* p = std::get_if<PaycheckEvent>(&e.Event)) out.push_back(*p);
    if (const auto* u = std::get_if<UndoEvent>(&e.Event)) {
      for (auto it = out.rbegin(); it != out.rend(); ++it)
        if (it->Ssn == u->Ssn && it->Name == u->Name) {
          out.erase(std::next(it).base());
          break;
        }
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const PaycheckEvent& a, const PaycheckEvent& b) {
    return DateKey(a.PayDate) < DateKey(b.PayDate);
  });
  return out;
}

Cents Round(Cents v, int64_t num, int64_t den) { return (v * num + den / 2) / den; }
int QuarterNo(const Date& d) { return (d.month - 1) / 3 + 1; }

struct Named {
  const char* name;
  Cents got, want;
};
void ExpectAll(const std::string& form, const std::vector<Named>& lines) {
  for (const Named& l : lines) EXPECT_EQ(l.got, l.want) << form << ", " << l.name;
}

struct ReturnsYear : ::testing::Test {
  std::string journal = ScriptedJournal() + [] {
    std::string text;
    for (const PaycheckEvent& p : Extra()) text += JournalLine(p);
    return text;
  }();
  ReportInput in = test::InputOf(journal);
  std::vector<PaycheckEvent> checks = Paychecks(journal);
  DepositLedger ledger = [] {
    DepositLedger l;
    // Line 12 of the four quarters of the lookback period: 60,000.00, a semiweekly depositor.
    for (int q = 0; q < 4; ++q)
      l.Reported.push_back({Quarter{q < 2 ? 2024 : 2025, q < 2 ? q + 3 : q - 1}, 1500000});
    l.Deposits = {
        {{2026, 2, 13}, 5000000, 941, {2026, 1}}, {{2026, 4, 1}, 1234567, 941, {2026, 1}},
        {{2026, 7, 1}, 9000000, 941, {2026, 2}},  {{2026, 10, 7}, 100, 941, {2026, 4}},
        {{2026, 7, 31}, 50000, 940, {2026, 0}},   {{2027, 1, 29}, 100000, 940, {2026, 0}}};
    return l;
  }();
};

TEST_F(ReturnsYear, Form941AndScheduleBOfEachQuarter) {
  ASSERT_EQ(in.Journal.Error, "");
  // The employees' social security wages and tips under the 2026 base, wages first, in pay-date
  // order; their Medicare wages of the year so far.
  std::map<std::string, Cents> ss_so_far, mcare_so_far;
  struct Q {
    Cents l2 = 0, l3 = 0, ss_wages = 0, ss_tips = 0, mcare = 0, extra = 0, booked = 0,
          uncollected = 0;
    std::set<std::string> twelfth;
    std::array<Cents, 3> month{};
    std::map<int, Cents> day;  // by DateKey
  };
  std::array<Q, 4> q{};
  static const std::map<char, int> kDays = {{'D', 1},  {'W', 7},  {'B', 14}, {'S', 16},
                                            {'M', 31}, {'Q', 92}, {'Y', 366}};
  for (const PaycheckEvent& p : checks) {
    if (p.PayDate.year != 2026) continue;
    Q& x = q[static_cast<std::size_t>(QuarterNo(p.PayDate) - 1)];
    x.l2 += p.SubjectWages[Tx(TaxItem::kFwh)];
    x.l3 += p.Fwh;
    Cents& ss = ss_so_far[p.Ssn];
    const Cents room = std::max<Cents>(0, 18450000 - ss);
    const Cents wages = std::min<Cents>(p.SubjectWages[Tx(TaxItem::kFica)] - p.Tips, room);
    const Cents tips = std::min<Cents>(p.Tips, room - wages);
    ss += wages + tips;
    x.ss_wages += wages;
    x.ss_tips += tips;
    Cents& m = mcare_so_far[p.Ssn];
    const Cents mw = p.SubjectWages[Tx(TaxItem::kMcare)];
    x.extra += std::max<Cents>(0, m + mw - 20000000) - std::max<Cents>(0, m - 20000000);
    m += mw;
    x.mcare += mw;
    const Cents liability = Cents{p.Fwh} + p.Fica + p.CompanyFica + p.Mcare + p.CompanyMcare;
    x.booked += Cents{p.Fica} + p.CompanyFica + p.Mcare + p.CompanyMcare;
    x.uncollected += Cents{p.Uncollected[Tx(TaxItem::kFica)]} + p.Uncollected[Tx(TaxItem::kMcare)];
    x.month[static_cast<std::size_t>((p.PayDate.month - 1) % 3)] += liability;
    x.day[DateKey(p.PayDate)] += liability;
    // The pay period ending on the pay date holds the 12th of the quarter's last month.
    const Date twelfth{2026, QuarterNo(p.PayDate) * 3, 12};
    const int64_t days = (DateKey(p.PayDate) / 100 == DateKey(twelfth) / 100)
                             ? p.PayDate.day - 12
                             : (DateKey(p.PayDate) < DateKey(twelfth) ? -1 : 99);
    if (days >= 0 && days < kDays.at(p.PayPeriod)) x.twelfth.insert(p.Ssn);
  }
  EXPECT_GT(q[3].extra, 0) << "Gina passed 200,000.00 of Medicare wages";
  EXPECT_GT(q[0].ss_tips, 0);
  EXPECT_GT(q[0].uncollected, 0);

  Cents line12_before = 0;
  for (int n = 1; n <= 4; ++n) {
    const Q& x = q[static_cast<std::size_t>(n - 1)];
    const Form941 f = Compute941(in, {2026, n}, nullptr, &ledger);
    const Cents t5a = Round(x.ss_wages, 124, 1000), t5b = Round(x.ss_tips, 124, 1000),
                t5c = Round(x.mcare, 29, 1000), t5d = Round(x.extra, 9, 1000);
    const Cents l12 = x.l3 + x.booked;
    const Cents deposited = ledger.DepositedFor941({2026, n});
    ExpectAll("941 quarter " + std::to_string(n),
              {{"line 1", f.Line1, static_cast<Cents>(x.twelfth.size())},
               {"line 2", f.Line2, x.l2},
               {"line 3", f.Line3, x.l3},
               {"line 5a column 1", f.Line5aWages, x.ss_wages},
               {"line 5a column 2", f.Line5aTax, t5a},
               {"line 5b column 1", f.Line5bTips, x.ss_tips},
               {"line 5b column 2", f.Line5bTax, t5b},
               {"line 5c column 1", f.Line5cWages, x.mcare},
               {"line 5c column 2", f.Line5cTax, t5c},
               {"line 5d column 1", f.Line5dWages, x.extra},
               {"line 5d column 2", f.Line5dTax, t5d},
               {"line 5e", f.Line5e, t5a + t5b + t5c + t5d},
               {"line 6", f.Line6, x.l3 + t5a + t5b + t5c + t5d},
               {"line 7", f.Line7, x.booked + x.uncollected - (t5a + t5b + t5c + t5d)},
               {"line 9", f.Line9, -x.uncollected},
               {"line 10", f.Line10, l12},
               {"line 12", f.Line12, l12},
               {"line 13", f.Line13, deposited},
               {"line 14", f.Line14, std::max<Cents>(0, l12 - deposited)},
               {"line 15", f.Line15, std::max<Cents>(0, deposited - l12)},
               {"line 16 month 1", f.Month[0], x.month[0]},
               {"line 16 month 2", f.Month[1], x.month[1]},
               {"line 16 month 3", f.Month[2], x.month[2]},
               {"line 16 box", f.Line16Box(), 3},
               {"Schedule B attached", f.ScheduleB(), 1},
               {"the prior quarter known", f.Deposits.Prior.Known(), n > 1},
               {"the prior quarter's line 12", f.Deposits.Prior.Amount, line12_before}});
    // Schedule B: every day of the quarter, its months and its total.
    Cents total = 0;
    for (std::size_t m = 0; m < 3; ++m) {
      Cents month = 0;
      for (std::size_t d = 0; d < 31; ++d) {
        const int key =
            2026 * 10000 + ((n - 1) * 3 + static_cast<int>(m) + 1) * 100 + static_cast<int>(d) + 1;
        const auto it = x.day.find(key);
        EXPECT_EQ(f.Days[m][d], it == x.day.end() ? 0 : it->second)
            << "Schedule B quarter " << n << ", day " << key;
        month += f.Days[m][d];
      }
      EXPECT_EQ(month, x.month[m]) << "Schedule B, tax liability for month " << m + 1;
      total += month;
    }
    EXPECT_EQ(total, f.Line12) << "Schedule B, total liability for the quarter";
    line12_before = l12;
  }
  // Without the recorded lookback period the employer is a monthly depositor: line 16's months.
  const Form941 monthly = Compute941(in, {2026, 2});
  EXPECT_EQ(monthly.Line16Box(), 2);
  EXPECT_TRUE(monthly.MonthsShown());
  EXPECT_FALSE(monthly.ScheduleB());
}

TEST_F(ReturnsYear, Form940AndScheduleA) {
  const CreditReductionRates rates = {{"NY", 30}, {"PA", 60}, {"CA", 120}};
  const Form940 f = Compute940(in, 2026, nullptr, &ledger, &rates);
  // By employee in pay-date order: FUTA wages under 7,000.00, the part excluded from state
  // unemployment tax, the state paid in.
  std::map<std::string, Cents> futa_so_far;
  Cents line3 = 0, line4 = 0, line5 = 0, fringe = 0, other = 0, taxable = 0, excluded = 0;
  std::array<Cents, 4> quarter_taxable{};
  std::map<std::string, Cents> state_taxable, state_sui, state_sui_taxable;
  std::set<std::string> sui_states;
  for (const PaycheckEvent& p : checks) {
    if (p.PayDate.year != 2026) continue;
    const Cents paid = Cents{p.AdjustedGross} + p.Tips;
    const Cents futa = p.SubjectWages[Tx(TaxItem::kFuta)];
    line3 += paid;
    line4 += paid - futa;
    const Cents section125 =
        p.EmployeeDeductions[0].W2Code.empty() ? p.EmployeeDeductions[0].Amount : 0;
    fringe += section125;
    other += paid - futa - section125;
    Cents& so_far = futa_so_far[p.Ssn];
    const Cents under = std::min(futa, std::max<Cents>(0, 700000 - so_far));
    so_far += futa;
    taxable += under;
    quarter_taxable[static_cast<std::size_t>(QuarterNo(p.PayDate) - 1)] += under;
    if (p.SubjectWages[Tx(TaxItem::kSui)] == 0) {
      excluded += under;
    } else {
      state_taxable[p.SwhTable.Str()] += under;
      sui_states.insert(p.SwhTable.Str());
    }
    state_sui[p.SwhTable.Str()] += p.CompanySui;
    state_sui_taxable[p.SwhTable.Str()] += p.TaxableWages[Tx(TaxItem::kSui)];
  }
  for (const auto& [ssn, wages] : futa_so_far) line5 += std::max<Cents>(0, wages - 700000);
  const Cents line7 = line3 - line4 - line5;
  EXPECT_EQ(line7, taxable) << "the sums agree with each other";
  Cents credit = 0;
  for (const auto& [state, sui] : state_sui)
    credit += std::max(sui, Round(state_sui_taxable[state], 54, 1000));
  const Cents line10 = std::max<Cents>(0, Round(line7, 54, 1000) - credit);
  Cents line11 = 0;
  for (const auto& [state, wages] : state_taxable)
    if (rates.count(state) != 0) line11 += Round(wages, rates.at(state), 10000);
  const Cents line8 = Round(line7, 6, 1000);
  const Cents line12 = line8 + line10 + line11;
  const Cents deposited = 150000;
  std::array<Cents, 4> q{};
  Cents adjustment = line10;
  for (std::size_t i = 0; i < 3; ++i) {
    // Each quarter's FUTA tax, with its part of line 10 (5.4 % of its excluded wages).
    Cents excluded_q = 0;
    std::map<std::string, Cents> so_far;
    for (const PaycheckEvent& p : checks) {
      if (p.PayDate.year != 2026) continue;
      Cents& s = so_far[p.Ssn];
      const Cents futa = p.SubjectWages[Tx(TaxItem::kFuta)];
      const Cents under = std::min(futa, std::max<Cents>(0, 700000 - s));
      s += futa;
      if (QuarterNo(p.PayDate) == static_cast<int>(i) + 1 && p.SubjectWages[Tx(TaxItem::kSui)] == 0)
        excluded_q += under;
    }
    const Cents part = std::min(adjustment, Round(excluded_q, 54, 1000));
    adjustment -= part;
    q[i] = Round(quarter_taxable[i], 6, 1000) + part;
  }
  q[3] = line12 - q[0] - q[1] - q[2];
  ASSERT_GT(excluded, 0);
  ASSERT_LT(excluded, line7);
  ExpectAll("940", {{"line 1b (more than one state)", f.Line1b, sui_states.size() > 1},
                    {"line 2 (a credit reduction state)", f.Line2, 1},
                    {"line 3", f.Line3, line3},
                    {"line 4", f.Line4, line4},
                    {"line 4a fringe benefits", f.Exempt[0], fringe},
                    {"line 4e other", f.Exempt[4], other},
                    {"line 5", f.Line5, line5},
                    {"line 6", f.Line6, line4 + line5},
                    {"line 7", f.Line7, line7},
                    {"line 8", f.Line8, line8},
                    {"line 9", f.Line9, 0},
                    {"line 10", f.Line10, line10},
                    {"line 11", f.Line11, line11},
                    {"line 12", f.Line12, line12},
                    {"line 13", f.Line13, deposited},
                    {"line 14", f.Line14, std::max<Cents>(0, line12 - deposited)},
                    {"line 15", f.Line15, std::max<Cents>(0, deposited - line12)},
                    {"line 16a", f.Quarter[0], q[0]},
                    {"line 16b", f.Quarter[1], q[1]},
                    {"line 16c", f.Quarter[2], q[2]},
                    {"line 16d", f.Quarter[3], q[3]},
                    {"line 17", f.Line17, line12},
                    {"Part 5 filled", f.Part5, line12 > 50000}});
  // The worksheet of line 10: its line 1 and the credit of every state's unemployment tax (here
  // enough to cover Sam's excluded wages: the states' wage bases are above 7,000.00).
  EXPECT_EQ(f.Worksheet1, Round(line7, 54, 1000));
  EXPECT_EQ(f.WorksheetCredit, credit);
  // Schedule A: every state where state unemployment tax was paid, its FUTA wages and credit
  // reduction; California, whose only wages were excluded, is not one of them.
  ASSERT_EQ(f.ScheduleA.size(), sui_states.size());
  for (const ScheduleAState& s : f.ScheduleA) {
    SCOPED_TRACE("Schedule A, " + s.State);
    EXPECT_EQ(sui_states.count(s.State), 1u);
    EXPECT_EQ(s.FutaWages, state_taxable[s.State]);
    const int rate = rates.count(s.State) != 0 ? rates.at(s.State) : 0;
    EXPECT_EQ(s.Rate, rate);
    EXPECT_EQ(s.Reduction, Round(state_taxable[s.State], rate, 10000));
  }
  EXPECT_EQ(sui_states.count("CA"), 0u);
}

// Some taxable FUTA wages excluded from state unemployment tax: line 10 is what the credit of the
// state unemployment tax paid (at least 5.4 % of each state's taxable wages where its rate was
// lower) falls short of 5.4 % of line 7.
TEST(Form940Line10, TheWorksheetOfSomeWagesExcluded) {
  struct Case {
    const char* what;
    Money sui_base;  // the state's wage base of the employee paid in it
    Money rate_per_mille;
    Cents line10, quarter1;
  } cases[] = {
      // 14,000.00 of FUTA wages, 7,000.00 of them excluded: 756.00 less the credit.
      {"a base of 7,000.00 at 2.7 %: a credit of 378.00", 700000, 27, 37800, 8400 + 37800},
      {"a base of 7,000.00 at 6.0 %: a credit of 420.00", 700000, 60, 33600, 8400 + 33600},
      {"a base of 14,000.00 at 2.7 %: the credit covers line 1", 1400000, 27, 0, 8400},
  };
  for (const Case& c : cases) {
    std::string journal;
    YtdAmounts a{}, b{};
    Money sui = 0;
    for (int i = 0; i < 2; ++i) {
      PaycheckEvent in_state =
          test::SamplePaycheck({2026, 2 + i, 6}, "100-00-0041", "Al Ames", 700000, a);
      in_state.SwhTable = "OH";
      const Money taxable = std::min<Money>(700000, std::max<Money>(0, c.sui_base - sui));
      sui += 700000;
      in_state.TaxableWages[Tx(TaxItem::kSui)] = taxable;
      in_state.CompanySui = static_cast<Money>(taxable * c.rate_per_mille / 1000);
      journal += JournalLine(in_state);
      a = AddYtd(a, in_state.YtdAdded());
      PaycheckEvent out =
          test::SamplePaycheck({2026, 2 + i, 6}, "100-00-0042", "Bea Bell", 350000, b);
      out.SwhTable = "OH";
      out.SubjectWages[Tx(TaxItem::kSui)] = 0;
      out.TaxableWages[Tx(TaxItem::kSui)] = 0;
      journal += JournalLine(out);
      b = AddYtd(b, out.YtdAdded());
    }
    const Form940 f = Compute940(test::InputOf(journal), 2026);
    EXPECT_EQ(f.Line7, 1400000) << c.what;
    EXPECT_EQ(f.Excluded, 700000) << c.what;
    EXPECT_EQ(f.Worksheet1, 75600) << c.what;
    EXPECT_EQ(f.Line9, 0) << c.what;
    EXPECT_EQ(f.Line10, c.line10) << c.what;
    EXPECT_EQ(f.Line12, 8400 + c.line10) << c.what;
    EXPECT_EQ(f.Quarter[0], c.quarter1) << c.what << ": the first quarter holds it all";
    EXPECT_EQ(f.Line1a, "OH") << c.what;
  }
}

// Every taxable FUTA wage excluded from state unemployment tax: line 9 is 5.4 % of line 7, and
// lines 10 and 11 and Schedule A's credit reduction stay blank.
TEST(Form940Line9, AllWagesExcludedFromStateUnemploymentTax) {
  std::string journal;
  YtdAmounts totals{};
  for (int i = 0; i < 10; ++i) {
    PaycheckEvent p =
        test::SamplePaycheck({2026, 1 + i, 6}, "100-00-0031", "Una Ames", 100000, totals);
    p.SwhTable = "CA";
    p.SubjectWages[Tx(TaxItem::kSui)] = 0;
    journal += JournalLine(p);
    totals = AddYtd(totals, p.YtdAdded());
  }
  const CreditReductionRates rates = {{"CA", 120}};
  const Form940 f = Compute940(test::InputOf(journal), 2026, nullptr, nullptr, &rates);
  EXPECT_EQ(f.Line7, 700000);
  EXPECT_EQ(f.Excluded, 700000);
  EXPECT_EQ(f.Line9, 37800);
  EXPECT_EQ(f.Line10, 0);
  EXPECT_EQ(f.Line11, 0);
  EXPECT_EQ(f.Line12, 4200 + 37800);
  EXPECT_TRUE(f.Line1a.empty());
  EXPECT_FALSE(f.Line1b);
  EXPECT_TRUE(f.ScheduleA.empty()) << "no state unemployment tax was paid anywhere";
  // 16a: January to March, 3,000.00 at 6.0 %; 16b: April to June, 3,000.00; 16c: 1,000.00.
  EXPECT_EQ(f.Quarter, (std::array<Cents, 4>{18000, 18000, 6000, 0}));
}

}  // namespace
}  // namespace wl
