// The journal's events written as lines and read back, the fields a later version may add, and
// the values that make a line unreadable.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "journal/journal_reader.h"
#include "journal/sample_paychecks.h"

namespace wl {
namespace {

JournalEvent ReadBack(const std::string& line) {
  JournalContents c = ParseJournal(line);
  EXPECT_TRUE(c.Skipped.empty()) << (c.Skipped.empty() ? "" : c.Skipped[0].Reason);
  EXPECT_EQ(c.Entries.size(), 1u);
  return c.Entries.empty() ? JournalEvent{} : c.Entries[0].Event;
}

// Every field of a paycheck set to something other than its default.
PaycheckEvent FullPaycheck() {
  PaycheckEvent p = test::SamplePaycheck({2026, 3, 13}, "123-45-6789", "Ann Q Lee", 123456,
                                         {900000, 90000, 2763, 1, 2, 3, 4, 55800, 13050});
  p.PayPeriod = 'B';
  p.Hours = {4050, 275, 1};
  p.Rates = {1275, 1900, 2500};
  p.SalaryHours = "N";
  p.CommissionBase = 150000;
  p.CommissionPct = "7.5";
  p.TotalHours = 4326;
  p.GrossWages = 124456;
  p.AdjustedGross = 125456;
  p.Adjustments[0] = {1000, 'G', "Payroll:Gross", "Bonus", 0x30};
  p.Adjustments[1] = {-1050, 'N', "Advances", "Loan back", 0};
  p.Lwh1 = 1234;
  p.Lwh1Table = "03";
  p.Lwh2 = 200;
  p.Lwh2Table = "07";
  p.Sdi = 99;
  p.Sui = 77;
  p.CompanySdi = 88;
  p.CompanySui = 3333;
  p.Futa = 741;
  p.EmployeeDeductions[0] = {2500, "MED", "", 0};
  p.EmployeeDeductions[1] = {6000, "401K", "D", 0x01};
  p.CompanyDeductions[0] = {300, "UNION", "", 0};
  p.EmployerDeductions[1] = {1500, "PENS", "", 0};
  p.SubjectWages[static_cast<std::size_t>(TaxItem::kSui)] = 0;
  p.TaxableWages[static_cast<std::size_t>(TaxItem::kSui)] = 0;
  p.TaxableWages[static_cast<std::size_t>(TaxItem::kFuta)] = 12000;
  p.LastPayDateBefore = "02/27/26";
  p.EmployeeNo = "00A7";
  p.Tips = 12000;
  p.TipOccupations = "102,000";
  p.QualifiedOvertime = 5000;
  p.Uncollected[static_cast<std::size_t>(TaxItem::kFica)] = 843;
  p.Uncollected[static_cast<std::size_t>(TaxItem::kMcare)] = 1160;
  p.SwhTable = "NJ";
  p.Programs = {{"ui", "NJ UI", "UI/WF/SWF", "", 'U', 'W', 124456, 124456, 124456, 530, 0},
                {"di", "NJ DI", "DI P.P.", "PP-77", 'D', 'P', 124456, 100000, 90000, 0, 0}};
  return p;
}

TEST(JournalEventsTest, EveryEventReadsBackAsWritten) {
  const PaycheckEvent paycheck = FullPaycheck();
  EXPECT_EQ(std::get<PaycheckEvent>(ReadBack(JournalLine(paycheck))), paycheck);
  const PaycheckEvent plain = test::SamplePaycheck({2026, 1, 2}, "", "Bo Yu", 0);
  EXPECT_EQ(std::get<PaycheckEvent>(ReadBack(JournalLine(plain))), plain);

  const VoidEvent v{0x00ab12cd, {2026, 3, 13}, "123-45-6789", "Ann Q Lee", "00A7"};
  EXPECT_EQ(std::get<VoidEvent>(ReadBack(JournalLine(v))), v);
  const UndoEvent u{
      {2026, 3, 14}, "123-45-6789", "Ann Q Lee", "03/13/26", {1, 2, 3, 4, 5, 6, 7, 8, -9},
      "02/27/26", "00A7"};
  EXPECT_EQ(std::get<UndoEvent>(ReadBack(JournalLine(u))), u);
  const YtdEditEvent h{{2026, 4, 1},
                       "",
                       "Cy Dee",
                       {0, 0, 0, 0, 0, 0, 0, 0, 0},
                       {3500000, 350000, 0, 0, 0, 0, 0, 217000, 50750},
                       "0001"};
  EXPECT_EQ(std::get<YtdEditEvent>(ReadBack(JournalLine(h))), h);
  const ClearEvent c{{2027, 1, 2}, 12};
  EXPECT_EQ(std::get<ClearEvent>(ReadBack(JournalLine(c))), c);
  const RenameEvent r{{2026, 5, 4}, "123-45-6788", "Ann Lee", "123-45-6789", "Ann Q Lee", "00A7"};
  EXPECT_EQ(std::get<RenameEvent>(ReadBack(JournalLine(r))), r);
  const std::string full = JournalLine(paycheck);
  for (const char* key : {"\ttips=120.00\t", "\tttoc=102,000\t", "\tqoc=50.00\t", "\tu.fica=8.43\t",
                          "\tu.mcare=11.60\t"})
    EXPECT_NE(full.find(key), std::string::npos) << key;
  EXPECT_EQ(full.find("\tu.fwh="), std::string::npos) << "nothing uncollected: no key";
  // The number follows the name, and a line without one has no key for it.
  EXPECT_NE(JournalLine(paycheck).find("\tname=Ann Q Lee\tno=00A7\t"), std::string::npos);
  EXPECT_EQ(JournalLine(plain).find("\tno="), std::string::npos);
}

// Lines written before employees had numbers read exactly as they did: these two were written by
// the program before the number existed.
TEST(JournalEventsTest, LinesFromBeforeNumbersReadAsBefore) {
  const std::string paycheck =
      "P\t1\tdate=2026-03-13\tssn=123-45-6789\tname=Ann Q Lee\tper=W\th1=40.00\tr1=30.86\t"
      "hrs=40.00\tgross=1234.56\tgw=1234.56\tag=1234.56\tnet=978.77\ta1=10.00\ta1t=G\t"
      "a1c=Payroll:Gross\ta1d=Bonus\ta1m=48\tfwh=123.45\tswh=37.90\tswht=PA\tfica=76.54\t"
      "mcare=17.90\tcfica=76.54\tcmcare=17.90\ted2=60.00\ted2a=401K\ted2w2=D\ted2pre=1\t"
      "w.fwh=1234.56\tw.swh=1234.56\tw.lwh=1234.56\tw.sdi=1234.56\tw.sui=1234.56\t"
      "w.futa=1234.56\tw.fica=1234.56\tw.mcare=1234.56\tb.gross=9000.00\tb.fwh=900.00\t"
      "b.swh=27.63\tb.lwh1=0.01\tb.lwh2=0.02\tb.sdi=0.03\tb.sui=0.04\tb.fica=558.00\t"
      "b.mcare=130.50\t5205a2a0\r\n";
  PaycheckEvent want = test::SamplePaycheck({2026, 3, 13}, "123-45-6789", "Ann Q Lee", 123456,
                                            {900000, 90000, 2763, 1, 2, 3, 4, 55800, 13050});
  want.Adjustments[0] = {1000, 'G', "Payroll:Gross", "Bonus", 0x30};
  want.EmployeeDeductions[1] = {6000, "401K", "D", 0x01};
  EXPECT_EQ(std::get<PaycheckEvent>(ReadBack(paycheck)), want);
  EXPECT_EQ(JournalLine(want), paycheck) << "and an event without a number writes it the same";

  const std::string undo =
      "U\t1\tdate=2026-03-14\tssn=123-45-6789\tname=Ann Q Lee\tpaid=03/13/26\tr.gross=0.01\t"
      "r.fwh=0.02\tr.swh=0.03\tr.lwh1=0.04\tr.lwh2=0.05\tr.sdi=0.06\tr.sui=0.07\t"
      "r.fica=0.08\tr.mcare=-0.09\tr.last=02/27/26\taa600cc8\r\n";
  const UndoEvent u{
      {2026, 3, 14}, "123-45-6789", "Ann Q Lee", "03/13/26", {1, 2, 3, 4, 5, 6, 7, 8, -9},
      "02/27/26"};
  EXPECT_EQ(std::get<UndoEvent>(ReadBack(undo)), u);
  EXPECT_EQ(JournalLine(u), undo);
}

// The kinds of lines that carry each tax's wages outside the paychecks: a check written by hand
// (a paycheck of kind M), a hand edit that gave each tax's wages, opening balances and a delete.
TEST(JournalEventsTest, HandChecksEditsWithWagesOpeningBalancesAndDeletesReadBack) {
  PaycheckEvent hand = FullPaycheck();
  hand.ByHand = true;
  const std::string hand_line = JournalLine(hand);
  EXPECT_EQ(hand_line.substr(0, 2), "M\t");
  EXPECT_EQ(std::get<PaycheckEvent>(ReadBack(hand_line)), hand);
  EXPECT_EQ(JournalLine(FullPaycheck()).substr(0, 2), "P\t") << "a computed paycheck stays a P";

  YtdEditEvent h{{2026, 4, 1}, "", "Cy Dee", {}, {3500000, 350000, 0, 0, 0, 0, 0, 217000, 50750},
                 "0001"};
  h.HasWages = true;
  h.OldWages = {0, 0, 0, 0, 0, 0, 0, 12};
  h.NewWages = {3400000, 3400000, 0, 0, 700000, 700000, 3500000, 3500000};
  const std::string edit = JournalLine(h);
  EXPECT_EQ(std::get<YtdEditEvent>(ReadBack(edit)), h);
  // Every wage after the edit is written, 0 included, so that the line tells its kind.
  EXPECT_NE(edit.find("\tnw.lwh=0.00\t"), std::string::npos) << edit;
  EXPECT_NE(edit.find("\tow.mcare=0.12\t"), std::string::npos) << edit;
  EXPECT_EQ(edit.find("\tow.fwh="), std::string::npos) << edit;
  YtdEditEvent zero = h;
  zero.OldWages = zero.NewWages = {};
  EXPECT_TRUE(std::get<YtdEditEvent>(ReadBack(JournalLine(zero))).HasWages);

  const OpeningEvent o{{2026, 7, 1},
                       "123-45-6789",
                       "Ann Lee",
                       "00A7",
                       {2500000, 250000, 0, 0, 0, 0, 0, 155000, 36250},
                       {1, 2, 3, 4, 5, 6, 7, 8},
                       {2400000, 2400000, 0, 0, 700000, 700000, 2500000, 2500000}};
  const std::string opening = JournalLine(o);
  EXPECT_EQ(opening.substr(0, 2), "O\t");
  EXPECT_EQ(std::get<OpeningEvent>(ReadBack(opening)), o);

  const DeleteEvent d{{2026, 8, 3},
                      "123-45-6789",
                      "Ann Lee",
                      "00A7",
                      {2500000, 250000, 0, 0, 0, 0, 0, 155000, 36250},
                      "07/31/26"};
  const std::string deleted = JournalLine(d);
  EXPECT_EQ(deleted.substr(0, 2), "D\t");
  EXPECT_NE(deleted.find("\tgross=25000.00\tfwh=2500.00\t"), std::string::npos) << deleted;
  EXPECT_EQ(std::get<DeleteEvent>(ReadBack(deleted)), d);
}

// What a reader cannot take whole is refused: wages before without wages after, opening balances
// without their wages, a malformed wage.
TEST(JournalEventsTest, LinesOfEachTaxsWagesThatCannotBeReadWhole) {
  auto refused = [](const std::string& line) {
    const JournalContents c = ParseJournal(line);
    return c.Entries.empty() && c.Skipped.size() == 1;
  };
  const auto base = [](char kind) {
    JournalLineWriter w(kind);
    w.Text("date", "2026-07-01").Text("ssn", "123-45-6789");
    return w;
  };
  EXPECT_TRUE(refused(base('H').Text("ow.fwh", "10.00").Finish()));
  EXPECT_TRUE(refused(base('O').Text("b.gross", "10.00").Finish()));
  EXPECT_TRUE(refused(base('O').Text("nw.fica", "10,00").Finish()));
  EXPECT_TRUE(refused(base('D').Text("gross", "ten").Finish()));
  EXPECT_TRUE(refused(JournalLineWriter('D').Text("date", "2026-07-01").Finish()))
      << "a delete names its employee";
  EXPECT_FALSE(refused(base('O').Text("nw.fica", "10.00").Finish()));
}

TEST(JournalEventsTest, TaxableWagesAreWrittenOnlyWhereACeilingCut) {
  const PaycheckEvent p = FullPaycheck();
  const std::string line = JournalLine(p);
  EXPECT_NE(line.find("\tt.futa=120.00\t"), std::string::npos);
  EXPECT_EQ(line.find("\tt.fwh="), std::string::npos);
  EXPECT_NE(line.find("\tw.fwh=1234.56\t"), std::string::npos);
}

// A later version may add keys; a reader of this version reads what it knows and ignores the
// rest. A line of a later format version is refused, never half read.
TEST(JournalEventsTest, UnknownKeysAreIgnoredAndLaterVersionsRefused) {
  JournalLineWriter w('P');
  w.Text("date", "2026-05-01").Text("name", "Ann").Amount("gross", 5000);
  w.Amount("ed3", 100).Text("ed1xyz", "new").Text("q.fwh", "1.00");
  const auto e = std::get<PaycheckEvent>(ReadBack(w.Finish()));
  EXPECT_EQ(e.GrossPay, 5000);
  EXPECT_EQ(e.Name, "Ann");

  JournalLineWriter later('P', kJournalVersion + 1);
  later.Text("date", "2026-05-01").Text("name", "Ann").Amount("gross", 5000);
  JournalContents c = ParseJournal(later.Finish());
  EXPECT_TRUE(c.Entries.empty());
  ASSERT_EQ(c.Skipped.size(), 1u);
  EXPECT_NE(c.Skipped[0].Reason.find("later Wageline"), std::string::npos);
}

TEST(JournalEventsTest, MalformedValuesMakeTheLineUnreadable) {
  struct Case {
    char kind;
    std::string key, value, reason;
  } cases[] = {
      {'P', "date", "2026-02-30", "malformed value of date"},
      {'P', "date", "26-02-03", "malformed value of date"},
      {'P', "gross", "12", "malformed value of gross"},
      {'P', "w.fica", "1.0x", "malformed value of w.fica"},
      {'P', "a1m", "70000", "malformed value of a1m"},
      {'P', "ed2", "abc", "malformed value of ed2"},
      {'P', "b.fwh", "99999999.00", "malformed value of b.fwh"},
      {'U', "r.gross", "-", "malformed value of r.gross"},
      {'X', "id", "12345", "malformed value of id"},
      {'C', "n", "many", "malformed value of n"},
      {'Q', "name", "Ann", "unknown kind of line"},
  };
  for (const Case& c : cases) {
    JournalLineWriter w(c.kind);
    if (c.key != "date") w.Text("date", "2026-02-03");
    w.Text("name", "Ann").Text(c.key, c.value);
    if (c.kind == 'X' && c.key != "id") w.Text("id", "0000abcd");
    JournalContents parsed = ParseJournal(w.Finish());
    EXPECT_TRUE(parsed.Entries.empty()) << c.key;
    ASSERT_EQ(parsed.Skipped.size(), 1u) << c.key;
    EXPECT_EQ(parsed.Skipped[0].Reason, c.reason);
  }
  // A paycheck must name its employee.
  JournalContents nobody = ParseJournal(JournalLineWriter('P').Text("date", "2026-02-03").Finish());
  ASSERT_EQ(nobody.Skipped.size(), 1u);
  EXPECT_EQ(nobody.Skipped[0].Reason, "a paycheck without an employee");
}

// A paycheck line read straight from its text reads as the line split into its fields does: the
// same event, or the same reason why it is not read, for lines as written and for every way a
// line can differ from them (a value holding =, keys in another order or twice, a key longer than
// eight characters, an empty field, each malformed value, a damaged checksum).
TEST(JournalEventsTest, ALineReadStraightReadsAsTheLineSplitIntoFields) {
  const std::string full = JournalLine(FullPaycheck());
  const std::string body = full.substr(0, full.size() - 10);  // up to the TAB before the checksum
  auto line = [](std::string b) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", Crc32(b));
    return b + crc + "\r\n";
  };
  auto with = [&](const std::string& from, const std::string& to) {
    std::string b = body;
    const std::size_t at = b.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return line(b.replace(at, from.size(), to));
  };
  std::string damaged = full;
  damaged[30] ^= 0x04;
  // The state programs: keys out of their order with a gap between the programs, a key of a
  // later version, and a program whose keys come without its id.
  const std::string programs_apart = with("\tsp1=ui\t", "\tsp5=fl\tsp5.k=I\tsp1=ui\t");
  const std::string later_part = with("\tsp1=ui\t", "\tsp1=ui\tsp1.zz=7\tsp9.e=1.00\t");
  const std::vector<std::string> lines = {
      full,
      JournalLine(test::SamplePaycheck({2026, 1, 2}, "", "Bo Yu", 0)),
      with("\tname=Ann Q Lee\t", "\tname=Ann=Q=Lee\t"),
      with("\tname=Ann Q Lee\t", "\tname=\t"),
      with("\tssn=123-45-6789\t", "\t"),
      with("\tssn=123-45-6789\tname=Ann Q Lee\t", "\t"),
      with("P\t1\tdate=2026-03-13\t", "P\t1\tssn=1\tdate=2026-03-13\t"),
      with("\tgross=", "\tdate=2027-01-01\tgross="),
      with("\tgross=1234.56\t", "\tgross=1234.56\tgross=1.00\t"),
      with("\tgross=", "\ta.key.of.a.later.version=7\tgross="),
      with("\tgross=", "\tabcdefgh=7\tgross="),
      with("\tgross=1234.56\t", "\tgross=-0.05\t"),
      with("\tgross=1234.56\t", "\tgross=21474836.47\t"),
      with("\tgross=1234.56\t", "\tgross=21474836.48\t"),
      with("\tgross=1234.56\t", "\tgross=-21474836.48\t"),
      with("\tgross=1234.56\t", "\tgross=0000000000001234.56\t"),   // 16 before the point
      with("\tgross=1234.56\t", "\tgross=00000000000001234.56\t"),  // 17
      with("\tgross=1234.56\t", "\tgross=-000000000001234.56\t"),   // 16 with the sign
      with("\tgross=1234.56\t", "\tgross=-0000000000001234.56\t"),  // 17 with the sign
      with("\tgross=1234.56\t", "\tgross=-.56\t"),
      with("\tgross=1234.56\t", "\tgross=+1.56\t"),
      with("\tgross=1234.56\t", "\tgross=1.5\t"),
      with("\tgross=1234.56\t", "\tgross=\t"),
      with("\tgross=1234.56\t", "\t\t"),
      with("\tgross=1234.56\t", "\tgross\t"),
      with("\tgross=1234.56\t", "\t=1234.56\t"),
      with("\ta1m=48\t", "\ta1m=-0\t"),
      with("\ta1m=48\t", "\ta1m=65536\t"),
      with("P\t1\tdate=2026-03-13\t", "P\t1\tdate=2026-13-13\t"),
      with("P\t1\t", "P\t01\t"),
      with("P\t1\t", "P\t2\t"),
      programs_apart,
      later_part,
      with("\tsp1=ui\t", "\t"),
      with("\tsp1=ui\t", "\tsp3.zz=1\tsp1=ui\t"),
      with("\tsp1=ui\t", "\tsp1=\t"),
      with("\tsp1.k=U\t", "\tsp1.k=UI\t"),
      with("\tsp2.s=P\t", "\tsp2.s=Q\t"),
      with("\tsp2.te=", "\tsp2.te=x"),
      damaged,
      full.substr(0, full.size() - 3) + "X\r\n",
      full.substr(0, full.size() - 2),  // without its line end
  };
  for (const std::string& text : lines) {
    SCOPED_TRACE(text);
    JournalFields fields;
    JournalEvent split;
    std::string want = ParseJournalLine(text, fields);
    if (want.empty()) want = DecodeJournalEvent(fields, split);
    JournalEntry entry;
    JournalFields room;
    EXPECT_EQ(ReadJournalLine(text, entry, room), want);
    if (!want.empty()) continue;
    EXPECT_EQ(entry.Event, split);
    EXPECT_EQ(entry.Id, fields.Checksum);
    JournalEntry keyed;
    keyed.Event = split;
    SetEntryKey(keyed);
    EXPECT_EQ(entry.Key, keyed.Key);
    EXPECT_EQ(entry.KeyHash, keyed.KeyHash);
  }
  // The lines as written are read the quick way (and not only the slow one).
  for (const std::string& text :
       {lines[0], lines[1], lines[2], lines[7], lines[8], lines[9], programs_apart, later_part}) {
    PaycheckEvent e;
    uint32_t id = 0;
    EXPECT_TRUE(DecodePaycheckLine(std::string_view(text).substr(0, text.size() - 2), e, id))
        << text;
  }
  // The programs by their number, in its order; keys without the program's id refuse the line.
  JournalEntry read;
  JournalFields fields;
  ASSERT_EQ(ReadJournalLine(programs_apart, read, fields), "");
  const std::vector<PaycheckProgram>& programs = std::get<PaycheckEvent>(read.Event).Programs;
  ASSERT_EQ(programs.size(), 3u);
  EXPECT_EQ(programs[0].EmployeeTaxable, 124456) << "no .te: all of the program's wages";
  EXPECT_EQ(programs[1].EmployerTaxable, 90000);
  EXPECT_EQ(programs[2].Id, "fl");
  EXPECT_EQ(programs[2].Kind, 'I');
  EXPECT_EQ(ReadJournalLine(with("\tsp1=ui\t", "\t"), read, fields),
            "a state program without its id (sp1)");
  EXPECT_EQ(ReadJournalLine(with("\tsp1=ui\t", "\tsp3.zz=1\tsp1=ui\t"), read, fields),
            "a state program without its id (sp3)");
  // The slot of an earlier line is no part of the next one.
  JournalEntry reused;
  JournalFields room;
  ASSERT_EQ(ReadJournalLine(full, reused, room), "");
  const std::string plain = JournalLine(test::SamplePaycheck({2026, 1, 2}, "", "Bo Yu", 0));
  ASSERT_EQ(ReadJournalLine(plain, reused, room), "");
  EXPECT_EQ(std::get<PaycheckEvent>(reused.Event),
            test::SamplePaycheck({2026, 1, 2}, "", "Bo Yu", 0));
}

TEST(JournalEventsTest, DatesOfTheDataFilesAndOfTheJournal) {
  struct Case {
    std::string text;
    bool ok;
    Date date;
  } record_dates[] = {
      {"01/09/26", true, {2026, 1, 9}},  {"12/31/99", true, {1999, 12, 31}},
      {"02/29/80", true, {1980, 2, 29}}, {"02/29/81", false, {}},
      {"13/01/26", false, {}},           {"1/9/26  ", false, {}},
      {"        ", false, {}},           {std::string("01/09/26\0\0", 10), true, {2026, 1, 9}},
  };
  for (const Case& c : record_dates) {
    Date d{};
    EXPECT_EQ(ParseRecordDate(c.text, d), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(d, c.date) << c.text;
    }
  }
  Date d{};
  EXPECT_TRUE(ParseIsoDate("2028-02-29", d));
  EXPECT_EQ(IsoDate(d), "2028-02-29");
  EXPECT_FALSE(ParseIsoDate("2026-02-29", d));
  EXPECT_FALSE(ParseIsoDate("2026-2-28 ", d));
}

TEST(JournalEventsTest, EmployeesAreKeyedBySsnDigitsOrName) {
  EXPECT_EQ(EmployeeKey("123-45-6789", "Ann"), "123456789");
  EXPECT_EQ(EmployeeKey("123.45.6789 ", "Someone Else"), "123456789");
  EXPECT_EQ(EmployeeKey("   ", " ann lee  "), "name:ANN LEE");
  EXPECT_EQ(MaskedSsn("123-45-6789"), "XXX-XX-6789");
  EXPECT_EQ(MaskedSsn("12"), "XXX-XX-????");
  EXPECT_EQ(MaskedSsn(""), "");
}

// Short texts are the same exactly when their texts are, whatever they held before.
TEST(JournalEventsTest, ShortTextsAreTheSameWhenTheirTextsAre) {
  ShortText reused("PA-LONG-TABLE-CODE");
  reused.Assign("AB");
  const struct {
    ShortText a, b;
    bool same;
  } cases[] = {
      {ShortText("AB"), ShortText("AB"), true},
      {reused, ShortText("AB"), true},
      {ShortText(""), ShortText(), true},
      {ShortText("0123456789ABCDEFGH"), ShortText("0123456789ABCDE"), true},  // both cut to 15
      {ShortText("AB"), ShortText("ABC"), false},
      {ShortText("AB"), ShortText("AC"), false},
      {ShortText(std::string_view("A\0", 2)), ShortText("A"), false},
      {ShortText("0123456789ABCDE"), ShortText("0123456789ABCDX"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.same) << c.a << " / " << c.b;
    EXPECT_EQ(c.a == c.b, c.a.View() == c.b.View()) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace wl
