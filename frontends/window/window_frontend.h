// The window frontend of the session's leading process: one thread of its
// own opens an SDL window, moves the window's key events into the BIOS
// keyboard (with the true Shift, Ctrl and Alt state) and shows the machine
// about 70 times a second: the text mode as 640x400 in the PC's 8x16
// font, blinking as a VGA blinks, and the 640x480 16-colour mode, both
// scaled by whole factors into the window. It goes on while a child
// program of the session (the command interpreter) runs, so whatever the
// child writes shows and the child gets the keys.
//
// Closing the window ends the session: the window goes at once, the
// program runs on to its next key wait or pause (a file being copied is
// finished first) and ends there with exit status 3 and one stderr line.
#pragma once

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "frontends/key_wait_hint.h"
#include "frontends/terminal/graphics_frame.h"
#include "frontends/window/code_page_font.h"
#include "frontends/window/screen_fit.h"
#include "frontends/window/screen_painter.h"
#include "frontends/window/sdl_use.h"
#include "frontends/window/window_keys.h"
#include "platform/frontend.h"

namespace korvanta {

inline constexpr std::chrono::microseconds kWindowFrameInterval{14'286};   // 70 frames a second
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

  void present(const Machine& machine) override;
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
  WindowFrontend(Machine& machine, CodePageFont font, const WindowOptions& options);
  void run();
  bool open_window(std::string& error);
  void destroy_window();
  void close_window();
  void handle_event(const SDL_Event& event);
  void render_frame();
  bool paint(std::chrono::steady_clock::time_point now);
  void show(bool take_shot);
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
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0;
  int texture_height_ = 0;
  WindowKeys keys_;
  KeyWaitWatch key_wait_;          // told by the program thread
  bool key_wait_titled_ = false;   // the window's title says a key goes on
  std::string title_ = "KORVANTA";  // guarded by mutex_
  ScreenImage image_;
  bool showing_graphics_ = false;
  bool painted_ = false;
  bool redraw_ = true;
  TextFrame text_shown_;
  BlinkPhase phase_shown_;
  GraphicsWatch graphics_watch_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_up_ = false;
  std::string start_error_;
  bool stop_ = false;
  bool closed_ = false;
  uint64_t frames_started_ = 0;
  uint64_t frames_done_ = 0;
  uint64_t shot_frame_ = 0;    // the frame that reads the window back; 0 for none
  WindowShot shot_;
  std::thread thread_;
};

// The window frontend for a process of the session: the window for the
// leading process, the attached frontend (keys from the leading process)
// for the others. Null with `error` set when no font or no window can be
// had.
std::unique_ptr<Frontend> make_window_frontend(Machine& machine, bool leads_session, std::string& error);

}  // namespace korvanta
