// The shared table of form fields: 103 slots, each a label (FieldSpec + caption) and a value.
// Every data-entry screen edits a contiguous range of them; nested screens use disjoint ranges.
// Slots 0 to 55 are those of the described screens; 56 to 60 belong to the Form W-4 sub-screen
// of Edit Employee, 61 to 80 to its pre-tax deductions sub-screen, 81 to 90 to its state
// certificate sub-screen, 91 to 94 to its overtime and tips sub-screen and 95 to 102 to its
// window of each tax's wages, whose own ranges would otherwise leave no room for them.
#pragma once

#include <array>
#include <string>

namespace wl {

struct FormField {
  std::string label;
  std::string value;
};

constexpr int kFormSlotCount = 103;
using FormSlots = std::array<FormField, kFormSlotCount>;

}  // namespace wl
