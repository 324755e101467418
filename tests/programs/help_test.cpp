// Every program's --help starts with what it shows and its keys; --version names the project.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

TEST(ProgramHelp, StartsWithWhatTheProgramShowsAndItsKeys) {
  // What some programs' keys lines must name; every program's must name something.
  const std::map<std::string, std::string> key_words = {
      {"starburst", "any key ends"}, {"fireworks", "any key ends"}, {"maze", "Esc ends"},
      {"wirecube", "any key ends"},  {"wirefigure", "any key ends"}, {"morph", "'f'"},
      {"starfield", "'+'"},          {"bounce", "Esc ends the replay"}, {"ring", "mouse"},
      {"cloud", "mouse"},
  };
  const std::vector<std::string> programs = testing_support::Programs();
  // An empty list would let the loop over the programs pass without checking anything.
  ASSERT_FALSE(programs.empty());
  // The loop below looks words up by program, so an entry whose program is not in the list would
  // go unused without a word.
  for (const auto& [program, words] : key_words) {
    EXPECT_NE(std::find(programs.begin(), programs.end(), program), programs.end()) << program << " is not built";
  }
  for (const std::string& program : programs) {
    const auto help = testing_support::RunProgram(program, {"--help"});
    EXPECT_EQ(help.exit_code, 0) << program;
    const std::string first_line = help.out.substr(0, help.out.find('\n'));
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(first_line.rfind(program + ": ", 0), 0u) << program << ": " << first_line;
    EXPECT_GT(first_line.size(), program.size() + 2) << program << ": says nothing of what it shows";
    const size_t keys = help.out.find("\nKeys: ");
    // Stops the test here, since the offsets below are counted from this position.
    ASSERT_NE(keys, std::string::npos) << program;
    // The match begins with its own newline, so the search for the line's end starts one further
    // on.
    const size_t keys_end = help.out.find('\n', keys + 1);
    // The label with its newline takes 7 characters, so the text starts at keys + 7 and needs at
    // least two characters to pass.
    EXPECT_GT(keys_end, keys + 8) << program << ": an empty keys line";
    if (const auto it = key_words.find(program); it != key_words.end()) {
      EXPECT_NE(help.out.find(it->second, keys), std::string::npos) << program;
    }
    EXPECT_LT(keys, help.out.find("Usage: ")) << program << ": the keys come before the options";
    EXPECT_NE(help.out.find("--headless"), std::string::npos) << program;

    const auto version = testing_support::RunProgram(program, {"--version"});
    EXPECT_EQ(version.exit_code, 0) << program;
    // The version macro is a string literal, joined to its neighbours at compile time.
    EXPECT_EQ(version.out, program + " (VGA demos) " VGADEMOS_VERSION "\n");
  }
}

}  // namespace
