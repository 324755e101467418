/*
 * Writes frames and RGB pictures as PNG files and reads indexed ones back through libpng. Both
 * writers check the pixel count, then share WriteImage, which encodes into a temporary file and
 * lets FinishTempFile conclude with the result. The reader runs DecodePng twice over one open
 * file, first for the header and then for the pixels. libpng failures come back through a
 * PngErrorSink as a false return, which the callers turn into a message that begins with the path.
 */
#include "platform/frontend/png_writer.h"

#include "platform/frontend/temp_file.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pc::frontend {
namespace {

// Larger pictures than any video mode makes; a bigger header is a damaged or foreign file.
constexpr png_uint_32 kMaxSide = 16384;

// libpng reports errors by longjmp. The functions that call setjmp hold only trivially
// destructible locals, so the jump never skips a destructor.
struct PngErrorSink {
  char message[256];
  int write_errno;  // what the failed write left in errno (libpng says only "Write Error")
};

// Called by libpng on a fatal error. It must not return, so it fills the sink and jumps to the
// setjmp of the encode or decode in progress.
void OnPngError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngErrorSink*>(png_get_error_ptr(png));
  // Saved first, because snprintf may change errno.
  sink->write_errno = errno;
  std::snprintf(sink->message, sizeof sink->message, "%s", message);
  png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

void SetError(std::string* error, const std::string& message) {
  if (error) *error = message;
}

// Returns false with sink->message set on failure. With colours: 8-bit indexed with 256
// palette entries; without: 8-bit RGB.
bool EncodePng(FILE* file, int width, int height, png_bytep* rows, const png_color* colours,
               PngErrorSink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, OnPngError, OnPngWarning);
  if (!png) {
    std::snprintf(sink->message, sizeof sink->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    std::snprintf(sink->message, sizeof sink->message, "out of memory");
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // An error in any libpng call below resumes here with a nonzero value, so this one branch frees
  // both structs for all of them. It has to stand before the first call that can fail.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colours ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (colours) png_set_PLTE(png, info, colours, 256);
  png_set_rows(png, info, rows);
  // Writes the header, palette, rows and end chunk in one go, from what was set on info above; the
  // row pointers must therefore stay valid until it returns.
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct DecodedHeader {
  png_uint_32 width;
  png_uint_32 height;
  int bit_depth;
  int colour_type;
  int interlace;
};

// Two passes through one function keep the setjmp frame free of C++ objects: the first call
// (rows == nullptr) only reads the header, the caller allocates, the second call decodes.
bool DecodePng(FILE* file, DecodedHeader* header, png_bytep* rows, png_color* colours,
               int* colour_count, PngErrorSink* sink) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, sink, OnPngError, OnPngWarning);
  if (!png) {
    std::snprintf(sink->message, sizeof sink->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    std::snprintf(sink->message, sizeof sink->message, "out of memory");
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Has to precede png_read_info, which checks the header's dimensions against these limits. The
  // caller's allocation is thereby bounded to 16384 x 16384 bytes.
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_init_io(png, file);
  png_read_info(png, info);
  png_get_IHDR(png, info, &header->width, &header->height, &header->bit_depth, &header->colour_type,
               &header->interlace, nullptr, nullptr);
  // The caller's rows hold one byte a pixel, which is enough only for this format; anything else
  // leaves them untouched.
  if (rows && header->colour_type == PNG_COLOR_TYPE_PALETTE && header->bit_depth == 8 &&
      header->interlace == PNG_INTERLACE_NONE) {
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &palette, &count) == 0) count = 0;
    for (int i = 0; i < count && i < 256; ++i) colours[i] = palette[i];
    *colour_count = count;
    // The pixels are decoded by now, but reading on to the end chunk also makes a file cut off
    // after them count as damaged.
    png_read_image(png, rows);
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Rounds to the nearest 6-bit value, the 127 being half the divisor: 255 gives 16192 / 255 = 63,
// and 4 gives 379 / 255 = 1.
uint8_t Narrow8To6(png_byte c8) { return static_cast<uint8_t>((c8 * 63 + 127) / 255); }

// `channels` bytes a pixel from `pixels` on, row after row; colours for an indexed picture.
bool WriteImage(const std::string& path, int width, int height, const uint8_t* pixels, int channels,
                const png_color* colours, std::string* error) {
  std::string temp_path;
  // Written when its time comes: a FIFO nobody reads fails the picture rather than stop the run.
  int fd = OpenOutputFile(path, &temp_path, error, FifoOpen::kFailWithoutReader);
  if (fd < 0) return false;
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    // Without a stream the descriptor still belongs to this function, so it is closed here; after
    // a successful fdopen, fclose closes it.
    SetError(error, path + ": cannot open file: " + std::strerror(errno));
    close(fd);
    DiscardTempFile(&temp_path);
    return false;
  }

  std::vector<png_bytep> rows(static_cast<size_t>(height));
  // libpng takes non-const rows but only reads them when writing.
  auto* base = const_cast<uint8_t*>(pixels);
  // Rows lie back to back without padding: at width 320 with 3 channels, row 2 starts at byte
  // 1920.
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = base + y * static_cast<size_t>(width) * channels;

  PngErrorSink sink{};
  // Cleared so that a nonzero write_errno after a failed encode points to a system error, while
  // zero leaves libpng's own message as the best explanation.
  errno = 0;
  bool ok = EncodePng(file, width, height, rows.data(), colours, &sink);
  // Buffered data may reach the disk only now, so a full disk can show up here or in fclose even
  // though encoding succeeded. Each errno is copied before the next call can overwrite it.
  bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
  int flush_errno = errno;
  bool closed = std::fclose(file) == 0;
  const int close_errno = errno;
  std::string failure;
  if (!ok && sink.write_errno == 0) {
    failure = path + ": cannot write PNG: " + sink.message;
  } else if (!ok || !flushed || !closed) {
    // The earliest failure is reported, since later ones tend to follow from it. EIO stands in
    // when no errno was left. With no failure at all the string stays empty.
    const int e = !ok ? sink.write_errno : !flushed ? flush_errno : close_errno;
    failure = WriteFailure(path, e != 0 ? e : EIO);
  }
  return FinishTempFile(&temp_path, path, &failure, error);
}

}  // namespace

bool WritePng(const std::string& path, const pc::Frame& frame, std::string* error) {
  // The sign tests come first, so the casts never see a negative size; multiplying as size_t
  // avoids int overflow.
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    SetError(error, path + ": cannot write an empty or inconsistent frame (" +
                        std::to_string(frame.width) + " x " + std::to_string(frame.height) + ", " +
                        std::to_string(frame.pixels.size()) + " pixels)");
    return false;
  }
  png_color colours[256];
  for (int i = 0; i < 256; ++i) {
    // The palette is flat, three components a colour: colour 5 sits at 15, 16 and 17.
    colours[i].red = Expand6(frame.palette[i * 3]);
    colours[i].green = Expand6(frame.palette[i * 3 + 1]);
    colours[i].blue = Expand6(frame.palette[i * 3 + 2]);
  }
  return WriteImage(path, frame.width, frame.height, frame.pixels.data(), 1, colours, error);
}

bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                 std::string* error) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    SetError(error, path + ": cannot write an empty or inconsistent picture (" + std::to_string(width) + " x " +
                        std::to_string(height) + ")");
    return false;
  }
  return WriteImage(path, width, height, rgb.data(), 3, nullptr, error);
}

bool ReadIndexedPng(const std::string& path, pc::Frame* frame, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    SetError(error, path + ": cannot open: " + std::strerror(errno));
    return false;
  }
  PngErrorSink sink{};
  DecodedHeader header{};
  png_color colours[256] = {};
  int colour_count = 0;
  // Header pass: null rows make DecodePng stop before the pixels, and the format is checked before
  // anything is allocated for them.
  if (!DecodePng(file, &header, nullptr, colours, &colour_count, &sink)) {
    std::fclose(file);
    SetError(error, path + ": not a readable PNG: " + sink.message);
    return false;
  }
  if (header.colour_type != PNG_COLOR_TYPE_PALETTE || header.bit_depth != 8 ||
      header.interlace != PNG_INTERLACE_NONE) {
    std::fclose(file);
    SetError(error, path + ": not an 8-bit indexed, non-interlaced PNG (colour type " +
                        std::to_string(header.colour_type) + ", bit depth " +
                        std::to_string(header.bit_depth) + ")");
    return false;
  }
  // The second pass starts with a fresh libpng reader, which expects the signature at the start of
  // the file.
  std::rewind(file);
  // Decoded into a local and moved out only at the end, so a damaged file leaves the caller's
  // frame as it was.
  pc::Frame decoded;
  decoded.width = static_cast<int>(header.width);
  decoded.height = static_cast<int>(header.height);
  decoded.pixels.assign(static_cast<size_t>(header.width) * header.height, 0);
  std::vector<png_bytep> rows(header.height);
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = decoded.pixels.data() + y * header.width;
  bool ok = DecodePng(file, &header, rows.data(), colours, &colour_count, &sink);
  std::fclose(file);
  if (!ok) {
    SetError(error, path + ": damaged PNG: " + sink.message);
    return false;
  }
  for (int i = 0; i < colour_count && i < 256; ++i) {
    decoded.palette[i * 3] = Narrow8To6(colours[i].red);
    decoded.palette[i * 3 + 1] = Narrow8To6(colours[i].green);
    decoded.palette[i * 3 + 2] = Narrow8To6(colours[i].blue);
  }
  *frame = std::move(decoded);
  return true;
}

}  // namespace pc::frontend
