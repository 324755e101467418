/*
 * Draws the inspector for the attached machine into the window's inspector page, or into its panel
 * view where there is no page. Toggle, Click and Refresh draw at once, while Present holds back to
 * a set rate. Toggle does nothing until Attach has given a machine; Save works whether or not the
 * panel is open.
 */
#include "platform/frontend/inspector_view.h"

#include <chrono>

#include "platform/frontend/png_writer.h"
#include "platform/machine.h"

namespace pc::frontend {
namespace {
// The panel is read, not watched: a few pictures a second are enough, and cost little.
constexpr int64_t kRedrawNs = 100'000'000;

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// PACE indexes kPaces and is not checked: 0 gives "1/8 speed", 4 gives "2x speed".
std::string PaceText(int pace) {
  const Pace& p = kPaces[pace];
  if (p.numerator == p.denominator) return {};
  if (p.numerator == 1) return "1/" + std::to_string(p.denominator) + " speed";
  return std::to_string(p.numerator) + "x speed";
}

void InspectorPanel::Draw() {
  if (InspectorPage* page = window_.inspector_page()) {
    page->ShowInspector(*machine_);
  } else if (PanelView* view = window_.panel_view()) {
    // The view is given a pointer, so the picture lives in a member and outlasts this call.
    panel_ = inspect::RenderPanel(inspect::Take(*machine_), machine_->vga.vram(), view_);
    view->ShowPanel(&panel_);
  }
  drawn_at_ns_ = SteadyNs();
}

void InspectorPanel::Attach(Machine* machine) {
  machine_ = machine;
  if (machine_ != nullptr && open_) machine_->vga.video_memory().CountPlaces(true);
}

void InspectorPanel::Toggle() {
  if (machine_ == nullptr) return;
  open_ = !open_;
  machine_->vga.video_memory().CountPlaces(open_);
  if (open_) {
    Draw();
  } else if (InspectorPage* page = window_.inspector_page()) {
    page->CloseInspector();
  } else if (PanelView* view = window_.panel_view()) {
    view->ShowPanel(nullptr);
  }
}

void InspectorPanel::Refresh() {
  if (open_ && machine_ != nullptr) Draw();
}

void InspectorPanel::Click(int x, int y) {
  const int entry = inspect::PaletteEntryAt(x, y);
  if (entry < 0) return;
  view_.selected = entry;
  Refresh();
}

void InspectorPanel::Present(const Frame&, int64_t, SinkErrors*) {
  // Host time, not emulated time, so slow motion does not change the rate. Draw uses the machine
  // unchecked: call this only while wanted() is true.
  if (SteadyNs() - drawn_at_ns_ >= kRedrawNs) Draw();
}

bool InspectorPanel::Save(const std::string& prefix, std::string* written, std::string* error) const {
  if (machine_ == nullptr) return false;
  const inspect::Snapshot snapshot = inspect::Take(*machine_);
  written->clear();
  auto write = [&](const std::string& what, const Frame& picture) {
    const std::string name = prefix + "-" + what + ".png";
    // The first failure ends the saving; pictures written before it stay, and *written names them.
    if (!WritePng(name, picture, error)) return false;
    *written += (written->empty() ? "" : ", ") + name;
    return true;
  };
  if (!write("palette", inspect::PalettePicture(snapshot.video))) return false;
  for (const inspect::PagePicture& page : inspect::Pages(snapshot.video, machine_->vga.vram())) {
    std::string what = page.name;
    for (char& c : what)
      if (c == ' ') c = '-';
    if (!write(what, page.picture)) return false;
  }
  return true;
}

}  // namespace pc::frontend
