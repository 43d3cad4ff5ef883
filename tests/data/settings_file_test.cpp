#include "data/settings_file.h"

#include <gtest/gtest.h>

#include <string>

#include "data/data_fixture.h"

namespace wl {
namespace {

using S = SettingsField;

struct SettingsFileTest : datatest::DataFixture {
  std::string FileText() const { return t.ReadFile(kSettingsFileName); }
  std::string Bytes(const CompanySettings& c) const {
    return std::string(c.bytes.begin(), c.bytes.end());
  }
};

// A first save that fails on a full disk must not leave a file behind: an empty or partial
// WAGELINE.SET would count as a company set up with blank settings.
TEST_F(SettingsFileTest, AFailedSaveLeavesTheOldFileOrNone) {
  CompanySettings fresh = DefaultSettings();
  fresh.Set(S::CompanyName, "New Co");
  CompanySettings old = DefaultSettings();
  old.Set(S::CompanyName, "Old Co");
  for (bool had_file : {false, true}) {
    for (uint64_t room : {uint64_t{0}, uint64_t{100}, uint64_t{249}}) {
      SCOPED_TRACE(std::string(had_file ? "over the old file" : "first save") + ", room " +
                   std::to_string(room));
      std::filesystem::remove(t.File(kSettingsFileName));
      if (had_file) t.WriteFile(kSettingsFileName, Bytes(old));
      SetFreeSpace(room);
      EXPECT_FALSE(WriteSettings(dos, fresh));
      ResetDrive();
      EXPECT_EQ(SettingsExist(dos), had_file);
      if (had_file) {
        EXPECT_EQ(FileText(), Bytes(old));
      } else {
        EXPECT_FALSE(t.FileExists(kSettingsFileName));
      }
      EXPECT_FALSE(t.FileExists("WAGELINE.$SE"));
    }
  }
  SetFreeSpace(250);
  EXPECT_TRUE(WriteSettings(dos, fresh));
  EXPECT_EQ(FileText(), Bytes(fresh));
}

TEST_F(SettingsFileTest, AnEmptyFileCountsAsMissing) {
  EXPECT_FALSE(SettingsExist(dos));
  t.WriteFile(kSettingsFileName, "");
  EXPECT_FALSE(SettingsExist(dos));
  t.WriteFile(kSettingsFileName, "x");
  EXPECT_TRUE(SettingsExist(dos));
}

// Bytes that an older, longer file holds after the record stay; a shorter one is replaced.
TEST_F(SettingsFileTest, WritesTheRecordAndKeepsWhatALongerFileHoldsAfterIt) {
  CompanySettings c = DefaultSettings();
  c.Set(S::CompanyName, "Acme");
  t.WriteFile(kSettingsFileName, std::string(300, 'z'));
  ASSERT_TRUE(WriteSettings(dos, c));
  EXPECT_EQ(FileText(), Bytes(c) + std::string(50, 'z'));
  t.WriteFile(kSettingsFileName, std::string(10, 'z'));
  ASSERT_TRUE(WriteSettings(dos, c));
  EXPECT_EQ(FileText(), Bytes(c));
  CompanySettings back;
  ASSERT_TRUE(ReadSettings(dos, back));
  EXPECT_EQ(Bytes(back), Bytes(c));
}

}  // namespace
}  // namespace wl
