// The SDL surface path: SDL's window surface as the canvas our scaling draws on.
#include "platform/frontend/canvas_presenter.h"

namespace pc::frontend {
namespace {

class SurfaceTarget final : public CanvasTarget {
 public:
  explicit SurfaceTarget(SDL_Window* window) : window_(window) {}

  // Asks SDL for the surface every time, since a resize can replace it. A changed pointer or size
  // marks the canvas fresh; last_ starts null, so the first canvas is fresh too.
  bool Get(Canvas* canvas) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return false;
    const bool fresh = surface != last_ || surface->w != w_ || surface->h != h_;
    last_ = surface;
    w_ = surface->w;
    h_ = surface->h;
    *canvas = Canvas{static_cast<uint8_t*>(surface->pixels), surface->pitch, surface->w, surface->h,
                     surface->format, surface, fresh};
    return true;
  }

  // A null rectangle sends the whole surface, otherwise just that one rectangle goes to the
  // window.
  void Send(const Canvas&, const SDL_Rect* rect) override {
    if (rect == nullptr) {
      SDL_UpdateWindowSurface(window_);
    } else {
      SDL_UpdateWindowSurfaceRects(window_, rect, 1);
    }
  }

 private:
  SDL_Window* window_;
  SDL_Surface* last_ = nullptr;  // the surface last drawn
  int w_ = 0, h_ = 0;
};

}  // namespace

std::unique_ptr<CanvasTarget> MakeSurfaceTarget(SDL_Window* window) {
  return std::make_unique<SurfaceTarget>(window);
}

std::unique_ptr<Presenter> OpenSurfacePresenter(SDL_Window* window, bool aspect) {
  // Tries the surface once up front, so that a null result here lets the caller choose another
  // path. SDL owns the surface, so there is nothing to free.
  if (SDL_GetWindowSurface(window) == nullptr) return nullptr;
  return MakeCanvasPresenter(MakeSurfaceTarget(window), aspect);
}

}  // namespace pc::frontend
