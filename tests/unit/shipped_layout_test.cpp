// How the engine tells a player's download from a build in development, and how its
// interpreter starts in each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "shipped_layout.h"

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

namespace {

// A fresh folder, removed with the fixture.
class ShippedLayoutTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/nimbrel-layout-XXXXXX";
    // On failure dir_ stays empty, so TearDown has no path to delete.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

// Gems load on first use, or at once when a RUBYOPT may name one.
TEST_F(ShippedLayoutTest, DevelopmentKeepsTheInterpretersOwnStart) {
  fs::create_directories(dir_ + "/lib");  // a lib/ without Ruby's library is not a download
  struct Case {
    const char *rubyopt;
    Words options;
    bool on_demand;
  } cases[] = {{nullptr, {"Nimbrel", "--disable=gems", "-e", ""}, true},
               {"", {"Nimbrel", "--disable=gems", "-e", ""}, true},
               {"-rbundler/setup", {"Nimbrel", "-e", ""}, false}};
  // An empty RUBYOPT counts as unset: both disable gems at start and load them on demand, while a
  // non-empty value drops the flag.
  for (const Case &c : cases) {
    nb_shipped::InterpreterStart start = nb_shipped::plan_interpreter_start(dir_, "Nimbrel", c.rubyopt);
    EXPECT_FALSE(start.shipped);
    EXPECT_EQ(start.options, c.options) << (c.rubyopt ? c.rubyopt : "no RUBYOPT");
    EXPECT_EQ(start.gems_on_demand, c.on_demand);
    EXPECT_TRUE(start.load_path.empty());
  }
  // An empty folder name must also plan a development start, although appending "/lib/ruby" to it
  // would name a path at the filesystem root.
  EXPECT_FALSE(nb_shipped::plan_interpreter_start("", "Nimbrel", nullptr).shipped);
}

TEST_F(ShippedLayoutTest, DownloadUsesItsOwnRubyLibraryOnly) {
  fs::create_directories(dir_ + "/lib/ruby/native");
  // The same RUBYOPT that changed the development plan must have no effect here: the expected
  // options disable it along with gems.
  nb_shipped::InterpreterStart start = nb_shipped::plan_interpreter_start(dir_, "Nimbrel", "-rbundler/setup");
  EXPECT_TRUE(start.shipped);
  EXPECT_FALSE(start.gems_on_demand);
  Words load_path{dir_ + "/lib/ruby", dir_ + "/lib/ruby/native"};
  EXPECT_EQ(start.load_path, load_path);
  EXPECT_EQ(start.options, (Words{"Nimbrel", "--disable=gems,rubyopt", "-I", load_path[0], "-I", load_path[1],
                                  "-e", ""}));
}

TEST_F(ShippedLayoutTest, OnlyADownloadEntersItsFolder) {
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end, before TearDown deletes the folder.
  std::string before = fs::current_path();
  // Staying put is still success: the call returns true at all three stages, but the directory
  // changes only once both lib/ruby and main_logo.png exist.
  ASSERT_TRUE(nb_shipped::enter_game_folder(dir_));
  EXPECT_EQ(fs::current_path(), before);
  fs::create_directories(dir_ + "/lib/ruby");
  ASSERT_TRUE(nb_shipped::enter_game_folder(dir_));
  EXPECT_EQ(fs::current_path(), before) << "an engine with its own Ruby but no game beside it";
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // next call.
  std::ofstream(dir_ + "/main_logo.png") << "scripts";
  ASSERT_TRUE(nb_shipped::enter_game_folder(dir_));
  // canonical resolves symbolic links, as the reported working directory does, so the two compare
  // equal even if /tmp is a link.
  EXPECT_EQ(fs::current_path(), fs::canonical(dir_));
  fs::current_path(before);
}

TEST(ExecutableDir, IsTheFolderOfTheRunningProgram) {
  std::string dir = nb_shipped::executable_dir();
  ASSERT_FALSE(dir.empty());
  // Ties the test to its binary's name: renaming the target breaks this check.
  EXPECT_TRUE(fs::exists(dir + "/shipped_layout_test"));
  EXPECT_NE(dir.back(), '/');
}

}  // namespace
