/*
 * Draws through the bgi library on an emulated VGA and compares the result with what the screen
 * shows, or with the raw planes where the picture can't tell, as for rows below the visible ones.
 * Drawing tests start a mode with Init, draw, and read back through Pixel or Lit, which follow the
 * visible page and not the active one. InitGraph loads a driver file first, so other tests feed it
 * missing, damaged or foreign files and check the code it reports and that the machine stays in
 * text mode.
 */
#include "platform/bgi/graph.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/bgi/driver_file.h"
#include "tests/support/test_support.h"

namespace {
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::TextMismatch;
using testing_support::WriteFile;

struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};

class BgiTest : public ::testing::Test {
 protected:
  // Driver and mode are taken by value because InitGraph writes its findings back into them. A
  // failed ASSERT leaves only this helper; the calling test goes on.
  void Init(int16_t driver, int16_t mode) {
    bgi::InitGraph(driver, mode, VGADEMOS_BGI_DIR);
    ASSERT_EQ(bgi::GraphResult(), bgi::grOk);
  }
  const pc::Frame& Screen() { return pc_.machine().Screen(); }
  uint8_t Pixel(int x, int y) { return Screen().pixels[static_cast<size_t>(y) * Screen().width + x]; }
  // Scans row by row, so the points come out ordered by y and then x. A list compared with the
  // result has to be in that order.
  std::vector<Point> Lit() {
    std::vector<Point> lit;
    const pc::Frame& f = Screen();
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x)
        if (f.pixels[static_cast<size_t>(y) * f.width + x] != 0) lit.push_back({x, y});
    return lit;
  }
  // Any bit of any plane set at window offsets [from, to).
  bool PlanesWritten(uint32_t from, uint32_t to) {
    // Each window offset stands for four bytes here, one per plane, hence the factor 4.
    const auto& vram = pc_.machine().vga.vram();
    return std::any_of(vram.begin() + 4 * from, vram.begin() + 4 * to, [](uint8_t b) { return b != 0; });
  }
  testing_support::MachineFixture pc_;
};

TEST_F(BgiTest, DetectionPicksTheVgaIn640x480WithTheStandardColoursAndWhiteToDrawWith) {
  // With Detect the mode passed in doesn't matter: both variables are overwritten with what was
  // found.
  int16_t driver = bgi::Detect, mode = 0;
  bgi::InitGraph(driver, mode, VGADEMOS_BGI_DIR);
  EXPECT_EQ(bgi::GraphResult(), bgi::grOk);
  EXPECT_EQ(driver, bgi::VGA);
  EXPECT_EQ(mode, bgi::VGAHi);
  EXPECT_EQ(pc_.machine().vga.mode(), 0x12);
  EXPECT_EQ(bgi::GetMaxX(), 639);
  EXPECT_EQ(bgi::GetMaxY(), 479);
  EXPECT_EQ(bgi::GetColor(), 15u);
  EXPECT_TRUE(Lit().empty());
  const pc::Frame& f = Screen();
  // Three bytes per colour, each a level from 0 to 63.
  auto rgb = [&](int c) { return std::array<int, 3>{f.palette[3 * c], f.palette[3 * c + 1], f.palette[3 * c + 2]}; };
  EXPECT_EQ(rgb(6), (std::array<int, 3>{42, 21, 0}));  // brown
  EXPECT_EQ(rgb(12), (std::array<int, 3>{63, 21, 21}));
  EXPECT_EQ(rgb(15), (std::array<int, 3>{63, 63, 63}));
}

TEST_F(BgiTest, MissingOrForeignDriverFilesGiveTheUsualCodesAndLeaveTextMode) {
  const std::string good = ReadFile(std::string(VGADEMOS_BGI_DIR) + "/" + bgi::kVgaDriverFile);
  ASSERT_FALSE(good.empty());
  // The length stays the same and a single bit differs, so only a check of the contents can refuse
  // this file.
  std::string flipped = good;
  flipped[20] = static_cast<char>(flipped[20] ^ 1);
  struct Case {
    const char* what;
    const char* contents;  // null: no file at all
    std::string bytes;
    int16_t driver, mode, code;
  };
  // A null contents means no file is written. Otherwise bytes is written if it isn't empty, else
  // contents, so the "x" entries only say that a file exists.
  const Case cases[] = {
      {"no file", nullptr, "", bgi::Detect, 0, bgi::grFileNotFound},
      {"empty file", "", "", bgi::VGA, bgi::VGAMed, bgi::grInvalidDriver},
      {"not a driver", "MZ\x90", "", bgi::VGA, bgi::VGAMed, bgi::grInvalidDriver},
      {"cut short", "x", good.substr(0, good.size() - 1), bgi::VGA, bgi::VGAMed, bgi::grInvalidDriver},
      {"one bit changed", "x", flipped, bgi::VGA, bgi::VGAMed, bgi::grInvalidDriver},
      {"a mode it lacks", "x", good, bgi::VGA, 5, bgi::grInvalidMode},
      {"another driver", "x", good, 3, 0, bgi::grInvalidDriver},
  };
  for (const Case& c : cases) {
    const std::string dir = TempDir("drivers");
    if (c.contents) WriteFile(dir + "/" + bgi::kVgaDriverFile, c.bytes.empty() ? c.contents : c.bytes);
    int16_t driver = c.driver, mode = c.mode;
    bgi::InitGraph(driver, mode, dir);
    EXPECT_EQ(bgi::GraphResult(), c.code) << c.what;
    EXPECT_EQ(bgi::GraphResult(), bgi::grOk) << c.what << ": reading the result resets it";
    // On failure the error code also comes back in the driver variable.
    EXPECT_EQ(driver, c.code) << c.what;
    EXPECT_EQ(pc_.machine().vga.mode(), 3) << c.what;
  }
  // Not started: drawing reports it and draws nothing.
  bgi::Line(0, 0, 10, 10);
  EXPECT_EQ(bgi::GraphResult(), bgi::grNoInitGraph);
}

// Root reads any file: the refusal is seen from a child that has given up root (or from us).
TEST(DriverFile, AFileWithoutReadPermissionIsUnreadableNotMissing) {
  const std::string dir = TempDir("locked");
  const std::string path = dir + "/" + bgi::kVgaDriverFile;
  WriteFile(path, ReadFile(std::string(VGADEMOS_BGI_DIR) + "/" + bgi::kVgaDriverFile));
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  // Giving up root can't be undone, so a child does it and the test process keeps its rights.
  const pid_t pid = fork();
  if (pid == 0) {
    // The group goes first: once the user id is given up, the process may no longer change its
    // group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    bgi::Driver driver;
    std::string why;
    const bgi::LoadResult result = bgi::LoadDriverFile(path, &driver, &why);
    // _exit skips the exit handlers and buffered output the child inherited from the test program.
    _exit(result == bgi::LoadResult::kUnreadable && why == "Permission denied" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: could not give up root; 1: not refused as unreadable";
}

TEST_F(BgiTest, DriverFilesRoundTripAndRefuseModesBeyondTheWindow) {
  bgi::Driver d;
  d.number = 9;
  d.palette[3] = 0x3B;
  // Two pages of 8000h bytes fill the 64 KiB window exactly, the largest layout that passes with
  // this page size.
  d.modes = {{1, 0x10, 640, 350, 80, 0x8000, 2}};
  bgi::Driver back;
  ASSERT_TRUE(bgi::DecodeDriver(bgi::EncodeDriver(d), &back));
  EXPECT_EQ(back, d);
  d.modes[0].pages = 3;  // 3 x 32 KiB does not fit the 64 KiB window
  EXPECT_FALSE(bgi::DecodeDriver(bgi::EncodeDriver(d), &back));
  // One row of 8 pixels takes one byte, so five pages need 5 bytes and the window can't be the
  // reason for the refusal.
  d.modes[0] = {1, 0x10, 8, 1, 1, 1, 5};  // five tiny pages: more than the library keeps
  EXPECT_FALSE(bgi::DecodeDriver(bgi::EncodeDriver(d), &back));
  d.modes[0] = {1, 0x10, 4096, 8, 512, 4096, 1};  // wider than 16-bit coordinates reach
  EXPECT_FALSE(bgi::DecodeDriver(bgi::EncodeDriver(d), &back));
}

TEST_F(BgiTest, LinesDrawBothEndPointsAndOnePixelPerStepNearTheTrueLine) {
  Init(bgi::VGA, bgi::VGAHi);
  struct Case {
    int x1, y1, x2, y2;
  };
  // Flat, upright, diagonal, shallow and steep lines, some drawn right to left or upwards, and a
  // single point.
  const Case cases[] = {{10, 10, 20, 10}, {20, 12, 10, 12}, {5, 5, 5, 15},   {0, 0, 9, 9},
                        {30, 40, 50, 47}, {3, 61, 7, 90},   {4, 4, 4, 4},    {6, 2, 17, 2},
                        {100, 200, 60, 180}, {639, 479, 600, 470}};
  for (const Case& c : cases) {
    bgi::ClearDevice();
    bgi::SetColor(14);
    bgi::Line(c.x1, c.y1, c.x2, c.y2);
    const std::vector<Point> lit = Lit();
    const int dx = std::abs(c.x2 - c.x1), dy = std::abs(c.y2 - c.y1);
    const std::string what = std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " + std::to_string(c.x2) + "," + std::to_string(c.y2);
    // One pixel per step of the longer axis, plus the start: (30,40) to (50,47) has dx 20 and dy 7
    // and so gives 21 pixels.
    EXPECT_EQ(lit.size(), static_cast<size_t>(std::max(dx, dy) + 1)) << what;
    EXPECT_NE(std::find(lit.begin(), lit.end(), Point{c.x1, c.y1}), lit.end()) << what;
    EXPECT_NE(std::find(lit.begin(), lit.end(), Point{c.x2, c.y2}), lit.end()) << what;
    for (const Point& p : lit) {
      EXPECT_EQ(Pixel(p.x, p.y), 14) << what;
      // Distance from the true line along the shorter axis at most half a pixel.
      if (dx >= dy && dx > 0) {
        // A line may pass exactly between two pixels: from (100,200) to (60,180), x = 99 gives y =
        // 199.5. Either neighbour is accepted, and the 1e-9 absorbs rounding in the division. A
        // single point has dx = dy = 0 and reaches neither division.
        const double y = c.y1 + double(c.y2 - c.y1) * (p.x - c.x1) / (c.x2 - c.x1);
        EXPECT_LE(std::fabs(p.y - y), 0.5 + 1e-9) << what;
      } else if (dy > 0) {
        const double x = c.x1 + double(c.x2 - c.x1) * (p.y - c.y1) / (c.y2 - c.y1);
        EXPECT_LE(std::fabs(p.x - x), 0.5 + 1e-9) << what;
      }
    }
  }
  // The other pixels of a byte keep their colours.
  bgi::ClearDevice();
  // Pixels 8 to 15 share one byte per plane. The line covers only the six in the middle, so both
  // outer ones must survive.
  bgi::PutPixel(8, 3, 9);
  bgi::PutPixel(15, 3, 2);
  bgi::SetColor(12);
  bgi::Line(9, 3, 14, 3);
  EXPECT_EQ(Pixel(8, 3), 9);
  EXPECT_EQ(Pixel(15, 3), 2);
  for (int x = 9; x <= 14; ++x) EXPECT_EQ(Pixel(x, 3), 12);
}

TEST_F(BgiTest, LinesAndPixelsClipToTheScreenAndNeverReachTheOtherPage) {
  Init(bgi::VGA, bgi::VGAHi);
  bgi::Line(-100, 100, 700, 100);
  bgi::Line(600, -20, 660, 40);  // enters through the top edge, leaves through the right one
  bgi::PutPixel(-1, 0, 15);
  bgi::PutPixel(640, 0, 15);
  bgi::PutPixel(0, 480, 15);
  // The two ends are 65535 apart, more than a signed 16-bit difference can hold.
  bgi::Line(-32768, -32768, 32767, -32768);  // nowhere on screen
  std::vector<Point> expected;
  // On this line y = x - 620, so it is visible from (620,0) to (639,19). These rows come before
  // row 100, as in Lit.
  for (int k = 0; k < 20; ++k) expected.push_back({620 + k, k});
  for (int x = 0; x < 640; ++x) expected.push_back({x, 100});
  EXPECT_EQ(Lit(), expected);

  // 640 x 350, page 0: rows beyond 349 would be page 0's unused tail and then page 1.
  Init(bgi::VGA, bgi::VGAMed);
  bgi::Line(0, 340, 0, 500);
  bgi::Line(5, 300, 5, 32000);
  bgi::PutPixel(7, 350, 15);
  bgi::PutPixel(7, 410, 15);  // offset 32800: inside page 1 if it were not clipped
  const pc::Frame& f = Screen();
  for (int y = 340; y < 350; ++y) EXPECT_EQ(f.pixels[static_cast<size_t>(y) * 640], 15) << y;
  // 80 bytes times 350 rows is 28000, the first offset below the picture. From there to the end of
  // the window, page 1 included, nothing may be set.
  EXPECT_FALSE(PlanesWritten(80 * 350, 0x10000));
  // Rows 340 to 349 of the first line and 300 to 349 of the second.
  EXPECT_EQ(Lit().size(), 10u + 50u);
}

// Pixels set in any order over one another, with clears between: every pixel shows the colour
// it was last given and its neighbours in the byte keep theirs, whatever the latches held.
TEST_F(BgiTest, PixelsOverOneAnotherKeepTheirNeighboursThroughClears) {
  Init(bgi::VGA, bgi::VGAHi);
  // 32 pixels by 4 rows, four bytes a row: small enough that pixels are often drawn over and share
  // bytes.
  std::array<uint8_t, 32 * 4> model{};
  uint32_t seed = 12345;
  // A fixed seed gives the same sequence in each run, so a failing step can be repeated. The
  // unsigned product wraps by definition.
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 3000; ++step) {
    if (step % 700 == 699) {
      bgi::ClearDevice();
      model.fill(0);
      continue;
    }
    const int x = static_cast<int>(next(32)), y = static_cast<int>(next(4));
    const auto colour = static_cast<uint8_t>(next(16));
    bgi::PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
    model[static_cast<size_t>(y * 32 + x)] = colour;
    // Checking now and then, and not only at the end, catches a wrong pixel before a later one or
    // a clear covers it.
    if (step % 97 == 0) {
      for (int py = 0; py < 4; ++py)
        for (int px = 0; px < 32; ++px) ASSERT_EQ(Pixel(px, py), model[static_cast<size_t>(py * 32 + px)]) << step;
    }
  }
  for (int py = 0; py < 4; ++py)
    for (int px = 0; px < 32; ++px) EXPECT_EQ(Pixel(px, py), model[static_cast<size_t>(py * 32 + px)]) << px << "," << py;
}

TEST_F(BgiTest, TextUsesThe8x8RomFontTopLeftAtXYAndIsCutAtTheRightEdge) {
  Init(bgi::VGA, bgi::VGAHi);
  bgi::SetColor(14);
  bgi::OutTextXY(3, 5, "Ag\x84");  // 0x84 comes from the upper half of the font
  EXPECT_EQ(TextMismatch(Screen(), 3, 5, "Ag\x84", 14), "");
  // Only columns 636 to 639 are left, half of the A; the B lies wholly outside.
  bgi::OutTextXY(636, 20, "AB");
  // Runs before the next text is drawn, whose rows from 470 on would break the limit of 28. Rows
  // above 20 belong to the first text.
  for (const Point& p : Lit()) {
    if (p.y < 20) continue;
    EXPECT_GE(p.x, 636) << "text wrapped to " << p.x << "," << p.y;
    EXPECT_LT(p.y, 28);
  }
  EXPECT_EQ(TextMismatch(Screen(), 636, 20, "A", 14), "");
  bgi::OutTextXY(-4, 470, "AB");  // partly off the left and the bottom edge
  EXPECT_EQ(TextMismatch(Screen(), -4, 470, "AB", 14), "");
  EXPECT_EQ(bgi::GraphResult(), bgi::grOk);
}

TEST_F(BgiTest, TwoPagesIn640x350ClearOnlyTheActiveOneAndShowThroughTheDisplayStart) {
  Init(bgi::VGA, bgi::VGAMed);
  EXPECT_EQ(bgi::GetMaxY(), 349);
  bgi::SetActivePage(1);
  bgi::PutPixel(1, 1, 9);
  bgi::SetActivePage(0);
  bgi::PutPixel(2, 2, 10);
  EXPECT_EQ(Pixel(2, 2), 10);
  EXPECT_EQ(Pixel(1, 1), 0);
  auto& trace = pc_.TracePorts();
  bgi::SetVisualPage(1);
  // Each word write carries the register index in its low byte and the value in its high byte: 80h
  // to 0Ch and 00h to 0Dh make a display start of 8000h, where page 1 begins.
  EXPECT_EQ(trace, (std::vector<pc::PortWrite>{{0x3D4, 0x800C, true}, {0x3D4, 0x000D, true}}));
  EXPECT_EQ(Pixel(1, 1), 9);
  EXPECT_EQ(Pixel(2, 2), 0);
  // Showing page 1 did not make it the active page; without this call the clear would hit page 0.
  bgi::SetActivePage(1);
  bgi::ClearDevice();
  EXPECT_EQ(Pixel(1, 1), 0);
  bgi::SetVisualPage(0);
  EXPECT_EQ(Pixel(2, 2), 10);
  bgi::ClearDevice();  // page 1 again: page 0 keeps its pixel
  EXPECT_EQ(Pixel(2, 2), 10);
  bgi::SetActivePage(0);
  bgi::ClearDevice();
  EXPECT_FALSE(PlanesWritten(0, 0x10000));
}

TEST_F(BgiTest, CloseGraphReturnsToTextMode) {
  Init(bgi::VGA, bgi::VGAHi);
  bgi::CloseGraph();
  EXPECT_EQ(pc_.machine().vga.mode(), 3);
  EXPECT_EQ(pc_.machine().vga.kind(), pc::Vga::Kind::kText);
  // 80 columns of 9 pixels each.
  EXPECT_EQ(Screen().width, 720);
}

}  // namespace
