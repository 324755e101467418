// Build-time files of the installation, made from the programs themselves:
//   build_assets icon SHOT.png ICON.png SIZE     a square icon from a 4:3 screenshot
//   build_assets favicon ICON.png FAVICON.ico    the web pages' icon: the PNG in an ICO file
//   build_assets manual OUT LIBEXEC BGI DOC      the manual page vgademos(6)
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/menu.h"
#include "launcher/programs.h"
#include "platform/frame.h"
#include "platform/frontend/options.h"
#include "platform/frontend/png_writer.h"

namespace {

// The middle of the picture that shows as a square at 4:3, averaged down to size x size.
int Icon(const std::string& shot_path, const std::string& icon_path, int size) {
  pc::Frame shot;
  std::string error;
  if (!pc::frontend::ReadIndexedPng(shot_path, &shot, &error)) {
    std::fprintf(stderr, "build_assets: %s\n", error.c_str());
    return 1;
  }
  // Shown at 4:3, the full height is as long as three quarters of the width.
  const int crop = shot.width * 3 / 4;
  // For a 320 x 200 picture crop is 240 and left is 40, so columns 40 to 279 are used over the
  // full height: 240 x 200 pixels that show as a square.
  const int left = (shot.width - crop) / 2;
  std::vector<uint8_t> rgb(static_cast<size_t>(size) * size * 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The box of source pixels behind one icon pixel, ends excluded. Each box starts where its
      // neighbour ends, so none is skipped when shrinking. With crop 240, left 40 and size 64, x =
      // 0 takes columns 40 to 42 and x = 1 takes 43 to 46. The max keeps a box at least one pixel
      // wide when the icon is larger than the crop, so that n is never zero in the division below.
      const int x0 = left + x * crop / size, x1 = std::max(x0 + 1, left + (x + 1) * crop / size);
      const int y0 = y * shot.height / size, y1 = std::max(y0 + 1, (y + 1) * shot.height / size);
      int sum[3] = {0, 0, 0}, n = 0;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          // The pixel is a palette index, and the mean of indexes would be no colour, so the three
          // components are looked up first and summed.
          const uint8_t c = shot.pixels[static_cast<size_t>(sy) * shot.width + sx];
          for (int k = 0; k < 3; ++k) sum[k] += pc::Expand6(shot.palette[c * 3 + k]);
          ++n;
        }
      }
      for (int k = 0; k < 3; ++k) rgb[(static_cast<size_t>(y) * size + x) * 3 + k] = static_cast<uint8_t>(sum[k] / n);
    }
  }
  if (!pc::frontend::WriteRgbPng(icon_path, size, size, rgb, &error)) {
    std::fprintf(stderr, "build_assets: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// An ICO file of one image that is the PNG itself, as browsers and Windows read it.
int Favicon(const std::string& png_path, const std::string& ico_path) {
  std::ifstream in(png_path, std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The signature, then IHDR's length and name, then its width and height (big-endian).
  if (png.size() < 26 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) {
    std::fprintf(stderr, "build_assets: %s: not a PNG file\n", png_path.c_str());
    return 1;
  }
  auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(png[at + i]);
    return v;
  };
  const uint32_t width = be32(16), height = be32(20);
  // Bits a pixel: IHDR's bit depth times the channels of its colour type (grey, -, RGB,
  // palette, grey and alpha, -, RGBA).
  constexpr uint32_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  const auto depth = static_cast<uint8_t>(png[24]), colour_type = static_cast<uint8_t>(png[25]);
  const uint32_t bits = colour_type < 7 ? depth * kChannels[colour_type] : 0;
  if (width == 0 || height == 0 || width > 256 || height > 256) {
    std::fprintf(stderr, "build_assets: %s: %ux%u does not fit an icon (at most 256x256)\n", png_path.c_str(),
                 width, height);
    return 1;
  }
  std::string ico;
  auto le16 = [&](uint32_t v) { ico += static_cast<char>(v & 0xFF), ico += static_cast<char>(v >> 8 & 0xFF); };
  auto le32 = [&](uint32_t v) { le16(v & 0xFFFF), le16(v >> 16); };
  le16(0), le16(1), le16(1);  // reserved, an icon, one image
  // Width and height (0 stands for 256), no palette, reserved, one plane, the bits a pixel, the
  // image's size and where it starts: after this 6-byte header and the 16-byte entry.
  ico += static_cast<char>(width & 0xFF), ico += static_cast<char>(height & 0xFF), ico += '\0', ico += '\0';
  le16(1), le16(bits), le32(static_cast<uint32_t>(png.size())), le32(22);
  ico += png;
  std::ofstream out(ico_path, std::ios::binary);
  out << ico;
  out.close();
  if (!out) {
    std::fprintf(stderr, "build_assets: cannot write %s\n", ico_path.c_str());
    return 1;
  }
  return 0;
}

// Text as roff reads it: hyphens that are minus signs, backslashes, a dot or quote opening a line.
std::string Roff(std::string_view text) {
  std::string out;
  // One pass over the input, so the backslashes added here are not escaped again.
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // Only the start of the whole text is guarded, so a caller passes one output line at a time. The
  // \& prints nothing but keeps roff from taking the line as a request: ".x" becomes "\&.x".
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// Takes off spaces only, not tabs; a text of nothing but spaces comes back empty.
std::string Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// The options as the usage text lists them ("  --name ARG" in the first 25 columns, what it does
// after, continued on lines indented as far), then its paragraphs: the exit codes and the
// window's keys each a section of their own.
constexpr size_t kDescriptionColumn = 25;

void OptionsSections(std::ostringstream& page) {
  std::istringstream text(pc::frontend::OptionsText());
  std::string line;
  page << ".SH OPTIONS\n";
  std::vector<std::string> paragraphs;
  // True until the first empty line. After that even a line that opens with "  --" is paragraph
  // text.
  bool in_options = true;
  while (std::getline(text, line)) {
    // Each empty line opens a new paragraph, so back() below always has one to add to. Two empty
    // lines in a row leave an empty paragraph, which the last loop passes over.
    if (line.empty()) {
      in_options = false;
      paragraphs.emplace_back();
      continue;
    }
    if (!in_options) {
      if (!paragraphs.back().empty()) paragraphs.back() += ' ';
      paragraphs.back() += Trimmed(line);
    } else if (line.rfind("  --", 0) == 0) {
      // The name is columns 2 to 24. The test above ensures the line has at least four characters,
      // so substr cannot start beyond its end, and a shorter line just gives what it has.
      page << ".TP\n\\fB" << Roff(Trimmed(line.substr(2, kDescriptionColumn - 2))) << "\\fR\n";
      // A line that ends within the name's columns has its description on the next lines; without
      // the test an empty line would go into the page, or substr would throw.
      if (line.size() > kDescriptionColumn) page << Roff(Trimmed(line.substr(kDescriptionColumn))) << "\n";
    } else {
      page << Roff(Trimmed(line)) << "\n";
    }
  }
  for (const std::string& p : paragraphs) {
    // The opening words choose the section and stay in its text. If they are reworded in
    // OptionsText, the paragraph falls through to a plain one, under whichever section came before
    // it.
    if (p.rfind("Exit codes:", 0) == 0) {
      page << ".SH EXIT STATUS\n" << Roff(p) << "\n";
    } else if (p.rfind("In the window:", 0) == 0) {
      page << ".SH WINDOW KEYS\n" << Roff(p) << "\n";
    } else if (!p.empty()) {
      page << ".PP\n" << Roff(p) << "\n";
    }
  }
}

int Manual(const std::string& out_path, const std::string& libexec, const std::string& bgi,
           const std::string& doc) {
  std::ostringstream page;
  page << ".TH VGADEMOS 6 \"\" \"vgademos " << VGADEMOS_VERSION << "\" \"Games\"\n"
       << ".SH NAME\nvgademos \\- ten VGA demonstration programs on an emulated PC\n"
       << ".SH SYNOPSIS\n.B vgademos\n[\\fIoptions\\fR]\n.br\n.B vgademos\n\\fINAME\\fR [\\fIoptions\\fR]\n"
       << ".br\n.B vgademos \\-\\-list\n"
       << ".SH DESCRIPTION\n"
       << "Ten real-time demonstration programs for a DOS PC with a VGA card, each running on a small "
          "emulated PC of their own: its video card, timer, speaker, keyboard, mouse and extended memory.\n"
       << ".PP\nWithout a name, \\fBvgademos\\fR opens a window with a menu of the programs in the emulated "
          "PC's 80 x 25 text mode. "
       << Roff(launcher::kMenu.keys) << ". When a program ends the menu comes back in the same window, "
       << "with that program still chosen.\n"
       << ".PP\nWith a \\fINAME\\fR it runs that program alone, with the same options; "
          "\\fB\\-\\-list\\fR prints the names and what each shows. "
          "A name that is not a program gets the nearest one in a line and exit status 2.\n"
       << ".PP\nWith \\fB\\-\\-headless\\fR no window opens and emulated time is virtual: the same options "
          "and script give the same pictures, bit for bit. Times (\\fB\\-\\-until\\fR, \\fB\\-\\-shot\\fR, the "
          "script's) count the emulated seconds of the whole visit from its start, the menu's included.\n"
       << ".SH PROGRAMS\n";
  for (const pc::ProgramInfo* p : launcher::Programs()) {
    std::string shows = p->shows;
    shows[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shows[0])));
    page << ".TP\n.B " << p->name << "\n" << Roff(shows) << ".\n.br\nKeys: " << Roff(p->keys) << ".\n.br\n"
         << Roff(pc::SoundLine(*p)) << "\n";
  }
  OptionsSections(page);
  page << ".SH SCRIPTS\nA script has one event a line, \\fITIME EVENT\\fR, the time in emulated seconds; "
          "\\fB#\\fR starts a comment. Events: \\fBkey\\fR \\fINAME\\fR (a letter or digit, +, \\-, Esc, "
          "Enter, Space, Up, Down, Left, Right, F1 to F12), \\fBtype \"\\fR\\fITEXT\\fR\\fB\"\\fR, "
          "\\fBmouse\\fR \\fIDX DY\\fR, \\fBbutton left\\fR|\\fBright down\\fR|\\fBup\\fR, \\fBquit\\fR.\n"
       << ".PP\nFor example, this script chooses the second program, starts it, ends it after two "
          "seconds and ends the visit at the menu:\n.PP\n.nf\n0.5 key Down\n1.0 key Enter\n3.0 key Esc\n"
          "4.0 key Esc\n.fi\n"
       << ".SH FILES\n.TP\n.I " << Roff(libexec) << "/\\fINAME\\fR\nEach program on its own, with the same "
          "options as \\fBvgademos\\fR \\fINAME\\fR.\n.TP\n.I " << Roff(libexec)
       << "/vgademos\\-window.so\nThe window, its input and sound, which a program loads when it opens a window "
          "(a run with \\fB\\-\\-headless\\fR never does).\n.TP\n.I " << Roff(bgi)
       << "\nThe graphics library's driver file, which wirecube and wirefigure load (\\fB\\-\\-bgi\\-dir\\fR "
          "names another directory).\n.TP\n.I " << Roff(doc) << "\nThe README and its gallery.\n.TP\n.I "
       << Roff(doc + "/docs/tour.md") << "\nThe tour: the trick behind each program, the frame's events "
          "that show it, and one change to its code to try.\n"
       << ".SH SEE ALSO\nThe README in " << Roff(doc) << ", and the tour in " << Roff(doc + "/docs/tour.md")
       << ".\n";
  std::ofstream out(out_path, std::ios::binary);
  out << page.str();
  out.close();
  if (!out) {
    std::fprintf(stderr, "build_assets: cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view what = argc > 1 ? argv[1] : "";
  if (what == "icon" && argc == 5) return Icon(argv[2], argv[3], std::atoi(argv[4]));
  if (what == "favicon" && argc == 4) return Favicon(argv[2], argv[3]);
  if (what == "manual" && argc == 6) return Manual(argv[2], argv[3], argv[4], argv[5]);
  std::fprintf(stderr, "usage: build_assets icon SHOT.png ICON.png SIZE | favicon ICON.png FAVICON.ico | manual OUT "
               "LIBEXEC BGI DOC\n");
  return 2;
}
