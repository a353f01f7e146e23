// The window frontend of the session's leading process: one thread of its
// own opens an SDL window, moves the window's key events into the BIOS
// keyboard (with the true Shift, Ctrl and Alt state) and shows the machine:
// the text mode as 640x400 in the PC's 8x16 font, blinking as a VGA
// blinks, and the 640x480 16-colour mode, both scaled by whole factors into
// the window's own surface. It goes on while a child program of the session (the command
// interpreter) runs, so whatever the child writes shows and the child gets
// the keys.
//
// The thread sleeps in SDL's wait for events until something can have
// changed: a window event, the machine's change signal (a second thread
// waits on it and wakes the first), the program's key waits and pauses
// that find the screen changed, the next blink edge, and, while nothing
// blinks, a look every kUnmarkedChangeCheck for writes that no signal
// announced. A frame follows a change at once unless the last one was
// shown less than kWindowFrameInterval ago; it repaints only what changed
// (a changed row, the cursor's cell at a blink edge) and sends just that
// part of the window's surface to the display.
//
// Keys the BIOS buffer cannot take yet wait on the host side
// (platform/bios/keyboard.h) and go in as the program takes keys out.
//
// Closing the window ends the session: the window goes at once, the
// program runs on to its next key wait or pause (a file being copied is
// finished first) and ends there with exit status 3 and one stderr line.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frontends/glyphs/code_page_font.h"
#include "frontends/key_wait_hint.h"
#include "frontends/text_state.h"
#include "frontends/window/screen_fit.h"
#include "frontends/window/screen_picture.h"
#include "frontends/window/sdl_use.h"
#include "frontends/window/window_keys.h"
#include "frontends/window/window_waker.h"
#include "platform/machine/frontend.h"

namespace korvanta {

inline constexpr std::chrono::milliseconds kUnmarkedChangeCheck{100};
inline constexpr const char* kWindowClosedLine = "the window was closed";

struct WindowOptions {
  int scale = 0;  // whole factor of the window at start; 0: from the desktop's size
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
  static std::unique_ptr<WindowFrontend> open(Machine& machine, CodePageFont font, const WindowOptions& options,
                                              std::string& error);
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

 private:
  using Clock = std::chrono::steady_clock;

  // A frame the thread has begun: its number, and whether it reads the
  // window back for read_window().
  struct Frame {
    uint64_t number = 0;
    bool take_shot = false;
  };
  // When frames go out: at most one a kWindowFrameInterval unless someone
  // waits for one.
  struct FramePacing {
    Clock::time_point last_shown{};
    Clock::time_point last_begun{};  // the last look at the machine
    bool pending = false;            // a wake-up came too soon after the last frame
  };
  // The window's surface and what of the picture it holds.
  struct Surface {
    ScreenPlace place;              // where the picture lies on it
    bool stale = true;              // it must get the whole picture again (first frame, a window event)
    std::vector<uint32_t> scratch;  // scaled pixels on their way to it
  };
  // Guarded by mutex_: what the other threads ask of the window's thread
  // and learn from it.
  struct Requests {
    bool started_up = false;
    std::string start_error;
    bool stop = false;
    bool frame_asked = false;  // someone waits for a frame: shown without waiting for the interval
    uint64_t frames_begun = 0;
    uint64_t frames_done = 0;
    uint64_t shot_frame = 0;  // the frame that reads the window back; 0 for none
    WindowShot shot;
    std::string title = "KORVANTA";
  };

  WindowFrontend(Machine& machine, CodePageFont font, const WindowOptions& options);
  void run();
  bool open_window(std::string& error);
  void close_window();
  void wait_for_events(Clock::time_point until);
  Clock::time_point next_wake(Clock::time_point now) const;
  void handle_event(const SDL_Event& event);
  void take_keys(const SDL_Event& event);
  // One turn of the thread after a wake-up: a frame if one is due.
  void render_frame();
  std::optional<Frame> begin_frame(Clock::time_point now);
  void show(const PixelArea& changed, bool take_shot);
  void update_title();
  void end_frame(const Frame& frame);
  uint64_t request_frame(bool take_shot);
  void wait_for_frame(std::unique_lock<std::mutex>& lock, uint64_t frame);
  void end_if_closed();

  Machine& machine_;
  const CodePageFont font_;
  const WindowOptions options_;
  const Clock::time_point started_ = Clock::now();

  // Window thread state.
  std::optional<SdlUse> video_;
  SDL_Window* window_ = nullptr;
  ScreenPicture picture_{font_, started_};
  Surface surface_;
  FramePacing pacing_;
  WindowKeys keys_;
  WindowWaker waker_;

  // Between the program's thread and the window's, without a lock: read
  // at each of the program's key polls.
  KeyWaitWatch key_wait_;                     // told by every program of the session
  std::atomic<bool> key_wait_titled_{false};  // the title says a key goes on
  std::atomic<bool> closed_{false};

  // Program thread state: the text memory, cursor and mode at its last
  // key wait, to wake the window when it changed.
  TextState polled_screen_{};

  std::mutex mutex_;
  std::condition_variable changed_;
  Requests requests_;
  std::thread thread_;
};

// The window of the session's leading process (the others take the
// attached frontend, keys from the leading process, and load nothing of
// the window). Null with `error` set when no font or no window can be had.
std::unique_ptr<Frontend> open_window_frontend(Machine& machine, std::string& error);

}  // namespace korvanta
