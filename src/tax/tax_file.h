// WAGELINE.DAT as bytes on the host: building it from modules, reading its header and directory,
// and checking every module in it. The tools and tests use these; the program itself reads the
// file through DOS (tax_modules.h).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tax/tax_table.h"

namespace wl {

struct TaxFileEntry {
  std::string Code;        // two characters
  uint16_t EntryWord = 1;  // not 0: an entry with word 0 can never be loaded
  std::vector<uint8_t> Module;
};

// The file's bytes: the header with `edition` and the largest module's size as TableBlockSize,
// the directory in the order given (unused slots zero), then each module after the directory.
// Returns an empty vector and sets `error` when the entries cannot form a tax file.
std::vector<uint8_t> BuildTaxFile(std::string_view edition,
                                  const std::vector<TaxFileEntry>& entries, std::string& error);

struct TaxDirectoryEntry {
  int Slot = 0;      // 0 to 79
  std::string Code;  // the two bytes as stored
  uint16_t EntryWord = 0;
  uint32_t CodeOffset = 0;
  uint16_t CodeSize = 0;
};

struct TaxFileInfo {
  std::string Edition;  // header bytes 0 to 3
  uint16_t TableBlockSize = 0;
  std::vector<TaxDirectoryEntry> Entries;  // slot 0, then the slots whose code has no zero byte
};

// False, with `error` set, when the bytes are too short for the header and directory.
bool ReadTaxFileInfo(std::span<const uint8_t> file, TaxFileInfo& info, std::string& error);

struct TaxFileProblem {
  bool Fatal = true;  // false: a warning that leaves the file usable
  int Slot = -1;      // -1: the file as a whole
  std::string Code;
  std::string Message;
};

// Every problem of the file: its header and directory, each entry's place in the file and in
// its block, and each module's tables. Empty when the file is sound.
std::vector<TaxFileProblem> CheckTaxFile(std::span<const uint8_t> file);

// Reads `size` bytes at `offset` of the tax file into `out`; false when they cannot be read.
using TaxModuleReader =
    std::function<bool(uint32_t offset, uint16_t size, std::vector<uint8_t>& out)>;

// The fatal problems of one directory entry's module: where it lies in a file of `file_size`
// bytes, whether it fits a block of `table_block_size` bytes (the header's TableBlockSize), and
// its tables (DecodeTaxModule), read with `read` into `bytes` once their place is sound. Empty
// when the module can be loaded and run; `table` then holds it decoded. wltax check, the
// program's start-up (the federal module) and its table loading (each state or local module)
// judge a module by this one function.
std::vector<TaxFileProblem> CheckTaxModule(const TaxDirectoryEntry& e, uint32_t file_size,
                                           uint16_t table_block_size, const TaxModuleReader& read,
                                           std::vector<uint8_t>& bytes, TaxTable& table);
// The withholding of every state and local table of a file for one sample pay: the wages of one
// pay period, the federal table's withholding (single, one allowance), social security and
// Medicare of the same pay, and each table's own sample inputs from its description ("STATUS
// EXEMPTIONS [MISC]" for a state, "VALUE1 VALUE2" for a local table; a state without them is
// single with one exemption). A table that refuses its inputs gives its message instead.
struct SampleRow {
  std::string Code;
  TaxKind Kind = TaxKind::kStateBrackets;
  std::string Title;
  std::string Inputs;   // as used, for the listing
  int32_t Tax = 0;      // cents
  std::string Problem;  // the refusal, when the table refused its inputs
  // A state's programs on the same pay, every one of them taken, the first pay of the year, for
  // an employer of undisclosed size (the rule of the largest employers).
  std::vector<StateProgramLine> Programs;
};
struct SamplePay {
  int PeriodIndex = 2;  // D W B S M Q Y: biweekly
  int32_t Wages = 200000;
  int32_t PayDate = 20261231;
};
std::vector<SampleRow> SampleWithholding(std::span<const uint8_t> file, const SamplePay& pay);

// A code for messages: printable characters as they are, others as <xx>.
std::string PrintableCode(std::string_view code);

}  // namespace wl
