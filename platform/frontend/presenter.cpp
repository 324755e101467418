/*
 * Works out where pictures go in an output and converts colours to its pixel format. The
 * rectangles depend on nothing but the sizes passed in, and no state is kept between calls.
 */
#include "platform/frontend/presenter.h"

namespace pc::frontend {

SDL_Rect Letterbox(int width, int height, bool aspect, int out_w, int out_h) {
  const int disp_w = width;
  const int disp_h = aspect ? width * 3 / 4 : height;
  SDL_Rect dst;
  // Cross-multiplying compares the two shapes without rounding, in 64 bits against overflow. A 320
  // x 200 frame with `aspect` counts as 320 x 240; in 1920 x 1080 the height limits it, giving
  // 1440 x 1080 at x = 240.
  if (int64_t{out_w} * disp_h > int64_t{out_h} * disp_w) {
    dst.h = out_h;
    dst.w = static_cast<int>(int64_t{out_h} * disp_w / disp_h);
  } else {
    dst.w = out_w;
    dst.h = static_cast<int>(int64_t{out_w} * disp_h / disp_w);
  }
  dst.x = (out_w - dst.w) / 2;
  dst.y = (out_h - dst.h) / 2;
  return dst;
}

SDL_Rect OverlayRect(int width, int height, int out_w, int out_h) {
  const int scale = out_w >= 2 * width && out_h >= 2 * height ? 2 : 1;
  SDL_Rect rect{0, 0, width * scale, height * scale};
  rect.x = (out_w - rect.w) / 2;
  rect.y = (out_h - rect.h) / 2;
  return rect;
}

void MapColours(const Frame& frame, const SDL_PixelFormat* format, std::array<uint32_t, 256>* colour) {
  for (size_t i = 0; i < colour->size(); ++i) {
    (*colour)[i] = SDL_MapRGB(format, Expand6(frame.palette[3 * i]), Expand6(frame.palette[3 * i + 1]),
                              Expand6(frame.palette[3 * i + 2]));
  }
}

void CopyPanel(const inspect::RgbImage& panel, const SDL_PixelFormat* format, uint8_t* to, ptrdiff_t pitch, int w,
               int h) {
  w = std::min(w, panel.width);
  h = std::min(h, panel.height);
  for (int y = 0; y < h; ++y) {
    // The step is the panel's full width even where `w` was clipped.
    const uint8_t* from = &panel.rgb[static_cast<size_t>(y) * panel.width * 3];
    auto* row = reinterpret_cast<uint32_t*>(to + y * pitch);
    for (int x = 0; x < w; ++x, from += 3) row[x] = SDL_MapRGB(format, from[0], from[1], from[2]);
  }
}

}  // namespace pc::frontend
