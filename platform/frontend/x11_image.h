// The window's picture in memory shared with a local X server, sent with one request and no
// round trip. SDL's window surface is the same kind of image, but it waits for the server after
// every update (XSync): a blocking round trip, and a wake-up, for every picture.
//
// Nothing here waits for the server to have copied a picture before the next is drawn over it:
// the server takes requests in order, so what it shows is never older than what was sent last,
// and the next picture goes up a whole refresh later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct _XDisplay;

namespace pc::frontend {

class X11Image {
 public:
  // For the window `window` of `display`, or null where the server cannot share memory with
  // us (a remote display, no MIT-SHM) or the window's pixels are not 32 bits of red, green and blue.
  static std::unique_ptr<X11Image> Open(_XDisplay* display, unsigned long window);
  ~X11Image();
  X11Image(const X11Image&) = delete;
  X11Image& operator=(const X11Image&) = delete;

  // Makes the image width x height (the window's size); false when the server refuses, and
  // the image is then gone. Drawn pixels do not survive a new size.
  bool Resize(int width, int height);
  // Sends the given rectangle of the image to the same place in the window.
  void Put(int x, int y, int width, int height);

  uint8_t* pixels() const { return pixels_; }
  ptrdiff_t pitch() const { return pitch_; }
  // The window's channel masks (red, green, blue).
  uint32_t red_mask() const { return red_mask_; }
  uint32_t green_mask() const { return green_mask_; }
  uint32_t blue_mask() const { return blue_mask_; }

 private:
  struct State;  // the X and shared-memory handles
  explicit X11Image(std::unique_ptr<State> state);
  void Release();

  std::unique_ptr<State> state_;
  uint8_t* pixels_ = nullptr;
  ptrdiff_t pitch_ = 0;
  int width_ = 0, height_ = 0;
  uint32_t red_mask_ = 0, green_mask_ = 0, blue_mask_ = 0;
};

}  // namespace pc::frontend
