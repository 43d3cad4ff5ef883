// The readable sources of the shipped tax tables: one text file per table and a manifest that
// names the tables in directory order (format in docs/tax-modules.md). Every number is checked
// for its form and range; an error names the file and the line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tax/tax_table.h"

namespace wl {

inline constexpr const char* kTaxManifestName = "manifest.txt";

struct TaxSource {
  std::string Code;
  uint16_t EntryWord = 1;
  TaxTable Table;
  TaxModuleInfo Info;  // placed after the module's tables
};

struct TaxManifest {
  std::string Edition;
  struct Table {
    std::string File;
    int Line = 0;
  };
  std::vector<Table> Tables;
  std::vector<Table> Parts;  // the state program files, attached to the tables by code
};

struct SourceError {
  std::string File;
  int Line = 0;  // 0: the file as a whole
  std::string Message;
  std::string Text() const;  // "file:line: message"
};

// A source line split into words, without its comment (the table, manifest and part sources).
struct SourceLine {
  int number = 0;
  std::vector<std::string_view> words;
};
// Splits the text into lines of words; false when the file is larger than 64 KiB, or a line is
// longer than 256 characters or holds a character other than printable ASCII, a blank or a tab.
bool SplitSourceLines(std::string_view text, std::string_view file, std::vector<SourceLine>& lines,
                      SourceError& error);
// The text of a line from its n-th word to its last.
std::string_view SourceRest(const SourceLine& l, std::size_t n);

bool ParseTaxSource(std::string_view text, std::string_view file, TaxSource& out,
                    SourceError& error);
bool ParseTaxManifest(std::string_view text, std::string_view file, TaxManifest& out,
                      SourceError& error);
// Reads the manifest of `dir` and every table it names, and builds the tax file's bytes.
bool BuildTaxFileFromSources(const std::filesystem::path& dir, std::vector<uint8_t>& out,
                             SourceError& error);

// Number forms of the sources. Amounts: dollars with up to two decimals, thousands optionally
// grouped with commas (184,500.00); rates: a percentage with up to four decimals and "%", at
// most 100 %. False when the text is not of that form or out of range.
bool ParseSourceAmount(std::string_view text, int32_t& cents);
bool ParseSourceRate(std::string_view text, uint32_t& millionths);

}  // namespace wl
