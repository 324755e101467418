// A signal that ends the run is looked at between the window's events: a burst of them (resizes,
// full-screen toggles, keys) no longer holds the ending until the whole queue is handled.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/frontend/window.h"
#include "platform/frontend/window_module.h"

namespace {

class CountingSink final : public pc::frontend::InputSink {
 public:
  void Key(uint8_t, uint8_t) override {
    ++keys;
    if (keys >= end_after_keys) ending = true;  // as a signal arriving while the queue is handled
  }
  void MouseMotion(int, int) override {}
  void MouseButton(int, bool) override {}
  void Quit() override {}
  void Screenshot() override {}
  void ToggleRecording() override {}
  void TogglePause() override {}
  bool Ending() const override { return ending; }

  int keys = 0;
  int end_after_keys = 1 << 30;
  bool ending = false;
};

void QueueBurst(int resizes, int keys) {
  for (int i = 0; i < resizes; ++i) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = 400 + i;
    e.window.data2 = 300 + i;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  for (int i = 0; i < keys; ++i) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    e.key.keysym.sym = SDLK_a;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
}

int Queued() { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT); }

TEST(WindowEvents, ARunThatEndsStopsHandlingTheQueueBetweenEvents) {
  // A window of SDL's own that shows nothing, asked for by name.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  pc::frontend::WindowOptions options;
  options.title = "ending";
  std::string error;
  auto window = pc::frontend::OpenSdlWindow(options, &error);
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(window) << error;

  // Going on, the whole burst is handled.
  CountingSink sink;
  QueueBurst(200, 50);
  window->Pump(sink, false);
  EXPECT_EQ(sink.keys, 50);
  EXPECT_EQ(Queued(), 0);

  // Ending from the first key on: the events after it stay where they are, in a pump and in a wait.
  for (const bool wait : {false, true}) {
    SCOPED_TRACE(wait ? "Wait" : "Pump");
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    CountingSink ending;
    ending.end_after_keys = 1;
    QueueBurst(0, 1);
    QueueBurst(200, 50);
    if (wait) {
      EXPECT_TRUE(window->Wait(ending, false, 5'000'000'000));
    } else {
      window->Pump(ending, false);
    }
    EXPECT_EQ(ending.keys, 1);
    EXPECT_EQ(Queued(), 250);
  }
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace
