#include "frontends/window/window_frontend.h"

#include <algorithm>
#include <string_view>

#include "frontends/keys/key_delivery.h"
#include "frontends/window/quiet_stderr.h"
#include "frontends/window/surface_blit.h"
#include "platform/bios/video.h"
#include "platform/machine/session_end.h"

namespace korvanta {
namespace {

constexpr const char* kWindowTitle = "KORVANTA";
// The last frame and a read-back get this long before the caller gives up.
constexpr std::chrono::seconds kFrameWait{2};

// SDL falls back to drawing off screen where it finds no display, where a
// person would see nothing; only a test asks for that by name.
bool on_a_display() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver == nullptr) return false;
  const std::string_view name(driver);
  return (name != "offscreen" && name != "dummy") || (asked != nullptr && name == asked);
}

bool closes_window(const SDL_Event& event) {
  return event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
}

}  // namespace

WindowFrontend::WindowFrontend(Machine& machine, CodePageFont font, const WindowOptions& options)
    : machine_(machine), font_(std::move(font)), options_(options) {}

std::unique_ptr<WindowFrontend> WindowFrontend::open(Machine& machine, CodePageFont font, const WindowOptions& options,
                                                     std::string& error) {
  std::unique_ptr<WindowFrontend> frontend(new WindowFrontend(machine, std::move(font), options));
  frontend->thread_ = std::thread([raw = frontend.get()] { raw->run(); });
  std::unique_lock lock(frontend->mutex_);
  frontend->changed_.wait(lock, [&] { return frontend->requests_.started_up; });
  if (!frontend->requests_.start_error.empty()) {
    error = frontend->requests_.start_error;
    lock.unlock();
    frontend->thread_.join();
    return nullptr;
  }
  return frontend;
}

WindowFrontend::~WindowFrontend() {
  {
    std::lock_guard lock(mutex_);
    requests_.stop = true;
  }
  waker_.wake();
  if (thread_.joinable()) thread_.join();
}

void WindowFrontend::run() {
  std::string error;
  const bool opened = open_window(error);
  {
    std::lock_guard lock(mutex_);
    requests_.started_up = true;
    requests_.start_error = error;
  }
  changed_.notify_all();
  if (!opened) return;

  waker_.start(machine_);
  for (;;) {
    wait_for_events(next_wake(Clock::now()));
    {
      std::lock_guard lock(mutex_);
      if (requests_.stop) break;
    }
    render_frame();
  }
  waker_.stop();
  close_window();
  std::lock_guard lock(mutex_);
  // Nobody waits for a frame that will never come.
  requests_.frames_done = requests_.frames_begun = ~uint64_t{0} >> 1;
  changed_.notify_all();
}

// Sleeps until `until` (1 ms to 1 s from now) or until a window event or
// a wake-up comes, and handles the events.
void WindowFrontend::wait_for_events(Clock::time_point until) {
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
  SDL_Event event;
  if (!SDL_WaitEventTimeout(&event, static_cast<int>(std::clamp<int64_t>(wait.count(), 1, 1000)))) return;
  handle_event(event);
  while (SDL_PollEvent(&event)) handle_event(event);
}

WindowFrontend::Clock::time_point WindowFrontend::next_wake(Clock::time_point now) const {
  // Each blink edge looks at the whole screen too, so while something
  // blinks the edges are the looks for unannounced writes.
  Clock::time_point at = pacing_.last_begun + kUnmarkedChangeCheck;
  if (window_ != nullptr) {
    if (const auto edge = picture_.next_blink_edge(now)) at = *edge;
  }
  if (pacing_.pending) at = std::min(at, pacing_.last_shown + kWindowFrameInterval);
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
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11" &&
      SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION) == nullptr) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kGraphicsWidth * scale,
                             kGraphicsHeight * scale, SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr || SDL_GetWindowSurface(window_) == nullptr) {
    error = std::string("the window frontend cannot open a window: ") + SDL_GetError();
    close_window();
    return false;
  }
  SDL_StartTextInput();
  return true;
}

void WindowFrontend::close_window() {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  video_.reset();
}

void WindowFrontend::handle_event(const SDL_Event& event) {
  if (waker_.took(event)) return;
  if (closes_window(event) && window_ != nullptr) {
    // The window goes at once; SDL stays up for the thread's events.
    SDL_DestroyWindow(window_);
    window_ = nullptr;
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
  if (event.type == SDL_WINDOWEVENT) surface_.stale = true;
  take_keys(event);
}

// Like the kitty protocol, the window tells each modifier key's press and
// release, so the shift flags follow the events.
void WindowFrontend::take_keys(const SDL_Event& event) {
  std::vector<DecodedKey> keys;
  keys_.handle(event, keys);
  if (keys.empty()) return;
  // Keys the BIOS buffer cannot take yet wait for room there, in order.
  Keyboard keyboard(machine_);
  for (const DecodedKey& key : keys) deliver_key(keyboard, key, ModifierSource::kKittyEvents);
}

void WindowFrontend::render_frame() {
  const auto now = Clock::now();
  const std::optional<Frame> frame = begin_frame(now);
  if (!frame) return;
  if (window_ != nullptr) {
    const PixelArea changed = picture_.update(machine_, now);
    if (!changed.empty() || surface_.stale || frame->take_shot) show(changed, frame->take_shot);
    update_title();
  }
  end_frame(*frame);
}

// A frame when one is due: frames that show nothing new cost nothing, and
// one that would come too soon after the last waits for the frame
// interval, unless someone waits for it.
std::optional<WindowFrontend::Frame> WindowFrontend::begin_frame(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const bool asked = requests_.frame_asked || requests_.shot_frame != 0;
  if (!asked && !surface_.stale && now < pacing_.last_shown + kWindowFrameInterval) {
    pacing_.pending = true;
    return std::nullopt;
  }
  pacing_.pending = false;
  pacing_.last_begun = now;
  requests_.frame_asked = false;
  Frame frame{.number = ++requests_.frames_begun};
  frame.take_shot = requests_.shot_frame != 0 && frame.number >= requests_.shot_frame;
  return frame;
}

// Scales the picture's `changed` area onto the window's surface (all of
// it where the surface is stale or the picture moved) and sends that part
// to the display.
void WindowFrontend::show(const PixelArea& changed, bool take_shot) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const ScreenImage& image = picture_.image();
  const ScreenPlace place = fit_screen(surface->w, surface->h, image.width, image.height);
  const bool whole = surface_.stale || place != surface_.place;
  surface_.stale = false;
  surface_.place = place;
  SDL_Rect sent{0, 0, surface->w, surface->h};
  if (whole) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    blit_scaled(image, {0, 0, image.width, image.height}, place, *surface, surface_.scratch);
  } else if (!changed.empty()) {
    sent = blit_scaled(image, changed, place, *surface, surface_.scratch);
  }
  if (take_shot) {
    WindowShot shot;
    shot.screen = place;
    if (read_surface(*surface, shot.image)) {
      std::lock_guard lock(mutex_);
      requests_.shot = std::move(shot);
    }
  }
  SDL_UpdateWindowSurfaceRects(window_, &sent, 1);
  pacing_.last_shown = Clock::now();
}

// The title says a key goes on while a picture waits for one; it is the
// kit's name again at the first frame after the wait.
void WindowFrontend::update_title() {
  // The mode of the picture shown, from its consistent copy of the screen:
  // the program's thread may be switching the mode meanwhile.
  const bool waiting = key_wait_.waiting_in_graphics(machine_, picture_.mode());
  if (waiting == key_wait_titled_.load()) return;
  key_wait_titled_.store(waiting);
  SDL_SetWindowTitle(window_, std::string(waiting ? kKeyWaitTitle : kPlainTitle).c_str());
  std::lock_guard lock(mutex_);
  requests_.title = SDL_GetWindowTitle(window_);
}

void WindowFrontend::end_frame(const Frame& frame) {
  std::lock_guard lock(mutex_);
  requests_.frames_done = frame.number;
  if (frame.take_shot) requests_.shot_frame = 0;
  changed_.notify_all();
}

// With mutex_ held: the first frame to begin from now on, which sees the
// machine as it is now.
uint64_t WindowFrontend::request_frame(bool take_shot) {
  const uint64_t frame = requests_.frames_begun + 1;
  requests_.frame_asked = true;
  waker_.wake();
  if (take_shot) {
    requests_.shot = {};
    requests_.shot_frame = frame;
  }
  return frame;
}

void WindowFrontend::wait_for_frame(std::unique_lock<std::mutex>& lock, uint64_t frame) {
  changed_.wait_for(lock, kFrameWait, [&] { return requests_.frames_done >= frame || requests_.stop; });
}

void WindowFrontend::end_if_closed() {
  if (closed_.load()) throw SessionEnded{kExitInputEnded, kWindowClosedLine};
}

std::string WindowFrontend::window_title() {
  std::lock_guard lock(mutex_);
  return requests_.title;
}

bool WindowFrontend::on_empty_poll(Machine& machine) {
  end_if_closed();
  key_wait_.polled(machine);
  // A picture's key wait shows in the title: its first poll wakes the window.
  const bool graphics = current_video_mode(machine) == kVideoModeVga640x480;
  if (graphics && !key_wait_titled_.load()) waker_.wake();
  // A program at a prompt polls many times a second; only a text screen
  // that changed since its last poll wakes the window (pictures change
  // with the pauses of their fades).
  if (!graphics) {
    const TextState state = text_state(machine);
    if (state != polled_screen_) {
      polled_screen_ = state;
      waker_.wake();
    }
  }
  return machine.state().session.input_ended.load() == 0;
}

void WindowFrontend::on_pause(Machine&, uint64_t) {
  end_if_closed();
  waker_.wake();
}

void WindowFrontend::on_program_end(Machine&) {
  std::unique_lock lock(mutex_);
  wait_for_frame(lock, request_frame(false));
}

WindowShot WindowFrontend::read_window() {
  std::unique_lock lock(mutex_);
  wait_for_frame(lock, request_frame(true));
  return std::move(requests_.shot);
}

std::unique_ptr<Frontend> open_window_frontend(Machine& machine, std::string& error) {
  auto font = load_code_page_font(error);
  if (!font) return nullptr;
  return WindowFrontend::open(machine, std::move(*font), WindowOptions{}, error);
}

}  // namespace korvanta
