// The shared table of form fields: 56 slots, each a label (FieldSpec + caption) and a value.
// Every data-entry screen edits a contiguous range of them; nested screens use disjoint ranges.
#pragma once

#include <array>
#include <string>

namespace wl {

struct FormField {
  std::string label;
  std::string value;
};

constexpr int kFormSlotCount = 56;
using FormSlots = std::array<FormField, kFormSlotCount>;

}  // namespace wl
