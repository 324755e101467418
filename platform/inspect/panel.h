// The inspector panel: a picture of the snapshot beside the program's picture, made from the
// snapshot and video memory alone (the window, the files and the tour draw the same one).
//   the palette as 16 x 16 swatches with the selected entry's numbers; every page of video
//   memory the mode can address as a small picture, the shown one and those drawn marked;
//   the registers and what their fields say; this frame's activity as counters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/inspect/snapshot.h"

namespace pc::inspect {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // r, g, b per pixel, row after row
};

// One page of video memory as the colours it holds: the 64 KiB banks of the chained 256-colour
// mode, the pages of the unchained one, and in the 16-colour modes each plane (of the page
// shown) and each page.
struct PagePicture {
  std::string name;  // "bank 1", "page 0", "plane 2"
  Frame picture;     // colour numbers and the colours they show (8-bit indexed, as a shot)
  bool shown = false;  // the display start lies in it
  bool draw = false;   // drawn: the program wrote into it since the retrace before
  uint64_t drawn_bytes = 0;  // and that many bytes (counted while an inspector watches)
};
std::vector<PagePicture> Pages(const VideoState& video, const std::vector<uint8_t>& vram);

// The DAC as 16 x 16 swatches of 16 x 16 pixels, each pixel its entry's number.
Frame PalettePicture(const VideoState& video);

struct PanelView {
  int selected = -1;  // the palette entry shown with its numbers; -1: the one written last
};
inline constexpr int kPanelWidth = 640;
inline constexpr int kPanelHeight = 480;
RgbImage RenderPanel(const Snapshot& snapshot, const std::vector<uint8_t>& vram, const PanelView& view = {});
// The palette entry whose swatch holds panel point (x, y), or -1.
int PaletteEntryAt(int x, int y);

// The program's picture at `scale` with the panel to its right, both from the top, as the
// window lays them out.
RgbImage Compose(const Frame& picture, int scale, const RgbImage& panel);
// The scale the window opens the picture at: twice the VGA's size, and once for the large modes.
int DefaultScale(const Frame& picture);

}  // namespace pc::inspect
