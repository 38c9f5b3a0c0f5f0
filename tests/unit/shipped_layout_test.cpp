// How the engine tells a player's download from a build in development, and how its
// interpreter starts in each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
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
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

// Writes the packer's mark into the folder, as the packer does.
void mark_as_download(const std::string &dir, const std::string &text = nb_shipped::DOWNLOAD_MARK_TEXT) {
  fs::create_directories(dir + "/lib/ruby/native");
  std::ofstream(dir + "/" + nb_shipped::DOWNLOAD_MARK, std::ios::binary) << text;
}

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
  for (const Case &c : cases) {
    nb_shipped::InterpreterStart start = nb_shipped::plan_interpreter_start(dir_, "Nimbrel", c.rubyopt);
    EXPECT_FALSE(start.shipped);
    EXPECT_EQ(start.options, c.options) << (c.rubyopt ? c.rubyopt : "no RUBYOPT");
    EXPECT_EQ(start.gems_on_demand, c.on_demand);
    EXPECT_TRUE(start.load_path.empty());
  }
  EXPECT_FALSE(nb_shipped::plan_interpreter_start("", "Nimbrel", nullptr).shipped);
}

// Folders that hold Ruby's library, or look like a download, without the packer's mark: a home
// folder with ~/lib/ruby, an install prefix. Their engine runs the system's Ruby as installed.
TEST_F(ShippedLayoutTest, FoldersWithoutThePackersMarkAreNoDownload) {
  const std::vector<std::pair<const char *, void (*)(const std::string &)>> cases = {
      {"lib/ without Ruby's library", [](const std::string &d) { fs::create_directories(d + "/lib"); }},
      {"lib/ruby/native and main_logo.png",
       [](const std::string &d) {
         fs::create_directories(d + "/lib/ruby/native");
         std::ofstream(d + "/main_logo.png") << "scripts";
       }},
      {"a mark with other text", [](const std::string &d) { mark_as_download(d, "Made by someone else\n"); }},
      {"a mark cut short",
       [](const std::string &d) {
         mark_as_download(d, std::string(nb_shipped::DOWNLOAD_MARK_TEXT).substr(0, 10));
       }},
      {"a folder in the mark's place",
       [](const std::string &d) { fs::create_directories(d + "/" + nb_shipped::DOWNLOAD_MARK); }},
      {"the mark without Ruby's library",
       [](const std::string &d) {
         fs::create_directories(d + "/lib");
         std::ofstream(d + "/" + nb_shipped::DOWNLOAD_MARK) << nb_shipped::DOWNLOAD_MARK_TEXT;
       }},
  };
  for (const auto &[what, make] : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    make(dir_);
    nb_shipped::InterpreterStart start = nb_shipped::plan_interpreter_start(dir_, "Nimbrel", "-rbundler/setup");
    EXPECT_FALSE(start.shipped) << what;
    EXPECT_FALSE(nb_shipped::is_download(dir_)) << what;
    EXPECT_EQ(start.options, (Words{"Nimbrel", "-e", ""})) << what;
    EXPECT_TRUE(start.load_path.empty()) << what;
  }
}

TEST_F(ShippedLayoutTest, DownloadUsesItsOwnRubyLibraryOnly) {
  mark_as_download(dir_);
  EXPECT_TRUE(nb_shipped::is_download(dir_));
  nb_shipped::InterpreterStart start = nb_shipped::plan_interpreter_start(dir_, "Nimbrel", "-rbundler/setup");
  EXPECT_TRUE(start.shipped);
  EXPECT_FALSE(start.gems_on_demand);
  Words load_path{dir_ + "/lib/ruby", dir_ + "/lib/ruby/native"};
  EXPECT_EQ(start.load_path, load_path);
  EXPECT_EQ(start.options, (Words{"Nimbrel", "--disable=gems,rubyopt", "-I", load_path[0], "-I", load_path[1],
                                  "-e", ""}));
}

TEST_F(ShippedLayoutTest, OnlyADownloadEntersItsFolder) {
  std::string before = fs::current_path();
  ASSERT_TRUE(nb_shipped::enter_game_folder(dir_));
  EXPECT_EQ(fs::current_path(), before);
  fs::create_directories(dir_ + "/lib/ruby");
  std::ofstream(dir_ + "/main_logo.png") << "scripts";
  ASSERT_TRUE(nb_shipped::enter_game_folder(dir_));
  EXPECT_EQ(fs::current_path(), before) << "Ruby's library and scripts, but not the packer's mark";
  fs::remove(dir_ + "/main_logo.png");
  mark_as_download(dir_);
  ASSERT_TRUE(nb_shipped::enter_game_folder(dir_));
  EXPECT_EQ(fs::current_path(), before) << "a download without its game";
  std::ofstream(dir_ + "/main_logo.png") << "scripts";
  ASSERT_TRUE(nb_shipped::enter_game_folder(dir_));
  EXPECT_EQ(fs::current_path(), fs::canonical(dir_));
  fs::current_path(before);
}

TEST(ExecutableDir, IsTheFolderOfTheRunningProgram) {
  std::string dir = nb_shipped::executable_dir();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(fs::exists(dir + "/shipped_layout_test"));
  EXPECT_NE(dir.back(), '/');
}

}  // namespace
