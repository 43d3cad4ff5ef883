// Test support for the tax tests: tax files with arbitrary directories, simple modules, a
// machine with a parameter block, and the shipped tables built from their sources.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/settings_file.h"
#include "support/test_machine.h"
#include "tax/compute_pay.h"
#include "tax/tax_file.h"
#include "tax/tax_modules.h"
#include "tax/tax_source.h"
#include "tax/tax_table.h"
#include "ui/screen.h"

namespace wl::taxtest {

// Rates are millionths of the base: 62000 is 6.2 %.
constexpr uint32_t kHundredPercent = kRateScale;

// One directory entry of a hand-made tax file. The module bytes are placed after the
// directory; `offset` and `size` replace what the directory says about them.
struct RawEntry {
  RawEntry(std::string c, uint16_t w, std::vector<uint8_t> m,
           std::optional<uint32_t> off = std::nullopt, std::optional<uint16_t> sz = std::nullopt)
      : code(std::move(c)), word(w), module(std::move(m)), offset(off), size(sz) {}
  std::string code;
  uint16_t word = 1;
  std::vector<uint8_t> module;
  std::optional<uint32_t> offset;
  std::optional<uint16_t> size;
};

inline std::vector<uint8_t> RawTaxFile(const std::vector<RawEntry>& entries,
                                       std::optional<uint16_t> table_block_size = std::nullopt,
                                       const std::string& edition = "TEST") {
  std::vector<uint8_t> file(kTaxDirectoryEnd, 0);
  for (std::size_t i = 0; i < 4; ++i) file[i] = static_cast<uint8_t>(edition[i]);
  uint16_t largest = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RawEntry& e = entries[i];
    std::size_t at = kTaxHeaderSize + i * kTaxEntrySize;
    uint32_t offset = e.offset.value_or(static_cast<uint32_t>(file.size()));
    uint16_t size = e.size.value_or(static_cast<uint16_t>(e.module.size()));
    largest = std::max(largest, size);
    file[at] = static_cast<uint8_t>(e.code[0]);
    file[at + 1] = static_cast<uint8_t>(e.code[1]);
    file[at + 2] = static_cast<uint8_t>(e.word);
    file[at + 3] = static_cast<uint8_t>(e.word >> 8);
    for (int b = 0; b < 4; ++b) file[at + 4 + b] = static_cast<uint8_t>(offset >> (8 * b));
    file[at + 8] = static_cast<uint8_t>(size);
    file[at + 9] = static_cast<uint8_t>(size >> 8);
    file.insert(file.end(), e.module.begin(), e.module.end());
  }
  uint16_t block = table_block_size.value_or(largest);
  file[14] = static_cast<uint8_t>(block);
  file[15] = static_cast<uint8_t>(block >> 8);
  return file;
}

inline TaxSchedule FlatSchedule(uint32_t rate) {
  TaxSchedule s;
  s.Count = 1;
  s.Rows[0] = {0, 0, rate};
  return s;
}

// A federal module: a flat income tax rate with no allowance, social security with a wage
// base (0: none) and Medicare with an additional rate above a threshold.
inline TaxTable FederalTable(uint32_t income_rate, uint32_t ss_rate, int32_t ss_base,
                             uint32_t mcare_rate, uint32_t addl_rate = 0, int32_t threshold = 0) {
  TaxTable t;
  t.Kind = TaxKind::kFederal;
  t.SocialSecurityRate = ss_rate;
  t.SocialSecurityWageBase = ss_base;
  t.MedicareRate = mcare_rate;
  t.AdditionalMedicareRate = addl_rate;
  t.AdditionalMedicareThreshold = threshold;
  t.Schedules.fill(FlatSchedule(income_rate));
  return t;
}

// Every federal result is the wages of its call (FedTax plus FedExtra): the module shows what
// each call was given.
inline TaxTable EchoFederal() {
  return FederalTable(kHundredPercent, kHundredPercent, 0, kHundredPercent);
}

inline TaxTable FlatState(uint32_t rate) {
  TaxTable t;
  t.Kind = TaxKind::kStateBrackets;
  t.Schedules.fill(FlatSchedule(rate));
  return t;
}

inline TaxTable LocalRateTable(uint32_t rate, int32_t exemption = 0) {
  TaxTable t;
  t.Kind = TaxKind::kLocalRate;
  t.Rate = rate;
  t.Exemption = exemption;
  return t;
}

inline std::vector<uint8_t> Module(const TaxTable& t) { return EncodeTaxModule(t); }

// What the decoder says of `module` with its byte `at` set to `value` (empty when it takes it).
inline std::string DecodeDamaged(std::vector<uint8_t> module, std::size_t at, uint8_t value) {
  module.at(at) = value;
  TaxTable t;
  return std::string(DecodeTaxModule(module, t));
}

inline std::string AsString(const std::vector<uint8_t>& b) {
  return std::string(b.begin(), b.end());
}

// A table source that is refused: on which line of "t.txt" (0: the file as a whole) and why.
inline void ExpectSourceRefused(const std::string& text, int line, const std::string& message) {
  TaxSource out;
  SourceError error;
  ASSERT_FALSE(ParseTaxSource(text, "t.txt", out, error));
  EXPECT_EQ(error.File, "t.txt");
  EXPECT_EQ(error.Line, line) << error.Text();
  EXPECT_NE(error.Message.find(message), std::string::npos) << error.Text();
}

inline std::filesystem::path ShippedSources() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "taxtables" /
         "2026";
}

// The shipped WAGELINE.DAT, built from taxtables/2026.
inline std::vector<uint8_t> ShippedTaxFile() {
  std::vector<uint8_t> bytes;
  SourceError error;
  EXPECT_TRUE(BuildTaxFileFromSources(ShippedSources(), bytes, error)) << error.Text();
  return bytes;
}

// The modules of the shipped WAGELINE.DAT by code, decoded once.
inline const std::map<std::string, TaxTable>& ShippedTables() {
  static const std::map<std::string, TaxTable> tables = [] {
    std::map<std::string, TaxTable> out;
    std::vector<uint8_t> file = ShippedTaxFile();
    TaxFileInfo info;
    std::string error;
    EXPECT_TRUE(ReadTaxFileInfo(file, info, error)) << error;
    for (const TaxDirectoryEntry& e : info.Entries) {
      TaxTable t;
      EXPECT_EQ(DecodeTaxModule(std::span(file).subspan(e.CodeOffset, e.CodeSize), t), "")
          << e.Code;
      out[e.Code] = t;
    }
    return out;
  }();
  return tables;
}

// A machine with a tax file on drive C: and a parameter block in a block of its own.
struct TaxMachine {
  test::TestMachine t;
  TaxModules tax;

  TaxMachine() {
    auto block = t.m->dos().Allocate(kTaxParamAreaSize / 16 + 1);
    EXPECT_TRUE(block.ok());
    tax.ParamSeg = block.value;
    tax.ParamOff = 0;
  }
  Machine& m() { return *t.m; }
  void WriteTaxFile(const std::vector<uint8_t>& bytes) {
    t.WriteFile(kTaxFileName, AsString(bytes));
  }
  bool Load(const std::vector<uint8_t>& bytes) {
    WriteTaxFile(bytes);
    return static_cast<bool>(LoadTaxModules(m(), tax));
  }
  TaxParams Params() { return ParamsOf(m(), tax); }
  // Raw parameter block bytes, independent of the field table.
  uint32_t Raw32(uint16_t offset) {
    return m().mem().Peek32(tax.ParamSeg, static_cast<uint16_t>(tax.ParamOff + offset));
  }
  uint16_t Raw16(uint16_t offset) {
    return m().mem().Peek16(tax.ParamSeg, static_cast<uint16_t>(tax.ParamOff + offset));
  }
  std::string Block() {
    return m().mem().ReadBytes(Linear(tax.ParamSeg, tax.ParamOff), kTaxParamAreaSize);
  }
  void FillBlock(uint8_t v) {
    m().mem().Fill(Linear(tax.ParamSeg, tax.ParamOff), v, kTaxParamAreaSize);
  }
  // Puts module bytes at M:0100 of a block, as a load would.
  void PutModule(uint16_t block, const std::vector<uint8_t>& bytes) {
    m().mem().CopyIn(Linear(static_cast<uint16_t>(block + 16), 0x0100), bytes.data(), bytes.size());
  }
  // The bytes loaded at M:0100 of a block.
  std::vector<uint8_t> ModuleBytes(uint16_t block, std::size_t n) {
    std::vector<uint8_t> out(n);
    m().mem().CopyOut(Linear(static_cast<uint16_t>(block + 16), 0x0100), out.data(), n);
    return out;
  }
};

// One employee paid through ComputePay with the shipped tables: the machine, the screen the
// summary is drawn on, the Compute Payroll entries, the record, the company and the result.
struct ShippedPayRig {
  TaxMachine x;
  TextScreen screen{x.m()};
  FormSlots entries{};
  EmployeeRecord e = TemplateRecord();
  CompanySettings s = DefaultSettings();
  PayResult r;

  ShippedPayRig() {
    DetectVideo(screen);
    EXPECT_TRUE(x.Load(ShippedTaxFile()));
  }
  PayContext Context() { return PayContext{x.m(), screen, x.tax, entries, e, s, r}; }
};

}  // namespace wl::taxtest
