// Writes the graphics library's VGA driver file: the two 16-colour planar modes the layer
// draws in, and the palette of the 16 colours.
#include <cstdio>
#include <exception>

#include "gen_common.h"
#include "platform/bgi/driver_file.h"
#include "platform/vga/vga.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.BGI\n", argv[0]);
    return 2;
  }
  bgi::Driver vga;
  vga.number = 9;
  // The standard 16 colours: the palette a mode set gives the attribute controller.
  vga.palette = pc::kDefaultAttributes;
  // 640 x 350 with two pages 32 KiB apart; 640 x 480 fills the window with one.
  vga.modes = {{.mode = 1, .bios_mode = 0x10, .width = 640, .height = 350, .bytes_per_line = 80,
                .page_bytes = 0x8000, .pages = 2},
               {.mode = 2, .bios_mode = 0x12, .width = 640, .height = 480, .bytes_per_line = 80,
                .page_bytes = 38400, .pages = 1}};
  try {
    tools::WriteFileAtomically(argv[1], bgi::EncodeDriver(vga));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
