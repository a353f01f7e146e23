#include "frontends/terminal/terminal_frontend.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "frontends/terminal/last_screen.h"
#include "frontends/terminal/terminal_restore.h"
#include "platform/bios/video.h"
#include "platform/machine/machine_changes.h"
#include "platform/machine/session_end.h"

namespace korvanta {
namespace {

// Without release events, Ctrl and Alt count as let go this long after the
// last key that came with them.
constexpr std::chrono::milliseconds kModifierLinger{250};
// The Linux console tells which modifiers are held only when asked.
constexpr int kLinuxShiftPollMs = 100;
constexpr int kStopCheckMs = 100;
// The last frame gets this long to reach a terminal that has stopped reading.
constexpr std::chrono::seconds kLastFrameWait{2};

void drain_eventfd(int fd) {
  uint64_t count = 0;
  while (read(fd, &count, sizeof count) > 0) {
  }
}

ModifierSource modifier_source_of(const TerminalFeatures& features) {
  if (features.linux_console) return ModifierSource::kLinuxConsole;
  if (features.kitty_keyboard) return ModifierSource::kKittyEvents;
  return ModifierSource::kKeyEvents;
}

}  // namespace

TerminalFrontend::TerminalFrontend(Machine& machine, std::unique_ptr<TerminalSession> session)
    : machine_(machine),
      session_(std::move(session)),
      modifier_source_(modifier_source_of(session_->features())),
      text_(session_->colour_depth(), !session_->taken_over()),
      picture_(make_picture_renderer(picture_protocol(session_->features()), session_->colour_depth())),
      stats_(TerminalStats::from_environment(session_->colour_depth())),
      snapshot_(std::make_unique<ScreenSnapshot>()),
      stop_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  // Over what the image before the exec left, draw without clearing first.
  showing_picture_ = session_->taken_over() && current_video_mode(machine_) == kVideoModeVga640x480;
  start_threads();
}

TerminalFrontend::~TerminalFrontend() {
  stop_threads();
  if (stop_fd_ >= 0) close(stop_fd_);
  put_title_back();
  // As on a PC, a program's last text screen stays visible after it ends,
  // as much of it as the terminal's width shows without wrapping.
  session_->end(fit_last_screen(last_screen_text(machine_), session_->geometry().size.columns));
}

void TerminalFrontend::start_threads() {
  stop_ = false;
  // The first frame is due at once.
  drawn_.store(machine_change_sequence(machine_) - 1);
  threads_running_.store(true);
  if (stop_fd_ >= 0) drain_eventfd(stop_fd_);
  // The renderer sleeps in a futex wait; the process's signals go to the
  // program's and the reader's threads, which the signal handlers expect.
  renderer_ = std::thread([this] {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    render_loop();
  });
  reader_ = std::thread([this] { read_loop(); });
}

void TerminalFrontend::stop_threads() {
  if (!renderer_.joinable()) return;
  threads_running_.store(false);
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  wake_renderer();
  const uint64_t one = 1;
  if (stop_fd_ >= 0 && write(stop_fd_, &one, sizeof one) < 0) {
    // The reader then sees the stop at its next key or signal.
  }
  renderer_.join();
  reader_.join();
  if (stats_) stats_->write_line();
}

// A hand-over's new image starts with the title as the session found it.
void TerminalFrontend::suspend() {
  stop_threads();
  put_title_back();
}

void TerminalFrontend::put_title_back() {
  std::string title;
  title_hint_.update(false, title);
  if (!title.empty()) write_to_terminal(session_->output_fd(), title);
}

void TerminalFrontend::resume() {
  if (!renderer_.joinable()) start_threads();
}

// The renderer sleeps on the machine's change signal, so a wake-up of its
// own goes through the signal too (any other sleeper takes it as a change
// that drew nothing).
void TerminalFrontend::wake_renderer() { mark_machine_changed(machine_); }

void TerminalFrontend::request_frame() {
  {
    std::lock_guard lock(mutex_);
    frame_wanted_ = true;
  }
  wake_.notify_all();
  wake_renderer();
}

bool TerminalFrontend::on_empty_poll(Machine& machine) {
  // Every screen writer marks the machine changed, which wakes the renderer
  // by itself. A write into text memory that bypassed them (a program's own
  // store) is caught here, at the poll before the program waits.
  const uint32_t sequence = machine_change_sequence(machine);
  const TextState state = text_state(machine);
  key_wait_.polled(machine);
  if (state != polled_text_state_) {
    polled_text_state_ = state;
    if (sequence == polled_sequence_) mark_machine_changed(machine);
  }
  polled_sequence_ = machine_change_sequence(machine);
  // The program is about to wait: what it drew is shown now, from this
  // thread, without the hop to the renderer (after the renderer's frame, if
  // it is drawing one that may have caught only the start). Empty polls come
  // only a few times a BIOS tick before the program sleeps, which bounds
  // these frames.
  if (machine_change_sequence(machine) != drawn_.load() && threads_running_.load()) {
    std::lock_guard drawing(render_mutex_);
    if (machine_change_sequence(machine) != drawn_.load()) draw_frame();
  }
  return !input_gone_.load() && machine.state().session.input_ended.load() == 0;
}

void TerminalFrontend::on_pause(Machine&, uint64_t) { request_frame(); }

void TerminalFrontend::on_program_end(Machine&) {
  std::unique_lock lock(mutex_);
  const uint64_t target = frames_started_ + 1;
  frame_wanted_ = true;
  wake_.notify_all();
  wake_renderer();
  frame_done_.wait_for(lock, kLastFrameWait, [&] { return frames_done_ >= target || stop_; });
}

// Sleeps until the machine changes (or a frame is asked for), then draws
// at once unless the last frame written is younger than the frame interval,
// in which case it draws when that has passed. A frame that wrote nothing
// leaves the interval alone, so the next change is drawn at once.
void TerminalFrontend::render_loop() {
  for (;;) {
    const uint32_t seen = machine_change_sequence(machine_);
    {
      std::unique_lock lock(mutex_);
      if (stop_) break;
      if (seen == drawn_.load() && !frame_wanted_) {
        lock.unlock();
        // While the title says a picture waits for a key, a frame after the
        // polls have stopped for a while puts it back.
        const int64_t deadline_ns = title_waiting_.load()
                                        ? std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              (std::chrono::steady_clock::now() + kKeyWaitLinger).time_since_epoch())
                                              .count()
                                        : -1;
        if (!wait_for_machine_change(machine_, seen, deadline_ns) && deadline_ns >= 0) {
          std::lock_guard again(mutex_);
          frame_wanted_ = true;
        }
        continue;
      }
      // Not on the change signal: writes in the meantime cost the program
      // no wake-up call.
      wake_.wait_until(lock, last_written_.load() + kFrameInterval, [&] { return stop_; });
      if (stop_) break;
      frame_wanted_ = false;
      ++frames_started_;
    }
    {
      std::lock_guard drawing(render_mutex_);
      draw_frame();
    }
    {
      std::lock_guard lock(mutex_);
      ++frames_done_;
    }
    frame_done_.notify_all();
  }
}

void TerminalFrontend::draw_frame() {
  const bool wrote = render_frame();
  drawn_.store(snapshot_->change_sequence);
  if (wrote) last_written_.store(std::chrono::steady_clock::now());
}

bool TerminalFrontend::render_frame() {
  std::string out;
  bool invalidated = false;
  // A picture drawn for another size, or before a stop, is cleared away and
  // drawn anew (render_picture clears when it starts a picture).
  if (resize_pending_.exchange(false)) {
    const TerminalGeometry geometry = session_->geometry();
    if (geometry_known_ && !(geometry == geometry_)) picture_stale_ = true;
    geometry_ = geometry;
    geometry_known_ = true;
    text_.set_terminal_size(geometry_.size);
    invalidated = true;
  }
  if (redraw_pending_.exchange(false)) {
    text_.invalidate(true);
    picture_stale_ = true;
    invalidated = true;
  }
  reader_copy_.take(machine_, *snapshot_);
  const bool graphics = snapshot_->mode == kVideoModeVga640x480;
  const bool fits = screen_fits(geometry_.size);
  if (showing_picture_ && (!graphics || !fits)) {
    picture_->remove(out);
    showing_picture_ = false;
    text_.invalidate(false);
    invalidated = true;
  }
  std::optional<TextScreen> screen;
  if (!fits) {
    text_.render(TextScreen{}, out);  // the notice, once
  } else if (graphics) {
    render_picture(out);
  } else {
    const TextState state = text_state(*snapshot_);
    if (invalidated || state != shown_text_state_) {
      screen = capture_text_screen(*snapshot_);
      text_.render(*screen, out);
      shown_text_state_ = state;
    }
  }
  const bool waiting = key_wait_.waiting_in_graphics(machine_, snapshot_->mode);
  title_waiting_.store(waiting);
  title_hint_.update(waiting, out);
  if (out.empty()) return false;
  // Written whole before the next frame is even looked at: a terminal that
  // falls behind skips frames instead of queueing them.
  write_to_terminal(session_->output_fd(), out);
  if (stats_) stats_->count_frame(out.size(), screen ? &*screen : nullptr, geometry_.size);
  return true;
}

void TerminalFrontend::render_picture(std::string& out) {
  if (!showing_picture_ || picture_stale_) {
    out += "\x1b[0m\x1b[2J\x1b[?25l";
    showing_picture_ = true;
    picture_stale_ = false;
    picture_->invalidate();
    picture_shown_.reset();
  }
  const VgaState& vga = snapshot_->vga;
  if (!picture_watch_.changed(vga) && picture_shown_) return;
  GraphicsFrame frame = capture_graphics_frame(vga);
  if (picture_shown_ && same_picture(frame, *picture_shown_)) return;
  picture_->render(frame, geometry_, out);
  picture_shown_ = std::move(frame);
}

// Sleeps in poll(2) until a key, a signal's event or the stop arrives;
// it wakes on a timer only while it must let go of a held Ctrl or Alt.
void TerminalFrontend::read_loop() {
  Keyboard keyboard(machine_);
  TtyKeySource source(session_->take_typed_ahead(), session_->input_fd());
  KeyDecoder decoder(source);
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) break;
    }
    if (!input_gone_.load()) {
      // Whatever is there already (typed ahead, or read with a sequence).
      // While the size notice stands, keys would act on a screen nobody
      // sees: they are dropped, as the notice says, but for its way out.
      while (auto key = decoder.next(0)) {
        if (!screen_fits(session_->geometry().size)) {
          const bool ctrl_c = key->break_vector == kVectorCtrlC && key->kind != KeyEventKind::kRelease;
          if (ctrl_c && way_out_.press(std::chrono::steady_clock::now())) end_from_notice(keyboard);
          continue;
        }
        deliver_key(keyboard, *key, modifier_source_);
        last_key_time_ = std::chrono::steady_clock::now();
      }
      if (source.at_end()) {
        // The terminal hung up: a program waiting for a key is told.
        input_gone_.store(true);
        machine_.state().session.input_ended.store(1);
        keyboard.notify();
      }
    }
    handle_events(keyboard);
    follow_modifiers(keyboard);
    if (!input_gone_.load() && decoder.has_buffered_bytes()) continue;
    pollfd waits[3] = {{input_gone_.load() ? -1 : session_->input_fd(), POLLIN, 0},
                       {terminal_event_fd(), POLLIN, 0},
                       {stop_fd_, POLLIN, 0}};
    int wait_ms = modifier_wait_ms(keyboard);
    // Without a stop descriptor the reader looks for the stop now and then.
    if (stop_fd_ < 0 && (wait_ms < 0 || wait_ms > kStopCheckMs)) wait_ms = kStopCheckMs;
    poll(waits, 3, wait_ms);
  }
}

void TerminalFrontend::end_from_notice(Keyboard& keyboard) {
  // Said once, here: the programs that meet the ended input say nothing more.
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, kWayOutLine);
  machine_.state().session.input_ended.store(2);
  keyboard.notify();
  std::unique_lock lock(mutex_);
  if (wake_.wait_for(lock, kWayOutGrace, [&] { return stop_; })) return;
  restore_terminal();
  std::_Exit(kExitInputEnded);
}

int TerminalFrontend::modifier_wait_ms(Keyboard& keyboard) const {
  if (modifier_source_ == ModifierSource::kLinuxConsole) return kLinuxShiftPollMs;
  if (modifier_source_ != ModifierSource::kKeyEvents || (keyboard.shift_flags() & kHeldShiftFlags) == 0) return -1;
  const auto left = kModifierLinger - (std::chrono::steady_clock::now() - last_key_time_);
  return static_cast<int>(std::max<int64_t>(1, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

void TerminalFrontend::handle_events(Keyboard& keyboard) {
  const int fd = terminal_event_fd();
  if (fd < 0) return;
  char events[16];
  ssize_t got;
  while ((got = read(fd, events, sizeof events)) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      switch (events[i]) {
        case kEventInterrupt:
          keyboard.post_break(kVectorCtrlC);
          break;
        case kEventQuit:
          keyboard.post_break(kVectorCtrlBreak);
          break;
        case kEventResize:
          resize_pending_.store(true);
          break;
        case kEventResumed:
          resize_pending_.store(true);
          redraw_pending_.store(true);
          break;
        default:
          break;
      }
    }
    request_frame();
  }
}

void TerminalFrontend::follow_modifiers(Keyboard& keyboard) {
  if (modifier_source_ == ModifierSource::kLinuxConsole) {
    if (auto state = read_linux_shift_state(session_->input_fd())) {
      const auto kept = static_cast<uint8_t>(keyboard.shift_flags() & ~kHeldShiftFlags);
      keyboard.set_shift_flags(static_cast<uint8_t>(kept | shift_flags_from_linux_state(*state)));
    }
  } else if (modifier_source_ == ModifierSource::kKeyEvents) {
    const uint8_t flags = keyboard.shift_flags();
    if ((flags & kHeldShiftFlags) != 0 && std::chrono::steady_clock::now() - last_key_time_ > kModifierLinger) {
      keyboard.set_shift_flags(static_cast<uint8_t>(flags & ~kHeldShiftFlags));
    }
  }
}

std::unique_ptr<Frontend> make_terminal_frontend(Machine& machine, std::string& error) {
  auto session = TerminalSession::open(STDIN_FILENO, STDOUT_FILENO, error);
  if (!session) return nullptr;
  return std::make_unique<TerminalFrontend>(machine, std::move(session));
}

}  // namespace korvanta
