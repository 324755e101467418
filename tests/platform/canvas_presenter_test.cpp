// The window's own scaling into a canvas of 32-bit pixels, drawn only where a picture differs
// from the one shown: after every picture of a run the canvas must hold that picture, scaled by
// nearest pixel into its letterbox, whether the picture said what changed or not.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <cstring>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/frontend/canvas_presenter.h"
#include "platform/frontend/presenter.h"

namespace {

using pc::Frame;
using pc::frontend::Canvas;
using pc::frontend::CanvasTarget;

// A canvas in our own memory, a little wider than a row so that a pitch is not the width.
class MemoryTarget final : public CanvasTarget {
 public:
  MemoryTarget(int w, int h, const SDL_PixelFormat* format)
      : w_(w), h_(h), pitch_(4 * (w + 3)), format_(format), pixels_(static_cast<size_t>(pitch_) * h) {}

  bool Get(Canvas* canvas) override {
    *canvas = Canvas{pixels_.data(), pitch_, w_, h_, format_, nullptr, fresh_};
    fresh_ = false;
    return true;
  }
  void Send(const Canvas&, const SDL_Rect*) override {}

  uint32_t At(int x, int y) const {
    uint32_t p;
    std::memcpy(&p, &pixels_[static_cast<size_t>(y) * pitch_ + 4 * static_cast<size_t>(x)], sizeof p);
    return p;
  }

 private:
  int w_, h_;
  ptrdiff_t pitch_;
  const SDL_PixelFormat* format_;
  std::vector<uint8_t> pixels_;
  bool fresh_ = true;
};

// The first canvas pixel that is not `frame` scaled into its letterbox by nearest pixel.
std::string FirstWrongPixel(const MemoryTarget& target, const Frame& frame, int w, int h,
                            const SDL_PixelFormat* format) {
  std::array<uint32_t, 256> colour;
  pc::frontend::MapColours(frame, format, &colour);
  const SDL_Rect dst = pc::frontend::Letterbox(frame.width, frame.height, true, w, h);
  for (int y = dst.y; y < dst.y + dst.h; ++y) {
    for (int x = dst.x; x < dst.x + dst.w; ++x) {
      const int px = static_cast<int>(int64_t{x - dst.x} * frame.width / dst.w);
      const int py = static_cast<int>(int64_t{y - dst.y} * frame.height / dst.h);
      if (target.At(x, y) != colour[frame.pixels[static_cast<size_t>(py) * frame.width + px]]) {
        return "canvas (" + std::to_string(x) + ", " + std::to_string(y) + ") is not picture (" + std::to_string(px) +
               ", " + std::to_string(py) + ")";
      }
    }
  }
  return "";
}

// Pictures of 320 x 200 and 640 x 350 into canvases at whole scales, at 4:3 stretched rows and
// at scales that are not whole; each step changes lone pixels, short runs or whole rows, the
// picture either saying which groups may have changed (a few more marked than did) or not.
TEST(CanvasPresenter, TheCanvasHoldsEveryPictureScaledHoweverItChanged) {
  SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
  ASSERT_NE(format, nullptr) << SDL_GetError();
  struct Case {
    int picture_w, picture_h, canvas_w, canvas_h;
  };
  const Case cases[] = {{320, 200, 640, 480}, {320, 200, 960, 720}, {320, 200, 320, 240},
                        {320, 200, 700, 500}, {640, 350, 640, 480}, {640, 350, 1000, 700}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture_w) + "x" + std::to_string(c.picture_h) + " into " +
                 std::to_string(c.canvas_w) + "x" + std::to_string(c.canvas_h));
    auto target = std::make_unique<MemoryTarget>(c.canvas_w, c.canvas_h, format);
    const MemoryTarget& canvas = *target;
    auto presenter = pc::frontend::MakeCanvasPresenter(std::move(target), true);
    std::mt19937 random(11);
    Frame frame;
    frame.width = c.picture_w;
    frame.height = c.picture_h;
    frame.pixels.assign(static_cast<size_t>(c.picture_w) * c.picture_h, 0);
    for (int i = 0; i < 256; ++i) {
      for (int k = 0; k < 3; ++k) frame.palette[3 * i + k] = static_cast<uint8_t>((i * (k + 3)) % 64);
    }
    const int words = Frame::ChangeWords(c.picture_w);
    for (int step = 0; step < 60; ++step) {
      const bool marked = step % 2 == 1;
      frame.serial = step + 1;
      frame.changed.assign(marked ? static_cast<size_t>(c.picture_h) * words : 0, 0);
      auto set = [&](int x, int y, uint8_t v) {
        frame.pixels[static_cast<size_t>(y) * c.picture_w + x] = v;
        if (marked) frame.changed[static_cast<size_t>(y) * words + x / 512] |= uint64_t{1} << (x / 8 % 64);
      };
      const int kind = step % 6;
      for (int n = 0; n < 200; ++n) {
        const int x = static_cast<int>(random() % c.picture_w), y = static_cast<int>(random() % c.picture_h);
        const auto v = static_cast<uint8_t>(random());
        if (kind < 3) {
          set(x, y, v);  // a lone pixel, as a particle
        } else if (kind < 5) {
          for (int r = x; r < std::min(c.picture_w, x + 1 + static_cast<int>(random() % 20)); ++r) set(r, y, v);
        } else if (n < 3) {
          for (int r = 0; r < c.picture_w; ++r) set(r, y, static_cast<uint8_t>(v + r));
        }
      }
      if (marked) {  // groups marked that did not change are only compared
        for (int n = 0; n < 20; ++n) {
          const int g = static_cast<int>(random() % ((c.picture_w + 7) / 8)), y = static_cast<int>(random() % c.picture_h);
          frame.changed[static_cast<size_t>(y) * words + g / 64] |= uint64_t{1} << (g % 64);
        }
      }
      presenter->Show(frame);
      const std::string wrong = FirstWrongPixel(canvas, frame, c.canvas_w, c.canvas_h, format);
      ASSERT_EQ(wrong, "") << "after step " << step << (marked ? " (changes marked)" : "");
    }
  }
  SDL_FreeFormat(format);
}

}  // namespace

// In full screen the panel is drawn `zoom` times its size by nearest pixel at the right, centred
// from top to bottom, and the picture letterboxed into what is left of the canvas.
TEST(CanvasPresenter, InFullScreenThePanelIsScaledWithThePictureBesideIt) {
  SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
  ASSERT_NE(format, nullptr);
  const int w = 500, h = 260;
  auto target = std::make_unique<MemoryTarget>(w, h, format);
  MemoryTarget& canvas = *target;
  auto presenter = pc::frontend::MakeCanvasPresenter(std::move(target), true);
  pc::inspect::RgbImage panel;
  panel.width = 40;
  panel.height = 30;
  panel.rgb.resize(static_cast<size_t>(panel.width) * panel.height * 3);
  for (size_t i = 0; i < panel.rgb.size(); ++i) panel.rgb[i] = static_cast<uint8_t>(i * 7 + i / 3);
  Frame frame;
  frame.width = 320;
  frame.height = 200;
  frame.pixels.resize(320 * 200);
  for (size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = static_cast<uint8_t>(i * 13 + i / 320);
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 3; ++k) frame.palette[3 * i + k] = static_cast<uint8_t>((i * (k + 5)) % 64);
  frame.serial = 1;
  for (const double zoom : {1.0, 2.5, 3.0}) {
    presenter->SetPanelZoom(zoom);
    presenter->SetPanel(&panel);
    presenter->Show(frame);
    presenter->Redraw();
    const SDL_Rect at = pc::frontend::PanelRect(&panel, zoom, w, h);
    EXPECT_EQ(at.w, static_cast<int>(std::lround(40 * zoom)));
    EXPECT_EQ(at.x, w - at.w);
    EXPECT_EQ(at.y, (h - at.h) / 2);
    for (int y = 0; y < at.h; ++y) {
      for (int x = 0; x < at.w; ++x) {
        const uint8_t* rgb = &panel.rgb[(static_cast<size_t>(y / zoom) * panel.width + static_cast<size_t>(x / zoom)) * 3];
        ASSERT_EQ(canvas.At(at.x + x, at.y + y), SDL_MapRGB(format, rgb[0], rgb[1], rgb[2]))
            << "zoom " << zoom << " panel pixel (" << x << ", " << y << ")";
      }
    }
    EXPECT_EQ(FirstWrongPixel(canvas, frame, w - at.w, h, format), "") << "zoom " << zoom;
    ++frame.serial;
  }
  presenter.reset();
  SDL_FreeFormat(format);
}

// Picture and panel fill the screen together as far as the tighter of its sides allows, and
// never shrink below their own size.
TEST(PanelZoom, PictureAndPanelFillTheScreenTogether) {
  pc::inspect::RgbImage panel;
  panel.width = 640;
  panel.height = 560;
  EXPECT_DOUBLE_EQ(pc::frontend::FullscreenPanelZoom(640, 480, panel, 1920, 1080), 1.5);
  EXPECT_DOUBLE_EQ(pc::frontend::FullscreenPanelZoom(640, 480, panel, 2560, 1080), 1080.0 / 560);
  EXPECT_DOUBLE_EQ(pc::frontend::FullscreenPanelZoom(640, 480, panel, 1024, 768), 1.0);
  EXPECT_DOUBLE_EQ(pc::frontend::FullscreenPanelZoom(640, 600, panel, 2560, 1200), 2.0);
}
