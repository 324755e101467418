// The window's own drawing (the canvas presenter) into a canvas of 32-bit pixels in our own
// memory, with no display: for measuring what showing a picture costs apart from the display
// server. Free of SDL's headers, so that a benchmark on the program side can use it.
#pragma once

#include <memory>

#include "platform/frame.h"

namespace pc::frontend {

class MemoryCanvas {
 public:
  MemoryCanvas(int w, int h);  // the picture letterboxed at 4:3, as the window shows it
  ~MemoryCanvas();
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;
  // As the window's presenter is given each retrace's picture.
  void Show(const Frame& frame);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace pc::frontend
