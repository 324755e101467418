// Frame stepping: paused, each step runs the machine to exactly the next vertical retrace.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/frontend/session.h"
#include "platform/frontend/window.h"
#include "platform/machine.h"
#include "tests/support/test_support.h"

namespace {
using pc::frontend::InputSink;
using pc::frontend::InspectorCommand;

// A window that keeps what it is shown, pressing Pause at the first look and then, each time the
// paused session waits, the step key until `steps` are done, then closing. Its other waits (the
// sleeps of a step in real time, all shorter than the paused session's) pass.
class SteppingWindow final : public pc::frontend::HostWindow {
 public:
  SteppingWindow(int steps, std::vector<pc::Frame>* shown) : steps_(steps), shown_(shown) {}

  void Show(const pc::Frame& frame) override { shown_->push_back(frame); }
  void Pump(InputSink& sink, bool) override {
    if (steps_ > 0 && !paused_) {
      paused_ = true;
      sink.TogglePause();
    }
  }
  bool Wait(InputSink& sink, bool, int64_t timeout_ns) override {
    if (steps_ == 0) return false;
    if (timeout_ns < pc::frontend::Session::kPausedWaitNs) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(timeout_ns));
      return false;
    }
    if (stepped_ == steps_) {
      sink.Quit();
    } else {
      ++stepped_;
      sink.Inspector(InspectorCommand::kStep);
    }
    return true;
  }
  void QueueAudio(const int16_t*, size_t) override {}
  size_t QueuedAudio() const override { return 0; }

 private:
  int steps_;
  std::vector<pc::Frame>* shown_;
  int stepped_ = 0;
  bool paused_ = false;
};

// Runs `program` under a session with a window that steps `steps` times (0: runs on), for at
// most a second of emulated time; the pictures the window was shown.
template <typename Program>
std::vector<pc::Frame> RunStepped(int steps, pc::Clock::Mode clock, Program program) {
  std::vector<pc::Frame> shown;
  auto* window = new SteppingWindow(steps, &shown);
  pc::frontend::Options options;
  options.until_ns = pc::kNsPerSecond;
  pc::frontend::Session session(options, "test", {}, std::unique_ptr<pc::frontend::HostWindow>(window));
  std::string error;
  EXPECT_TRUE(session.Open(&error)) << error;
  pc::MachineConfig config;
  config.host = &session;
  config.clock_mode = clock;
  pc::Machine machine(config);
  session.Attach(&machine);
  try {
    testing_support::SetMode(0x13);
    program();
  } catch (const pc::ProgramExit&) {
  }
  session.Finish(machine, &error);
  return shown;
}

// A program that draws without waiting (one pixel a poll, so every retrace finds another
// picture), under a window that steps `steps` times (0: runs on), in virtual time.
std::vector<pc::Frame> RunDrawing(int steps) {
  return RunStepped(steps, pc::Clock::Mode::kVirtual, [] {
    for (uint32_t i = 0;; ++i) {
      pc::PokeB(0xA000, static_cast<uint16_t>(i % 64000), static_cast<uint8_t>(1 + i / 64000));
      pc::In(0x3DA);
    }
  });
}

TEST(FrameStep, NStepsFromAPauseShowThePictureOfTheNthRetrace) {
  const std::vector<pc::Frame> running = RunDrawing(0);
  ASSERT_GT(running.size(), 60u);
  for (int steps : {1, 2, 7, 20}) {
    const std::vector<pc::Frame> stepped = RunDrawing(steps);
    ASSERT_EQ(stepped.size(), static_cast<size_t>(steps)) << steps;
    EXPECT_TRUE(stepped.back() == running[steps - 1]) << steps << " steps";
    EXPECT_FALSE(stepped.back() == running[steps]) << steps << " steps";
  }
}

// In real time a program whose frame takes the host longer than a retrace (a busy or slow host)
// still goes on by one frame a step: the step runs in the machine's own time. Otherwise it ends
// late, with the next retrace already due, and the step after shows that retrace at once, the
// same picture again.
TEST(FrameStep, InRealTimeEachStepIsOneFrameHoweverSlowTheHost) {
  const std::vector<pc::Frame> stepped = RunStepped(5, pc::Clock::Mode::kReal, [] {
    for (uint8_t colour = 1;; ++colour) {
      while (pc::In(0x3DA) & 0x08) {
      }
      while (!(pc::In(0x3DA) & 0x08)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));  // longer than a retrace
      pc::PokeB(0xA000, 0, colour);
    }
  });
  // The window is shown only new pictures: a step that ends on the same one shows none.
  ASSERT_EQ(stepped.size(), 5u);
  for (size_t i = 0; i < stepped.size(); ++i) EXPECT_EQ(stepped[i].pixels[0], i) << "step " << i + 1;
}

}  // namespace
