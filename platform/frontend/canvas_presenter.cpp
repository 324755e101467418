#include "platform/frontend/canvas_presenter.h"

#include <algorithm>
#include <vector>

#include "platform/changes.h"

namespace pc::frontend {
namespace {

// For each of `count` picture columns (or rows) shown on `size` window ones by nearest pixel,
// the first window one showing it or a later one, and `size` at the end.
void FirstOfEach(int count, int size, std::vector<int>* first) {
  first->assign(static_cast<size_t>(count) + 1, size);
  for (int x = size - 1; x >= 0; --x) (*first)[static_cast<size_t>(int64_t{x} * count / size)] = x;
  for (int i = count - 1; i >= 0; --i) (*first)[i] = std::min((*first)[i], (*first)[i + 1]);
}

template <int kTimes>
void Repeat(const uint8_t* source, int count, const uint32_t* lut, uint32_t* row) {
  for (int x = 0; x < count; ++x) {
    const uint32_t c = lut[source[x]];
    for (int k = 0; k < kTimes; ++k) row[x * kTimes + k] = c;
  }
}

void FillBlack(const Canvas& canvas) {
  if (canvas.format->BytesPerPixel != 4) {
    if (canvas.surface != nullptr) SDL_FillRect(canvas.surface, nullptr, SDL_MapRGB(canvas.format, 0, 0, 0));
    return;
  }
  const uint32_t black = SDL_MapRGB(canvas.format, 0, 0, 0);
  for (int y = 0; y < canvas.h; ++y)
    std::fill_n(reinterpret_cast<uint32_t*>(canvas.pixels + y * canvas.pitch), canvas.w, black);
}

class CanvasPresenter final : public Presenter {
 public:
  CanvasPresenter(std::unique_ptr<CanvasTarget> target, bool aspect)
      : target_(std::move(target)), aspect_(aspect) {}

  void Show(const Frame& frame) override {
    // The canvas holds shown_: a frame of its size and colours is compared with it while
    // drawing, and only what differs is drawn, sent and taken into shown_.
    if (drawn_valid_ && frame.width == shown_.width && frame.height == shown_.height &&
        frame.palette == shown_.palette) {
      Present(false, &frame);
      return;
    }
    // Drawing into a hidden page changes nothing on screen.
    if (frame == shown_) {
      shown_.serial = frame.serial;
      return;
    }
    shown_ = frame;
    drawn_valid_ = false;
    Present(false);
  }

  void Redraw() override { Present(true); }

  void SetPanel(const inspect::RgbImage* panel) override {
    const bool same_layout = (panel == nullptr) == (panel_ == nullptr) &&
                             (panel == nullptr || panel->width == panel_->width);
    panel_ = panel;
    if (!same_layout) {
      Present(true);  // the picture moves: all of the window again
      return;
    }
    Canvas canvas;
    if (panel == nullptr || !target_->Get(&canvas)) return;
    if (canvas.fresh) {
      Present(true);
      return;
    }
    if (!DrawPanel(canvas)) return;
    const SDL_Rect rect = PanelRect(panel_, panel_zoom_, canvas.w, canvas.h);
    target_->Send(canvas, &rect);
  }

  void SetPanelZoom(double zoom) override {
    if (zoom == panel_zoom_) return;
    panel_zoom_ = zoom;
    drawn_valid_ = false;  // the picture moves
  }

  void SetOverlay(const HelpImage* overlay) override {
    if (overlay_ != nullptr && overlay == nullptr) drawn_valid_ = false;  // the picture under it, again
    overlay_ = overlay;
  }

 private:
  // Draws a frame letterboxed into the canvas, scaling by nearest pixel ourselves: a picture
  // row is widened into each window row it covers, one colour look-up per picture pixel and
  // row. Given the next frame (of shown_'s size and colours), only the
  // stretches that differ from shown_ are drawn, sent to the display and copied into shown_,
  // as every byte written to a canvas shared with the display server costs; a general scaler
  // (or a software GL stack) costs more still. Without one, shown_ is drawn whole where the
  // canvas lacks it, and an expose only sends the canvas again.
  void Present(bool whole_window, const Frame* next = nullptr) {
    // Whatever happens, shown_ ends up holding the next frame.
    auto adopt = [&] {
      if (next != nullptr) shown_ = *next;
      next = nullptr;
    };
    Canvas canvas;
    if (!target_->Get(&canvas)) {
      adopt();
      drawn_valid_ = false;
      return;
    }
    const bool new_surface = canvas.fresh;
    if (new_surface) {
      drawn_valid_ = false;
      whole_window = true;
      FillBlack(canvas);  // the borders
    }
    int top = 0, bottom = 0;  // the window rows drawn
    SDL_Surface* const surface = canvas.surface;  // to lock, where SDL's needs it
    if (shown_.width > 0 && canvas.format->BytesPerPixel == 4) {
      const SDL_Rect dst =
          Letterbox(shown_.width, shown_.height, aspect_, canvas.w - PanelWidth(panel_, panel_zoom_, canvas.w), canvas.h);
      if (new_surface || dst.x != dst_.x || dst.y != dst_.y || dst.w != dst_.w || dst.h != dst_.h ||
          shown_.width != columns_for_ ||
          shown_.height != rows_for_) {
        if (!new_surface) FillBlack(canvas);
        whole_window = true;
        drawn_valid_ = false;
        dst_ = dst;
        columns_for_ = shown_.width;
        rows_for_ = shown_.height;
        column_.resize(static_cast<size_t>(std::max(0, dst.w)));
        for (int x = 0; x < dst.w; ++x) column_[x] = static_cast<int>(int64_t{x} * shown_.width / dst.w);
        FirstOfEach(shown_.width, dst.w, &first_column_);
        FirstOfEach(shown_.height, dst.h, &first_row_);
        repeat_ = dst.w % shown_.width == 0 ? dst.w / shown_.width : 0;
        span_colours_.resize(static_cast<size_t>(shown_.width));
      }
      if (!drawn_valid_) adopt();  // the whole picture is drawn from shown_
      const bool draw = next != nullptr || !drawn_valid_;
      drawn_valid_ = false;
      const bool lock = surface != nullptr && SDL_MUSTLOCK(surface);
      if (draw && lock && SDL_LockSurface(surface) != 0) {
        adopt();
        return;
      }
      std::array<uint32_t, 256> colour;
      if (draw) MapColours(shown_, canvas.format, &colour);  // next has the same colours
      // Locals, so the compiler knows the writes to the canvas alias none of the inputs.
      uint8_t* const base = canvas.pixels;
      const uint8_t* const pixels = next != nullptr ? next->pixels.data() : shown_.pixels.data();
      uint8_t* const before = next != nullptr ? shown_.pixels.data() : nullptr;
      const int height = dst_.h, frame_w = shown_.width, frame_h = shown_.height;
      const ptrdiff_t pitch = canvas.pitch;
      uint8_t* const first_row = base + dst_.y * pitch + dst_.x * ptrdiff_t{sizeof(uint32_t)};
      // Where the scan-out says what changed since shown_, only that is drawn.
      const bool known = before != nullptr && next->HasChangesSince(shown_.serial);
      const int words = Frame::ChangeWords(frame_w);
      top = height;
      for (int source_y = 0; draw && source_y < frame_h; ++source_y) {
        // Window rows y .. end - 1 show picture row source_y (none where the window is smaller).
        const int y = first_row_[source_y], end = first_row_[source_y + 1];
        const size_t row_at = static_cast<size_t>(source_y) * frame_w;
        auto draw_stretch = [&](int c0, int c1) {
          // Each window row widened afresh: copying the row just written would read back
          // narrow stores the processor has not yet let go of, which stalls on every load.
          for (int copy = y; copy < end; ++copy) {
            WidenSpan(pixels + row_at, colour.data(), c0, c1, reinterpret_cast<uint32_t*>(first_row + copy * pitch));
          }
        };
        const bool drawn =
            known ? ForEachMarked(next->changed.data() + static_cast<size_t>(source_y) * words, words,
                                    pixels + row_at, before + row_at, frame_w, draw_stretch)
                  : ForEachChange(pixels + row_at, before == nullptr ? nullptr : before + row_at, frame_w,
                                  draw_stretch);
        if (drawn && end > y) {
          top = std::min(top, y);
          bottom = end;
        }
      }
      if (draw && lock) SDL_UnlockSurface(surface);
      if (before != nullptr) shown_.serial = next->serial;  // shown_ has taken in all of next
      drawn_valid_ = true;  // the canvas holds shown_ (Show)
    } else {
      adopt();
    }
    // The overlay goes over whatever was drawn, and with it to the display.
    SDL_Rect over{0, 0, 0, 0};
    if (overlay_ != nullptr && canvas.format->BytesPerPixel == 4) over = DrawOverlay(canvas);
    if (whole_window) {
      DrawPanel(canvas);
      target_->Send(canvas, nullptr);
      return;
    }
    if (bottom > top) {
      const SDL_Rect band{dst_.x, dst_.y + top, dst_.w, bottom - top};
      target_->Send(canvas, &band);
    }
    if (over.w > 0 && over.h > 0) target_->Send(canvas, &over);
  }

  // Draws the overlay centred on the canvas (nearest pixel at its scale); returns the part of
  // the canvas it covers.
  SDL_Rect DrawOverlay(const Canvas& canvas) {
    // Over the picture's part of the canvas, left of the inspector's panel.
    const SDL_Rect place =
        OverlayRect(overlay_->width, overlay_->height, canvas.w - PanelWidth(panel_, panel_zoom_, canvas.w), canvas.h);
    SDL_Rect on{std::max(place.x, 0), std::max(place.y, 0), 0, 0};
    on.w = std::min(place.x + place.w, canvas.w) - on.x;
    on.h = std::min(place.y + place.h, canvas.h) - on.y;
    if (on.w <= 0 || on.h <= 0) return SDL_Rect{0, 0, 0, 0};
    const bool lock = canvas.surface != nullptr && SDL_MUSTLOCK(canvas.surface);
    if (lock && SDL_LockSurface(canvas.surface) != 0) return SDL_Rect{0, 0, 0, 0};
    std::array<uint32_t, kHelpColours.size()> colour;
    for (size_t i = 0; i < colour.size(); ++i) {
      const uint32_t rgb = kHelpColours[i];
      colour[i] = SDL_MapRGB(canvas.format, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    }
    const int scale = place.w / overlay_->width;
    for (int y = on.y; y < on.y + on.h; ++y) {
      const uint8_t* source = overlay_->pixels.data() + static_cast<size_t>((y - place.y) / scale) * overlay_->width;
      auto* row = reinterpret_cast<uint32_t*>(canvas.pixels + y * canvas.pitch);
      for (int x = on.x; x < on.x + on.w; ++x) row[x] = colour[source[(x - place.x) / scale]];
    }
    if (lock) SDL_UnlockSurface(canvas.surface);
    return on;
  }

  // The panel into the right of the canvas; false when it cannot be drawn.
  bool DrawPanel(const Canvas& canvas) {
    const SDL_Rect at = PanelRect(panel_, panel_zoom_, canvas.w, canvas.h);
    if (at.w == 0 || canvas.format->BytesPerPixel != 4) return false;
    SDL_Surface* const surface = canvas.surface;
    const bool lock = surface != nullptr && SDL_MUSTLOCK(surface);
    if (lock && SDL_LockSurface(surface) != 0) return false;
    CopyPanel(*panel_, panel_zoom_, canvas.format,
              canvas.pixels + at.y * canvas.pitch + at.x * ptrdiff_t{sizeof(uint32_t)}, canvas.pitch, at.w, at.h);
    if (lock) SDL_UnlockSurface(surface);
    return true;
  }

  // Picture columns c0 .. c1 - 1 of a row into the window row: each pixel's colour looked up
  // once and written over the window columns it covers (a fixed count at whole-number scales).
  void WidenSpan(const uint8_t* source, const uint32_t* lut, int c0, int c1, uint32_t* row) {
    switch (repeat_) {
      case 1: Repeat<1>(source + c0, c1 - c0, lut, row + c0); return;
      case 2: Repeat<2>(source + c0, c1 - c0, lut, row + 2 * c0); return;
      case 3: Repeat<3>(source + c0, c1 - c0, lut, row + 3 * c0); return;
      case 4: Repeat<4>(source + c0, c1 - c0, lut, row + 4 * c0); return;
      default: break;
    }
    uint32_t* const colours = span_colours_.data();
    for (int c = c0; c < c1; ++c) colours[c] = lut[source[c]];
    const int* const column = column_.data();
    for (int x = first_column_[c0]; x < first_column_[c1]; ++x) row[x] = colours[column[x]];
  }

  std::unique_ptr<CanvasTarget> target_;
  bool aspect_;
  Frame shown_;                  // the frame on screen, drawn again after a resize
  SDL_Rect dst_{0, 0, 0, 0};     // where the frame goes in the window
  int columns_for_ = 0;          // the frame width column_ was made for
  std::vector<int> column_;      // picture column of each window column
  std::vector<int> first_column_;  // first window column of each picture column (and the end)
  int rows_for_ = 0;              // the frame height first_row_ was made for
  std::vector<int> first_row_;    // first window row of each picture row (and the end)
  int repeat_ = 0;               // window columns per picture column when that is whole
  std::vector<uint32_t> span_colours_;  // a picture row's colours, at a scale not whole
  bool drawn_valid_ = false;      // the canvas holds shown_ at dst_ (but under the overlay)
  const inspect::RgbImage* panel_ = nullptr;
  double panel_zoom_ = 1;
  const HelpImage* overlay_ = nullptr;
};

}  // namespace

std::unique_ptr<Presenter> MakeCanvasPresenter(std::unique_ptr<CanvasTarget> target, bool aspect) {
  return std::make_unique<CanvasPresenter>(std::move(target), aspect);
}

}  // namespace pc::frontend
