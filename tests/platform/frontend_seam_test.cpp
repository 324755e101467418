// Only the front ends know the window system or the browser: the machine, the modules and the
// programs are the same code under SDL, headless and in the browser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(FrontendSeamTest, NothingOutsideTheFrontEndsKnowsSdlOrTheBrowser) {
  const fs::path root = fs::path(VGADEMOS_GOLDEN_DIR).parent_path().parent_path();
  const fs::path frontend = root / "platform" / "frontend";
  int files = 0;
  for (const char* folder : {"platform", "modules", "programs"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const fs::path& path = entry.path();
      if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
      if (path.parent_path() == frontend) continue;
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      ++files;
      for (const char* word : {"SDL", "emscripten", "EM_JS", "EM_ASM"}) {
        EXPECT_EQ(text.str().find(word), std::string::npos) << path << " names " << word;
      }
    }
  }
  EXPECT_GT(files, 20);
}

}  // namespace
