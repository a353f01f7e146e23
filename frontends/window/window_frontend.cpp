#include "frontends/window/window_frontend.h"

#include <algorithm>
#include <string_view>

#include "frontends/terminal/key_delivery.h"
#include "frontends/terminal/terminal_frontend.h"
#include "frontends/window/quiet_stderr.h"
#include "platform/session_end.h"
#include "platform/video.h"

namespace korvanta {
namespace {

constexpr const char* kWindowTitle = "KORVANTA";
// The last frame and a read-back get this long before the caller gives up.
constexpr std::chrono::seconds kFrameWait{2};
constexpr Uint32 kTexturePixelFormat = SDL_PIXELFORMAT_RGB888;   // 0x00RRGGBB, no alpha

// SDL falls back to drawing off screen where it finds no display, where a
// person would see nothing; only a test asks for that by name.
bool on_a_display() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver == nullptr) return false;
  const std::string_view name(driver);
  return (name != "offscreen" && name != "dummy") || (asked != nullptr && name == asked);
}

bool anything_blinks(const TextFrame& frame) {
  if (frame.screen.cursor_visible) return true;
  return std::any_of(frame.screen.cells.begin(), frame.screen.cells.end(),
                     [](const ShownCell& cell) { return cell.blink; });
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
  SDL_Event wake{};
  wake.type = SDL_USEREVENT;
  SDL_PushEvent(&wake);
  if (thread_.joinable()) thread_.join();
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

  auto next_frame = std::chrono::steady_clock::now();
  for (;;) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_frame - std::chrono::steady_clock::now());
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<int64_t>(wait.count(), 1)))) {
      handle_event(event);
      while (SDL_PollEvent(&event)) handle_event(event);
    }
    {
      std::lock_guard lock(mutex_);
      if (stop_) break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < next_frame) continue;
    render_frame();
    next_frame = std::max(next_frame + kWindowFrameInterval, now);
  }
  close_window();
  std::lock_guard lock(mutex_);
  // Nobody waits for a frame that will never come.
  frames_done_ = frames_started_ = ~uint64_t{0} >> 1;
  changed_.notify_all();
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
  window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kGraphicsWidth * scale, kGraphicsHeight * scale, SDL_WINDOW_RESIZABLE);
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (window_ != nullptr && renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    error = std::string("the window frontend cannot open a window: ") + SDL_GetError();
    close_window();
    return false;
  }
  SDL_StartTextInput();
  return true;
}

void WindowFrontend::destroy_window() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void WindowFrontend::close_window() {
  destroy_window();
  video_.reset();
}

void WindowFrontend::handle_event(const SDL_Event& event) {
  const bool closing = event.type == SDL_QUIT ||
                       (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
  if (closing && window_ != nullptr) {
    // The window goes at once; SDL stays up for the thread's events.
    destroy_window();
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    // Programs of the session waiting for a key (the interpreter's prompt)
    // learn that none will come.
    uint8_t none = 0;
    machine_.state().session.input_ended.compare_exchange_strong(none, 1);
    Keyboard(machine_).notify();
    return;
  }
  if (window_ == nullptr) return;
  if (event.type == SDL_WINDOWEVENT) redraw_ = true;
  std::vector<DecodedKey> keys;
  keys_.handle(event, keys);
  if (keys.empty()) return;
  // Like the kitty protocol, the window tells each modifier key's press
  // and release, so the shift flags follow the events.
  Keyboard keyboard(machine_);
  for (const DecodedKey& key : keys) deliver_key(keyboard, key, ModifierSource::kKittyEvents);
}

void WindowFrontend::render_frame() {
  uint64_t number = 0;
  bool take_shot = false;
  {
    std::lock_guard lock(mutex_);
    number = ++frames_started_;
    take_shot = shot_frame_ != 0 && number >= shot_frame_;
  }
  if (window_ != nullptr) {
    if (paint(std::chrono::steady_clock::now()) || redraw_ || take_shot) show(take_shot);
    const bool waiting = key_wait_.waiting_in_graphics(machine_);
    if (waiting != key_wait_titled_) {
      key_wait_titled_ = waiting;
      SDL_SetWindowTitle(window_, std::string(waiting ? kKeyWaitTitle : kPlainTitle).c_str());
      std::lock_guard lock(mutex_);
      title_ = SDL_GetWindowTitle(window_);
    }
  }
  std::lock_guard lock(mutex_);
  frames_done_ = number;
  if (take_shot) shot_frame_ = 0;
  changed_.notify_all();
}

// Paints the machine's screen into image_ when it looks different from the
// last frame; false when it does not.
bool WindowFrontend::paint(std::chrono::steady_clock::time_point now) {
  const bool graphics = current_video_mode(machine_) == kVideoModeVga640x480;
  if (graphics) {
    const bool changed = graphics_watch_.changed(machine_.state().vga);
    if (painted_ && showing_graphics_ && !changed) return false;
    paint_graphics(machine_.state().vga, image_);
  } else {
    TextFrame frame = capture_text_frame(machine_);
    const BlinkPhase phase = blink_phase_at(now - started_);
    const bool same = painted_ && !showing_graphics_ && frame == text_shown_ &&
                      (phase == phase_shown_ || !anything_blinks(frame));
    if (same) return false;
    paint_text(frame, font_, phase, image_);
    text_shown_ = std::move(frame);
    phase_shown_ = phase;
  }
  showing_graphics_ = graphics;
  painted_ = true;
  return true;
}

void WindowFrontend::show(bool take_shot) {
  redraw_ = false;
  if (texture_ == nullptr || texture_width_ != image_.width || texture_height_ != image_.height) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, kTexturePixelFormat, SDL_TEXTUREACCESS_STREAMING, image_.width,
                                 image_.height);
    if (texture_ == nullptr) return;
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    texture_width_ = image_.width;
    texture_height_ = image_.height;
  }
  SDL_UpdateTexture(texture_, nullptr, image_.pixels.data(), image_.width * 4);
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const ScreenPlace place = fit_screen(width, height, image_.width, image_.height);
  const SDL_Rect target{place.x, place.y, place.width, place.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  if (take_shot) {
    WindowShot shot;
    shot.image.resize(width, height);
    shot.screen = place;
    if (SDL_RenderReadPixels(renderer_, nullptr, kTexturePixelFormat, shot.image.pixels.data(), width * 4) == 0) {
      for (uint32_t& pixel : shot.image.pixels) pixel &= 0xFFFFFF;
      std::lock_guard lock(mutex_);
      shot_ = std::move(shot);
    }
  }
  SDL_RenderPresent(renderer_);
}

// With mutex_ held: the first frame to begin from now on, which sees the
// machine as it is now.
uint64_t WindowFrontend::request_frame(bool take_shot) {
  const uint64_t frame = frames_started_ + 1;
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
  std::lock_guard lock(mutex_);
  if (closed_) throw SessionEnded{kExitInputEnded, kWindowClosedLine};
}

void WindowFrontend::present(const Machine&) {}

std::string WindowFrontend::window_title() {
  std::lock_guard lock(mutex_);
  return title_;
}

bool WindowFrontend::on_empty_poll(Machine& machine) {
  end_if_closed();
  key_wait_.polled();
  return machine.state().session.input_ended.load() == 0;
}

void WindowFrontend::on_pause(Machine&, uint64_t) { end_if_closed(); }

void WindowFrontend::on_program_end(Machine&) {
  std::unique_lock lock(mutex_);
  wait_for_frame(lock, request_frame(false));
}

WindowShot WindowFrontend::read_window() {
  std::unique_lock lock(mutex_);
  wait_for_frame(lock, request_frame(true));
  return std::move(shot_);
}

std::unique_ptr<Frontend> make_window_frontend(Machine& machine, bool leads_session, std::string& error) {
  if (!leads_session) return std::make_unique<AttachedFrontend>();
  auto font = load_code_page_font(error);
  if (!font) return nullptr;
  return WindowFrontend::open(machine, std::move(*font), WindowOptions{}, error);
}

}  // namespace korvanta
