#include "frontends/window/x11_link.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace korvanta {

struct X11Link::Parts {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  // The image that describes the window's surface to Xlib, made again only
  // when the surface moves or changes its size (a resize).
  XImage* image = nullptr;
};

namespace {

// Pixels 32 bits each in the machine's byte order, as SDL's surface and
// the frontend's pictures hold them, described in the window's visual;
// null where Xlib cannot.
XImage* image_of(Display* display, Visual* visual, int depth, void* pixels, int width, int height, int pitch) {
  XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, static_cast<char*>(pixels),
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32, pitch);
  if (image != nullptr) image->byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
  return image;
}

void free_image(XImage*& image) {
  if (image == nullptr) return;
  image->data = nullptr;   // the pixels' owner's, not the image's
  XDestroyImage(image);
  image = nullptr;
}

}  // namespace

std::unique_ptr<X11Link> X11Link::of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  auto parts = std::make_unique<Parts>();
  parts->display = info.info.x11.display;
  parts->window = info.info.x11.window;
  XWindowAttributes attributes;
  if (parts->display == nullptr || XGetWindowAttributes(parts->display, parts->window, &attributes) == 0) {
    return nullptr;
  }
  parts->visual = attributes.visual;
  parts->depth = attributes.depth;
  parts->gc = XCreateGC(parts->display, parts->window, 0, nullptr);
  if (parts->gc == nullptr) return nullptr;
  return std::unique_ptr<X11Link>(new X11Link(std::move(parts)));
}

X11Link::X11Link(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

X11Link::~X11Link() {
  free_image(parts_->image);
  XFreeGC(parts_->display, parts_->gc);
}

_XDisplay* X11Link::display() const { return parts_->display; }
unsigned long X11Link::window() const { return parts_->window; }
int X11Link::depth() const { return parts_->depth; }
bool X11Link::takes_rgb_pixels() const {
  const Visual* visual = parts_->visual;
  return (parts_->depth == 24 || parts_->depth == 32) && visual->red_mask == 0xFF0000 &&
         visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
}

int X11Link::connection() const { return ConnectionNumber(parts_->display); }

// XFlush reads the connection after it writes, as XEventsQueued does; one
// call of the latter does both, where the two one after the other read it
// four times.
bool X11Link::flush_and_look() { return XEventsQueued(parts_->display, QueuedAfterFlush) > 0; }

bool X11Link::send(SDL_Surface& surface, const SDL_Rect& rect) {
  // SDL picks the surface's format from the window's visual: 32 bits a
  // pixel in the machine's byte order for the usual 24- and 32-bit ones.
  if (surface.format->BytesPerPixel != 4 || (parts_->depth != 24 && parts_->depth != 32)) return false;
  if (rect.w <= 0 || rect.h <= 0) return true;
  XImage*& image = parts_->image;
  const bool same_surface = image != nullptr && image->data == surface.pixels && image->width == surface.w &&
                            image->height == surface.h && image->bytes_per_line == surface.pitch;
  if (!same_surface) {
    free_image(image);
    image = image_of(parts_->display, parts_->visual, parts_->depth, surface.pixels, surface.w, surface.h,
                     surface.pitch);
    if (image == nullptr) return false;
  }
  if (image->bits_per_pixel != 32) return false;
  XPutImage(parts_->display, parts_->window, parts_->gc, image, rect.x, rect.y, rect.x, rect.y,
            static_cast<unsigned>(rect.w), static_cast<unsigned>(rect.h));
  return true;
}

bool X11Link::put_pixels(unsigned long drawable, const uint32_t* pixels, int width, int height) {
  XImage* image = image_of(parts_->display, parts_->visual, parts_->depth, const_cast<uint32_t*>(pixels), width,
                           height, width * 4);
  const bool fits = image != nullptr && image->bits_per_pixel == 32;
  // The window's drawing context serves any drawable of its depth and screen.
  if (fits) {
    XPutImage(parts_->display, drawable, parts_->gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
  }
  free_image(image);
  return fits;
}

}  // namespace korvanta
