#include "data/settings_file.h"

#include <algorithm>

namespace wl {

bool SettingsExist(Dos& dos) { return dos.Exists(kSettingsFileName); }

bool ReadSettings(Dos& dos, CompanySettings& settings) {
  settings.bytes.fill(' ');
  auto h = dos.Open(kSettingsFileName, OpenMode::kRead);
  if (!h) return false;
  auto r = dos.Read(h.value, settings.Span());
  dos.Close(h.value);
  if (!r) {
    settings.bytes.fill(' ');
    return false;
  }
  // A short file is read as far as it goes; the rest stays blank.
  std::fill(settings.bytes.begin() + r.value, settings.bytes.end(), ' ');
  return true;
}

bool WriteSettings(Dos& dos, const CompanySettings& settings) {
  DosResult<uint16_t> h = dos.Open(kSettingsFileName, OpenMode::kReadWrite);
  if (!h && h.error == DosError::kFileNotFound) h = dos.Create(kSettingsFileName);
  if (!h) return false;
  auto w = dos.Write(h.value, settings.Span());
  bool ok = w.ok() && w.value == kSettingsRecordSize;
  if (ok) ok = dos.Commit(h.value) == DosError::kNone;
  if (dos.Close(h.value) != DosError::kNone) ok = false;
  return ok;
}

CompanySettings DefaultSettings() {
  CompanySettings s;
  s.bytes.fill(' ');
  s.Set(SettingsField::SdiBasis, "G");
  s.Set(SettingsField::VoucherChecks, "Y");
  return s;
}

}  // namespace wl
