#include "data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>

#include "support/test_machine.h"

namespace wl {
namespace {

namespace fs = std::filesystem;

EnvLookup Env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ChoiceCase {
  const char* name;
  std::optional<std::string> option;
  std::map<std::string, std::string> env;
  std::string want_dir;  // empty: no directory
  DataDirSource want_source;
};

class Choice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Choice, FollowsOptionThenWagelineDataThenTheXdgDataHome) {
  const ChoiceCase& c = GetParam();
  std::string error;
  std::optional<fs::path> option;
  if (c.option) option = fs::path(*c.option);
  auto got = ChooseDataDir(option, Env(c.env), &error);
  if (c.want_dir.empty()) {
    EXPECT_FALSE(got);
    EXPECT_NE(error.find("--dir"), std::string::npos) << "the message says what to do: " << error;
    return;
  }
  ASSERT_TRUE(got) << error;
  EXPECT_EQ(got->dir, fs::path(c.want_dir));
  EXPECT_EQ(got->source, c.want_source);
}

const std::map<std::string, std::string> kAll = {
    {"WAGELINE_DATA", "/srv/pay"}, {"XDG_DATA_HOME", "/x/share"}, {"HOME", "/home/ann"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, Choice,
    ::testing::Values(
        ChoiceCase{"OptionWinsOverEverything", "here", kAll, "here", DataDirSource::kOption},
        ChoiceCase{"WagelineData", std::nullopt, kAll, "/srv/pay", DataDirSource::kEnvironment},
        ChoiceCase{"EmptyWagelineDataIsUnset",
                   std::nullopt,
                   {{"WAGELINE_DATA", ""}, {"HOME", "/home/ann"}},
                   "/home/ann/.local/share/wageline",
                   DataDirSource::kDefault},
        ChoiceCase{"XdgDataHome",
                   std::nullopt,
                   {{"XDG_DATA_HOME", "/x/share"}, {"HOME", "/home/ann"}},
                   "/x/share/wageline",
                   DataDirSource::kDefault},
        ChoiceCase{"RelativeXdgDataHomeIsIgnored",
                   std::nullopt,
                   {{"XDG_DATA_HOME", "share"}, {"HOME", "/home/ann"}},
                   "/home/ann/.local/share/wageline",
                   DataDirSource::kDefault},
        ChoiceCase{"HomeAlone",
                   std::nullopt,
                   {{"HOME", "/home/ann"}},
                   "/home/ann/.local/share/wageline",
                   DataDirSource::kDefault},
        ChoiceCase{
            "NothingToGoBy", std::nullopt, {{"XDG_DATA_HOME", ""}}, "", DataDirSource::kDefault}),
    [](const auto& info) { return std::string(info.param.name); });

// A shipped tax file in a folder of its own.
struct Shipped {
  Shipped() { std::ofstream(file, std::ios::binary) << "shipped tables"; }
  test::TempDir share;
  fs::path file = share / "WAGELINE.DAT";
};

TEST(PrepareDataDir, ANewDirectoryIsMadePrivateAndGetsTheShippedTaxFile) {
  test::TempDir home;
  Shipped shipped;
  DataDirChoice choice{home / "deep" / "wageline", DataDirSource::kDefault};
  std::string error, warning;
  ASSERT_TRUE(PrepareDataDir(choice, shipped.file, &error, &warning)) << error;
  EXPECT_EQ(warning, "copied the shipped tax tables " + shipped.file.string() + " into " +
                         choice.dir.string());
  EXPECT_EQ(ReadAll(choice.dir / "WAGELINE.DAT"), "shipped tables");
  struct stat st {};
  ASSERT_EQ(::stat(choice.dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "it holds wages and social security numbers";
}

TEST(PrepareDataDir, TaxTablesAlreadyThereAreKept) {
  test::TempDir data;
  Shipped shipped;
  std::ofstream(data / "WAGELINE.DAT", std::ios::binary) << "my own tables";
  std::string error, warning;
  ASSERT_TRUE(
      PrepareDataDir({data.path(), DataDirSource::kEnvironment}, shipped.file, &error, &warning));
  EXPECT_EQ(ReadAll(data / "WAGELINE.DAT"), "my own tables");
}

// A new, empty directory given with --dir starts with the shipped tables, and the user is told;
// one that already holds files is the user's own and is used as it is.
TEST(PrepareDataDir, AnEmptyDirectoryGivenWithDirGetsTheShippedTables) {
  test::TempDir data;
  Shipped shipped;
  std::ofstream(data / ".wageline.lock") << "";  // the executable's own lock may be there first
  std::string error, warning;
  ASSERT_TRUE(
      PrepareDataDir({data.path(), DataDirSource::kOption}, shipped.file, &error, &warning));
  EXPECT_EQ(ReadAll(data / "WAGELINE.DAT"), "shipped tables");
  EXPECT_EQ(warning, "copied the shipped tax tables " + shipped.file.string() + " into " +
                         data.path().string());
}

TEST(PrepareDataDir, ADirectoryOfOnesOwnGivenWithDirIsUsedAsItIs) {
  test::TempDir data;
  Shipped shipped;
  std::ofstream(data / "WAGELINE.TXT") << "employees";
  std::string error, warning;
  ASSERT_TRUE(
      PrepareDataDir({data.path(), DataDirSource::kOption}, shipped.file, &error, &warning));
  EXPECT_FALSE(fs::exists(data / "WAGELINE.DAT")) << "WAGELINE reports missing tables itself";
  EXPECT_EQ(warning, "");
  EXPECT_FALSE(
      PrepareDataDir({data / "none", DataDirSource::kOption}, shipped.file, &error, &warning));
  EXPECT_FALSE(fs::exists(data / "none"));
}

// Whichever way the directory was chosen, it ends open to its owner only, and the user hears of
// the change.
TEST(PrepareDataDir, ADirectoryOpenToOthersIsMadePrivate) {
  for (DataDirSource source :
       {DataDirSource::kOption, DataDirSource::kEnvironment, DataDirSource::kDefault}) {
    test::TempDir data;
    std::ofstream(data / "WAGELINE.DAT") << "tables";
    ASSERT_EQ(::chmod(data.path().c_str(), 0755), 0);
    std::string error, warning;
    ASSERT_TRUE(PrepareDataDir({data.path(), source}, {}, &error, &warning)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(data.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(warning, "the data directory " + data.path().string() +
                           " could be read by other users; it is now open to you alone (0700)");
  }
}

// The tax file goes in as a new file: a link planted in its place is not followed.
TEST(PrepareDataDir, TheShippedTablesAreNotCopiedThroughALink) {
  test::TempDir data, outside;
  Shipped shipped;
  fs::create_symlink(outside / "victim", data / "WAGELINE.DAT");
  std::string error, warning;
  ASSERT_TRUE(
      PrepareDataDir({data.path(), DataDirSource::kEnvironment}, shipped.file, &error, &warning));
  EXPECT_FALSE(fs::exists(outside / "victim"));
  EXPECT_TRUE(fs::is_symlink(data / "WAGELINE.DAT"));
}

TEST(PrepareDataDir, AFileInThePlaceOfTheDirectoryIsAnError) {
  test::TempDir home;
  Shipped shipped;
  std::ofstream(home / "wageline") << "not a directory";
  std::string error, warning;
  EXPECT_FALSE(
      PrepareDataDir({home / "wageline", DataDirSource::kDefault}, shipped.file, &error, &warning));
  EXPECT_NE(error.find("not a directory"), std::string::npos) << error;
  EXPECT_FALSE(PrepareDataDir({home / "wageline" / "below", DataDirSource::kDefault}, shipped.file,
                              &error, &warning));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST(PrepareDataDir, WithoutShippedTablesTheDirectoryIsMadeWithAWarning) {
  test::TempDir home;
  std::string error, warning;
  ASSERT_TRUE(PrepareDataDir({home / "wageline", DataDirSource::kDefault}, {}, &error, &warning));
  EXPECT_TRUE(fs::is_directory(home / "wageline"));
  EXPECT_NE(warning.find("no shipped tax tables"), std::string::npos) << warning;
}

TEST(FindShippedTaxFile, InstalledBesideBinOrInTheBuildTree) {
  test::TempDir root;
  fs::create_directories(root / "usr" / "bin");
  fs::create_directories(root / "usr" / "share" / "wageline");
  fs::create_directories(root / "build" / "apps");
  std::ofstream(root / "usr" / "share" / "wageline" / "WAGELINE.DAT") << "installed";
  std::ofstream(root / "build" / "WAGELINE.DAT") << "built";
  EXPECT_EQ(ReadAll(FindShippedTaxFile(root / "usr" / "bin" / "wageline")), "installed");
  EXPECT_EQ(ReadAll(FindShippedTaxFile(root / "build" / "apps" / "wageline")), "built");
}

}  // namespace
}  // namespace wl
