#include "frontends/window/window_frontend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "frontends/terminal/key_delivery.h"
#include "frontends/window/cursor_cell.h"
#include "frontends/window/quiet_stderr.h"
#include "frontends/window/surface_blit.h"
#include "platform/machine_changes.h"
#include "platform/session_end.h"
#include "platform/video.h"

namespace korvanta {
namespace {

constexpr const char* kWindowTitle = "KORVANTA";
// The last frame and a read-back get this long before the caller gives up.
constexpr std::chrono::seconds kFrameWait{2};
// How often the thread looks for the server's answer while a cell the
// blink left waits for it.
constexpr std::chrono::milliseconds kLeftCellLook{20};

// The picture's pixels of a text cell.
PixelArea cell_area(const CellPlace& cell) {
  return {cell.column * kGlyphWidth, cell.row * kGlyphHeight, kGlyphWidth, kGlyphHeight};
}

// The smallest area that holds both.
PixelArea united(const PixelArea& a, const PixelArea& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

// SDL falls back to drawing off screen where it finds no display, where a
// person would see nothing; only a test asks for that by name.
bool on_a_display() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver == nullptr) return false;
  const std::string_view name(driver);
  return (name != "offscreen" && name != "dummy") || (asked != nullptr && name == asked);
}

// Wakes the window's thread; carries nothing else.
constexpr Uint32 kWakeEvent = SDL_USEREVENT;
constexpr auto kCursorBlinkEdges = kBlinkFrame * (kCursorBlinkFrames / 2);
constexpr auto kCharacterBlinkEdges = kBlinkFrame * (kCharacterBlinkFrames / 2);

using Clock = std::chrono::steady_clock;

// Updates this large at most go to the X server in the request itself;
// larger ones through SDL's shared memory. A cursor cell at scale 2 is
// 8 KiB, a text row 160 KiB, the whole 640x400 picture at scale 2 4 MiB.
constexpr long kSentInRequestBytes = 256 * 1024;

// The first edge of a blink of `period` after `now`, counted from `start`.
Clock::time_point next_edge(Clock::time_point start, Clock::time_point now, std::chrono::nanoseconds period) {
  return start + (std::chrono::duration_cast<std::chrono::nanoseconds>(now - start) / period + 1) * period;
}

}  // namespace

WindowFrontend::WindowFrontend(Machine& machine, CodePageFont font, const WindowOptions& options)
    : machine_(machine), font_(std::move(font)), options_(options) {}

std::unique_ptr<WindowFrontend> WindowFrontend::open(Machine& machine, CodePageFont font,
                                                     const WindowOptions& options, std::string& error) {
  std::unique_ptr<WindowFrontend> frontend(new WindowFrontend(machine, std::move(font), options));
  frontend->thread_ = std::thread([raw = frontend.get()] { raw->run(); });
  std::unique_lock lock(frontend->mutex_);
  frontend->changed_.wait(lock, [&] { return frontend->started_up_; });
  if (!frontend->start_error_.empty()) {
    error = frontend->start_error_;
    lock.unlock();
    frontend->thread_.join();
    return nullptr;
  }
  return frontend;
}

WindowFrontend::~WindowFrontend() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // Wakes the thread from its wait for window events.
  if (wake_fd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
  } else {
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
  }
  if (thread_.joinable()) thread_.join();
  if (wake_fd_ >= 0) close(wake_fd_);
}

void WindowFrontend::run() {
  std::string error;
  const bool opened = open_window(error);
  {
    std::lock_guard lock(mutex_);
    started_up_ = true;
    start_error_ = error;
  }
  changed_.notify_all();
  if (!opened) return;

  change_waiter_ = std::thread([this] { wait_for_changes(); });
  for (;;) {
    const auto now = Clock::now();
    wait_for_events(std::chrono::ceil<std::chrono::milliseconds>(next_wake(now) - now));
    wake_ups_.fetch_add(1, std::memory_order_relaxed);
    {
      std::lock_guard lock(mutex_);
      if (stop_) break;
    }
    render_frame();
  }
  // The waiter sleeps on the change signal; one more change wakes it.
  waiter_stop_ = true;
  mark_machine_changed(machine_);
  change_waiter_.join();
  close_window();
  std::lock_guard lock(mutex_);
  // Nobody waits for a frame that will never come.
  frames_done_ = frames_started_ = ~uint64_t{0} >> 1;
  changed_.notify_all();
}

void WindowFrontend::wait_for_changes() {
  uint32_t seen = machine_change_sequence(machine_);
  while (!waiter_stop_) {
    if (!wait_for_machine_change(machine_, seen, -1)) continue;
    if (waiter_stop_) break;
    seen = machine_change_sequence(machine_);
    wake();
    // A program writing the screen marks it many times a frame: one
    // wake-up a frame interval is enough; what came meanwhile wakes the
    // next at once.
    std::this_thread::sleep_for(kWindowFrameInterval);
  }
}

// Sleeps for `wait` (1 ms to 1 s) or until a window event or a wake-up
// comes, and handles the events. On X11 the thread sleeps on the
// connection and asks SDL for events only when the server sent some: SDL's
// own wait reads the connection a dozen times on each call, which at a
// prompt costs as much as the blink itself.
void WindowFrontend::wait_for_events(std::chrono::milliseconds wait) {
  const int timeout = static_cast<int>(std::clamp<int64_t>(wait.count(), 1, 1000));
  SDL_Event event;
  if (x11_ == nullptr) {
    if (SDL_WaitEventTimeout(&event, timeout)) {
      handle_event(event);
      while (SDL_PollEvent(&event)) handle_event(event);
    }
    return;
  }
  // Events SDL or Xlib took in already (SDL reads the connection while it
  // waits for an answer, xcb while it writes) make the connection look
  // quiet. The flush sends the frame's update too.
  bool events = SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 || x11_->flush_and_look();
  if (!events) {
    pollfd fds[2] = {{x11_->connection(), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (poll(fds, 2, timeout) <= 0) return;
    events = fds[0].revents != 0;
    if (fds[1].revents != 0) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t read_bytes = read(wake_fd_, &count, sizeof count);
      // After the read: a wake-up from now on writes again.
      wake_pending_ = false;
    }
  }
  if (events) {
    while (SDL_PollEvent(&event)) handle_event(event);
  }
}

void WindowFrontend::wake() {
  if (wake_pending_.exchange(true)) return;
  if (wake_fd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
    return;
  }
  SDL_Event event{};
  event.type = kWakeEvent;
  SDL_PushEvent(&event);
}

Clock::time_point WindowFrontend::next_wake(Clock::time_point now) const {
  // Each blink edge looks at the whole screen too, so while something
  // blinks the edges are the looks for unannounced writes.
  Clock::time_point at = last_check_ + kUnmarkedChangeCheck;
  if (window_ != nullptr && server_blink_ != nullptr && server_blink_->covering(now) &&
      server_blink_->refill_at() > now) {
    // The server blinks the cursor: the thread wakes to extend its queue,
    // and that is its look for unannounced writes too (the program's key
    // polls catch those of a program at a prompt).
    at = server_blink_->refill_at();
  } else if (window_ != nullptr && painted_ && !showing_graphics_ && (cursor_blinks_ || characters_blink_)) {
    at = Clock::time_point::max();
    if (cursor_blinks_) at = std::min(at, next_edge(started_, now, kCursorBlinkEdges));
    if (characters_blink_) at = std::min(at, next_edge(started_, now, kCharacterBlinkEdges));
  }
  // The frame count after a left cell comes within a few frames; its
  // answer wakes the thread, unless it was read already before the thread
  // slept.
  if (server_blink_ != nullptr && server_blink_->awaits_left_cells()) at = std::min(at, now + kLeftCellLook);
  if (frame_pending_) at = std::min(at, last_shown_ + kWindowFrameInterval);
  return at;
}

bool WindowFrontend::open_window(std::string& error) {
  QuietStderr quiet;
  video_.emplace();
  if (!video_->start(SDL_INIT_VIDEO, "the window frontend cannot open a window: ", error)) {
    video_.reset();
    return false;
  }
  if (!on_a_display()) {
    error = "the window frontend finds no display to open a window on (is DISPLAY set?)";
    video_.reset();
    return false;
  }
  int scale = options_.scale;
  if (scale <= 0) {
    SDL_Rect desktop{0, 0, kGraphicsWidth, kGraphicsHeight};
    SDL_GetDisplayUsableBounds(0, &desktop);
    scale = starting_scale(desktop.w, desktop.h);
  }
  // On X11 the window's surface is shared memory the server reads parts
  // of; without this, SDL would put an OpenGL texture behind it and send
  // the whole window for each change.
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11" && SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION) == nullptr) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kGraphicsWidth * scale, kGraphicsHeight * scale, SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr || SDL_GetWindowSurface(window_) == nullptr) {
    error = std::string("the window frontend cannot open a window: ") + SDL_GetError();
    close_window();
    return false;
  }
  SDL_StartTextInput();
  x11_ = X11Link::of(window_);
  if (x11_ != nullptr) {
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ < 0) x11_.reset();
  }
  if (x11_ != nullptr) {
    if (auto present = X11Present::of(*x11_)) {
      server_blink_ = std::make_unique<ServerBlink>(std::move(present), started_, kCursorBlinkEdges);
    }
  }
  return true;
}

void WindowFrontend::destroy_window() {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

void WindowFrontend::close_window() {
  // The link's drawing context belongs to SDL's connection.
  server_blink_.reset();
  x11_.reset();
  destroy_window();
  video_.reset();
}

void WindowFrontend::handle_event(const SDL_Event& event) {
  const bool closing = event.type == SDL_QUIT ||
                       (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
  if (event.type == kWakeEvent) {
    wake_pending_ = false;
    return;
  }
  if (closing && window_ != nullptr) {
    // The window goes at once; SDL stays up for the thread's events.
    if (server_blink_ != nullptr) server_blink_->forget_window();
    destroy_window();
    closed_ = true;
    // Programs of the session waiting for a key (the interpreter's prompt)
    // learn that none will come.
    uint8_t none = 0;
    machine_.state().session.input_ended.compare_exchange_strong(none, 1);
    Keyboard(machine_).notify();
    return;
  }
  if (window_ == nullptr) return;
  // Shown again, resized or exposed: the surface gets the whole picture.
  if (event.type == SDL_WINDOWEVENT) redraw_ = upload_all_ = true;
  std::vector<DecodedKey> keys;
  keys_.handle(event, keys);
  if (keys.empty()) return;
  // Like the kitty protocol, the window tells each modifier key's press
  // and release, so the shift flags follow the events.
  Keyboard keyboard(machine_);
  for (const DecodedKey& key : keys) deliver_key(keyboard, key, ModifierSource::kKittyEvents);
}

void WindowFrontend::render_frame() {
  const auto now = Clock::now();
  uint64_t number = 0;
  bool take_shot = false;
  bool asked = false;
  {
    std::lock_guard lock(mutex_);
    asked = frame_requested_ || shot_frame_ != 0;
    // Frames that show nothing new cost nothing; one that would come too
    // soon after the last waits for the frame interval.
    if (!asked && !redraw_ && now < last_shown_ + kWindowFrameInterval) {
      frame_pending_ = true;
      return;
    }
    number = ++frames_started_;
    take_shot = shot_frame_ != 0 && number >= shot_frame_;
    frame_requested_ = false;
  }
  frame_pending_ = false;
  last_check_ = now;
  if (window_ != nullptr) {
    blink_only_ = false;
    PixelArea changed = paint(now);
    if (server_blink_ != nullptr) {
      server_blink_->read_samples();
      // Cells the server's blink left go to the server once more, from the
      // picture as it is now (server_blink.h).
      for (const CellPlace& cell : server_blink_->take_left_cells()) {
        if (!showing_graphics_) changed = united(changed, cell_area(cell));
      }
    }
    const bool shown = !changed.empty() || redraw_ || take_shot || upload_all_;
    // While the server blinks the cursor the thread sleeps through the
    // edges, so its first frame after a wake-up (a key) brings its own
    // picture's cursor up to date; that frame must not hold back the
    // change the key brings by a frame interval.
    const bool catch_up = blink_only_ && !redraw_ && !upload_all_ && server_blink_ != nullptr &&
                          server_blink_->covering(now);
    // The server's queue first: a present queued for the old picture that
    // falls due meanwhile lands before the frame, which then covers it.
    sync_server_blink(now);
    const auto shown_before = last_shown_;
    if (shown) show(changed, take_shot);
    if (catch_up) last_shown_ = shown_before;
    update_title();
    // Someone waits for this frame: the server has it before they learn
    // that it is shown. (Other frames go out with the look before the
    // thread sleeps; what this reads waits in Xlib's queue for that look.)
    if (asked && x11_ != nullptr) x11_->flush_and_look();
  }
  std::lock_guard lock(mutex_);
  frames_done_ = number;
  if (take_shot) shot_frame_ = 0;
  changed_.notify_all();
}

// Paints what of the machine's screen looks different from the last frame
// into image_ and returns where; empty when nothing does.
PixelArea WindowFrontend::paint(Clock::time_point now) {
  const BlinkPhase phase = blink_phase_at(now - started_);
  // The copy shown is the screen still when no write began since it was
  // taken: then only a blink can change the frame, and the look costs one
  // load instead of a copy and a comparison. At least once a
  // kWholeScreenLook the screen is copied and compared all the same, for
  // stores into it that bypassed the screen's writes.
  if (painted_ && now - last_look_ < kWholeScreenLook && ScreenReader::unwritten_since(machine_, *screen_copy_)) {
    return showing_graphics_ ? PixelArea{} : paint_blink(phase);
  }
  last_look_ = now;
  // One consistent copy of the screen, never half of a program's write.
  screen_reader_.take(machine_, *screen_copy_);
  const bool graphics = screen_copy_->mode == kVideoModeVga640x480;
  if (graphics) {
    const bool changed = graphics_watch_.changed(screen_copy_->vga);
    if (painted_ && showing_graphics_ && !changed) return {};
    paint_graphics(screen_copy_->vga, image_);
    showing_graphics_ = true;
    painted_ = true;
    return {0, 0, image_.width, image_.height};
  }
  // A screen nobody wrote: the frame is the one shown.
  if (painted_ && !showing_graphics_ && text_source_.same_as(*screen_copy_)) return paint_blink(phase);
  text_source_.keep(*screen_copy_);
  TextFrame frame = capture_text_frame(*screen_copy_);
  PixelArea changed;
  if (!painted_ || showing_graphics_) {
    paint_text(frame, font_, phase, image_);
    changed = {0, 0, image_.width, image_.height};
  } else {
    TextDamage damage = text_damage(text_shown_, phase_shown_, frame, phase);
    // Where the server blinked the cursor, the window may show the cell it
    // was in in either phase, whatever this picture has: it is painted
    // again, so that a moved or hidden cursor leaves nothing behind.
    const int row = text_shown_.screen.cursor_row, column = text_shown_.screen.cursor_column;
    if (server_blink_ != nullptr && server_blink_->pending(now) && row >= 0 && row < kTextRows && column >= 0 &&
        column < kTextColumns) {
      damage.add_cell(row, column);
    }
    paint_text_damage(frame, font_, phase, damage, image_);
    changed = damage.bounds();
  }
  cursor_blinks_ = frame.screen.cursor_visible && frame.cursor.first <= frame.cursor.last;
  characters_blink_ = std::any_of(frame.screen.cells.begin(), frame.screen.cells.end(),
                                  [](const ShownCell& cell) { return cell.blink; });
  text_shown_ = std::move(frame);
  phase_shown_ = phase;
  showing_graphics_ = false;
  painted_ = true;
  return changed;
}

// The text frame shown at `phase`: the cursor's cell when it blinks on or
// off, the blinking cells when the character phase turns.
PixelArea WindowFrontend::paint_blink(BlinkPhase phase) {
  blink_only_ = true;
  const TextDamage damage = blink_damage(text_shown_, phase_shown_, phase);
  paint_text_damage(text_shown_, font_, phase, damage, image_);
  phase_shown_ = phase;
  return damage.bounds();
}

void WindowFrontend::show(const PixelArea& changed, bool take_shot) {
  redraw_ = false;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const ScreenPlace place = fit_screen(surface->w, surface->h, image_.width, image_.height);
  const bool whole = upload_all_ || place != place_shown_;
  upload_all_ = false;
  place_shown_ = place;
  SDL_Rect sent{0, 0, surface->w, surface->h};
  if (whole) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    blit_scaled(image_, {0, 0, image_.width, image_.height}, place, *surface, scratch_);
  } else if (!changed.empty()) {
    sent = blit_scaled(image_, changed, place, *surface, scratch_);
  }
  if (take_shot) {
    WindowShot shot;
    shot.screen = place;
    if (read_surface(*surface, shot.image)) {
      std::lock_guard lock(mutex_);
      shot_ = std::move(shot);
    }
  }
  const bool small = static_cast<long>(sent.w) * sent.h * surface->format->BytesPerPixel <= kSentInRequestBytes;
  if (!small || x11_ == nullptr || !x11_->send(*surface, sent)) SDL_UpdateWindowSurfaceRects(window_, &sent, 1);
  last_shown_ = Clock::now();
}

// After a frame: where the text frame's cursor blinks, the server blinks
// it for the seconds ahead; where nothing blinks any more, the presents
// still queued are replaced by ones that show nothing.
void WindowFrontend::sync_server_blink(Clock::time_point now) {
  if (server_blink_ == nullptr) return;
  const bool blinks = painted_ && !showing_graphics_ && cursor_blinks_ && !characters_blink_;
  if (blinks) {
    // Where show() puts the picture next.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    const ScreenPlace place =
        surface == nullptr ? ScreenPlace{} : fit_screen(surface->w, surface->h, image_.width, image_.height);
    const std::optional<CursorCellLook> look = cursor_cell_look(text_shown_, font_, phase_shown_, place, image_);
    if (look && server_blink_->clock_known()) {
      server_blink_->blink(*look, now);
      return;
    }
  }
  // Whatever changed (a hidden cursor in its hidden phase changes nothing
  // on the surface), the blink queued for the cell goes.
  if (server_blink_->pending(now)) server_blink_->stop(now);
}

// With mutex_ held: the first frame to begin from now on, which sees the
// machine as it is now.
uint64_t WindowFrontend::request_frame(bool take_shot) {
  const uint64_t frame = frames_started_ + 1;
  frame_requested_ = true;
  wake();
  if (take_shot) {
    shot_ = {};
    shot_frame_ = frame;
  }
  return frame;
}

void WindowFrontend::wait_for_frame(std::unique_lock<std::mutex>& lock, uint64_t frame) {
  changed_.wait_for(lock, kFrameWait, [&] { return frames_done_ >= frame || stop_; });
}

void WindowFrontend::end_if_closed() {
  if (closed_.load()) throw SessionEnded{kExitInputEnded, kWindowClosedLine};
}

// The title says a key goes on while a picture waits for one; it is the
// kit's name again at the first frame after the wait.
void WindowFrontend::update_title() {
  const bool waiting = key_wait_.waiting_in_graphics(machine_);
  if (waiting == key_wait_titled_.load()) return;
  key_wait_titled_.store(waiting);
  SDL_SetWindowTitle(window_, std::string(waiting ? kKeyWaitTitle : kPlainTitle).c_str());
  std::lock_guard lock(mutex_);
  title_ = SDL_GetWindowTitle(window_);
}

std::string WindowFrontend::window_title() {
  std::lock_guard lock(mutex_);
  return title_;
}

bool WindowFrontend::on_empty_poll(Machine& machine) {
  end_if_closed();
  key_wait_.polled(machine);
  // A picture's key wait shows in the title: its first poll wakes the window.
  const bool graphics = current_video_mode(machine) == kVideoModeVga640x480;
  if (graphics && !key_wait_titled_.load()) wake();
  // A program at a prompt polls many times a second; only a text screen
  // that changed since its last poll wakes the window (pictures change
  // with the pauses of their fades).
  if (!graphics) {
    const TextState state = text_state(machine);
    if (state != polled_screen_) {
      polled_screen_ = state;
      wake();
    }
  }
  return machine.state().session.input_ended.load() == 0;
}

void WindowFrontend::on_pause(Machine&, uint64_t) {
  end_if_closed();
  wake();
}

void WindowFrontend::on_program_end(Machine&) {
  std::unique_lock lock(mutex_);
  wait_for_frame(lock, request_frame(false));
}

WindowShot WindowFrontend::read_window() {
  std::unique_lock lock(mutex_);
  wait_for_frame(lock, request_frame(true));
  return std::move(shot_);
}

std::unique_ptr<Frontend> open_window_frontend(Machine& machine, std::string& error) {
  auto font = load_code_page_font(error);
  if (!font) return nullptr;
  return WindowFrontend::open(machine, std::move(*font), WindowOptions{}, error);
}

}  // namespace korvanta
