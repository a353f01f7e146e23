// The parts of a session the launcher hands to the machine by pointer: the
// speaker chain, the frontends and the exec hooks. Each takes its pointer
// back before it goes, so the machine never holds a part that is gone,
// whichever way the session ends.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "frontends/headless/headless_frontend.h"
#include "frontends/headless/png_dump.h"
#include "frontends/headless/transcript.h"
#include "frontends/headless/wav_recorder.h"
#include "frontends/terminal/terminal_frontend.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"

namespace korvanta {

// Hands no copy around: one holder, one pointer in the machine.
class MachinePart {
 public:
  MachinePart() = default;
  MachinePart(const MachinePart&) = delete;
  MachinePart& operator=(const MachinePart&) = delete;

 protected:
  Machine* machine_ = nullptr;
};

// The WAV recording and the sound card (or the notice that there is none),
// which plays into the recording too.
class SpeakerChain : public MachinePart {
 public:
  ~SpeakerChain() { release(); }
  void set_recorder(Machine& machine, std::unique_ptr<WavRecorder> recorder) {
    machine_ = &machine;
    recorder_ = std::move(recorder);
    machine.set_speaker_sink(recorder_.get());
  }
  void set_sound_card(Machine& machine, std::unique_ptr<SpeakerSink> sound_card) {
    machine_ = &machine;
    sound_card_ = std::move(sound_card);
    machine.set_speaker_sink(sound_card_.get());
  }
  WavRecorder* recorder() const { return recorder_.get(); }
  void release() {
    if (machine_ != nullptr) machine_->set_speaker_sink(nullptr);
  }

 private:
  std::unique_ptr<WavRecorder> recorder_;
  std::unique_ptr<SpeakerSink> sound_card_;
};

// The headless frontend, always there, and the session's own: a terminal,
// a window or a web page. The web page is the speaker as well.
class FrontendSet : public MachinePart {
 public:
  ~FrontendSet() { release(); }
  void open_headless(const std::string& dump_folder) {
    transcript_.emplace(stdout, dump_folder);
    transcript_->set_graphics_dump(write_graphics_png);
    headless_.emplace(STDIN_FILENO, *transcript_);
  }
  std::unique_ptr<Frontend>& terminal() { return terminal_; }
  std::unique_ptr<Frontend>& window() { return window_; }
  std::unique_ptr<Frontend>& web() { return web_; }
  TerminalFrontend* shown_on_terminal() const { return dynamic_cast<TerminalFrontend*>(terminal_.get()); }
  Frontend& shown() {
    if (terminal_) return *terminal_;
    if (window_) return *window_;
    if (web_) return *web_;
    return *headless_;
  }
  void show_on(Machine& machine) {
    machine_ = &machine;
    if (auto* speaker = dynamic_cast<SpeakerSink*>(web_.get())) machine.set_speaker_sink(speaker);
    machine.set_frontend(&shown());
  }
  void release() {
    if (machine_ == nullptr) return;
    machine_->set_frontend(nullptr);
    SpeakerSink* web_speaker = dynamic_cast<SpeakerSink*>(web_.get());
    if (web_speaker != nullptr && machine_->speaker_sink() == web_speaker) machine_->set_speaker_sink(nullptr);
  }

 private:
  std::optional<Transcript> transcript_;
  std::optional<HeadlessFrontend> headless_;
  std::unique_ptr<Frontend> terminal_;
  std::unique_ptr<Frontend> window_;
  std::unique_ptr<Frontend> web_;
};

// What a hand-over does around its exec.
class ExecHookSet : public MachinePart {
 public:
  ~ExecHookSet() { release(); }
  void install(Machine& machine, ExecHooks hooks) {
    machine_ = &machine;
    machine.set_exec_hooks(std::move(hooks));
  }
  void release() {
    if (machine_ != nullptr) machine_->set_exec_hooks({});
  }
};

}  // namespace korvanta
