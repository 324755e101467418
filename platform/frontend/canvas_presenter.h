// Our own nearest-pixel scaling into a window-sized canvas of 32-bit pixels, shared by the two
// paths that draw on the CPU: SDL's window surface and the image shared with the X server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/frontend/presenter.h"

namespace pc::frontend {

// Where a picture is drawn for the display.
struct Canvas {
  uint8_t* pixels = nullptr;
  ptrdiff_t pitch = 0;
  int w = 0, h = 0;
  const SDL_PixelFormat* format = nullptr;
  SDL_Surface* surface = nullptr;  // to lock and fill, where it is SDL's
  bool fresh = false;              // new since the last picture: holds nothing of it
};

class CanvasTarget {
 public:
  virtual ~CanvasTarget() = default;
  // The canvas at the window's size now; false when there is none.
  virtual bool Get(Canvas* canvas) = 0;
  // Sends `rect` of the canvas (all of it without one) to the display.
  virtual void Send(const Canvas& canvas, const SDL_Rect* rect) = 0;
};

std::unique_ptr<Presenter> MakeCanvasPresenter(std::unique_ptr<CanvasTarget> target, bool aspect);

// SDL's window surface as a canvas (surface_presenter.cpp).
std::unique_ptr<CanvasTarget> MakeSurfaceTarget(SDL_Window* window);

}  // namespace pc::frontend
