// The window frontend of the session's leading process: one thread of its
// own opens an SDL window, moves the window's key events into the BIOS
// keyboard (with the true Shift, Ctrl and Alt state) and shows the machine:
// the text mode as 640x400 in the PC's 8x16 font, blinking as a VGA
// blinks, and the 640x480 16-colour mode, both scaled by whole factors into
// the window's own surface. It goes on while a child program of the session (the command
// interpreter) runs, so whatever the child writes shows and the child gets
// the keys.
//
// The thread sleeps until something can have changed: a window event, the
// machine's change signal (a second thread waits on it and wakes the
// first), the program's key waits and pauses that find the screen changed,
// the next blink edge, and, while nothing blinks, a look every
// kUnmarkedChangeCheck for writes that no signal announced. A frame follows a change at once unless the
// last one was shown less than kWindowFrameInterval ago; it repaints only
// what changed (a changed row, the cursor's cell) and sends just that part
// of the window's surface to the display. Where the X server has the
// Present extension, the server blinks the cursor from presents queued for
// the edges ahead (server_blink.h) and the thread sleeps through them.
//
// Closing the window ends the session: the window goes at once, the
// program runs on to its next key wait or pause (a file being copied is
// finished first) and ends there with exit status 3 and one stderr line.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "frontends/key_wait_hint.h"
#include "frontends/text_state.h"
#include "frontends/terminal/graphics_frame.h"
#include "frontends/window/code_page_font.h"
#include "frontends/window/screen_fit.h"
#include "frontends/window/screen_painter.h"
#include "frontends/window/sdl_use.h"
#include "frontends/window/server_blink.h"
#include "frontends/window/text_damage.h"
#include "frontends/window/window_keys.h"
#include "frontends/window/x11_link.h"
#include "platform/frontend.h"

namespace korvanta {

inline constexpr std::chrono::microseconds kWindowFrameInterval{14'286};   // 70 frames a second
inline constexpr std::chrono::milliseconds kUnmarkedChangeCheck{100};
// The longest a frame goes on from the write count alone, without a copy
// of the whole screen compared with the one shown.
inline constexpr std::chrono::seconds kWholeScreenLook{1};
inline constexpr const char* kWindowClosedLine = "the window was closed";

struct WindowOptions {
  int scale = 0;   // whole factor of the window at start; 0: from the desktop's size
};

// What the window showed in one frame: its pixels, read back from the
// renderer, and where the PC's screen lies among them.
struct WindowShot {
  ScreenImage image;
  ScreenPlace screen;
};

class WindowFrontend : public Frontend {
 public:
  // Opens the window for `machine` (not owned; it must outlive the
  // frontend) and returns once it is up; null with `error` set when SDL
  // cannot open one (no display).
  static std::unique_ptr<WindowFrontend> open(Machine& machine, CodePageFont font,
                                              const WindowOptions& options, std::string& error);
  // Stops the thread and closes the window.
  ~WindowFrontend() override;
  WindowFrontend(const WindowFrontend&) = delete;
  WindowFrontend& operator=(const WindowFrontend&) = delete;

  // Throws SessionEnded once the window has been closed.
  bool on_empty_poll(Machine& machine) override;
  void on_pause(Machine& machine, uint64_t pause_bios_ticks) override;
  // Returns once a frame of the screen as the program left it is shown.
  void on_program_end(Machine& machine) override;

  // Waits for the next frame and returns what it showed; an empty image
  // once the window is closed.
  WindowShot read_window();
  // The window's title as SDL holds it after the last frame.
  std::string window_title();
  // How often the window's thread has woken so far: a blink edge that
  // the X server shows costs none.
  uint64_t wake_ups() const { return wake_ups_.load(); }

 private:
  WindowFrontend(Machine& machine, CodePageFont font, const WindowOptions& options);
  void run();
  void wait_for_changes();
  void wait_for_events(std::chrono::milliseconds wait);
  void wake();
  std::chrono::steady_clock::time_point next_wake(std::chrono::steady_clock::time_point now) const;
  bool open_window(std::string& error);
  void destroy_window();
  void close_window();
  void handle_event(const SDL_Event& event);
  void render_frame();
  void update_title();
  PixelArea paint(std::chrono::steady_clock::time_point now);
  PixelArea paint_blink(BlinkPhase phase);
  void show(const PixelArea& changed, bool take_shot);
  void sync_server_blink(std::chrono::steady_clock::time_point now);
  void end_if_closed();
  uint64_t request_frame(bool take_shot);
  void wait_for_frame(std::unique_lock<std::mutex>& lock, uint64_t frame);

  Machine& machine_;
  const CodePageFont font_;
  const WindowOptions options_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();

  // Window thread state.
  std::optional<SdlUse> video_;
  SDL_Window* window_ = nullptr;
  // On X11: the connection the thread sleeps on, and the sender of small
  // updates; set before the thread's start-up ends, fixed from then on.
  std::unique_ptr<X11Link> x11_;
  int wake_fd_ = -1;                // eventfd that wakes the thread where x11_ is set
  // Where the server has the Present extension: the server blinks the
  // cursor (server_blink.h). Set with x11_, gone before it.
  std::unique_ptr<ServerBlink> server_blink_;
  ScreenPlace place_shown_;         // where the picture lies on the window's surface
  std::vector<uint32_t> scratch_;   // scaled pixels on their way to the surface
  WindowKeys keys_;
  KeyWaitWatch key_wait_;          // told by every program of the session
  std::atomic<bool> key_wait_titled_{false};   // the window's title says a key goes on
  std::string title_ = "KORVANTA";  // guarded by mutex_
  ScreenImage image_;
  bool showing_graphics_ = false;
  bool painted_ = false;
  bool redraw_ = true;
  TextFrame text_shown_;
  TextFrameSource text_source_;     // what text_shown_ was made from
  BlinkPhase phase_shown_;
  GraphicsWatch graphics_watch_;
  std::unique_ptr<ScreenSnapshot> screen_copy_ = std::make_unique<ScreenSnapshot>();
  ScreenReader screen_reader_;
  bool upload_all_ = false;         // the surface must get the whole picture again
  bool frame_pending_ = false;      // a wake-up came too soon after the last frame
  bool cursor_blinks_ = false;      // in the text frame shown
  bool blink_only_ = false;         // the frame being painted repaints a blink, nothing else
  bool characters_blink_ = false;
  std::chrono::steady_clock::time_point last_shown_{};
  std::chrono::steady_clock::time_point last_check_{};
  std::chrono::steady_clock::time_point last_look_{};   // the last copy of the whole screen

  // The change signal's waiter; wake_pending_ keeps one wake-up event in
  // SDL's queue (or one write to wake_fd_) at most.
  std::thread change_waiter_;
  std::atomic<bool> waiter_stop_{false};
  std::atomic<bool> wake_pending_{false};

  // Program thread state: the text memory, cursor and mode at its last
  // key wait, to wake the window when it changed.
  TextState polled_screen_{};

  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_up_ = false;
  std::string start_error_;
  bool stop_ = false;
  // Read at each of the program's key polls, which take no lock for it.
  std::atomic<bool> closed_{false};
  std::atomic<uint64_t> wake_ups_{0};
  uint64_t frames_started_ = 0;
  uint64_t frames_done_ = 0;
  uint64_t shot_frame_ = 0;    // the frame that reads the window back; 0 for none
  bool frame_requested_ = false;   // a caller waits for a frame: shown without waiting for the interval
  WindowShot shot_;
  std::thread thread_;
};

// The window of the session's leading process (the others take the
// attached frontend, keys from the leading process, and load nothing of
// the window). Null with `error` set when no font or no window can be had.
std::unique_ptr<Frontend> open_window_frontend(Machine& machine, std::string& error);

}  // namespace korvanta
