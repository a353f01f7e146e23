/*
 * Drives the Present extension with xcb requests on the connection that Xlib already holds. The
 * factory refuses to build an object until the pixel format, extension, version and event queue
 * have all been checked, so the other methods do not test for them again. Samples go round a loop:
 * a request selects events and asks for a frame count, and a later poll drains the answers.
 * Requests may sit in the client's buffers until flush() is called.
 */
#include "frontends/window/x11_present.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/present.h>

#include <cstdlib>

namespace korvanta {

struct X11Present::Parts {
  X11Link* link = nullptr;
  Display* display = nullptr;
  xcb_connection_t* connection = nullptr;
  xcb_window_t window = 0;
  // Ties each event selection to the queue in `events`; selecting again with the same id and a
  // mask of 0 ends it.
  xcb_present_event_t event_id = 0;
  xcb_special_event_t* events = nullptr;
  // Goes from false to true once and is never reset, since a request naming a destroyed window
  // would bring back an error.
  bool window_gone = false;
  bool listening = false;
};

std::unique_ptr<X11Present> X11Present::of(X11Link& link) {
  if (!link.takes_rgb_pixels()) return nullptr;
  auto parts = std::make_unique<Parts>();
  parts->link = &link;
  parts->display = link.display();
  parts->window = static_cast<xcb_window_t>(link.window());
  parts->connection = XGetXCBConnection(parts->display);
  if (parts->connection == nullptr) return nullptr;
  // xcb caches this reply and owns it, so unlike the version reply below it must not be freed.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(parts->connection, &xcb_present_id);
  if (extension == nullptr || !extension->present) return nullptr;
  xcb_generic_error_t* error = nullptr;
  xcb_present_query_version_reply_t* version = xcb_present_query_version_reply(
      parts->connection, xcb_present_query_version(parts->connection, 1, 0), &error);
  free(error);
  if (version == nullptr) return nullptr;
  const bool usable = version->major_version >= 1;
  free(version);
  if (!usable) return nullptr;
  parts->event_id = xcb_generate_id(parts->connection);
  // Registered before any events are selected, so that none with this id can land in the ordinary
  // queue.
  parts->events = xcb_register_for_special_xge(parts->connection, &xcb_present_id, parts->event_id, nullptr);
  if (parts->events == nullptr) return nullptr;
  return std::unique_ptr<X11Present>(new X11Present(std::move(parts)));
}

X11Present::X11Present(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

X11Present::~X11Present() {
  // Checked, so that an error (the window went first) comes back here and
  // not to Xlib's handler.
  if (parts_->listening && !parts_->window_gone) {
    free(xcb_request_check(parts_->connection, xcb_present_select_input_checked(parts_->connection, parts_->event_id,
                                                                                  parts_->window, 0)));
  }
  xcb_unregister_for_special_event(parts_->connection, parts_->events);
}

void X11Present::ask_sample(uint32_t serial, uint64_t target_msc, bool keep_listening) {
  if (parts_->window_gone) return;
  if (!parts_->listening) {
    xcb_present_select_input(parts_->connection, parts_->event_id, parts_->window,
                             XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    parts_->listening = true;
  }
  xcb_present_notify_msc(parts_->connection, parts_->window, serial, target_msc, 0, 0);
  // The server handles requests in order, so a sample for frame count 0 is answered before this
  // ends the selection. A sample for a future count needs `keep_listening`, or its answer is not
  // sent.
  if (!keep_listening) stop_listening();
}

void X11Present::stop_listening() {
  if (!parts_->listening || parts_->window_gone) return;
  xcb_present_select_input(parts_->connection, parts_->event_id, parts_->window, 0);
  parts_->listening = false;
}

std::vector<MscSample> X11Present::read_samples() {
  std::vector<MscSample> samples;
  // Polling does not block: it gives null once the queue is empty. Each event is the caller's to
  // free.
  while (xcb_generic_event_t* event = xcb_poll_for_special_event(parts_->connection, parts_->events)) {
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY) {
      const auto* complete = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
      // While events are selected, copies queued by present() report completion too, with another
      // kind; they are not samples.
      if (complete->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC) {
        samples.push_back({complete->serial, complete->ust, complete->msc});
      }
    }
    free(event);
  }
  return samples;
}

uint32_t X11Present::make_pixmap(const uint32_t* pixels, int width, int height) {
  if (parts_->window_gone || width <= 0 || height <= 0) return 0;
  const auto depth = static_cast<unsigned>(parts_->link->depth());
  const Pixmap pixmap = XCreatePixmap(parts_->display, parts_->window, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), depth);
  if (pixmap == 0) return 0;
  if (!parts_->link->put_pixels(pixmap, pixels, width, height)) {
    XFreePixmap(parts_->display, pixmap);
    return 0;
  }
  return static_cast<uint32_t>(pixmap);
}

// Still works after forget_window(), as a pixmap does not depend on the window it was created
// with.
void X11Present::free_pixmap(uint32_t pixmap) {
  // The server keeps a pixmap that queued presents still hold.
  if (pixmap != 0) XFreePixmap(parts_->display, pixmap);
}

void X11Present::present(uint32_t pixmap, int x, int y, uint64_t target_msc) {
  if (parts_->window_gone || pixmap == 0) return;
  // The zero regions mean the whole pixmap. With a divisor of 0, a target already past is copied
  // at once.
  xcb_present_pixmap(parts_->connection, parts_->window, pixmap, 0, 0, 0, static_cast<int16_t>(x),
                     static_cast<int16_t>(y), 0, 0, 0, XCB_PRESENT_OPTION_COPY, target_msc, 0, 0, 0, nullptr);
}

void X11Present::flush() {
  // Xlib's requests (the pixmaps' pictures) go out first, then xcb's.
  XFlush(parts_->display);
  xcb_flush(parts_->connection);
}

void X11Present::forget_window() { parts_->window_gone = true; }

}  // namespace korvanta
