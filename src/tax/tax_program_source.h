// The readable source of a state or local program table: the lines after `kind state-program`
// or `kind local-program` (syntax in docs/tax-modules.md). Names of tables and labels, numbers
// with their units and the order of the settings are checked line by line; Finish checks what
// only the whole program shows (every status and pay period served, every jump forward).
#pragma once

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tax/tax_program.h"

namespace wl {

class ProgramSourceParser {
 public:
  ProgramSourceParser(bool local, TaxProgram& out) : local_(local), out_(out) {}

  // Handles one line of words; `rest` is the text of the line after its first two words (for
  // hints). False, with `message` set, when the line is malformed or not a program setting.
  bool Line(std::span<const std::string_view> words, std::string_view rest, int number,
            std::string& message);
  // False, with `message` and the line it concerns (0: the table as a whole), when the program
  // as a whole is not sound.
  bool Finish(std::string& message, int& line);

 private:
  struct PendingJump {
    std::size_t step;
    std::string label;
    int line;
  };

  bool Header(std::span<const std::string_view> w, std::string_view rest, std::string& m);
  bool Rule(std::span<const std::string_view> w, ProgramInputRule& rule, int decimals,
            std::string& m);
  bool RuleValues(std::span<const std::string_view> w, ProgramInputRule& rule, int decimals,
                  std::string& m);
  bool TableLine(std::span<const std::string_view> w, std::string& m);
  bool ForLine(std::span<const std::string_view> w, std::string& m);
  bool RowLine(std::span<const std::string_view> w, std::string& m);
  bool StepLine(std::span<const std::string_view> w, int number, std::string& m);
  bool Operand(std::string_view word, ProgramOperand& o, std::string& m);
  bool Register(std::string_view word, uint8_t& r, std::string& m);
  bool Number(std::string_view word, ProgramUnit unit, int32_t& v, std::string& m);
  bool Masks(std::string_view statuses, std::string_view periods, uint8_t& status_mask,
             uint8_t& period_mask, std::string& m);
  bool NewName(std::string_view name, std::string& m);

  bool local_;
  TaxProgram& out_;
  bool body_started_ = false;  // a table or step seen: the header settings are closed
  std::set<std::string> header_seen_;
  std::map<std::string, int> tables_;  // name -> index
  std::map<std::string, std::size_t> labels_;
  std::vector<PendingJump> jumps_;
  int table_ = -1;            // the table whose variants and rows follow
  bool value_table_ = false;  // a `value` table: its `for` lines carry the value
  int variant_ = -1;
  std::vector<int> table_lines_;
};

// Numbers of the program sources: a decimal text with at most `decimals` decimals and an
// optional leading "-", as a whole number of 10^-decimals units. False when malformed or beyond
// 32 bits.
bool ParseScaledNumber(std::string_view text, int decimals, int32_t& out);

}  // namespace wl
