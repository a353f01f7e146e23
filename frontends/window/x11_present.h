// The X server's Present extension on SDL's own X connection: pixmaps of
// a cell queued to be copied into the window at future frame counts (MSC)
// of the server, and the server's (time, frame count) pairs that say when
// a frame count comes. With it the server blinks the cursor while the
// window's thread sleeps.
//
// The server's answers arrive on a queue of their own (an xcb special
// event queue), which SDL's event loop never sees; the server sends them
// only while a sample is asked for, so queued presents complete without
// waking anybody.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frontends/window/x11_link.h"

namespace korvanta {

// One frame count of the server and the time it came, in microseconds of
// CLOCK_MONOTONIC.
struct MscSample {
  uint32_t serial = 0;
  uint64_t ust_us = 0;
  uint64_t msc = 0;
};

class X11Present {
 public:
  // Null where the server has no Present extension (version 1.0 or later)
  // or its visual does not take 0x00RRGGBB pixels. `link` is not owned and
  // must outlive this.
  static std::unique_ptr<X11Present> of(X11Link& link);
  ~X11Present();
  X11Present(const X11Present&) = delete;
  X11Present& operator=(const X11Present&) = delete;

  // Asks for the frame count `target_msc` (0: the current one at once) to
  // be sampled; the answer comes through read_samples() with `serial`.
  // `keep_listening` leaves the server sending answers afterwards (for a
  // sample still to come); otherwise it stops right after this request.
  void ask_sample(uint32_t serial, uint64_t target_msc, bool keep_listening);
  // Stops the server's answers.
  void stop_listening();
  // The samples the server sent since the last call.
  std::vector<MscSample> read_samples();

  // A server pixmap of `width` x `height` 0x00RRGGBB pixels, row by row; 0
  // when none can be made.
  uint32_t make_pixmap(const uint32_t* pixels, int width, int height);
  void free_pixmap(uint32_t pixmap);
  // Queues `pixmap` to be copied to the window at (x, y) at frame count
  // `target_msc`. A later one for the same frame count replaces it.
  void present(uint32_t pixmap, int x, int y, uint64_t target_msc);
  // Sends what is queued for the server.
  void flush();
  // The window is gone: nothing is sent about it any more.
  void forget_window();

 private:
  struct Parts;
  explicit X11Present(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace korvanta
