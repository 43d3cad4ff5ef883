// The company's settings for a state (WAGELINE.STX) as the state programs of its tax module see
// them, and the settings a state starts with when the company adds it.
#pragma once

#include <string_view>

#include "data/state_settings.h"
#include "tax/state_programs.h"

namespace wl {

// The choices of the settings' programs, the employer's size and claim. A program of the module
// that the settings do not name is not taken; an employer rate that is not a percentage is
// ignored (the state's rate applies).
CompanyPrograms CompanyProgramsFor(const StateSetting& setting);

// A newly added state: its unemployment wage base as the module ships it, and every program of
// the module taken (each is required by the state's law; a company may then leave one out, or
// name a private plan).
StateSetting NewStateSetting(std::string_view state, const StateProgramSet& programs);

}  // namespace wl
