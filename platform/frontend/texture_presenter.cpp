// The GPU path: the frame goes into a texture of its own size, which the GPU scales.
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/frontend/presenter.h"

namespace pc::frontend {
namespace {

// Draws the picture, the side panel and the help overlay from one texture each. Redraw composes
// the whole window from the stored state, so it can run without a new frame. It owns the renderer
// and the pixel format it is given, but only borrows the panel and overlay images, which must stay
// alive while set.
class TexturePresenter final : public Presenter {
 public:
  TexturePresenter(SDL_Renderer* renderer, SDL_PixelFormat* format, bool aspect)
      : renderer_(renderer), format_(format), aspect_(aspect) {}
  // Textures go before the renderer: SDL_DestroyRenderer frees the textures still belonging to it,
  // and destroying them afterwards would use dead handles.
  ~TexturePresenter() override {
    if (overlay_texture_ != nullptr) SDL_DestroyTexture(overlay_texture_);
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (panel_texture_ != nullptr) SDL_DestroyTexture(panel_texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_FreeFormat(format_);
  }

  void Show(const Frame& frame) override {
    // Drawing into a hidden page changes nothing on screen.
    if (frame == shown_) {
      shown_.serial = frame.serial;
      return;
    }
    // Stored before drawing, because Redraw takes the picture from shown_ alone.
    shown_ = frame;
    Redraw();
  }

  // Later copies cover earlier ones, so the order is picture, panel, overlay. SDL does not keep
  // the back buffer's contents after a present, which is why everything is cleared and drawn
  // again; the cleared black also forms the bars around the picture.
  void Redraw() override {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    // Worked out first, because picture and overlay share the width the panel leaves: with 1280
    // pixels of output and a panel 400 wide, they get 880.
    const SDL_Rect panel_at = PanelRect(panel_, panel_zoom_, out_w, out_h);
    const int panel_w = panel_at.w;
    // A width of 0 means no frame has been shown yet, so the picture is left out.
    if (shown_.width > 0) {
      // The texture has the frame's own size and is made anew when that changes, say from 320 x
      // 200 to 640 x 480. If creation fails, texture_ is null and the next redraw tries again.
      if (texture_ == nullptr || texture_w_ != shown_.width || texture_h_ != shown_.height) {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     shown_.width, shown_.height);
        texture_w_ = shown_.width;
        texture_h_ = shown_.height;
      }
      void* pixels = nullptr;
      int pitch = 0;
      // Locking gives write-only memory whose old contents are not kept, so every pixel is
      // written. If it fails, this redraw goes on without the picture.
      if (texture_ != nullptr && SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
        std::array<uint32_t, 256> colour;
        // The 256 palette entries are converted once per redraw, leaving one table lookup per
        // pixel.
        MapColours(shown_, format_, &colour);
        for (int y = 0; y < shown_.height; ++y) {
          const uint8_t* source = shown_.pixels.data() + static_cast<size_t>(y) * shown_.width;
          // The pitch is in bytes and may exceed width * 4, so rows are found by byte offset
          // before the cast to 32-bit pixels.
          auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch);
          for (int x = 0; x < shown_.width; ++x) row[x] = colour[source[x]];
        }
        SDL_UnlockTexture(texture_);
        const SDL_Rect dst = Letterbox(shown_.width, shown_.height, aspect_, out_w - panel_w, out_h);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
      }
    }
    // Dividing the width on screen by the zoom gives the texture pixels to take: 300 screen pixels
    // at zoom 1.5 show 200 of the panel's. The minimum keeps rounding from reaching past the
    // texture's edge.
    if (panel_w > 0 && panel_texture_ != nullptr) {
      // The part of the panel that fits, scaled as the zoom says.
      const SDL_Rect from{0, 0, std::min(panel_w_, static_cast<int>(std::lround(panel_at.w / panel_zoom_))),
                          std::min(panel_h_, static_cast<int>(std::lround(panel_at.h / panel_zoom_)))};
      SDL_RenderCopy(renderer_, panel_texture_, &from, &panel_at);
    }
    if (overlay_ != nullptr && overlay_texture_ != nullptr) {
      const SDL_Rect rect = OverlayRect(overlay_->width, overlay_->height, out_w - panel_w, out_h);
      SDL_RenderCopy(renderer_, overlay_texture_, nullptr, &rect);
    }
    SDL_RenderPresent(renderer_);
  }

  // Only stored; it takes effect at the next Redraw.
  void SetPanelZoom(double zoom) override { panel_zoom_ = zoom; }

  // The pixels are uploaded on each call with a panel, so an image changed in place needs another
  // call to show. The texture keeps the panel's own size and Redraw does the scaling, so a new
  // zoom needs no upload. A null panel leaves the texture for later reuse.
  void SetPanel(const inspect::RgbImage* panel) override {
    panel_ = panel;
    if (panel != nullptr) {
      if (panel_texture_ == nullptr || panel_w_ != panel->width || panel_h_ != panel->height) {
        if (panel_texture_ != nullptr) SDL_DestroyTexture(panel_texture_);
        panel_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           panel->width, panel->height);
        panel_w_ = panel->width;
        panel_h_ = panel->height;
      }
      void* pixels = nullptr;
      int pitch = 0;
      if (panel_texture_ != nullptr && SDL_LockTexture(panel_texture_, nullptr, &pixels, &pitch) == 0) {
        CopyPanel(*panel, 1, format_, static_cast<uint8_t*>(pixels), pitch, panel->width, panel->height);
        SDL_UnlockTexture(panel_texture_);
      }
    }
    Redraw();
  }

  // Prepares the texture without redrawing, so the change shows at the next Redraw. The old
  // texture is dropped even if the new one cannot be made, and then no overlay is drawn.
  void SetOverlay(const HelpImage* overlay) override {
    overlay_ = overlay;
    if (overlay_texture_ != nullptr) SDL_DestroyTexture(overlay_texture_);
    overlay_texture_ = nullptr;
    if (overlay == nullptr) return;
    overlay_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                         overlay->width, overlay->height);
    if (overlay_texture_ == nullptr) return;
    std::vector<uint32_t> argb(overlay->pixels.size());
    // Turns each colour index into an opaque pixel: a table entry 0x123456 becomes 0xFF123456.
    for (size_t i = 0; i < argb.size(); ++i) argb[i] = 0xFF000000u | kHelpColours[overlay->pixels[i]];
    SDL_UpdateTexture(overlay_texture_, nullptr, argb.data(), overlay->width * static_cast<int>(sizeof(uint32_t)));
  }

 private:
  SDL_Renderer* renderer_;
  SDL_PixelFormat* format_;
  bool aspect_;
  Frame shown_;  // the frame on screen, drawn again after a resize
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  const inspect::RgbImage* panel_ = nullptr;
  double panel_zoom_ = 1;
  SDL_Texture* panel_texture_ = nullptr;
  int panel_w_ = 0, panel_h_ = 0;
  const HelpImage* overlay_ = nullptr;
  SDL_Texture* overlay_texture_ = nullptr;
};

// Asks the GL context that is current, so it must run after the renderer has been created. Without
// a GL context the answer is false; with one that gives no name it is true, the cautious choice.
bool SoftwareRasteriser() {
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  if (SDL_GL_GetCurrentContext() == nullptr) return false;  // not GL: take the driver's word
  const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get != nullptr ? get(kGlRenderer) : nullptr;
  if (name == nullptr) return true;
  const std::string renderer(reinterpret_cast<const char*>(name));
  // Matches anywhere in the name, with case respected, since drivers add version details around
  // it.
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software"}) {
    if (renderer.find(software) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// A GPU scales a 320 x 200 texture for next to nothing. Without one, the GL stack is a
// software rasteriser that costs more than our own scaling into the window surface, so the
// texture path is taken only where a GPU is likely (a render node) or a render driver is
// asked for by name (SDL_RENDER_DRIVER), and never on a software rasteriser unless asked.
std::unique_ptr<Presenter> OpenTexturePresenter(SDL_Window* window, bool aspect) {
  const bool asked = SDL_getenv("SDL_RENDER_DRIVER") != nullptr;
  // Tested before a renderer is created, so a machine without a render node returns at once.
  if (!asked && access("/dev/dri/renderD128", F_OK) != 0) return nullptr;
  // SDL reads this hint when a texture is created, so it must be set before the first one. Nearest
  // scaling keeps pixel edges sharp.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // A driver asked for by name gets no required flags, so even a software one can be opened.
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, asked ? 0 : SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) return nullptr;
  SDL_RendererInfo info;
  const bool gpu = SDL_GetRendererInfo(renderer, &info) == 0 &&
                   (info.flags & SDL_RENDERER_ACCELERATED) != 0 && !SoftwareRasteriser();
  SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
  // From here the presenter owns renderer and format. When a software driver is named, gpu is
  // false but asked is true, so it is accepted. On refusal both are released below, as no
  // presenter exists to do it.
  if ((gpu || asked) && format != nullptr) return std::make_unique<TexturePresenter>(renderer, format, aspect);
  if (format != nullptr) SDL_FreeFormat(format);
  SDL_DestroyRenderer(renderer);
  return nullptr;
}

}  // namespace pc::frontend
