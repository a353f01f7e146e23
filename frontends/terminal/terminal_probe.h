// What the terminal answers to the frontend's questions at start: the kitty
// keyboard flags (CSI ? flags u), the kitty graphics query (APC G ... OK),
// and the primary device attributes (CSI ? ... c, where 4 means sixel),
// which every terminal answers last. Keys typed meanwhile are kept for the
// key decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvanta {

// The questions, in the order whose answers the parser expects.
inline constexpr std::string_view kQueryKittyKeyboard = "\x1b[?u";
inline constexpr std::string_view kQueryKittyGraphics = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
inline constexpr std::string_view kQueryDeviceAttributes = "\x1b[c";

// True inside a terminal multiplexer's pane: TMUX is set (not empty), or
// TERM names screen or tmux (`tmux`, `term`: null when unset). tmux and
// screen take an APC string for the pane's title, so there the kitty
// graphics query, which no multiplexer passes on, would become the title.
bool under_terminal_multiplexer(const char* tmux, const char* term);
// What the frontend asks at start: the kitty keyboard flags, the kitty
// graphics query unless `multiplexer`, and the device attributes last.
std::string probe_questions(bool multiplexer);

struct ProbeReplies {
  std::optional<uint32_t> kitty_keyboard_flags;
  bool kitty_graphics = false;
  bool sixel = false;
  bool device_attributes = false;  // the last answer has come
};

class ProbeReplyParser {
 public:
  void feed(uint8_t byte);
  void feed(std::string_view bytes) {
    for (char c : bytes) feed(static_cast<uint8_t>(c));
  }
  // The bytes that were no answer, an unfinished sequence included.
  std::string take_typed_ahead();
  const ProbeReplies& replies() const { return replies_; }

 private:
  enum class State : uint8_t { kGround, kEscape, kCsi, kApc, kApcEscape };
  void finish_csi();
  void finish_apc();

  State state_ = State::kGround;
  std::string sequence_;
  std::string typed_ahead_;
  ProbeReplies replies_;
};

}  // namespace korvanta
