// Every program's --help starts with what it shows and its keys; --version names the project.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

TEST(ProgramHelp, StartsWithWhatTheProgramShowsAndItsKeys) {
  struct Case {
    const char* program;
    const char* key_words;  // something its keys line must name
  };
  const Case cases[] = {
      {"starburst", "any key ends"}, {"fireworks", "any key ends"}, {"maze", "Esc ends"},
      {"wirecube", "any key ends"},  {"wirefigure", "any key ends"}, {"morph", "'f'"},
      {"starfield", "'+'"},          {"bounce", "Esc ends the replay"}, {"ring", "mouse"},
      {"cloud", "mouse"},
  };
  for (const Case& c : cases) {
    const auto help = testing_support::RunProgram(c.program, {"--help"});
    EXPECT_EQ(help.exit_code, 0) << c.program;
    const std::string first_line = help.out.substr(0, help.out.find('\n'));
    // With position 0 as its limit, rfind can match only at the very start, so this is a prefix
    // test: for maze the line must begin "maze: ".
    EXPECT_EQ(first_line.rfind(std::string(c.program) + ": ", 0), 0u) << c.program << ": " << first_line;
    const size_t keys = help.out.find("\nKeys: ");
    // The two checks below measure from this position, so its absence ends the whole test, while a
    // failed EXPECT still lets the remaining programs run.
    ASSERT_NE(keys, std::string::npos) << c.program;
    // Searching from the keys line onward keeps a match in the opening description from counting.
    EXPECT_NE(help.out.find(c.key_words, keys), std::string::npos) << c.program;
    EXPECT_LT(keys, help.out.find("Usage: ")) << c.program << ": the keys come before the options";
    EXPECT_NE(help.out.find("--headless"), std::string::npos) << c.program;

    const auto version = testing_support::RunProgram(c.program, {"--version"});
    EXPECT_EQ(version.exit_code, 0) << c.program;
    // The whole output is compared, so an extra space or line fails.
    EXPECT_EQ(version.out, std::string(c.program) + " (VGA demos) " VGADEMOS_VERSION "\n");
  }
}

}  // namespace
