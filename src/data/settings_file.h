// WAGELINE.SET: one 250-byte CompanySettings record at byte 0.
#pragma once

#include "data/records.h"
#include "platform/dos.h"

namespace wl {

inline constexpr const char* kSettingsFileName = "WAGELINE.SET";

// Whether WAGELINE.SET exists and holds something: an empty file counts as missing.
bool SettingsExist(Dos& dos);
// Reads the record. A file shorter than 250 bytes is read as far as it goes, the rest blank.
// False when the file cannot be opened or read (the buffer is then all blank).
bool ReadSettings(Dos& dos, CompanySettings& settings);
// Writes the 250 bytes at byte 0 (creating the file if absent); bytes that an older, longer file
// holds beyond byte 249 stay. The file is replaced whole through a temporary file, so a failure
// leaves the old file or none. False when it could not be written.
bool WriteSettings(Dos& dos, const CompanySettings& settings);
// The values Set Up Company starts with when the file does not exist: blank, "G" and "Y".
CompanySettings DefaultSettings();

}  // namespace wl
