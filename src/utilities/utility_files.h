// File helpers shared by the two utilities: whole-or-nothing reads and writes over DOS handles.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/dos.h"

namespace wl {

// Opens the file, creating it empty when it does not exist (a random-access open).
DosResult<uint16_t> OpenOrCreate(Dos& dos, std::string_view name, OpenMode mode);
// Reads exactly dst.size() bytes at `pos`; false on an error or a short read.
bool ReadAt(Dos& dos, uint16_t handle, uint32_t pos, std::span<uint8_t> dst);
// Writes all of src at `pos`; false on an error or a short write (a full disk). Writing nothing
// leaves the file as it is.
bool WriteAt(Dos& dos, uint16_t handle, uint32_t pos, std::span<const uint8_t> src);
// Sets the file's length to `length` (a write of zero bytes there).
bool Shorten(Dos& dos, uint16_t handle, uint32_t length);
// Closes the handle if one is open and forgets it.
void CloseHandle(Dos& dos, std::optional<uint16_t>& handle);

}  // namespace wl
