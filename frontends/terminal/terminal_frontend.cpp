#include "frontends/terminal/terminal_frontend.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frontends/terminal/last_screen.h"
#include "frontends/terminal/terminal_restore.h"
#include "platform/video.h"

namespace korvanta {
namespace {

// How long the reader waits for a key before it looks at the signals.
constexpr int kReaderWaitMs = 100;
// Without release events, Ctrl and Alt count as let go this long after the
// last key that came with them.
constexpr std::chrono::milliseconds kModifierLinger{250};
// Unasked frames come every 100 ms once 70 frames in a row changed nothing.
constexpr int kQuietFramesBeforeIdle = 70;
constexpr std::chrono::milliseconds kIdleFrameInterval{100};
// The last frame gets this long to reach a terminal that has stopped reading.
constexpr std::chrono::seconds kLastFrameWait{2};

// What the text screen shows: the mode, the cursor and the text memory. The
// frontend compares it with the frame before, so a screen that did not
// change costs one comparison and no rendering.
TextState text_state(const Machine& machine) {
  TextState state{};
  state[0] = current_video_mode(machine);
  const CursorPosition cursor = cursor_position(machine);
  state[1] = cursor.row;
  state[2] = cursor.column;
  const uint16_t shape = cursor_shape(machine);
  state[3] = static_cast<uint8_t>(shape);
  state[4] = static_cast<uint8_t>(shape >> 8);
  const uint32_t base = Machine::linear(text_memory_segment(machine), 0);
  std::memcpy(state.data() + kTextStateHeader, &machine.state().memory[base], kTextStateBytes - kTextStateHeader);
  return state;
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
      stats_(TerminalStats::from_environment(session_->colour_depth())) {
  // Over what the image before the exec left, draw without clearing first.
  showing_picture_ = session_->taken_over() && current_video_mode(machine_) == kVideoModeVga640x480;
  start_threads();
}

TerminalFrontend::~TerminalFrontend() {
  stop_threads();
  put_title_back();
  // As on a PC, a program's last text screen stays visible after it ends,
  // as much of it as the terminal's width shows without wrapping.
  session_->end(fit_last_screen(last_screen_text(machine_), session_->geometry().size.columns));
}

void TerminalFrontend::start_threads() {
  stop_ = false;
  renderer_ = std::thread([this] { render_loop(); });
  reader_ = std::thread([this] { read_loop(); });
}

void TerminalFrontend::stop_threads() {
  if (!renderer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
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

void TerminalFrontend::request_frame() {
  {
    std::lock_guard lock(mutex_);
    frame_wanted_ = true;
  }
  wake_.notify_all();
}

void TerminalFrontend::present(const Machine&) { request_frame(); }

bool TerminalFrontend::on_empty_poll(Machine& machine) {
  // A program at a prompt polls many times a second; only a screen that
  // changed since its last poll needs the frontend thread.
  const TextState state = text_state(machine);
  key_wait_.polled();
  if (state != polled_text_state_ || current_video_mode(machine) == kVideoModeVga640x480) {
    polled_text_state_ = state;
    request_frame();
  }
  return !input_gone_.load() && machine.state().session.input_ended.load() == 0;
}

void TerminalFrontend::on_pause(Machine&, uint64_t) { request_frame(); }

void TerminalFrontend::on_program_end(Machine&) {
  std::unique_lock lock(mutex_);
  const uint64_t target = frames_started_ + 1;
  frame_wanted_ = true;
  wake_.notify_all();
  frame_done_.wait_for(lock, kLastFrameWait, [&] { return frames_done_ >= target || stop_; });
}

// A frame every interval catches what a child program writes; a request
// gets one as soon as the interval since the last has passed.
void TerminalFrontend::render_loop() {
  auto last_frame = std::chrono::steady_clock::now() - kFrameInterval;
  int quiet_frames = 0;
  std::unique_lock lock(mutex_);
  while (!stop_) {
    // Once nothing has changed for a second, the unasked frames that catch
    // a child program's output come less often; a request is served at once.
    const auto tick = quiet_frames > kQuietFramesBeforeIdle ? kIdleFrameInterval : kFrameInterval;
    wake_.wait_until(lock, last_frame + tick, [&] { return stop_ || frame_wanted_; });
    if (stop_) break;
    wake_.wait_until(lock, last_frame + kFrameInterval, [&] { return stop_; });
    if (stop_) break;
    frame_wanted_ = false;
    ++frames_started_;
    lock.unlock();
    quiet_frames = render_frame() ? 0 : quiet_frames + 1;
    last_frame = std::chrono::steady_clock::now();
    lock.lock();
    ++frames_done_;
    frame_done_.notify_all();
  }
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
  const bool graphics = current_video_mode(machine_) == kVideoModeVga640x480;
  const bool fits = screen_fits(geometry_.size);
  if (showing_picture_ && (!graphics || !fits)) {
    picture_->remove(out);
    showing_picture_ = false;
    text_.invalidate(false);
    invalidated = true;
  }
  std::optional<TextScreen> screen;
  if (!fits) {
    text_.render(TextScreen{}, out);   // the notice, once
  } else if (graphics) {
    render_picture(out);
  } else {
    const TextState state = text_state(machine_);
    if (invalidated || state != shown_text_state_) {
      screen = capture_text_screen(machine_);
      text_.render(*screen, out);
      shown_text_state_ = state;
    }
  }
  title_hint_.update(key_wait_.waiting_in_graphics(machine_), out);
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
  const VgaState& vga = machine_.state().vga;
  if (!picture_watch_.changed(vga) && picture_shown_) return;
  GraphicsFrame frame = capture_graphics_frame(vga);
  if (picture_shown_ && same_picture(frame, *picture_shown_)) return;
  picture_->render(frame, geometry_, out);
  picture_shown_ = std::move(frame);
}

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
      // While the size notice stands, keys would act on a screen nobody
      // sees: they are dropped, as the notice says.
      if (auto key = decoder.next(kReaderWaitMs); key && screen_fits(session_->geometry().size)) {
        deliver_key(keyboard, *key, modifier_source_);
        last_key_time_ = std::chrono::steady_clock::now();
      }
      if (source.at_end()) {
        // The terminal hung up: a program waiting for a key is told.
        input_gone_.store(true);
        machine_.state().session.input_ended.store(1);
        keyboard.notify();
      }
    } else {
      pollfd wait{terminal_event_fd(), POLLIN, 0};
      poll(&wait, 1, kReaderWaitMs);
    }
    handle_events(keyboard);
    follow_modifiers(keyboard);
  }
}

void TerminalFrontend::handle_events(Keyboard& keyboard) {
  const int fd = terminal_event_fd();
  if (fd < 0) return;
  char events[16];
  ssize_t got;
  while ((got = read(fd, events, sizeof events)) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      switch (events[i]) {
        case kEventInterrupt: keyboard.post_break(kVectorCtrlC); break;
        case kEventQuit: keyboard.post_break(kVectorCtrlBreak); break;
        case kEventResize: resize_pending_.store(true); break;
        case kEventResumed:
          resize_pending_.store(true);
          redraw_pending_.store(true);
          break;
        default: break;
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

std::unique_ptr<Frontend> make_terminal_frontend(Machine& machine, bool leads_session, std::string& error) {
  if (!leads_session) return std::make_unique<AttachedFrontend>();
  auto session = TerminalSession::open(STDIN_FILENO, STDOUT_FILENO, error);
  if (!session) return nullptr;
  return std::make_unique<TerminalFrontend>(machine, std::move(session));
}

}  // namespace korvanta
