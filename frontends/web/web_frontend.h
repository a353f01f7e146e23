// The web frontend of the session's leading process: it serves the page
// (web_server.h) and, from one thread of its own, sends the page what
// changed on the machine's screen and each tone the speaker plays, and
// moves the page's keys into the BIOS keyboard. The thread sleeps on the
// machine's change signal, which every writer of the screen and the tone
// queue raises, and sends at once when it wakes: no look on a timer, so a
// key's answer is not kept waiting for one and a program waiting at a
// prompt costs nothing (the page blinks the cursor itself).
//
// Without a page, or while it has no focus, no key reaches the program.
// A page that goes away leaves the session waiting; the same address and
// token bring it back. The end of the leading program ends the session and
// the page says so.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "frontends/web/page_keys.h"
#include "frontends/web/screen_updates.h"
#include "frontends/web/web_server.h"
#include "frontends/window/code_page_font.h"
#include "platform/frontend.h"
#include "platform/speaker.h"

namespace korvanta {

// The 256 glyphs of `font`, 16 row bytes each, as the page draws them.
std::string glyph_atlas(const CodePageFont& font);

class WebFrontend : public Frontend, public SpeakerSink {
 public:
  // Starts the server for `machine` (not owned; it must outlive the
  // frontend) and prints the page's address on stderr; null with `error`
  // set when it cannot listen. `also` (not owned, may be null) hears every
  // tone too.
  static std::unique_ptr<WebFrontend> open(Machine& machine, const CodePageFont& font, WebSettings settings,
                                           SpeakerSink* also, std::string& error);
  ~WebFrontend() override;
  WebFrontend(const WebFrontend&) = delete;
  WebFrontend& operator=(const WebFrontend&) = delete;

  bool on_empty_poll(Machine& machine) override;
  void on_pause(Machine& machine, uint64_t pause_bios_ticks) override;
  // Sends the last screen and the end of the session, then closes the page.
  void on_program_end(Machine& machine) override;
  void play(uint16_t divisor, uint64_t start_pit, uint64_t duration_pit) override;

  // A hand-over's exec: the server stops (the new image serves the same
  // address); resume() brings it back should the exec fail.
  void suspend();
  bool resume(std::string& error);

  std::string page_url() const { return server_ ? server_->page_url() : std::string(); }
  // Bytes sent to pages so far.
  uint64_t bytes_sent() const { return bytes_sent_.load(); }

 private:
  WebFrontend(Machine& machine, const CodePageFont& font, WebSettings settings, SpeakerSink* also);
  bool start_server(std::string& error);
  void stop_thread();
  void run();
  void wake();
  void on_page_message(const PageMessage& message);
  void on_page_gone();
  void send_changes();

  Machine& machine_;
  const std::string atlas_;
  WebSettings settings_;
  SpeakerSink* also_;
  std::unique_ptr<WebServer> server_;

  std::mutex mutex_;   // guards the members below and the screen updates
  ScreenUpdates updates_;
  std::string tones_;  // 'S' records not sent yet
  bool stop_ = false;
  bool focused_ = false;
  std::atomic<bool> page_present_{false};
  bool ended_ = false;
  std::atomic<uint64_t> bytes_sent_{0};
  PageKeys keys_;
  std::thread thread_;
};

// The web frontend for the session's leading process: the server, which
// also plays the speaker to the page and hands every tone to `also` (not
// owned, may be null). Null with `error` set when no font or no address
// can be had.
std::unique_ptr<Frontend> make_web_frontend(Machine& machine, SpeakerSink* also, std::string& error);

}  // namespace korvanta
