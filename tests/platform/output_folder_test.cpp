// Where the window's screenshots and recordings go: the pictures folder the environment or the
// user-dirs file names, when it exists and is not the home folder; else the working directory.
#include "platform/frontend/output_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {
namespace fs = std::filesystem;
using pc::frontend::PicturesFolder;
using pc::frontend::ShortPath;

class PicturesFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pictures-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    fs::create_directories(home_ + "/.config");
    fs::create_directories(home_ + "/Bilder");
    fs::create_directories(home_ + "/other");
  }
  void TearDown() override { fs::remove_all(home_); }
  void UserDirs(const std::string& dir, const std::string& line) {
    std::ofstream(dir + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                           << line << "\n";
  }
  std::string home_;
};

TEST_F(PicturesFolderTest, TheEnvironmentFirstThenTheUserDirsFileElseTheWorkingDirectory) {
  const std::string config = home_ + "/.config";
  EXPECT_EQ(PicturesFolder(nullptr, nullptr, home_.c_str()), "");  // no file
  UserDirs(config, "XDG_PICTURES_DIR=\"$HOME/Bilder\"");
  EXPECT_EQ(PicturesFolder(nullptr, nullptr, home_.c_str()), home_ + "/Bilder");
  EXPECT_EQ(PicturesFolder("", "", home_.c_str()), home_ + "/Bilder");  // empty is unset
  EXPECT_EQ(PicturesFolder((home_ + "/other").c_str(), nullptr, home_.c_str()), home_ + "/other");
  // XDG_CONFIG_HOME moves the file.
  fs::create_directories(home_ + "/elsewhere");
  EXPECT_EQ(PicturesFolder(nullptr, (home_ + "/elsewhere").c_str(), home_.c_str()), "");
  UserDirs(home_ + "/elsewhere", "XDG_PICTURES_DIR=\"" + home_ + "/other\"");
  EXPECT_EQ(PicturesFolder(nullptr, (home_ + "/elsewhere").c_str(), home_.c_str()), home_ + "/other");
  // A folder that does not exist, or the home folder itself ("none" to xdg-user-dirs).
  EXPECT_EQ(PicturesFolder((home_ + "/missing").c_str(), nullptr, home_.c_str()), "");
  UserDirs(config, "XDG_PICTURES_DIR=\"$HOME/\"");
  EXPECT_EQ(PicturesFolder(nullptr, nullptr, home_.c_str()), "");
  UserDirs(config, "XDG_PICTURES_DIR=\"$HOME/Missing\"");
  EXPECT_EQ(PicturesFolder(nullptr, nullptr, home_.c_str()), "");
  EXPECT_EQ(PicturesFolder(nullptr, nullptr, nullptr), "");
}

TEST(ShortPath, TheHomeFolderReadsAsATilde) {
  EXPECT_EQ(ShortPath("/home/ada/Pictures/maze-1.png", "/home/ada"), "~/Pictures/maze-1.png");
  EXPECT_EQ(ShortPath("/home/ada/Pictures/maze-1.png", "/home/ada/"), "~/Pictures/maze-1.png");
  EXPECT_EQ(ShortPath("/home/adam/maze-1.png", "/home/ada"), "/home/adam/maze-1.png");
  EXPECT_EQ(ShortPath("maze-1.png", "/home/ada"), "maze-1.png");
  EXPECT_EQ(ShortPath("/home/ada/x.png", nullptr), "/home/ada/x.png");
}

}  // namespace
