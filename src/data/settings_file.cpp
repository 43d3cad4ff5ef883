#include "data/settings_file.h"

#include <algorithm>
#include <span>
#include <vector>

#include "platform/dos_files.h"

namespace wl {

bool SettingsExist(Dos& dos) {
  // An empty file is what a first save that failed used to leave: it holds no settings.
  auto found = dos.Find(kSettingsFileName);
  return found.ok() && found.value.size > 0;
}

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
  // The record replaces the first 250 bytes of what the file holds; an older, longer file keeps
  // the rest. The whole file is then written through a temporary one, so that a full disk or a
  // failing drive leaves the old file (or none), never a part of the new one.
  std::vector<uint8_t> bytes(settings.bytes.begin(), settings.bytes.end());
  auto h = dos.Open(kSettingsFileName, OpenMode::kRead);
  if (!h && h.error != DosError::kFileNotFound) return false;
  if (h) {
    auto size = dos.FileSize(h.value);
    bool ok = size.ok();
    if (ok && size.value > kSettingsRecordSize) {
      bytes.resize(size.value);
      ok = dos.Seek(h.value, static_cast<int32_t>(kSettingsRecordSize), SeekFrom::kStart).ok();
      for (std::size_t done = kSettingsRecordSize; ok && done < bytes.size();) {
        auto r = dos.Read(h.value, std::span<uint8_t>(bytes).subspan(done));
        ok = r.ok() && r.value > 0;
        if (ok) done += r.value;
      }
    }
    dos.Close(h.value);
    if (!ok) return false;
  }
  return WriteWholeFile(dos, kSettingsFileName, bytes);
}

CompanySettings DefaultSettings() {
  CompanySettings s;
  s.bytes.fill(' ');
  s.Set(SettingsField::SdiBasis, "G");
  s.Set(SettingsField::VoucherChecks, "Y");
  return s;
}

}  // namespace wl
