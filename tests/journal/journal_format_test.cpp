// The journal's line format: what a line holds, that a damaged line is recognised whatever part
// of it is damaged, and the strict reading of amounts.
#include "journal/journal_format.h"

#include <gtest/gtest.h>

#include <string>

namespace wl {
namespace {

TEST(Crc32Test, KnownValuesAndContinuation) {
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);  // the standard check value
  EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  EXPECT_EQ(Crc32("6789", Crc32("12345")), 0xCBF43926u);
}

// The folded CRC of long texts equals the byte-wise one, whatever the length (every remainder
// of the 64- and 16-byte steps), the place in memory and the CRC it continues from.
TEST(Crc32Test, FoldedEqualsBytewiseForEveryLengthAndStart) {
  std::string data(4200, '\0');
  uint32_t seed = 12345;
  for (char& c : data) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  for (std::size_t n = 0; n <= 1100; ++n)
    for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{7}})
      for (uint32_t from : {0u, 0xFFFFFFFFu, 0x12345678u}) {
        const std::string_view part(data.data() + at, n);
        ASSERT_EQ(Crc32(part, from), Crc32Bytewise(part, from)) << n << " at " << at;
      }
  EXPECT_EQ(Crc32(data), Crc32Bytewise(data));
  EXPECT_EQ(Crc32(std::string(100, 'a')), 0xAF707A64u);  // a check value of its own
}

// The CRC of two parts put together, from the CRC of each, is the CRC of the whole.
TEST(Crc32Test, TwoPartsCombineIntoTheWhole) {
  std::string data(3000, '\0');
  uint32_t seed = 7;
  for (char& c : data) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  for (std::size_t cut :
       {std::size_t{0}, std::size_t{1}, std::size_t{8}, std::size_t{63}, std::size_t{64},
        std::size_t{1000}, std::size_t{2999}, std::size_t{3000}}) {
    const std::string_view a(data.data(), cut), b(data.data() + cut, data.size() - cut);
    EXPECT_EQ(Crc32Combine(Crc32(a), Crc32(b), b.size()), Crc32(data)) << cut;
  }
  EXPECT_EQ(Crc32Combine(Crc32("12345"), Crc32("6789"), 4), 0xCBF43926u);
}

TEST(JournalLineTest, LineHoldsKindVersionFieldsAndChecksum) {
  JournalLineWriter w('P');
  w.Text("name", "Ann Lee  ").Amount("gross", 40000).Amount("fwh", 0).Amount("net", 0, true);
  w.TextIfSet("memo", "   ").Number("n", -3);
  const std::string line = w.Finish();
  ASSERT_EQ(line.substr(line.size() - 2), "\r\n");
  const std::string body = line.substr(0, line.size() - 10);
  EXPECT_EQ(body, "P\t1\tname=Ann Lee\tgross=400.00\tnet=0.00\tn=-3\t")
      << "trailing blanks dropped, a zero amount and an empty text left out unless asked for";
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", Crc32(body));
  EXPECT_EQ(line.substr(body.size(), 8), crc);

  JournalFields f;
  const std::string without_end = line.substr(0, line.size() - 2);
  ASSERT_EQ(ParseJournalLine(without_end, f), "");
  EXPECT_EQ(f.Kind, 'P');
  EXPECT_EQ(f.Version, 1);
  EXPECT_EQ(f.Get("name"), "Ann Lee");
  EXPECT_EQ(f.Get("gross"), "400.00");
  EXPECT_TRUE(f.Has("net"));
  EXPECT_FALSE(f.Has("fwh"));
  EXPECT_EQ(f.Get("fwh"), "");
}

TEST(JournalLineTest, ControlBytesInValuesCannotSplitALine) {
  JournalLineWriter w('H');
  w.Text("name", std::string("A\tB\r\nC\x7f\x01", 8)).Text("x", "\x82t\xe9");  // CP437 kept
  const std::string line = w.Finish();
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  JournalFields f;
  ASSERT_EQ(ParseJournalLine(line, f), "") << "a CR before the LF is part of the line end";
  EXPECT_EQ(f.Get("name"), "A B  C");
  EXPECT_EQ(f.Get("x"), "\x82t\xe9");
}

// Every kind of damage is recognised; the line is never read.
TEST(JournalLineTest, DamagedLinesAreRecognised) {
  const std::string good = JournalLineWriter('P').Text("name", "Ann").Amount("gross", 1).Finish();
  const std::string body = good.substr(0, good.size() - 2);
  auto with_crc = [](std::string b) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", Crc32(b));
    return b + crc;
  };
  struct Case {
    std::string name;
    std::string line;
    std::string reason;
  } cases[] = {
      {"one byte changed", std::string(body).replace(9, 1, "B"), "checksum does not match"},
      {"cut in the middle", body.substr(0, 12), "no checksum at the end of the line"},
      {"checksum cut short", body.substr(0, body.size() - 1), "no checksum at the end of the line"},
      {"checksum not hex", body.substr(0, body.size() - 1) + "g",
       "no checksum at the end of the line"},
      {"empty", "", "no checksum at the end of the line"},
      {"no kind", with_crc("\t1\tname=Ann\t"), "no kind letter"},
      {"two-letter kind", with_crc("PX\t1\tname=Ann\t"), "no kind letter"},
      {"no version", with_crc("P\t\tname=Ann\t"), "no format version"},
      {"version zero", with_crc("P\t0\tname=Ann\t"), "no format version"},
      {"field without a name", with_crc("P\t1\t=Ann\t"), "a field without a name"},
      {"field without =", with_crc("P\t1\tname\t"), "a field without a name"},
  };
  for (const Case& c : cases) {
    JournalFields f;
    EXPECT_EQ(ParseJournalLine(c.line, f), c.reason) << c.name;
  }
}

TEST(JournalLineTest, LaterVersionsAreParsedForTheCallerToRefuse) {
  JournalFields f;
  ASSERT_EQ(ParseJournalLine(JournalLineWriter('P', 7).Text("a", "b").Finish(), f), "");
  EXPECT_EQ(f.Version, 7);
}

TEST(ParseAmountTest, OnlyWhatTheWriterWrites) {
  struct Case {
    std::string text;
    bool ok;
    int64_t cents;
  } cases[] = {
      {"0.00", true, 0},
      {"0.05", true, 5},
      {"-0.05", true, -5},
      {"1234.56", true, 123456},
      {"-40.00", true, -4000},
      {"21474836.47", true, 2147483647},
      {"", false, 0},
      {"1", false, 0},
      {"1.5", false, 0},
      {".50", false, 0},
      {"-.50", false, 0},
      {"1,000.00", false, 0},
      {"1.5a", false, 0},
      {" 1.00", false, 0},
      {"1.00 ", false, 0},
      {"--1.00", false, 0},
      {"1.-5", false, 0},
      {"99999999999999999.00", false, 0},
      {"+1.00", false, 0},
      {"1.000", false, 0},
      {"9999999999999999.99", true, 999999999999999999},  // 16 digits before the point
      {"-999999999999999.99", true, -99999999999999999},  // 15 and the sign
      {"-9999999999999999.99", false, 0},
      {"0000000000000001.00", true, 100},
      {"00000000000000001.00", false, 0},
  };
  for (const Case& c : cases) {
    int64_t v = -1;
    EXPECT_EQ(ParseAmount(c.text, v), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_EQ(v, c.cents) << c.text;
    }
  }
}

}  // namespace
}  // namespace wl
