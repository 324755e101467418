// vgademos: the menu of the programs in one window, or one program by its name.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "launcher/menu.h"
#include "launcher/programs.h"
#include "platform/frontend/options.h"
#include "platform/run.h"

namespace {

std::string HelpText() {
  std::string text =
      "vgademos: ten VGA demonstration programs on an emulated PC, chosen from a menu\n"
      "\n"
      "Usage: vgademos [options]          the menu, in a window unless --headless\n"
      "       vgademos NAME [options]     one program (the same as its own command)\n"
      "       vgademos --list             the programs and what they show\n"
      "\n"
      "At the menu: Up/Down (or a program's first letter) select, Enter starts the program,\n"
      "Esc ends. When the program ends the menu comes back, in the same window.\n"
      "\n"
      "The programs (\"sound\": it plays the PC speaker; the others are silent):\n";
  // Only the name and the sound column pass through the buffer, at 20 characters for a name of up
  // to 11; the description is appended to the string directly, so its length is not bound by the
  // 64 bytes.
  for (const pc::ProgramInfo* p : launcher::Programs()) {
    char line[64];
    std::snprintf(line, sizeof line, "  %-11s%s", p->name, p->makes_sound() ? "sound  " : "       ");
    text += line;
    text += p->shows;
    text += "\n";
  }
  text +=
      "\n"
      "Times: --until, --shot and the script's times count the emulated seconds of the whole\n"
      "visit from its start, the menu's included. Headless, each program starts at the --clock\n"
      "time (12:00:00 by default), so that it shows what it shows when run alone.\n"
      "\n";
  return text + pc::frontend::OptionsText();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (first == "--list") {
    std::string list;
    // Names are padded to 11 columns: one of 4 letters gets 7 spaces. The min keeps the unsigned
    // subtraction from wrapping for a name longer than 11, which gets no padding.
    for (const pc::ProgramInfo* p : launcher::Programs())
      list += std::string(p->name).append(11 - std::min<size_t>(11, std::strlen(p->name)), ' ') + p->shows +
              (p->makes_sound() ? " (sound)" : "") + "\n";
    return pc::PrintToStandardOutput("vgademos", list);
  }
  // An empty first argument is not taken for a name; it goes on to ParseOptions with the rest.
  if (!first.empty() && first.front() != '-') {
    const pc::ProgramInfo* program = launcher::Find(first);
    if (!program) {
      std::fprintf(stderr, "vgademos: no program '%s'; did you mean %s? (vgademos --list names them all)\n",
                   argv[1], launcher::ClosestName(first).c_str());
      return 2;
    }
    // Dropping argv[0] puts the program's name in its place: "vgademos NAME --headless" arrives as
    // two arguments, NAME and --headless.
    return pc::Run(argc - 1, argv + 1, *program);
  }

  pc::frontend::Options options;
  std::string error;
  pc::Visit visit("vgademos");
  if (!pc::frontend::ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "vgademos: %s\n", error.c_str());
    return 2;
  }
  if (options.help) return pc::PrintToStandardOutput("vgademos", HelpText());
  if (options.version) return pc::PrintToStandardOutput("vgademos", std::string("vgademos (VGA demos) ") + VGADEMOS_VERSION + "\n");
  int code = 0;
  if (!visit.Open(options, std::string("vgademos - ") + launcher::kMenu.title_key, &code)) return code;
  const auto programs = launcher::Programs();
  int selected = 0;
  for (;;) {
    // Reset for each round, so that a menu run which ends before Menu returns counts as no choice.
    int choice = -1;
    code = visit.RunProgram(launcher::kMenu, [&] { choice = launcher::Menu(programs, selected); });
    if (visit.over() || choice < 0) break;
    // Kept for the next round, so the menu comes back with the program just run marked.
    selected = choice;
    const pc::ProgramInfo& program = *programs[choice];
    code = visit.RunProgram(program, program.body);
    if (visit.over()) break;
    // A failing program does not end the visit. Its code is only reported here, and the next menu
    // run overwrites it; Finish gets a program's code only when the visit ended during that
    // program.
    if (code != 0) std::fprintf(stderr, "vgademos: %s ended with exit code %d\n", program.name, code);
  }
  return visit.Finish(code);
}
