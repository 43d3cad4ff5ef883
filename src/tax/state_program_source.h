// The readable source of the state programs: files named by `part` lines of the manifest, each
// holding one or more `state XX` sections that become the programs part of the state table of
// that code (syntax in docs/tax-modules.md). Every number is checked for its form and range; an
// error names the file and the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tax/state_programs.h"
#include "tax/tax_source.h"

namespace wl {

struct StateProgramSection {
  std::string Code;  // the state table it belongs to
  int Line = 0;      // of its `state` line
  bool HasSuiBase = false;
  StateProgramSet Set;
  std::vector<int> ProgramLines;  // the `program` line of each program
};

bool ParseStateProgramPart(std::string_view text, std::string_view file,
                           std::vector<StateProgramSection>& out, SourceError& error);

// Adds the sections of one part file to the tables of their codes: each code must name a state
// table of the manifest; a state's unemployment base is given once, and its program ids are
// unique over every section that names it.
bool AttachStatePrograms(const std::vector<StateProgramSection>& sections, std::string_view file,
                         std::vector<TaxSource>& sources, SourceError& error);

}  // namespace wl
