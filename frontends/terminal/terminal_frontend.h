// The terminal frontend of the session's leading process: a frontend
// thread that sleeps on the machine's change signal and shows each change
// at once (at most about 70 frames a second), and a reader thread that
// sleeps until the terminal has bytes and decodes its keys into the BIOS
// keyboard. Both go on while a child
// program of the session (the command interpreter) runs, so whatever it
// writes shows and it gets the keys.
#pragma once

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
#include "frontends/keys/key_delivery.h"
#include "frontends/screen/graphics_frame.h"
#include "frontends/terminal/notice_way_out.h"
#include "frontends/terminal/picture_renderer.h"
#include "frontends/terminal/terminal_session.h"
#include "frontends/terminal/terminal_stats.h"
#include "frontends/terminal/text_renderer.h"
#include "frontends/text_state.h"
#include "platform/machine/frontend.h"
#include "platform/machine/screen_snapshot.h"

namespace korvanta {

inline constexpr std::chrono::microseconds kFrameInterval{14'286};  // 70 frames a second

class TerminalFrontend : public Frontend {
 public:
  // Shows `machine` on `session`'s terminal; `machine` (not owned) must
  // outlive the frontend. Starts the two threads.
  TerminalFrontend(Machine& machine, std::unique_ptr<TerminalSession> session);
  // Stops the threads. The terminal is restored here, at the session's
  // real end, and the last text screen is left on its normal screen; a
  // hand-over's exec never gets here and keeps the terminal set up.
  ~TerminalFrontend() override;
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  // Before a hand-over's exec: the last frame finished, both threads
  // stopped, the terminal left as it is for the new image. resume() starts
  // them again should the exec fail.
  void suspend();
  void resume();

  // Presents; false once the terminal has gone (no key can come).
  bool on_empty_poll(Machine& machine) override;
  void on_pause(Machine& machine, uint64_t pause_bios_ticks) override;
  // Returns once a frame of the screen as the program left it is out.
  void on_program_end(Machine& machine) override;

 private:
  void start_threads();
  void stop_threads();
  void render_loop();
  // Renders what changed and notes what it drew; with render_mutex_ held.
  void draw_frame();
  // Renders what changed; false when nothing had to be written.
  bool render_frame();
  void render_picture(std::string& out);
  void read_loop();
  void handle_events(Keyboard& keyboard);
  void follow_modifiers(Keyboard& keyboard);
  void request_frame();
  void wake_renderer();
  // How long the reader may sleep: without limit unless a held modifier
  // must be let go, or the Linux console's shift state must be read.
  int modifier_wait_ms(Keyboard& keyboard) const;
  // Undoes the key-wait title, with the frontend's threads stopped.
  void put_title_back();
  // The size notice's way out: the session's key waits end; a program
  // that does not come to one within the grace ends with the process.
  void end_from_notice(Keyboard& keyboard);

  Machine& machine_;
  std::unique_ptr<TerminalSession> session_;
  ModifierSource modifier_source_;

  // Frontend thread state (see render_mutex_).
  TerminalGeometry geometry_;
  TextRenderer text_;
  std::unique_ptr<PictureRenderer> picture_;
  GraphicsWatch picture_watch_;
  std::optional<GraphicsFrame> picture_shown_;
  bool showing_picture_ = false;
  bool picture_stale_ = false;  // the terminal was resized or cleared under the picture
  bool geometry_known_ = false;
  TextState shown_text_state_{};  // mode, cursor and text memory of the last text frame

  // Program thread state: the screen at the program's last empty poll.
  TextState polled_text_state_{};
  uint32_t polled_sequence_ = 0;          // the change count at that poll
  KeyWaitWatch key_wait_;                 // told by every program of the session, read by the frontend thread
  TerminalTitleHint title_hint_;          // frontend thread
  std::unique_ptr<TerminalStats> stats_;  // KORVANTA_TERMINAL_STATS; null when unset
  // Frontend thread: the copy of the screen each frame draws from.
  std::unique_ptr<ScreenSnapshot> snapshot_;
  ScreenReader reader_copy_;
  int stop_fd_ = -1;  // eventfd that ends the reader's sleep

  // Reader thread state.
  std::chrono::steady_clock::time_point last_key_time_{};
  NoticeWayOut way_out_;

  // Held while a frame is drawn, by the renderer or by the program thread
  // at an empty poll; guards the frontend thread state above.
  std::mutex render_mutex_;
  std::atomic<uint32_t> drawn_{0};  // the change count the last frame showed
  std::atomic<std::chrono::steady_clock::time_point> last_written_{std::chrono::steady_clock::now() - kFrameInterval};
  std::atomic<bool> threads_running_{false};
  std::atomic<bool> title_waiting_{false};  // the title says a key goes on

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable frame_done_;
  bool stop_ = false;
  bool frame_wanted_ = false;
  uint64_t frames_started_ = 0;
  uint64_t frames_done_ = 0;
  std::atomic<bool> resize_pending_{true};
  std::atomic<bool> redraw_pending_{false};
  std::atomic<bool> input_gone_{false};
  std::thread renderer_;
  std::thread reader_;
};

// The terminal frontend for the session's leading process: it sets the
// terminal up, or takes it over after a hand-over's exec. Null with
// `error` set when stdin and stdout are no terminal.
std::unique_ptr<Frontend> make_terminal_frontend(Machine& machine, std::string& error);

}  // namespace korvanta
