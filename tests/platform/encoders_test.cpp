// The file writers: indexed PNG, animated GIF, WAV. Files are checked by reading them back with
// the libraries (and, for the headers, byte by byte), never against stored bytes.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/frontend/gif_recorder.h"
#include "platform/frontend/png_writer.h"
#include "platform/frontend/wav_writer.h"
#include "tests/support/test_support.h"

namespace pc::frontend {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh directory and removes it with its contents afterwards. Because nothing
// else writes there, a test can compare Listing() with the exact names it expects and so catch a
// temporary file left behind by a writer.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "encoders-XXXXXX").string();
    // mkdtemp fills in the X's inside the buffer it is given, so the pattern has to be a writable
    // string. It becomes dir_ only once the directory exists.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order, so the names are sorted to make comparison with a
    // fixed list repeatable.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Reads the whole file. One that cannot be opened gives an empty vector, so callers check the
  // size before they index into the result.
  static std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

// PNG stores its numbers with the high byte first: 00 00 01 41 is 321. Each byte is widened to 32
// bits unsigned before the shift, so a high first byte cannot run into the sign of an int. The
// caller must make sure that at + 3 is inside the vector.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}
// The low byte comes first, as in WAV. The result is unsigned; the sample checks cast it to
// int16_t to get the sign back.
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Every index and every 6-bit level appears, in an odd size so rows cannot hide behind padding.
pc::Frame PatternFrame(int width, int height, int seed) {
  pc::Frame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.resize(static_cast<size_t>(width) * height);
  // A xorshift generator never leaves zero, so the seed is added to a nonzero constant. The same
  // seed and size give the same picture on every run, which lets tests rebuild or compare frames
  // exactly.
  uint32_t x = 2463534242u + static_cast<uint32_t>(seed);
  for (auto& p : frame.pixels) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    p = static_cast<uint8_t>(x);
  }
  // Row 0 then starts 0, 1, 2 and so on. Only a picture at least 256 wide, such as the 321 wide
  // one, is sure to hold every index this way; pictures of one size with different seeds differ in
  // the later rows and in the palette, not in these pixels.
  for (int i = 0; i < width && i < 256; ++i) frame.pixels[i] = static_cast<uint8_t>(i);
  // 7 and 64 have no common factor, so any 64 entries in a row run through all 64 levels. The seed
  // shifts the sequence.
  for (size_t i = 0; i < frame.palette.size(); ++i) {
    frame.palette[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(seed)) % 64);
  }
  return frame;
}

// The DAC's 6-bit components in every picture written or shown: the nearest 8-bit level, so
// 0 and 63 are black and full, and the standard VGA levels 0x15 and 0x2A are 0x55 and 0xAA.
TEST(PaletteExpansion, SixBitComponentsWidenToTheNearestEightBitLevel) {
  const struct {
    uint8_t six, eight;
  } cases[] = {{0, 0},    {1, 4},      {2, 8},    {3, 12},   {10, 40},  {0x15, 0x55},
               {31, 125}, {32, 130},   {0x2A, 0xAA}, {48, 194}, {62, 251}, {0x3F, 0xFF}};
  // (48 is where copying the top bits into the bottom ones, c << 2 | c >> 4, gives 195.)
  for (const auto& c : cases) EXPECT_EQ(pc::Expand6(c.six), c.eight) << int{c.six};
  // Whole numbers avoid rounding in the check itself: twice the error may be at most 63, which is
  // half an 8-bit level. For 48, 194 * 63 - 48 * 255 is -18 and passes; 195 would give 45, and 90
  // is too much.
  for (int c = 0; c < 64; ++c) {
    const int error = pc::Expand6(static_cast<uint8_t>(c)) * 63 - c * 255;  // in 63rds of a level
    EXPECT_LE(2 * std::abs(error), 63) << c;
    // Strictly rising values keep the 64 levels distinct, without which a reader could not narrow
    // a stored colour back to its 6-bit level.
    if (c > 0) {
      EXPECT_GT(pc::Expand6(static_cast<uint8_t>(c)), pc::Expand6(static_cast<uint8_t>(c - 1)));
    }
  }
}

TEST_F(FileTest, PngRoundTripIsExactAndIndexed) {
  const pc::Frame frame = PatternFrame(321, 7, 1);
  std::string error;
  ASSERT_TRUE(WritePng(PathOf("shot.png"), frame, &error)) << error;
  EXPECT_EQ(Listing(), std::vector<std::string>{"shot.png"});  // no temporary file left

  std::vector<uint8_t> b = Bytes(PathOf("shot.png"));
  // 8 bytes of signature and 25 of header chunk make 33; the palette chunk adds 12 bytes of
  // framing and 768 of colours. Stopping here when the file is shorter keeps the fixed offsets
  // below within the vector.
  ASSERT_GT(b.size(), 33u + 12u + 768u);
  ASSERT_EQ(std::memcmp(&b[12], "IHDR", 4), 0);
  EXPECT_EQ(Be32(b, 16), 321u);
  EXPECT_EQ(Be32(b, 20), 7u);
  EXPECT_EQ(b[24], 8) << "bit depth";
  EXPECT_EQ(b[25], PNG_COLOR_TYPE_PALETTE);
  // The palette chunk follows the header chunk: all 256 colours, each widened by Expand6.
  ASSERT_EQ(std::memcmp(&b[37], "PLTE", 4), 0);
  // A chunk is its length, its type, then its data, so the palette's length is at 33, its type at
  // 37 and its first colour at 41.
  ASSERT_EQ(Be32(b, 33), 768u);
  for (size_t i = 0; i < 768; ++i) ASSERT_EQ(b[41 + i], Expand6(frame.palette[i])) << i;

  pc::Frame back;
  ASSERT_TRUE(ReadIndexedPng(PathOf("shot.png"), &back, &error)) << error;
  EXPECT_EQ(back.width, frame.width);
  EXPECT_EQ(back.height, frame.height);
  EXPECT_TRUE(back.pixels == frame.pixels);
  // The file holds 8-bit colours and the frame 6-bit ones, so equality here means that the reader
  // undoes Expand6 exactly.
  EXPECT_TRUE(back.palette == frame.palette);
}

TEST_F(FileTest, PngFailuresLeaveNoFileAndSayWhy) {
  std::string error;
  const std::string missing_dir = PathOf("no-such-dir/shot.png");
  EXPECT_FALSE(WritePng(missing_dir, PatternFrame(4, 4, 0), &error));
  EXPECT_NE(error.find(missing_dir), std::string::npos) << error;
  // The message has to carry the system's reason as well as the path, and stay on one line.
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);

  pc::Frame broken = PatternFrame(4, 4, 0);
  // 15 pixels for a 4 by 4 picture. The writer must notice that the count disagrees with the size,
  // and leave neither a picture nor a temporary file.
  broken.pixels.pop_back();
  error.clear();
  EXPECT_FALSE(WritePng(PathOf("broken.png"), broken, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(Listing().empty());
}

TEST_F(FileTest, ReadIndexedPngRejectsOtherFiles) {
  // An RGB picture, a text file, a truncated indexed PNG, a missing file.
  png_image rgb{};
  rgb.version = PNG_IMAGE_VERSION;
  rgb.width = 2;
  rgb.height = 2;
  rgb.format = PNG_FORMAT_RGB;
  const uint8_t rgb_pixels[12] = {};
  // The 12 bytes are 2 by 2 pixels of three components. A row stride of 0 lets libpng work it out
  // from the width, and an RGB format needs no colour map, hence the null.
  ASSERT_TRUE(png_image_write_to_file(&rgb, PathOf("rgb.png").c_str(), 0, rgb_pixels, 0, nullptr));
  std::ofstream(PathOf("text.png")) << "not a picture\n";
  std::string error;
  ASSERT_TRUE(WritePng(PathOf("good.png"), PatternFrame(64, 64, 3), &error)) << error;
  std::vector<uint8_t> good = Bytes(PathOf("good.png"));
  // The stream is a temporary, closed at the end of the statement, so the file is complete on disk
  // before it is read. The pixels are pseudo-random and hardly compress, so the cut falls in the
  // picture data, behind an intact header and palette: the reader cannot reject it on the header
  // alone.
  std::ofstream(PathOf("cut.png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(good.data()),
             static_cast<std::streamsize>(good.size() / 2));

  for (const char* name : {"rgb.png", "text.png", "cut.png", "missing.png"}) {
    pc::Frame frame;
    error.clear();
    EXPECT_FALSE(ReadIndexedPng(PathOf(name), &frame, &error)) << name;
    EXPECT_NE(error.find(name), std::string::npos) << error;
  }
}

// Reads a GIF back with giflib's own decoder.
struct DecodedGif {
  int width = 0;
  int height = 0;
  std::vector<pc::Frame> frames;  // palettes narrowed back to 6 bits
  // One delay for each entry of frames, in the same order.
  std::vector<int> delays_cs;
  bool loops_for_ever = false;
};

// Returns a value, so it can only use EXPECT checks: gtest's ASSERT needs a void function. If the
// file does not open, the result has no frames, and the callers' checks on the frame count fail in
// turn.
DecodedGif DecodeGif(const std::string& path) {
  DecodedGif result;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  if (!gif) return result;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  result.width = gif->SWidth;
  result.height = gif->SHeight;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    pc::Frame frame;
    frame.width = image.ImageDesc.Width;
    frame.height = image.ImageDesc.Height;
    // The raster has one byte per pixel and belongs to giflib, which frees it in DGifCloseFile, so
    // it is copied.
    frame.pixels.assign(image.RasterBits, image.RasterBits + frame.width * frame.height);
    const ColorMapObject* map = image.ImageDesc.ColorMap;
    EXPECT_NE(map, nullptr) << "frame " << i << " has no colour table of its own";
    if (map) {
      EXPECT_EQ(map->ColorCount, 256);
      for (int c = 0; c < map->ColorCount && c < 256; ++c) {
        // Rounds to the nearest 6-bit level, the inverse of Expand6: 194 gives (12222 + 127) / 255
        // = 48. The frames can then be compared with the originals, palette included.
        frame.palette[c * 3] = static_cast<uint8_t>((map->Colors[c].Red * 63 + 127) / 255);
        frame.palette[c * 3 + 1] = static_cast<uint8_t>((map->Colors[c].Green * 63 + 127) / 255);
        frame.palette[c * 3 + 2] = static_cast<uint8_t>((map->Colors[c].Blue * 63 + 127) / 255);
      }
    }
    result.frames.push_back(std::move(frame));
    GraphicsControlBlock control{};
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    result.delays_cs.push_back(control.DelayTime);
    // giflib keeps the loop extension as two neighbouring blocks, the 11-byte name and then 3
    // bytes of data, so blocks are looked at in pairs. The data is a 1 and a 16-bit repeat count,
    // where 0 means for ever. The byte counts are tested first so that no read goes past a block.
    for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 &&
          next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0) {
        result.loops_for_ever = true;
      }
    }
  }
  DGifCloseFile(gif, &error);
  return result;
}

// Nanoseconds in a millisecond. Times go to the recorder in nanoseconds, while GIF delays count
// hundredths of a second, which are 10 * kMs.
constexpr int64_t kMs = 1'000'000;

TEST_F(FileTest, GifMergesRepeatsAndShortFramesAndKeepsTime) {
  const pc::Frame a = PatternFrame(32, 20, 1);
  pc::Frame a_new_palette = a;
  // The pixels stay the same and one colour component moves by one level, so this is a new picture
  // only if the palette is compared too.
  a_new_palette.palette[5] = static_cast<uint8_t>((a.palette[5] + 1) % 64);
  const pc::Frame b = PatternFrame(32, 20, 2);
  const pc::Frame c = PatternFrame(32, 20, 3);
  const pc::Frame d = PatternFrame(32, 20, 4);
  const pc::Frame other_mode = PatternFrame(72, 40, 5);
  struct Shown {
    const pc::Frame* frame;
    int64_t ms;
  };
  struct Written {
    const pc::Frame* frame;
    // The field has 16 bits, so at most 65535. The still of 65536 hundredths below is therefore
    // expected as 65533 and 3: filling the first part would leave a part of 1, under the shortest
    // delay of 2.
    int delay_cs;
  };
  struct Case {
    const char* what;
    std::vector<Shown> shown;
    // The time passed to Finish, which ends the last picture. In the first case 1234 ms rounds to
    // 123 hundredths, and the picture that began at 30 gets 93.
    int64_t end_ms;
    std::vector<Written> written;
  };
  // The first case in hundredths: a starts at 0 and its repeat at 2 adds nothing; the new palette
  // starts at 5; b and c both round to 7, so b has no time and is dropped; c stays on through the
  // picture of another size at 10 until a returns at 30. That gives 5, 2, 23 and 93, which add up
  // to the end time of 123.
  const Case cases[] = {
      {"repeats, a palette change, a successor in the same hundredth, another mode",
       {{&a, 0}, {&a, 20}, {&a_new_palette, 50}, {&b, 70}, {&c, 72}, {&other_mode, 100}, {&a, 300}},
       1234,
       {{&a, 5}, {&a_new_palette, 2}, {&c, 23}, {&a, 93}}},
      // 0, 1, 2 and 3 hundredths: each slot of 2 shows the later of its two pictures.
      {"pictures a hundredth apart", {{&a, 0}, {&b, 10}, {&c, 15}, {&d, 30}}, 100, {{&b, 2}, {&d, 8}}},
      {"a last picture shown for a hundredth joins the slot before",
       {{&a, 0}, {&b, 50}},
       60,
       {{&b, 6}}},
      {"a picture replaced within the slot by the one before it",
       {{&a, 0}, {&b, 30}, {&a, 40}},
       100,
       {{&a, 10}}},
      {"a still longer than the delay field holds ends in no short part",
       {{&a, 0}, {&b, 655'360}},
       655'400,
       {{&a, 65533}, {&a, 3}, {&b, 4}}},
      {"a recording shorter than the shortest delay", {{&a, 0}}, 5, {{&a, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GifRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(PathOf("run.gif"), &error)) << error;
    for (const Shown& shown : c.shown) recorder.Add(*shown.frame, shown.ms * kMs);
    EXPECT_EQ(Listing().size(), 1u);  // only the temporary file so far
    ASSERT_TRUE(recorder.Finish(c.end_ms * kMs, &error)) << error;
    EXPECT_EQ(Listing(), std::vector<std::string>{"run.gif"});

    DecodedGif gif = DecodeGif(PathOf("run.gif"));
    // The size is that of the first picture, even in the case where a 72 by 40 one is added later.
    EXPECT_EQ(gif.width, 32);
    EXPECT_EQ(gif.height, 20);
    EXPECT_TRUE(gif.loops_for_ever);
    ASSERT_EQ(gif.frames.size(), c.written.size());
    for (size_t i = 0; i < c.written.size(); ++i) {
      EXPECT_TRUE(gif.frames[i] == *c.written[i].frame) << "frame " << i;
      EXPECT_EQ(gif.delays_cs[i], c.written[i].delay_cs) << "frame " << i;
    }
    // The next case counts the directory's entries while it records, and a finished file left here
    // would be counted too.
    fs::remove(PathOf("run.gif"));
  }
}

// A program that prints its first line in text mode is recorded in its graphics mode's size, the
// time of the text a blank picture, so the delays still add up to the whole run; one that never
// leaves text mode is recorded as text.
TEST_F(FileTest, GifLeadingTextIsABlankPictureOfTheGraphicsSizeForAsLong) {
  const pc::Frame text1 = PatternFrame(720, 400, 1);
  const pc::Frame text2 = PatternFrame(720, 400, 2);
  const pc::Frame graphics = PatternFrame(320, 200, 3);
  std::string error;
  {
    GifRecorder recorder;
    ASSERT_TRUE(recorder.Open(PathOf("lead.gif"), &error)) << error;
    recorder.Add(text1, 0);
    recorder.Add(text2, 100 * kMs);
    recorder.Add(graphics, 150 * kMs);
    recorder.Add(text1, 400 * kMs);  // back in text mode at the end: left out
    ASSERT_TRUE(recorder.Finish(500 * kMs, &error)) << error;
    DecodedGif gif = DecodeGif(PathOf("lead.gif"));
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 200);
    pc::Frame blank = graphics;
    std::fill(blank.pixels.begin(), blank.pixels.end(), uint8_t{0});
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_TRUE(gif.frames[0] == blank);
    EXPECT_TRUE(gif.frames[1] == graphics);
    EXPECT_EQ(gif.delays_cs, (std::vector<int>{15, 35}));
  }
  {
    GifRecorder recorder;
    ASSERT_TRUE(recorder.Open(PathOf("text.gif"), &error)) << error;
    recorder.Add(text1, 0);
    recorder.Add(text2, 100 * kMs);
    ASSERT_TRUE(recorder.Finish(300 * kMs, &error)) << error;
    DecodedGif gif = DecodeGif(PathOf("text.gif"));
    EXPECT_EQ(gif.width, 720);
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_TRUE(gif.frames[1] == text2);
    EXPECT_EQ(gif.delays_cs, (std::vector<int>{10, 20}));
  }
}

// The two rules every recording keeps: no delay below 2 hundredths (a browser shows a shorter
// one as a tenth), and delays that add up to the recorded time within a hundredth. Where the
// first picture's time is known only to lie within FIRST_WITHIN_NS of the start, so is the
// recorded time.
void ExpectPlaysAtItsPace(const DecodedGif& gif, int64_t recorded_ns, int64_t first_within_ns = 0) {
  ASSERT_FALSE(gif.delays_cs.empty());
  for (size_t i = 0; i < gif.delays_cs.size(); ++i) {
    ASSERT_GE(gif.delays_cs[i], 2) << "frame " << i << " of " << gif.delays_cs.size();
  }
  // The int64_t start value makes the sum, and the conversion to nanoseconds after it, 64 bits
  // wide.
  const int64_t total_ns = std::accumulate(gif.delays_cs.begin(), gif.delays_cs.end(), int64_t{0}) * 10 * kMs;
  // 300 pictures at 70.086 Hz last 4280.45 ms, so a total of 428 or 429 hundredths passes. The
  // allowance for a late first picture widens only the lower bound, since it can only make the
  // recording shorter.
  EXPECT_GE(total_ns, recorded_ns - first_within_ns - 10 * kMs) << "for " << recorded_ns << " ns";
  EXPECT_LE(total_ns, recorded_ns + 10 * kMs) << "for " << recorded_ns << " ns";
}

TEST_F(FileTest, GifDelaysKeepPaceAtTheRefreshRates) {
  // A new picture at every retrace: 70.086 Hz (1.4268 cs a picture) and 60 Hz (1.667 cs). Each
  // GIF frame shows the last picture that came before its end.
  for (int64_t period_ns : {int64_t{14'268'179}, int64_t{16'666'667}}) {
    SCOPED_TRACE(period_ns);
    const int count = 300;
    // 1003 ms is neither zero nor a whole hundredth, so the test also covers a recording that
    // starts late and between two ticks.
    const int64_t start_ns = 1000 * kMs + 3 * kMs;
    std::vector<pc::Frame> shown;
    pc::Frame frame = PatternFrame(16, 8, 0);
    GifRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(PathOf("refresh.gif"), &error)) << error;
    for (int i = 0; i < count; ++i) {
      // The counter is spread over two pixels because one byte would repeat after 256 of the 300
      // pictures, and two equal pictures could hide a wrong choice.
      frame.pixels[0] = static_cast<uint8_t>(i);
      frame.pixels[1] = static_cast<uint8_t>(i >> 8);
      shown.push_back(frame);
      recorder.Add(frame, start_ns + i * period_ns);
    }
    const int64_t end_ns = start_ns + count * period_ns;
    ASSERT_TRUE(recorder.Finish(end_ns, &error)) << error;

    DecodedGif gif = DecodeGif(PathOf("refresh.gif"));
    ExpectPlaysAtItsPace(gif, end_ns - start_ns);
    // Pictures closer than 2 hundredths have to share frames. At 60 Hz three pictures take 5
    // hundredths, room for two frames, so about 200 of the 300 remain, below the limit of 225.
    EXPECT_LT(gif.frames.size(), shown.size() * 3 / 4);
    // In hundredths rounded half up, as the file counts time: frame I ends at END_CS.
    auto cs = [](int64_t ns) { return (ns + 5 * kMs) / (10 * kMs); };
    int64_t end_cs = cs(start_ns);
    int k = 0;
    for (size_t i = 0; i < gif.frames.size(); ++i) {
      // Frame ends are summed from the rounded start, so no rounding error builds up. k then moves
      // to the last picture that begins before this end; one beginning exactly on it belongs to
      // the next frame. At 60 Hz pictures 2, 3 and 4 begin at 104, 105 and 107, so a frame ending
      // at 107 must show picture 3.
      end_cs += gif.delays_cs[i];
      while (k + 1 < count && cs(start_ns + (k + 1) * period_ns) < end_cs) ++k;
      ASSERT_TRUE(gif.frames[i] == shown[k]) << "frame " << i << " is not the last picture before its end";
    }
  }
}

// Real runs: starburst at 70 Hz, wirecube at 60 Hz, morph still for seconds between its keys,
// bounce after half a second of text. The first picture comes at the first retrace, within 2
// hundredths of the start.
TEST_F(FileTest, RecordedRunsPlayAtTheirPace) {
  struct Run {
    const char* program;
    const char* script;
    int seconds;
  };
  const Run runs[] = {
      {"starburst", "", 4},
      {"wirecube", "", 3},
      {"morph", "0.5 key t\n0.51 key t\n2.5 key Left\n4.0 key t\n", 6},
      {"bounce", "", 3},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.program);
    testing_support::WriteFile(PathOf("input.txt"), run.script);
    const auto r = testing_support::RunProgram(
        run.program, {"--headless", "--script", "input.txt", "--until", std::to_string(run.seconds),
                      "--record", "run.gif"},
        dir_.string());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    DecodedGif gif = DecodeGif(PathOf("run.gif"));
    ASSERT_GT(gif.frames.size(), 1u);
    ExpectPlaysAtItsPace(gif, run.seconds * 1000 * kMs, 20 * kMs);
  }
}

TEST_F(FileTest, GifFailuresLeaveNothingBehind) {
  GifRecorder recorder;
  std::string error;
  // The same recorder goes on to be opened again after this failure and after Abort, so both must
  // leave it ready for use.
  EXPECT_FALSE(recorder.Open(PathOf("no-such-dir/run.gif"), &error));
  EXPECT_NE(error.find("no-such-dir/run.gif"), std::string::npos) << error;

  ASSERT_TRUE(recorder.Open(PathOf("aborted.gif"), &error)) << error;
  recorder.Add(PatternFrame(8, 8, 1), 0);
  recorder.Abort();
  EXPECT_TRUE(Listing().empty());

  ASSERT_TRUE(recorder.Open(PathOf("empty.gif"), &error)) << error;
  error.clear();
  // With no picture added there is nothing to write: Finish has to fail, give a reason and remove
  // its temporary file.
  EXPECT_FALSE(recorder.Finish(10 * kMs, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(Listing().empty());

  {
    // The scope ends with the recording neither finished nor aborted, so the destructor has to
    // remove the temporary file.
    GifRecorder dropped;
    ASSERT_TRUE(dropped.Open(PathOf("dropped.gif"), &error)) << error;
    dropped.Add(PatternFrame(8, 8, 1), 0);
  }
  EXPECT_TRUE(Listing().empty());
}

TEST_F(FileTest, WavHeaderAndSamples) {
  std::vector<int16_t> samples(1001);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Starts at -32768 and climbs by 977, wrapping round, so both signs and both bytes of a sample
    // are exercised. The cast to int comes before the subtraction, which would otherwise wrap as
    // unsigned.
    samples[i] = static_cast<int16_t>(static_cast<int>(i * 977 % 65536) - 32768);
  }
  WavWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(PathOf("sound.wav"), 22050, &error)) << error;
  writer.Write(samples.data(), 600);
  // The count is in samples, not bytes. Splitting them into 600 and 401 shows that successive
  // writes join without a gap.
  writer.Write(samples.data() + 600, samples.size() - 600);
  ASSERT_TRUE(writer.Finish(&error)) << error;
  EXPECT_EQ(Listing(), std::vector<std::string>{"sound.wav"});

  std::vector<uint8_t> b = Bytes(PathOf("sound.wav"));
  const uint32_t data_bytes = 2 * 1001;
  ASSERT_EQ(b.size(), 44u + data_bytes);
  EXPECT_EQ(std::memcmp(&b[0], "RIFF", 4), 0);
  // The RIFF size leaves out its own first 8 bytes, so it is the 44-byte header less 8, plus the
  // data.
  EXPECT_EQ(Le32(b, 4), 36u + data_bytes);
  EXPECT_EQ(std::memcmp(&b[8], "WAVEfmt ", 8), 0);
  EXPECT_EQ(Le32(b, 16), 16u);
  EXPECT_EQ(Le16(b, 20), 1) << "PCM";
  EXPECT_EQ(Le16(b, 22), 1) << "mono";
  EXPECT_EQ(Le32(b, 24), 22050u);
  // Bytes per second: 22050 samples of 2 bytes.
  EXPECT_EQ(Le32(b, 28), 44100u);
  EXPECT_EQ(Le16(b, 32), 2);
  EXPECT_EQ(Le16(b, 34), 16);
  EXPECT_EQ(std::memcmp(&b[36], "data", 4), 0);
  EXPECT_EQ(Le32(b, 40), data_bytes);
  for (size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(static_cast<int16_t>(Le16(b, 44 + 2 * i)), samples[i]) << i;
  }
}

// At the format's limit (here a small one) the file is finished as valid, with one warning.
TEST_F(FileTest, WavAtItsSizeLimitStaysValidAndWarnsOnce) {
  WavWriter writer(1000);  // 500 samples: 5 s at 100 Hz
  std::string error;
  ASSERT_TRUE(writer.Open(PathOf("long.wav"), 100, &error)) << error;
  std::vector<int16_t> samples(300);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i);
  std::vector<std::string> warnings;
  // Offers 900 samples where 500 fit: the first write goes in whole, the second has room for 200,
  // the third for none. The third must not bring a second warning.
  for (int i = 0; i < 3; ++i) {
    writer.Write(samples.data(), samples.size());
    if (std::string w = writer.TakeWarning(); !w.empty()) warnings.push_back(w);
  }
  ASSERT_EQ(warnings.size(), 1u);
  // The time comes from the limit: 1000 bytes are 500 samples, 5 s at 100 Hz. The 4 GiB is part of
  // the wording even with this small limit.
  EXPECT_EQ(warnings[0], PathOf("long.wav") +
                             ": a WAV file holds at most 0:00:05 of this sound (4 GiB); the sound after that is "
                             "not written");
  ASSERT_TRUE(writer.Finish(&error)) << error;
  const std::vector<uint8_t> b = Bytes(PathOf("long.wav"));
  ASSERT_EQ(b.size(), 44u + 1000);
  EXPECT_EQ(Le32(b, 4), 36u + 1000);
  // The header counts the 1000 bytes stored, not the 1800 offered.
  EXPECT_EQ(Le32(b, 40), 1000u);
  EXPECT_EQ(static_cast<int16_t>(Le16(b, 44 + 2 * 299)), 299);
  EXPECT_EQ(static_cast<int16_t>(Le16(b, 44 + 2 * 499)), 199) << "the second write, cut at the limit";
}

TEST_F(FileTest, WavFailuresLeaveNothingBehind) {
  WavWriter writer;
  std::string error;
  EXPECT_FALSE(writer.Open(PathOf("no-such-dir/sound.wav"), 44100, &error));
  EXPECT_NE(error.find("no-such-dir/sound.wav"), std::string::npos) << error;
  ASSERT_TRUE(writer.Open(PathOf("sound.wav"), 44100, &error)) << error;
  const int16_t some[3] = {1, 2, 3};
  writer.Write(some, 3);
  // Samples have already been written, so Abort has to remove a file that is in use, not just an
  // empty one.
  writer.Abort();
  EXPECT_TRUE(Listing().empty());
}

}  // namespace
}  // namespace pc::frontend
