// The shared X11 image path: our own image in memory shared with a local X server as the
// canvas, in place of SDL's window surface (which waits for the server after every update).
#include "platform/frontend/canvas_presenter.h"
#include "platform/frontend/x11_image.h"

namespace pc::frontend {
namespace {

class X11ImageTarget final : public CanvasTarget {
 public:
  X11ImageTarget(SDL_Window* window, std::unique_ptr<X11Image> image, SDL_PixelFormat* format)
      : window_(window), image_(std::move(image)), format_(format) {}
  ~X11ImageTarget() override { SDL_FreeFormat(format_); }

  bool Get(Canvas* canvas) override {
    if (fallback_ != nullptr) return fallback_->Get(canvas);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const bool fresh = w != w_ || h != h_;
    if (!image_->Resize(w, h)) {
      // Refused at the new size: SDL's surface from now on.
      image_.reset();
      fallback_ = MakeSurfaceTarget(window_);
      return fallback_->Get(canvas);
    }
    *canvas = Canvas{image_->pixels(), image_->pitch(), w, h, format_, nullptr, fresh};
    w_ = w;
    h_ = h;
    return true;
  }

  void Send(const Canvas& canvas, const SDL_Rect* rect) override {
    if (fallback_ != nullptr) {
      fallback_->Send(canvas, rect);
    } else if (rect == nullptr) {
      image_->Put(0, 0, canvas.w, canvas.h);
    } else {
      image_->Put(rect->x, rect->y, rect->w, rect->h);
    }
  }

 private:
  SDL_Window* window_;
  std::unique_ptr<X11Image> image_;
  SDL_PixelFormat* format_;
  int w_ = 0, h_ = 0;
  std::unique_ptr<CanvasTarget> fallback_;
};

}  // namespace

std::unique_ptr<Presenter> OpenX11ImagePresenter(SDL_Window* window, Display* display,
                                                 unsigned long x11_window, bool aspect) {
  std::unique_ptr<X11Image> image = X11Image::Open(display, x11_window);
  if (image == nullptr) return nullptr;
  const Uint32 format_enum =
      SDL_MasksToPixelFormatEnum(32, image->red_mask(), image->green_mask(), image->blue_mask(), 0);
  SDL_PixelFormat* format = format_enum == SDL_PIXELFORMAT_UNKNOWN ? nullptr : SDL_AllocFormat(format_enum);
  if (format == nullptr) return nullptr;
  return MakeCanvasPresenter(std::make_unique<X11ImageTarget>(window, std::move(image), format), aspect);
}

}  // namespace pc::frontend
