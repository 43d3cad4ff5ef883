// The tax module file and the module calls: loading the two blocks, finding and switching
// tables, and what a call may touch in the parameter block.
#include "tax/tax_modules.h"

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tax_test_support.h"

namespace wl {
namespace {

using taxtest::FederalTable;
using taxtest::FlatState;
using taxtest::LocalRateTable;
using taxtest::Module;
using taxtest::RawEntry;
using taxtest::RawTaxFile;
using taxtest::TaxMachine;

uint16_t BlockParagraphs(Dos& dos, uint16_t block) {
  for (const Dos::Block& b : dos.Blocks()) {
    if (b.mcb + 1 == block) return b.paragraphs;
  }
  return 0;
}

std::size_t UsedBlocks(Dos& dos) {
  std::size_t n = 0;
  for (const Dos::Block& b : dos.Blocks()) n += b.owner != 0;
  return n;
}

TEST(LoadTaxModules, LoadsTheFederalModuleAndReservesTheTableBlock) {
  TaxMachine x;
  std::vector<uint8_t> fed = Module(FederalTable(100000, 62000, 0, 14500));
  ASSERT_TRUE(x.Load(RawTaxFile({{"US", 1, fed}}, 300, "2026")));

  EXPECT_EQ(x.tax.TableEdition, "2026");
  EXPECT_EQ(x.tax.FederalCodeSize, fed.size());
  EXPECT_EQ(x.ModuleBytes(x.tax.FederalBlock, fed.size()), fed);
  // (n >> 4) + 1 paragraphs for n = CodeSize + 512 and TableBlockSize + 512.
  EXPECT_EQ(BlockParagraphs(x.m().dos(), x.tax.FederalBlock), ((fed.size() + 512) >> 4) + 1);
  EXPECT_EQ(BlockParagraphs(x.m().dos(), x.tax.TableBlock), ((300 + 512) >> 4) + 1);
  EXPECT_EQ(x.tax.TableBlockBytes, 300);
  EXPECT_TRUE(x.tax.LoadedTableCode.empty());
  EXPECT_EQ(x.tax.TableFound, 0);
}

TEST(LoadTaxModules, RefusesWhatCannotBeLoadedAndKeepsNoBlock) {
  std::vector<uint8_t> fed = Module(FederalTable(100000, 62000, 0, 14500));
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::optional<uint32_t> memory_limit;
  };
  std::vector<uint8_t> short_file = RawTaxFile({{"US", 1, fed}});
  short_file.resize(25);
  std::vector<uint8_t> short_directory = RawTaxFile({{"US", 1, fed}});
  short_directory.resize(815);
  // The federal module damaged in each part of it: the signature, the format version, the kind,
  // the body's size and a rate inside the body.
  auto damaged = [&fed](std::size_t at, uint8_t value) {
    std::vector<uint8_t> m = fed;
    m[at] = value;
    return RawTaxFile({{"US", 1, m}});
  };
  std::vector<Case> cases = {
      {"no memory for the table block", RawTaxFile({{"US", 1, fed}}, 300), 700},
      {"no memory for the federal block", RawTaxFile({{"US", 1, fed}}, 300), 64},
      {"a file shorter than header and first entry", short_file, std::nullopt},
      {"a file shorter than its directory", short_directory, std::nullopt},
      {"federal code beyond the end", RawTaxFile({{"US", 1, fed, 5000}}), std::nullopt},
      {"federal block request wrapping 16 bits", RawTaxFile({{"US", 1, fed, 816, 65100}}),
       std::nullopt},
      {"signature overwritten", damaged(0, 'X'), std::nullopt},
      {"format version 2", damaged(4, 2), std::nullopt},
      {"kind 0", damaged(5, 0), std::nullopt},
      {"kind 99", damaged(5, 99), std::nullopt},
      {"body size one byte short", damaged(6, static_cast<uint8_t>(fed[6] - 1)), std::nullopt},
      {"social security rate above 100 %", damaged(15, 0xFF), std::nullopt},
      {"a state module first", RawTaxFile({{"US", 1, Module(FlatState(10000))}}), std::nullopt},
      {"TableBlockSize smaller than the federal module",
       RawTaxFile({{"US", 1, fed}}, static_cast<uint16_t>(fed.size() - 1)), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TaxMachine x;
    std::size_t before = UsedBlocks(x.m().dos());
    x.m().dos().SetFreeMemoryLimit(c.memory_limit);
    EXPECT_FALSE(x.Load(c.file));
    EXPECT_EQ(UsedBlocks(x.m().dos()), before);
  }
  TaxMachine missing;
  EXPECT_FALSE(LoadTaxModules(missing.m(), missing.tax));
}

// One file with every kind of directory entry that a lookup can meet.
struct LookupFixture : ::testing::Test {
  TaxMachine x;
  std::vector<uint8_t> fed = Module(FederalTable(100000, 62000, 0, 14500));
  std::vector<uint8_t> pa1 = Module(FlatState(10000));
  std::vector<uint8_t> pa2 = Module(FlatState(20000));
  std::vector<uint8_t> local = Module(LocalRateTable(24000, 60000));
  void SetUp() override {
    uint16_t room = static_cast<uint16_t>(fed.size());
    ASSERT_TRUE(x.Load(RawTaxFile(
        {
            {"US", 1, fed},
            {"PA", 11, pa1},
            {"PA", 12, pa2},  // never reached: the first PA wins
            {"XX", 0, pa1},   // unusable, and ends the search
            {"XX", 14, pa2},
            {"BE", 15, pa1, 100000},                   // beyond the end of the file
            {"BG", 16, pa1, 816, uint16_t(room + 1)},  // larger than TableBlock's room
            {"07", 17, local},
            {"BS", 18, BadSignature()},
            {"BK", 19, UnknownKind()},
        },
        room)));
  }
  std::vector<uint8_t> BadSignature() const {
    std::vector<uint8_t> m = pa1;
    m[0] = 'X';
    return m;
  }
  std::vector<uint8_t> UnknownKind() const {
    std::vector<uint8_t> m = local;
    m[5] = 42;
    return m;
  }
};

TEST_F(LookupFixture, FindsTheFirstUsableEntryOfTheCode) {
  struct Case {
    std::string code;
    uint16_t found;
    const std::vector<uint8_t>* bytes;
  };
  std::vector<Case> cases = {
      {"PA", 11, &pa1},   {"US", 1, &fed},     {"07", 17, &local}, {"XX", 0, nullptr},
      {"BE", 0, nullptr}, {"BG", 0, nullptr},  {"ZZ", 0, nullptr}, {"pa", 0, nullptr},
      {"7", 0, nullptr},  {"PAX", 0, nullptr}, {"", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code \"" + c.code + "\"");
    x.tax.LoadedTableCode = "??";
    EXPECT_EQ(LoadTaxTable(x.m(), x.tax, c.code), c.found);
    EXPECT_EQ(x.tax.TableFound, c.found);
    if (c.bytes != nullptr) {
      EXPECT_EQ(x.tax.LoadedTableCode, c.code);
      EXPECT_EQ(x.tax.TableCodeSize, c.bytes->size());
      EXPECT_EQ(x.ModuleBytes(x.tax.TableBlock, c.bytes->size()), *c.bytes);
    } else {
      EXPECT_EQ(x.tax.LoadedTableCode, "");
    }
  }
}

// A code whose entry is found but whose module cannot be run is damaged: not found, as an
// unknown code is, but marked so that no caller takes its tax as 0.
TEST_F(LookupFixture, ADamagedModuleIsNotFoundAndMarked) {
  struct Case {
    std::string code;
    uint16_t found;
    bool damaged;
  } cases[] = {
      {"PA", 11, false}, {"BE", 0, true},  {"BG", 0, true},  {"BS", 0, true},
      {"BK", 0, true},   {"ZZ", 0, false}, {"XX", 0, false}, {"07", 17, false},
  };
  ASSERT_EQ(LoadTaxTable(x.m(), x.tax, "07"), 17);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(LoadTaxTable(x.m(), x.tax, c.code), c.found);
    EXPECT_EQ(x.tax.TableDamaged, c.damaged);
    if (c.damaged) {
      EXPECT_EQ(x.tax.LoadedTableCode, "");
      EXPECT_EQ(x.tax.TableCodeSize, 0);
    }
  }
  // A file that cannot be read at the moment is not a damaged module.
  std::filesystem::remove(x.t.File(kTaxFileName));
  EXPECT_EQ(LoadTaxTable(x.m(), x.tax, "BS"), 0);
  EXPECT_FALSE(x.tax.TableDamaged);
}

TEST_F(LookupFixture, AFailedLoadKeepsTheBytesButTheNextRequestReadsTheFileAgain) {
  ASSERT_EQ(LoadTaxTable(x.m(), x.tax, "PA"), 11);
  EXPECT_EQ(LoadTaxTable(x.m(), x.tax, "ZZ"), 0);
  EXPECT_EQ(x.tax.LoadedTableCode, "");
  EXPECT_EQ(x.ModuleBytes(x.tax.TableBlock, pa1.size()), pa1);

  // The file now holds another PA module; asking for PA again must read it.
  x.WriteTaxFile(RawTaxFile({{"US", 1, fed}, {"PA", 11, pa2}}, static_cast<uint16_t>(fed.size())));
  EXPECT_EQ(LoadTaxTable(x.m(), x.tax, "PA"), 11);
  EXPECT_EQ(x.ModuleBytes(x.tax.TableBlock, pa2.size()), pa2);
}

TEST_F(LookupFixture, AMissingFileIsNotFound) {
  ASSERT_EQ(LoadTaxTable(x.m(), x.tax, "PA"), 11);
  std::filesystem::remove(x.t.File(kTaxFileName));
  EXPECT_EQ(LoadTaxTable(x.m(), x.tax, "PA"), 0);
  EXPECT_EQ(x.tax.LoadedTableCode, "");
}

// A module that cannot answer a call writes 0 into the call's result field(s) and touches no
// other byte of the parameter block. Loading never puts a malformed module into a block, so the
// blocks are given their bytes by hand here.
TEST(CallTaxModule, AModuleThatCannotAnswerWritesOnlyZeroResults) {
  std::vector<uint8_t> state = Module(FlatState(10000));
  std::vector<uint8_t> truncated = state;
  truncated.pop_back();
  std::vector<uint8_t> garbage(40, 0xA5);
  std::vector<uint8_t> bad_version = state;
  bad_version[4] = 2;
  struct Case {
    const char* what;
    std::vector<uint8_t> federal;  // the module in FederalBlock
    std::vector<uint8_t> table;    // the module in TableBlock
    TaxCall call;
    std::vector<TaxField> results;
  };
  std::vector<Case> cases = {
      {"garbage federal module",
       garbage,
       state,
       TaxCall::kFederal,
       {TaxField::FedTax, TaxField::FicaTax, TaxField::McareTax}},
      {"state module as federal",
       state,
       state,
       TaxCall::kFederal,
       {TaxField::FedTax, TaxField::FicaTax, TaxField::McareTax}},
      {"truncated state module",
       Module(taxtest::EchoFederal()),
       truncated,
       TaxCall::kState,
       {TaxField::StateTax}},
      {"unknown format version",
       Module(taxtest::EchoFederal()),
       bad_version,
       TaxCall::kState,
       {TaxField::StateTax}},
      {"state module in a local call",
       Module(taxtest::EchoFederal()),
       state,
       TaxCall::kLocal,
       {TaxField::LocalTax}},
      {"federal module in a state call",
       Module(taxtest::EchoFederal()),
       Module(taxtest::EchoFederal()),
       TaxCall::kState,
       {TaxField::StateTax}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TaxMachine x;
    ASSERT_TRUE(
        x.Load(RawTaxFile({{"US", 1, Module(taxtest::EchoFederal())}, {"TB", 1, state}}, 400)));
    ASSERT_EQ(LoadTaxTable(x.m(), x.tax, "TB"), 1);
    ASSERT_LE(c.federal.size(), x.tax.FederalCodeSize);
    x.PutModule(x.tax.FederalBlock, c.federal);
    x.tax.FederalCodeSize = static_cast<uint16_t>(c.federal.size());
    x.PutModule(x.tax.TableBlock, c.table);
    x.tax.TableCodeSize = static_cast<uint16_t>(c.table.size());
    x.FillBlock(0x5A);
    std::string before = x.Block();
    // The bytes around the block stay too.
    uint8_t after_block = x.m().mem().Peek8(x.tax.ParamSeg, kTaxParamAreaSize);
    uint16_t block = c.call == TaxCall::kFederal ? x.tax.FederalBlock : x.tax.TableBlock;
    CallTaxModule(x.m(), x.tax, block, c.call);

    std::string expected = before;
    for (TaxField f : c.results) {
      for (int i = 0; i < Def(f).size; ++i) expected[Def(f).offset + i] = '\0';
    }
    EXPECT_EQ(x.Block(), expected);
    EXPECT_EQ(x.m().mem().Peek8(x.tax.ParamSeg, kTaxParamAreaSize), after_block);
  }
}

TEST(CallTaxModule, WithoutACallTheTableBlockAnswersByTheModulesKind) {
  TaxMachine x;
  ASSERT_TRUE(x.Load(RawTaxFile({{"US", 1, Module(taxtest::EchoFederal())},
                                 {"01", 1, Module(LocalRateTable(taxtest::kHundredPercent))},
                                 {"ST", 1, Module(FlatState(taxtest::kHundredPercent))}})));
  TaxParams p = x.Params();
  p.Set(TaxField::Wages, 12345);
  p.Set(TaxField::PeriodsPerYear, 52);
  ASSERT_EQ(LoadTaxTable(x.m(), x.tax, "01"), 1);
  CallTaxModule(x.m(), x.tax, x.tax.TableBlock);
  EXPECT_EQ(p.Get(TaxField::LocalTax), 12345);
  EXPECT_EQ(p.Get(TaxField::StateTax), 0);
  ASSERT_EQ(LoadTaxTable(x.m(), x.tax, "ST"), 1);
  CallTaxModule(x.m(), x.tax, x.tax.TableBlock);
  EXPECT_EQ(p.Get(TaxField::StateTax), 12345);
  CallTaxModule(x.m(), x.tax, x.tax.FederalBlock);
  EXPECT_EQ(p.Get(TaxField::FedTax), 12345);
}

TEST(TaxParams, FieldsLieAtTheirOffsetsAndFillTheBlock) {
  // Each field's bytes, in offset order, with the gaps that the calls zero or never touch.
  uint32_t next = 0;
  std::vector<std::pair<uint8_t, uint8_t>> gaps;
  for (const TaxFieldDef& d : kTaxFields) {
    if (d.offset > next)
      gaps.emplace_back(static_cast<uint8_t>(next), static_cast<uint8_t>(d.offset - next));
    EXPECT_GE(d.offset, next) << d.name;
    next = d.offset + d.size;
  }
  EXPECT_LE(next, kTaxParamAreaSize);
  EXPECT_EQ(Def(TaxField::LocalTax).offset + Def(TaxField::LocalTax).size, kTaxParamBlockSize)
      << "the described block ends with LocalTax; the extension follows it";
  // 36 to 39 are never written and 40, 41 are zeroed by the withholding call.
  std::vector<std::pair<uint8_t, uint8_t>> expected = {
      {16, 8}, {36, 6}, {46, 16}, {70, 6}, {82, 2}};
  EXPECT_EQ(gaps, expected);

  TaxMachine x;
  TaxParams p = x.Params();
  p.Set(TaxField::LocalTax, -2);
  EXPECT_EQ(x.Raw32(122), 0xFFFFFFFEu);
  EXPECT_EQ(p.Get(TaxField::LocalTax), -2);
  p.Set(TaxField::PeriodIndex, -1);  // a 16-bit field keeps the low 16 bits
  EXPECT_EQ(x.Raw16(0), 0xFFFF);
  EXPECT_EQ(p.Get(TaxField::PeriodIndex), 0xFFFF);
}

}  // namespace
}  // namespace wl
