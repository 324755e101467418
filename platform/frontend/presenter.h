// How the window's frames reach its pixels: one presenter per path (a GPU texture, SDL's window
// surface, our own image shared with the X server), chosen when the window opens.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/frame.h"
#include "platform/inspect/panel.h"
#include "platform/frontend/help_overlay.h"

#ifdef SDL_VIDEO_DRIVER_X11
#include <SDL_syswm.h>
#endif

namespace pc::frontend {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows a frame (of a size with pixels for every point); the same picture again costs only
  // the comparison.
  virtual void Show(const Frame& frame) = 0;
  // Draws the frame shown last over the whole window again (exposed, resized, fullscreen).
  virtual void Redraw() = 0;
  // The inspector panel at the right of the window, from the top (null: none); the picture is
  // letterboxed into the rest. Drawn from `panel` until the next call.
  virtual void SetPanel(const inspect::RgbImage* panel) = 0;
  // The panel's size: 1 its own, in a window; in full screen what fills the screen with the
  // picture (FullscreenPanelZoom). Takes effect with the next Redraw.
  virtual void SetPanelZoom(double zoom) = 0;
  // A picture the window draws over the frame, centred, until it is taken away (null); the
  // caller keeps it alive until then. Takes effect with the next Show or Redraw.
  virtual void SetOverlay(const HelpImage* overlay) = 0;
};

// Where the panel goes in an output of out_w x out_h: at the right, centred from top to bottom
// as the picture beside it is, `zoom` times its size (cut at the output's edges); empty, at the
// right edge, without a panel.
SDL_Rect PanelRect(const inspect::RgbImage* panel, double zoom, int out_w, int out_h);
// The panel's width in such an output (0 without a panel).
inline int PanelWidth(const inspect::RgbImage* panel, double zoom, int out_w) {
  return PanelRect(panel, zoom, out_w, 0).w;
}
// In full screen, the zoom at which a picture shown picture_w x picture_h in the window and
// the panel beside it fill out_w x out_h together (never below 1).
double FullscreenPanelZoom(int picture_w, int picture_h, const inspect::RgbImage& panel, int out_w, int out_h);
// The panel's pixels `zoom` times its size (nearest pixel) in the output's 32-bit pixel format,
// into rows of `pitch` bytes from `to` on, at most `w` x `h` of them.
void CopyPanel(const inspect::RgbImage& panel, double zoom, const SDL_PixelFormat* format, uint8_t* to,
               ptrdiff_t pitch, int w, int h);

// The texture path, where a GPU scales (or a render driver is asked for by name with
// SDL_RENDER_DRIVER); null where neither holds.
std::unique_ptr<Presenter> OpenTexturePresenter(SDL_Window* window, bool aspect);
// Our own scaling into SDL's window surface; null without one.
std::unique_ptr<Presenter> OpenSurfacePresenter(SDL_Window* window, bool aspect);
#if defined(VGADEMOS_X11_IMAGE) && defined(SDL_VIDEO_DRIVER_X11)
// Our own scaling into an image in memory shared with a local X server; null where the server
// cannot share memory with us.
std::unique_ptr<Presenter> OpenX11ImagePresenter(SDL_Window* window, Display* display,
                                                 unsigned long x11_window, bool aspect);
#endif

// Where a frame of width x height goes in an output of out_w x out_h: as large as fits at its
// display aspect (4:3, as a VGA monitor shows every mode, or square pixels), centred.
SDL_Rect Letterbox(int width, int height, bool aspect, int out_w, int out_h);

// Where an overlay of width x height goes in an output of out_w x out_h: centred, at twice its
// size where that fits, else at its own (cut at the edges should even that not fit).
SDL_Rect OverlayRect(int width, int height, int out_w, int out_h);

// The frame's 256 colours in the output's pixel format: one look-up per picture pixel.
void MapColours(const Frame& frame, const SDL_PixelFormat* format, std::array<uint32_t, 256>* colour);

}  // namespace pc::frontend
