/*
 * Runs the canvas presenter against a pixel buffer in memory instead of a window. Show hands each
 * frame to the presenter, which draws into the canvas that MemoryTarget gives it.
 */
#include "platform/frontend/memory_canvas.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/frontend/canvas_presenter.h"

namespace pc::frontend {
namespace {

class MemoryTarget final : public CanvasTarget {
 public:
  MemoryTarget(int w, int h, const SDL_PixelFormat* format)
      : w_(w), h_(h), format_(format), pixels_(static_cast<size_t>(w) * h * 4) {}
  bool Get(Canvas* canvas) override {
    *canvas = Canvas{pixels_.data(), 4 * ptrdiff_t{w_}, w_, h_, format_, nullptr, fresh_};
    // Just the first canvas handed out is marked fresh, since the same buffer is reused after
    // that.
    fresh_ = false;
    return true;
  }
  // The pixels are already where they belong, so there is nothing to send.
  void Send(const Canvas&, const SDL_Rect*) override {}

 private:
  int w_, h_;
  const SDL_PixelFormat* format_;
  std::vector<uint8_t> pixels_;
  bool fresh_ = true;
};

struct FormatFree {
  void operator()(SDL_PixelFormat* f) const { SDL_FreeFormat(f); }
};

}  // namespace

struct MemoryCanvas::Parts {
  // Declared before the presenter and so destroyed after it: the presenter's target holds a bare
  // pointer to this format.
  std::unique_ptr<SDL_PixelFormat, FormatFree> format{SDL_AllocFormat(SDL_PIXELFORMAT_RGB888)};
  std::unique_ptr<Presenter> presenter;
};

MemoryCanvas::MemoryCanvas(int w, int h) : parts_(std::make_unique<Parts>()) {
  parts_->presenter = MakeCanvasPresenter(std::make_unique<MemoryTarget>(w, h, parts_->format.get()), true);
}
// Defined here because unique_ptr needs the complete Parts to delete it.
MemoryCanvas::~MemoryCanvas() = default;

void MemoryCanvas::Show(const Frame& frame) { parts_->presenter->Show(frame); }

}  // namespace pc::frontend
