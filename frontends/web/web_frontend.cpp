#include "frontends/web/web_frontend.h"

#include <cstdio>
#include <cstdlib>

#include "frontends/keys/key_delivery.h"
#include "frontends/web/access_token.h"
#include "frontends/web/page_assets.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/video.h"
#include "platform/machine/machine_changes.h"
#include "platform/machine/monotonic_clock.h"
#include "platform/pc_constants.h"

namespace korvanta {
namespace {

// While a picture shows, the title's hint is looked at this often: the
// key wait may be another process's, whose polls do not wake this thread.
constexpr int64_t kTitleLookNs = 100'000'000;

std::string_view content_type_of(std::string_view name) {
  if (name.ends_with(".html")) return "text/html; charset=utf-8";
  if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (name.ends_with(".css")) return "text/css; charset=utf-8";
  return "application/octet-stream";
}

// Keys are URL paths. The index page is stored twice, as "/" and "/index.html"; the copy for "/"
// has to come first because the second store moves the asset away.
std::map<std::string, WebAsset> page_assets(const std::string& atlas) {
  std::map<std::string, WebAsset> assets;
  for (const EmbeddedFile& file : embedded_page_files()) {
    WebAsset asset{std::string(content_type_of(file.name)), std::string(file.content)};
    if (file.name == "index.html") assets["/"] = asset;
    assets["/" + std::string(file.name)] = std::move(asset);
  }
  assets["/font.bin"] = WebAsset{"application/octet-stream", atlas};
  return assets;
}

bool shows_graphics(const Machine& machine) { return current_video_mode(machine) == kVideoModeVga640x480; }

}  // namespace

// Glyphs lie back to back in code order, so at 16 bytes each glyph 65 starts at byte 1040.
std::string glyph_atlas(const CodePageFont& font) {
  std::string atlas;
  atlas.reserve(font.glyphs.size() * kGlyphHeight);
  for (const auto& glyph : font.glyphs) atlas.append(reinterpret_cast<const char*>(glyph.data()), glyph.size());
  return atlas;
}

WebFrontend::WebFrontend(Machine& machine, const CodePageFont& font, SessionListener listener, std::string token,
                         SpeakerSink* also)
    : machine_(machine),
      atlas_(glyph_atlas(font)),
      listener_(std::move(listener)),
      token_(std::move(token)),
      also_(also) {}

std::unique_ptr<WebFrontend> WebFrontend::open(Machine& machine, const CodePageFont& font, SessionListener listener,
                                               std::string token, SpeakerSink* also, std::string& error) {
  if (token.empty()) {
    auto made = make_access_token();
    if (!made) {
      error = "the web frontend gets no random bytes for its access token";
      return nullptr;
    }
    token = *made;
  }
  std::unique_ptr<WebFrontend> frontend(new WebFrontend(machine, font, std::move(listener), std::move(token), also));
  if (!frontend->start_server(error)) return nullptr;
  // The image a hand-over execs serves the same page on the same listener.
  const WebListener& listening = *frontend->listener_.listener;
  setenv(std::string(kWebAddressVariable).c_str(), (listening.host() + ":" + std::to_string(listening.port())).c_str(),
         1);
  setenv(std::string(kWebTokenVariable).c_str(), frontend->token_.c_str(), 1);
  if (!frontend->listener_.outlives_session) {
    setenv(std::string(kWebSessionListenerVariable).c_str(), std::to_string(listening.descriptor()).c_str(), 1);
  }
  std::fprintf(stderr, "KORVANTA: the screen is at %s\n", frontend->page_url().c_str());
  std::fflush(stderr);
  return frontend;
}

bool WebFrontend::start_server(std::string& error) {
  WebHandlers handlers{[this] {
                         {
                           std::lock_guard lock(mutex_);
                           updates_.forget();
                           tones_.clear();
                           key_wait_titled_.store(false);
                         }
                         {
                           std::lock_guard lock(keys_mutex_);
                           focused_ = false;
                         }
                         page_present_.store(true);
                         wake();
                       },
                       [this](const PageMessage& message) { on_page_message(message); }, [this] { on_page_gone(); }};
  server_ = WebServer::start(*listener_.listener, token_, page_assets(atlas_), std::move(handlers), error);
  if (!server_) return false;
  {
    std::lock_guard lock(mutex_);
    stop_ = false;
  }
  thread_ = std::thread([this] { run(); });
  return true;
}

WebFrontend::~WebFrontend() {
  stop_thread();
  server_.reset();
  on_page_gone();
}

// stop_ is set before the wake. The thread reads the change sequence first and stop_ second, so it
// either sees stop_ or has its wait ended by the wake.
void WebFrontend::stop_thread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake();
  if (thread_.joinable()) thread_.join();
}

void WebFrontend::suspend() {
  stop_thread();
  server_.reset();
  on_page_gone();
  if (listener_.listener) listener_.listener->pass_to_exec();
}

bool WebFrontend::resume(std::string& error) {
  if (server_ || !listener_.listener) return true;
  listener_.listener->keep_from_exec();
  return start_server(error);
}

void WebFrontend::wake() { mark_machine_changed(machine_); }

void WebFrontend::on_page_message(const PageMessage& message) {
  std::vector<DecodedKey> events;
  {
    std::lock_guard lock(keys_mutex_);
    if (message.kind == PageMessageKind::focus) focused_ = message.focused;
    // Keys of a page without the focus are none the person meant.
    else if (!focused_)
      return;
    keys_.handle(message, events);
  }
  deliver(std::move(events));
}

void WebFrontend::on_page_gone() {
  page_present_.store(false);
  std::vector<DecodedKey> events;
  {
    std::lock_guard lock(keys_mutex_);
    focused_ = false;
    keys_.release_all(events);
  }
  deliver(std::move(events));
}

// Keys the BIOS buffer cannot take yet wait for room there, in order.
void WebFrontend::deliver(std::vector<DecodedKey> events) {
  std::lock_guard lock(keys_mutex_);
  Keyboard keyboard(machine_);
  for (const DecodedKey& key : events) deliver_key(keyboard, key, ModifierSource::kKittyEvents);
}

// The title record when the hint changed since the page was told; called
// with mutex_ held.
std::string WebFrontend::title_change() {
  std::string out;
  // The mode of the screen last sent, from its consistent copy: the
  // program's thread may be switching the mode meanwhile.
  const bool waiting = key_wait_.waiting_in_graphics(machine_, updates_.mode());
  if (waiting != key_wait_titled_.load()) {
    key_wait_titled_.store(waiting);
    append_title_record(out, waiting ? kKeyWaitTitle : kPlainTitle);
  }
  return out;
}

void WebFrontend::send_changes() {
  std::string message;
  {
    std::lock_guard lock(mutex_);
    if (!page_present_.load()) return;
    message = updates_.next(machine_);
    message += title_change();
    message += tones_;
    tones_.clear();
  }
  if (message.empty()) return;
  if (server_ && server_->send(message)) bytes_sent_.fetch_add(message.size());
}

void WebFrontend::run() {
  for (;;) {
    const uint32_t seen = machine_change_sequence(machine_);
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    send_changes();
    int64_t deadline = -1;
    if (shows_graphics(machine_)) deadline = monotonic_ns() + kTitleLookNs;
    wait_for_machine_change(machine_, seen, deadline);
  }
}

bool WebFrontend::on_empty_poll(Machine& machine) {
  key_wait_.polled(machine);
  // A picture's key wait shows in the title: its first poll wakes the thread.
  if (!key_wait_titled_.load() && shows_graphics(machine)) wake();
  return machine.state().session.input_ended.load() == 0;
}

void WebFrontend::on_pause(Machine&, uint64_t) {}

// The console tells the end before it restores the display, the launcher
// once more after; the page keeps the screen the program left. The server
// stops with it, so that no page is taken up by a program that has ended,
// and the listener closes (a given one stays its giver's).
void WebFrontend::on_program_end(Machine&) {
  if (ended_) return;
  ended_ = true;
  stop_thread();
  std::string message;
  {
    std::lock_guard lock(mutex_);
    if (page_present_.load()) {
      message = updates_.next(machine_) + tones_;
      append_end_record(message, listener_.outlives_session);
    }
  }
  if (!message.empty() && server_ && server_->send(message)) bytes_sent_.fetch_add(message.size());
  server_.reset();
  listener_.listener.reset();
}

void WebFrontend::play(uint16_t divisor, uint64_t start_pit, uint64_t duration_pit) {
  if (also_ != nullptr) also_->play(divisor, start_pit, duration_pit);
  // Called with the tone queue locked: never waits for the network.
  if (!page_present_.load()) return;
  {
    std::lock_guard lock(mutex_);
    append_tone_record(tones_, divisor, start_pit, duration_pit);
  }
  wake();
}

std::unique_ptr<Frontend> make_web_frontend(Machine& machine, SpeakerSink* also, std::string& error) {
  WebSettings settings;
  error = read_web_settings(std::getenv(std::string(kWebAddressVariable).c_str()),
                            std::getenv(std::string(kWebTokenVariable).c_str()), settings);
  if (!error.empty()) return nullptr;
  auto font = load_code_page_font(error);
  if (!font) return nullptr;
  // Only an image a hand-over started leads a machine it did not make.
  SessionListener listener =
      choose_session_listener(!machine.is_owner(), std::getenv(std::string(kWebSessionListenerVariable).c_str()),
                              std::getenv(std::string(kWebListenerVariable).c_str()), settings, error);
  if (!listener.listener) return nullptr;
  return WebFrontend::open(machine, *font, std::move(listener), std::move(settings.token), also, error);
}

void suspend_web_frontend(Frontend& frontend) {
  if (auto* web = dynamic_cast<WebFrontend*>(&frontend)) web->suspend();
}

void resume_web_frontend(Frontend& frontend) {
  std::string error;
  if (auto* web = dynamic_cast<WebFrontend*>(&frontend)) web->resume(error);
}

}  // namespace korvanta
