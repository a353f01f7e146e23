#include "frontends/web/web_frontend.h"

#include <cstdio>
#include <cstdlib>

#include "frontends/key_wait_hint.h"
#include "frontends/terminal/key_delivery.h"
#include "frontends/web/access_token.h"
#include "frontends/web/page_assets.h"
#include "platform/keyboard.h"
#include "platform/machine_changes.h"

namespace korvanta {
namespace {

std::string_view content_type_of(std::string_view name) {
  if (name.ends_with(".html")) return "text/html; charset=utf-8";
  if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (name.ends_with(".css")) return "text/css; charset=utf-8";
  return "application/octet-stream";
}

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

}  // namespace

std::string glyph_atlas(const CodePageFont& font) {
  std::string atlas;
  atlas.reserve(font.glyphs.size() * kGlyphHeight);
  for (const auto& glyph : font.glyphs) atlas.append(reinterpret_cast<const char*>(glyph.data()), glyph.size());
  return atlas;
}

WebFrontend::WebFrontend(Machine& machine, const CodePageFont& font, WebSettings settings, SpeakerSink* also)
    : machine_(machine), atlas_(glyph_atlas(font)), settings_(std::move(settings)), also_(also) {}

std::unique_ptr<WebFrontend> WebFrontend::open(Machine& machine, const CodePageFont& font, WebSettings settings,
                                               SpeakerSink* also, std::string& error) {
  if (settings.token.empty()) {
    auto token = make_access_token();
    if (!token) {
      error = "the web frontend gets no random bytes for its access token";
      return nullptr;
    }
    settings.token = *token;
  }
  std::unique_ptr<WebFrontend> frontend(new WebFrontend(machine, font, std::move(settings), also));
  if (!frontend->start_server(error)) return nullptr;
  // The image a hand-over execs serves the same page at the same place.
  setenv(std::string(kWebAddressVariable).c_str(),
         (frontend->settings_.host + ":" + std::to_string(frontend->server_->port())).c_str(), 1);
  setenv(std::string(kWebTokenVariable).c_str(), frontend->settings_.token.c_str(), 1);
  std::fprintf(stderr, "KORVANTA: the screen is at %s\n", frontend->page_url().c_str());
  std::fflush(stderr);
  return frontend;
}

bool WebFrontend::start_server(std::string& error) {
  WebHandlers handlers{
      [this] {
        {
          std::lock_guard lock(mutex_);
          updates_.forget();
          tones_.clear();
          focused_ = false;
        }
        page_present_.store(true);
        wake();
      },
      [this](const PageMessage& message) { on_page_message(message); },
      [this] { on_page_gone(); }};
  server_ = WebServer::start(settings_, page_assets(atlas_), std::move(handlers), error);
  if (!server_) return false;
  settings_.port = server_->port();
  {
    std::lock_guard lock(mutex_);
    stop_ = false;
  }
  thread_ = std::thread([this] { run(); });
  return true;
}

WebFrontend::~WebFrontend() { suspend(); }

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
  on_page_gone();
  server_.reset();
}

bool WebFrontend::resume(std::string& error) {
  if (server_) return true;
  return start_server(error);
}

void WebFrontend::wake() {
  mark_machine_changed(machine_);
}

void WebFrontend::on_page_message(const PageMessage& message) {
  std::vector<DecodedKey> events;
  {
    std::lock_guard lock(mutex_);
    if (message.kind == PageMessageKind::focus) focused_ = message.focused;
    // Keys of a page without the focus are none the person meant.
    else if (!focused_) return;
    keys_.handle(message, events);
  }
  Keyboard keyboard(machine_);
  for (const DecodedKey& key : events) deliver_key(keyboard, key, ModifierSource::kKittyEvents);
}

void WebFrontend::on_page_gone() {
  page_present_.store(false);
  std::vector<DecodedKey> events;
  {
    std::lock_guard lock(mutex_);
    focused_ = false;
    keys_.release_all(events);
  }
  Keyboard keyboard(machine_);
  for (const DecodedKey& key : events) deliver_key(keyboard, key, ModifierSource::kKittyEvents);
}

void WebFrontend::send_changes() {
  std::string message;
  {
    std::lock_guard lock(mutex_);
    if (!page_present_.load()) return;
    message = updates_.next(machine_);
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
    wait_for_machine_change(machine_, seen, -1);
  }
}

bool WebFrontend::on_empty_poll(Machine& machine) {
  // The key-wait hint, as every frontend of a session's leader notes it.
  KeyWaitWatch().polled(machine);
  return machine.state().session.input_ended.load() == 0;
}

void WebFrontend::on_pause(Machine&, uint64_t) {}

// The console tells the end before it restores the display, the launcher
// once more after; the page keeps the screen the program left.
void WebFrontend::on_program_end(Machine&) {
  if (ended_) return;
  ended_ = true;
  stop_thread();
  std::string message;
  {
    std::lock_guard lock(mutex_);
    if (page_present_.load()) {
      message = updates_.next(machine_) + tones_;
      message.push_back(static_cast<char>(ScreenRecord::kEnd));
    }
  }
  if (!message.empty() && server_ && server_->send(message)) bytes_sent_.fetch_add(message.size());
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
  auto frontend = WebFrontend::open(machine, *font, std::move(settings), also, error);
  if (!frontend) return nullptr;
  return frontend;
}

}  // namespace korvanta
