// The window's own line to the X server where SDL shows it on X11: the
// connection to sleep on, and a way to send a small part of the window's
// surface with its pixels in the request.
//
// At a prompt the window's thread wakes 7.5 times a second for the cursor's
// blink edges. Through SDL each edge costs a round trip (the update of the
// shared-memory surface waits for the server's answer, so that the program
// may write the memory again) and a dozen reads of the connection that find
// nothing (SDL's event pump on every wait). With this the thread sleeps in
// poll(2) on the connection and reads it only when it is readable, and a
// cursor cell goes to the server in one request, without waiting for an
// answer: the server has the pixels once the request is written.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

struct _XDisplay;   // Xlib's Display

namespace korvanta {

class X11Link {
 public:
  // Null where `window` is not an X11 window (another video driver).
  static std::unique_ptr<X11Link> of(SDL_Window* window);
  ~X11Link();
  X11Link(const X11Link&) = delete;
  X11Link& operator=(const X11Link&) = delete;

  // The connection's file descriptor, readable when the server sent something.
  int connection() const;
  // Writes what is buffered for the server, then true when events wait: in
  // Xlib's queue, or read from the connection while writing or now. Call
  // it before sleeping on connection(): events read already leave the
  // connection quiet. Each call reads the connection twice (Xlib looks for
  // an event and for the answer to its last request), so the thread calls
  // it once a wake-up.
  bool flush_and_look();
  // Puts `rect` of the window's `surface` (SDL's, as large as the window)
  // into the request buffer; flush_and_look() sends it. False where the
  // surface's pixels are not in a form the server's visual takes, and
  // nothing was put.
  bool send(SDL_Surface& surface, const SDL_Rect& rect);

  // SDL's connection, the window, and whether the window's visual takes
  // 0x00RRGGBB pixels as they stand (24 or 32 bits, red in the high byte):
  // for the Present extension's pixmaps (x11_present.h).
  _XDisplay* display() const;
  unsigned long window() const;
  int depth() const;
  bool takes_rgb_pixels() const;
  // Puts `width` x `height` such pixels (row by row) at the top left of
  // `drawable`, a pixmap of the window's depth, into the request buffer.
  // False where Xlib cannot describe them in the window's visual.
  bool put_pixels(unsigned long drawable, const uint32_t* pixels, int width, int height);

 private:
  struct Parts;
  explicit X11Link(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace korvanta
