#include "platform/frontend/x11_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace pc::frontend {

struct X11Image::State {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  bool attached = false;
};

namespace {
// The server's answer to an attach we cannot take back: caught, not fatal (Xlib's default
// handler ends the process).
bool g_refused = false;
int NoteRefusal(Display*, XErrorEvent*) {
  g_refused = true;
  return 0;
}
}  // namespace

X11Image::X11Image(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<X11Image> X11Image::Open(_XDisplay* display, unsigned long window) {
  if (display == nullptr || window == 0 || !XShmQueryExtension(display)) return nullptr;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.visual == nullptr) return nullptr;
  Visual* visual = attributes.visual;
  // SDL gives its windows a direct-colour visual where there is one, with ramps that make it
  // work as true colour: the pixels are the same.
  if ((visual->c_class != TrueColor && visual->c_class != DirectColor) || (attributes.depth != 24 && attributes.depth != 32))
    return nullptr;
  auto state = std::make_unique<State>();
  state->display = display;
  state->window = window;
  state->visual = visual;
  state->depth = attributes.depth;
  state->gc = XCreateGC(display, window, 0, nullptr);
  if (state->gc == nullptr) return nullptr;
  std::unique_ptr<X11Image> image(new X11Image(std::move(state)));
  image->red_mask_ = static_cast<uint32_t>(visual->red_mask);
  image->green_mask_ = static_cast<uint32_t>(visual->green_mask);
  image->blue_mask_ = static_cast<uint32_t>(visual->blue_mask);
  if (!image->Resize(attributes.width, attributes.height)) return nullptr;
  return image;
}

X11Image::~X11Image() {
  Release();
  if (state_->gc != nullptr) XFreeGC(state_->display, state_->gc);
  XFlush(state_->display);
}

void X11Image::Release() {
  State& s = *state_;
  if (s.attached) {
    // Requests still queued that read the segment come first: the server keeps its own
    // mapping until it has taken the detach.
    XShmDetach(s.display, &s.segment);
    s.attached = false;
  }
  if (s.segment.shmaddr != nullptr && s.segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(s.segment.shmaddr);
  s.segment = XShmSegmentInfo{};
  if (s.image != nullptr) {
    s.image->data = nullptr;  // the segment, not Xlib's to free
    XDestroyImage(s.image);
    s.image = nullptr;
  }
  pixels_ = nullptr;
  pitch_ = 0;
  width_ = height_ = 0;
}

bool X11Image::Resize(int width, int height) {
  if (width == width_ && height == height_ && pixels_ != nullptr) return true;
  Release();
  if (width <= 0 || height <= 0) return false;
  State& s = *state_;
  s.image = XShmCreateImage(s.display, s.visual, static_cast<unsigned>(s.depth), ZPixmap, nullptr, &s.segment,
                            static_cast<unsigned>(width), static_cast<unsigned>(height));
  constexpr int kHostOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
  if (s.image == nullptr || s.image->bits_per_pixel != 32 || s.image->byte_order != kHostOrder) {
    Release();
    return false;
  }
  const size_t bytes = static_cast<size_t>(s.image->bytes_per_line) * static_cast<size_t>(height);
  // Ours and the server's alone; removed at once, so that it goes with the last of us to detach.
  s.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (s.segment.shmid < 0) {
    Release();
    return false;
  }
  s.segment.shmaddr = static_cast<char*>(shmat(s.segment.shmid, nullptr, 0));
  s.segment.readOnly = False;
  if (s.segment.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(s.segment.shmid, IPC_RMID, nullptr);
    s.segment.shmaddr = nullptr;
    Release();
    return false;
  }
  s.image->data = s.segment.shmaddr;
  XSync(s.display, False);
  g_refused = false;
  auto* previous = XSetErrorHandler(NoteRefusal);
  const bool sent = XShmAttach(s.display, &s.segment);
  XSync(s.display, False);  // the one round trip: did the server take it?
  XSetErrorHandler(previous);
  shmctl(s.segment.shmid, IPC_RMID, nullptr);
  if (!sent || g_refused) {
    Release();
    return false;
  }
  s.attached = true;
  pixels_ = reinterpret_cast<uint8_t*>(s.segment.shmaddr);
  pitch_ = s.image->bytes_per_line;
  width_ = width;
  height_ = height;
  return true;
}

void X11Image::Put(int x, int y, int width, int height) {
  const State& s = *state_;
  if (pixels_ == nullptr || width <= 0 || height <= 0) return;
  XShmPutImage(s.display, s.window, s.gc, s.image, x, y, x, y, static_cast<unsigned>(width),
               static_cast<unsigned>(height), False);
  XFlush(s.display);
}

}  // namespace pc::frontend
