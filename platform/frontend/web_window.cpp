// The browser's window: the page's canvas shows the frames, the page's keyboard and pointer
// events become PC input, Web Audio plays the speaker. The page side lives in web/frontend.js;
// the calls below are the whole of what passes between the two.
//
// The machine runs inside one call from the page. Where it would sleep it hands control back to
// the browser (Asyncify suspends the call and resumes it later), so the page paints, takes input
// and stays idle while a program busy-waits for the retrace. The page resumes it in its
// animation frames: the machine runs up to the present there and paints its latest picture
// before it sleeps again, one wake-up a displayed frame.
#include <emscripten.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "platform/changes.h"
#include "platform/frame.h"
#include "platform/frontend/inspector_view.h"
#include "platform/frontend/keymap.h"
#include "platform/frontend/web_keys.h"
#include "platform/frontend/window_keys.h"
#include "platform/frontend/window.h"
#include "platform/inspect/json.h"
#include "platform/inspect/panel.h"
#include "platform/machine.h"

// clang-format off
EM_JS(void, web_open, (const char* title, int sample_rate), {
  Module.vgaPage.open(UTF8ToString(title), sample_rate);
});
// Paints the RGBA picture at `rgba` on the canvas now; `pictures` new ones were presented since
// the last paint.
EM_JS(void, web_paint, (const uint8_t* rgba, int width, int height, int pictures), {
  Module.vgaPage.paint(rgba, width, height, pictures);
});
// Fills out[0..3] with the event's type and numbers and `code` with a key's name; 0: none left.
EM_JS(int, web_next_input, (int* out, char* code, int code_size), {
  return Module.vgaPage.nextInput(out, code, code_size);
});
EM_JS(void, web_want_mouse, (int wanted), {
  Module.vgaPage.wantMouse(wanted !== 0);
});
// Hands control to the browser until its first animation frame at least `ms` from now (0: the
// next one); input ends the wait at the next frame.
EM_ASYNC_JS(void, web_wait, (double ms), {
  await Module.vgaPage.wait(ms);
});
EM_JS(void, web_queue_audio, (const int16_t* samples, int count), {
  Module.vgaPage.queueAudio(samples, count);
});
EM_JS(int, web_queued_audio, (), {
  return Module.vgaPage.queuedAudio();
});
EM_JS(void, web_set_status, (const char* status), {
  Module.vgaPage.setStatus(UTF8ToString(status));
});
// The page's inspector (web/inspector.js): the snapshot as its JSON, the pages of video memory
// as a JSON list of their names, sizes and marks, and their RGBA pixels one after another.
EM_JS(void, web_inspector_show, (const char* snapshot, const char* pages, const uint8_t* rgba), {
  Module.vgaInspector.show(UTF8ToString(snapshot), UTF8ToString(pages), rgba);
});
EM_JS(void, web_inspector_close, (), {
  Module.vgaInspector.close();
});
// clang-format on

namespace pc::frontend {
namespace {

// Kinds of input, as frontend.js numbers them.
enum InputType {
  kInputKey = 1,
  kInputMotion = 2,
  kInputButton = 3,
  kInputQuit = 4,
  kInputPause = 5,
  kInputInspector = 6,  // an InspectorCommand (the page's inspector buttons and keys)
  kInputPace = 7,       // a pace by its number in kPaces
};
// Modifier bits of a key event, as frontend.js sets them.
constexpr int kDomShift = 1, kDomCtrl = 2, kDomAlt = 4, kDomCapsLock = 8, kDomNumLock = 16;

// A program that never sleeps still lets the page paint and take input this often.
constexpr int64_t kYieldEveryNs = 16'000'000;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The frame's colours as RGBA in memory order, as the canvas takes it (wasm is little-endian).
std::array<uint32_t, 256> RgbaColours(const Frame& frame) {
  std::array<uint32_t, 256> colour;
  for (size_t i = 0; i < colour.size(); ++i) {
    colour[i] = uint32_t{Expand6(frame.palette[3 * i])} | uint32_t{Expand6(frame.palette[3 * i + 1])} << 8 |
                uint32_t{Expand6(frame.palette[3 * i + 2])} << 16 | 0xFF000000u;
  }
  return colour;
}

void ToRgba(const Frame& frame, uint32_t* out) {
  const std::array<uint32_t, 256> colour = RgbaColours(frame);
  for (size_t i = 0; i < frame.pixels.size(); ++i) out[i] = colour[frame.pixels[i]];
}

unsigned ModifiersOf(int dom) {
  unsigned m = 0;
  if (dom & kDomShift) m |= kModShift;
  if (dom & kDomCtrl) m |= kModCtrl;
  if (dom & kDomAlt) m |= kModAlt;
  if (dom & kDomCapsLock) m |= kModCapsLock;
  if (dom & kDomNumLock) m |= kModNumLock;
  return m;
}

class WebWindow final : public HostWindow, public StatusLine, public InspectorPage {
 public:
  explicit WebWindow(const WindowOptions& options) {
    web_open(options.title.c_str(), options.audio_sample_rate);
    last_yield_ns_ = NowNs();
  }

  void Show(const Frame& frame) override {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) {
      return;
    }
    if (frame == shown_) return;
    shown_ = frame;
    unpainted_ = true;
    ++pictures_;
  }

  ~WebWindow() override { Paint(); }

  void Pump(InputSink& sink, bool mouse_wanted) override {
    Deliver(sink, mouse_wanted);
    if (NowNs() - last_yield_ns_ >= kYieldEveryNs) {
      Yield(0);
      Deliver(sink, mouse_wanted);
    }
  }

  bool Wait(InputSink& sink, bool mouse_wanted, int64_t timeout_ns) override {
    if (Deliver(sink, mouse_wanted)) return true;
    Yield(static_cast<double>(timeout_ns) / 1e6);
    return Deliver(sink, mouse_wanted);
  }

  // Waits end at the browser's animation frames; spinning out the rest would only burn the CPU
  // that yielding saves.
  int64_t wait_margin_ns() const override { return 0; }

  void QueueAudio(const int16_t* samples, size_t count) override {
    if (count > 0) web_queue_audio(samples, static_cast<int>(count));
  }

  size_t QueuedAudio() const override { return static_cast<size_t>(web_queued_audio()); }

  StatusLine* status_line() override { return this; }
  InspectorPage* inspector_page() override { return this; }

  void SetStatus(const std::string& status) override { web_set_status(status.c_str()); }

  // --- The page's inspector: the snapshot and the page pictures handed to inspector.js at the
  // moments the window's panel would be drawn (a few times a second, and at each retrace
  // stepped to), so the page never reads the machine behind the session's back.
  void ShowInspector(const Machine& machine) override {
    const inspect::Snapshot snapshot = inspect::Take(machine);
    const std::string json = inspect::ToJson(snapshot);
    const std::vector<inspect::PagePicture> pages = inspect::Pages(snapshot.video, machine.vga.vram());
    std::string list = "[";
    size_t pixels = 0;
    for (const inspect::PagePicture& page : pages) pixels += page.picture.pixels.size();
    page_rgba_.resize(pixels);
    pixels = 0;
    for (const inspect::PagePicture& page : pages) {
      const Frame& p = page.picture;
      list += (list.size() > 1 ? ", " : "") + std::string("{\"name\": \"") + page.name + "\", \"width\": " +
              std::to_string(p.width) + ", \"height\": " + std::to_string(p.height) +
              ", \"shown\": " + (page.shown ? "true" : "false") + ", \"draw\": " + (page.draw ? "true" : "false") + "}";
      ToRgba(p, page_rgba_.data() + pixels);
      pixels += p.pixels.size();
    }
    list += "]";
    web_inspector_show(json.c_str(), list.c_str(), reinterpret_cast<const uint8_t*>(page_rgba_.data()));
  }
  void CloseInspector() override { web_inspector_close(); }

 private:
  // The picture shown last goes on the canvas, if it is not there yet: the palette is applied
  // only to the pictures painted (one a displayed frame, of the VGA's 70), into the pixels the
  // canvas's image data reads.
  void Paint() {
    if (!unpainted_) return;
    unpainted_ = false;
    const Frame& frame = shown_;
    // Only what differs from the picture painted last is converted again (most of a particle
    // picture is as it was); another size or palette is converted whole.
    if (rgba_.size() != frame.pixels.size() || painted_.width != frame.width || painted_.palette != frame.palette) {
      rgba_.resize(frame.pixels.size());
      ToRgba(frame, rgba_.data());
      painted_ = frame;
    } else {
      const std::array<uint32_t, 256> colour = RgbaColours(frame);
      for (int y = 0; y < frame.height; ++y) {
        const size_t row = static_cast<size_t>(y) * frame.width;
        ForEachChange(&frame.pixels[row], &painted_.pixels[row], frame.width, [&](int c0, int c1) {
          for (int c = c0; c < c1; ++c) rgba_[row + c] = colour[frame.pixels[row + c]];
        });
      }
    }
    web_paint(reinterpret_cast<const uint8_t*>(rgba_.data()), frame.width, frame.height, pictures_);
    pictures_ = 0;
  }

  // Paints first: the page is in an animation frame when the machine, having run up to the
  // present, sleeps again.
  void Yield(double ms) {
    Paint();
    web_wait(ms);
    last_yield_ns_ = NowNs();
  }

  // Hands the page's pending input to the sink; true when there was any.
  bool Deliver(InputSink& sink, bool mouse_wanted) {
    if (mouse_wanted != mouse_wanted_) {
      mouse_wanted_ = mouse_wanted;
      web_want_mouse(mouse_wanted ? 1 : 0);
    }
    bool delivered = false;
    std::array<int, 4> e{};
    std::array<char, 32> code{};
    while (web_next_input(e.data(), code.data(), static_cast<int>(code.size())) != 0) {
      switch (e[0]) {
        case kInputKey: {
          const int key = HostKeyOfDomCode(code.data());
          // The second keys of the pause and the inspector's clock (the page has no others).
          const WindowAction action = WindowKeyAction(key, ModifiersOf(e[1]));
          if (action == WindowAction::kPause) {
            sink.TogglePause();
            delivered = true;
            break;
          }
          if (action == WindowAction::kStep || action == WindowAction::kSlower || action == WindowAction::kFaster) {
            sink.Inspector(action == WindowAction::kStep     ? InspectorCommand::kStep
                           : action == WindowAction::kSlower ? InspectorCommand::kSlower
                                                             : InspectorCommand::kFaster);
            delivered = true;
            break;
          }
          uint8_t character = 0;
          uint8_t scan = 0;
          if (TranslateHostKey(key, ModifiersOf(e[1]), &character, &scan)) {
            sink.Key(character, scan);
            delivered = true;
          }
          break;
        }
        case kInputMotion:
          sink.MouseMotion(e[1], e[2]);
          delivered = true;
          break;
        case kInputButton:
          sink.MouseButton(e[1], e[2] != 0);
          delivered = true;
          break;
        case kInputQuit:
          sink.Quit();
          delivered = true;
          break;
        case kInputPause:
          sink.TogglePause();
          delivered = true;
          break;
        case kInputInspector:
          if (e[1] >= static_cast<int>(InspectorCommand::kToggle) && e[1] <= static_cast<int>(InspectorCommand::kFaster)) {
            sink.Inspector(static_cast<InspectorCommand>(e[1]));
            delivered = true;
          }
          break;
        case kInputPace:
          // Down to the slowest pace, then up to the one asked for.
          if (e[1] < 0 || e[1] >= static_cast<int>(std::size(kPaces))) break;
          for (size_t i = 1; i < std::size(kPaces); ++i) sink.Inspector(InspectorCommand::kSlower);
          for (int i = 0; i < e[1]; ++i) sink.Inspector(InspectorCommand::kFaster);
          delivered = true;
          break;
        default:
          break;
      }
    }
    return delivered;
  }

  Frame shown_;
  bool unpainted_ = false;
  int pictures_ = 0;  // new pictures presented since the last paint
  std::vector<uint32_t> rgba_;  // painted_ in the canvas's colours
  Frame painted_;              // the picture painted last
  std::vector<uint32_t> page_rgba_;  // the inspector's pages, one after another
  int64_t last_yield_ns_ = 0;
  bool mouse_wanted_ = false;
};

}  // namespace

std::unique_ptr<HostWindow> OpenWindow(const WindowOptions& options, std::string* error) {
  return std::make_unique<WebWindow>(options);
}

}  // namespace pc::frontend
