/*
 * Computes where the picture, the inspector panel and the help overlay go in an output, and
 * converts their colours to its pixel format. The functions keep no state: each result follows
 * from the arguments alone. PanelRect and CopyPanel round the zoomed size the same way, so the
 * pixels copied match the rectangle reserved.
 */
#include "platform/frontend/presenter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pc::frontend {

SDL_Rect Letterbox(int width, int height, bool aspect, int out_w, int out_h) {
  const int disp_w = width;
  const int disp_h = aspect ? width * 3 / 4 : height;
  SDL_Rect dst;
  // Cross-multiplied in 64 bits to compare the two shapes without rounding. A 320 x 200 frame with
  // aspect counts as 320 x 240; in 1920 x 1080 the output is wider, giving 1440 x 1080 at x = 240.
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
  // Negative when the overlay is larger than the output, so it is cut equally on both sides.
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

SDL_Rect PanelRect(const inspect::RgbImage* panel, double zoom, int out_w, int out_h) {
  if (panel == nullptr) return SDL_Rect{out_w, 0, 0, 0};
  const int w = std::min(out_w, static_cast<int>(std::lround(panel->width * zoom)));
  const int h = std::min(out_h, static_cast<int>(std::lround(panel->height * zoom)));
  return SDL_Rect{out_w - w, std::max(0, (out_h - h) / 2), w, h};
}

double FullscreenPanelZoom(int picture_w, int picture_h, const inspect::RgbImage& panel, int out_w, int out_h) {
  const double across = static_cast<double>(out_w) / std::max(1, picture_w + panel.width);
  const double down = static_cast<double>(out_h) / std::max({1, picture_h, panel.height});
  return std::max(1.0, std::min(across, down));
}

void CopyPanel(const inspect::RgbImage& panel, double zoom, const SDL_PixelFormat* format, uint8_t* to,
               ptrdiff_t pitch, int w, int h) {
  w = std::min(w, static_cast<int>(std::lround(panel.width * zoom)));
  h = std::min(h, static_cast<int>(std::lround(panel.height * zoom)));
  std::vector<int> column(static_cast<size_t>(std::max(w, 0)));
  // Source columns are worked out once for all rows; at zoom 1.5, x = 0 to 5 reads columns 0, 0,
  // 1, 2, 2, 3.
  for (int x = 0; x < w; ++x) column[x] = std::min(panel.width - 1, static_cast<int>(x / zoom));
  for (int y = 0; y < h; ++y) {
    const int source_y = std::min(panel.height - 1, static_cast<int>(y / zoom));
    const uint8_t* from = &panel.rgb[static_cast<size_t>(source_y) * panel.width * 3];
    // The pitch counts bytes, so it is applied before the cast to 32-bit pixels.
    auto* row = reinterpret_cast<uint32_t*>(to + y * pitch);
    for (int x = 0; x < w; ++x) {
      const uint8_t* rgb = from + column[x] * 3;
      row[x] = SDL_MapRGB(format, rgb[0], rgb[1], rgb[2]);
    }
  }
}

}  // namespace pc::frontend
