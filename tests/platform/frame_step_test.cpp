// Frame stepping: paused, each step runs the machine to exactly the next vertical retrace.
#include <gtest/gtest.h>

#include <vector>

#include "platform/frontend/session.h"
#include "platform/frontend/window.h"
#include "platform/machine.h"

namespace {
using pc::frontend::InputSink;
using pc::frontend::InspectorCommand;

// A window that keeps what it is shown; pressing Pause at the first look and then, each time the
// paused session waits, the step key until `steps` are done, then closing.
class SteppingWindow final : public pc::frontend::Window {
 public:
  SteppingWindow(int steps, std::vector<pc::Frame>* shown) : steps_(steps), shown_(shown) {}

  void Show(const pc::Frame& frame) override { shown_->push_back(frame); }
  void Pump(InputSink& sink, bool) override {
    if (steps_ > 0 && !paused_) {
      paused_ = true;
      sink.TogglePause();
    }
  }
  bool Wait(InputSink& sink, bool, int64_t) override {
    if (steps_ == 0) return false;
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
  void SetStatus(const std::string&) override {}

 private:
  int steps_;
  std::vector<pc::Frame>* shown_;
  int stepped_ = 0;
  bool paused_ = false;
};

// Runs a program that draws without waiting (one pixel a poll, so every retrace finds another
// picture) under a session with a window that steps `steps` times (0: runs on), for at most a
// second; the pictures the window was shown.
std::vector<pc::Frame> RunDrawing(int steps) {
  std::vector<pc::Frame> shown;
  auto* window = new SteppingWindow(steps, &shown);
  pc::frontend::Options options;
  options.until_ns = pc::kNsPerSecond;
  pc::frontend::Session session(options, "test", {}, std::unique_ptr<pc::frontend::Window>(window));
  std::string error;
  EXPECT_TRUE(session.Open(&error)) << error;
  pc::MachineConfig config;
  config.host = &session;
  pc::Machine machine(config);
  session.Attach(&machine);
  try {
    pc::Registers r{};
    r.ax = 0x13;
    pc::Interrupt(0x10, r);
    for (uint32_t i = 0;; ++i) {
      pc::PokeB(0xA000, static_cast<uint16_t>(i % 64000), static_cast<uint8_t>(1 + i / 64000));
      pc::In(0x3DA);
    }
  } catch (const pc::ProgramExit&) {
  }
  session.Finish(machine, &error);
  return shown;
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

}  // namespace
