// The web frontend of the session's leading process: it serves the page
// (web_server.h) and, from one thread of its own, sends the page what
// changed on the machine's screen and each tone the speaker plays, and
// moves the page's keys into the BIOS keyboard. The thread sleeps on the
// machine's change signal, which every writer of the screen and the tone
// queue raises, and sends at once when it wakes: no look on a timer, so a
// key's answer is not kept waiting for one and a program waiting at a
// prompt costs nothing (the page blinks the cursor itself).
//
// Without a page, or while it has no focus, no key reaches the program;
// the keys of a page wait on the host side while the BIOS buffer is full
// (platform/bios/keyboard.h). A page that goes away leaves the session waiting; the
// same address and token bring it back. The end of the leading program
// ends the session and the page says so. While a picture waits for a key,
// the page's title says so, as the window's does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontends/glyphs/code_page_font.h"
#include "frontends/key_wait_hint.h"
#include "frontends/web/page_keys.h"
#include "frontends/web/screen_updates.h"
#include "frontends/web/web_listener.h"
#include "frontends/web/web_server.h"
#include "platform/bios/speaker.h"
#include "platform/machine/frontend.h"

namespace korvanta {

// The 256 glyphs of `font`, 16 row bytes each, as the page draws them.
std::string glyph_atlas(const CodePageFont& font);

class WebFrontend : public Frontend, public SpeakerSink {
 public:
  // Starts the server for `machine` (not owned; it must outlive the
  // frontend) on `listener` and prints the page's address on stderr; null
  // with `error` set when it cannot start. `also` (not owned, may be null)
  // hears every tone too.
  static std::unique_ptr<WebFrontend> open(Machine& machine, const CodePageFont& font, SessionListener listener,
                                           std::string token, SpeakerSink* also, std::string& error);
  ~WebFrontend() override;
  WebFrontend(const WebFrontend&) = delete;
  WebFrontend& operator=(const WebFrontend&) = delete;

  bool on_empty_poll(Machine& machine) override;
  void on_pause(Machine& machine, uint64_t pause_bios_ticks) override;
  // Sends the last screen and the end of the session, then closes the page.
  void on_program_end(Machine& machine) override;
  void play(uint16_t divisor, uint64_t start_pit, uint64_t duration_pit) override;

  // A hand-over's exec: the server stops and the listener is passed to the
  // new image, which serves on it; resume() brings the server back should
  // the exec fail.
  void suspend();
  bool resume(std::string& error);

  std::string page_url() const { return server_ ? server_->page_url() : std::string(); }
  // Bytes sent to pages so far.
  uint64_t bytes_sent() const { return bytes_sent_.load(); }

 private:
  WebFrontend(Machine& machine, const CodePageFont& font, SessionListener listener, std::string token,
              SpeakerSink* also);
  bool start_server(std::string& error);
  void stop_thread();
  void run();
  void wake();
  void on_page_message(const PageMessage& message);
  void on_page_gone();
  void deliver(std::vector<DecodedKey> events);
  void send_changes();
  std::string title_change();

  Machine& machine_;
  const std::string atlas_;
  SessionListener listener_;
  const std::string token_;
  SpeakerSink* also_;
  std::unique_ptr<WebServer> server_;

  std::mutex mutex_;  // guards the members below and the screen updates
  ScreenUpdates updates_;
  std::string tones_;  // 'S' records not sent yet
  bool stop_ = false;
  std::atomic<bool> page_present_{false};
  bool ended_ = false;
  std::atomic<uint64_t> bytes_sent_{0};
  KeyWaitWatch key_wait_;                     // told by every program of the session
  std::atomic<bool> key_wait_titled_{false};  // the page's title says a key goes on; set under mutex_

  std::mutex keys_mutex_;  // guards the members below; the keyboard's one producer at a time
  PageKeys keys_;
  bool focused_ = false;

  std::thread thread_;
};

// The web frontend for the session's leading process: the server, which
// also plays the speaker to the page and hands every tone to `also` (not
// owned, may be null). Null with `error` set when no font or no address
// can be had.
std::unique_ptr<Frontend> make_web_frontend(Machine& machine, SpeakerSink* also, std::string& error);

// Around a hand-over's exec, for the launcher's exec hooks: `frontend` is
// the session's web frontend, or a joining program's, which has nothing to do.
void suspend_web_frontend(Frontend& frontend);
void resume_web_frontend(Frontend& frontend);

}  // namespace korvanta
