// The host terminal as the session's leading process holds it: raw mode
// (no echo, no line editing, ISIG off so Ctrl-C arrives as a byte), the
// alternate screen, the kitty keyboard protocol or modifyOtherKeys where
// the terminal has them, and stderr caught so that no line lands on the
// screen (it is shown once the terminal is restored).
//
// A hand-over execs a new image in the same process; the terminal stays set
// up across the exec. The environment marker KORVANTA_TERMINAL says so to
// the new image, which takes the terminal over as it stands, without
// setting it up again and without a flash, and restores it at the end.
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <string>

#include "frontends/screen/colour_sgr.h"
#include "frontends/terminal/picture_renderer.h"

namespace korvanta {

inline constexpr const char* kTerminalMarkerVariable = "KORVANTA_TERMINAL";

struct TerminalFeatures {
  bool true_colour = false;
  bool palette_256 = false;        // the 256-colour palette, without true colour
  bool linux_console = false;      // Ctrl/Alt from ioctl TIOCLINUX
  bool kitty_keyboard = false;     // flags pushed, popped at the end
  bool modify_other_keys = false;  // set, reset at the end
  bool kitty_graphics = false;
  bool sixel = false;
  bool no_colour = false;  // NO_COLOR: intensity and reverse video only
  bool operator==(const TerminalFeatures&) const = default;
};

// The kitty keyboard flags the frontend pushes: disambiguate (1), event
// types (2), alternate keys (4), all keys as escape codes (8) and the
// associated text (16), so that Ctrl/Alt come with press and release and a
// German layout's characters arrive as typed.
inline constexpr int kKittyKeyboardFlags = 1 | 2 | 4 | 8 | 16;

// What a terminal of `features` needs sent to set it up and to undo that.
std::string terminal_enter_bytes(const TerminalFeatures& features);
std::string terminal_leave_bytes(const TerminalFeatures& features);

PictureProtocol picture_protocol(const TerminalFeatures& features);

// The marker's value: the process, the features, the real stderr and the
// settings to restore at the end.
struct TerminalMarker {
  int pid = 0;
  TerminalFeatures features;
  int real_stderr_fd = -1;
  termios original{};
};
std::string encode_terminal_marker(const TerminalMarker& marker);
std::optional<TerminalMarker> decode_terminal_marker(std::string_view text);

class TerminalSession {
 public:
  // Sets up the tty on `input_fd` (keys) and `output_fd` (the screen), or
  // takes it over from the image before an exec. Null, with `error` set,
  // when they are no terminal.
  static std::unique_ptr<TerminalSession> open(int input_fd, int output_fd, std::string& error);

  const TerminalFeatures& features() const { return features_; }
  ColourDepth colour_depth() const {
    if (features_.no_colour) return ColourDepth::kNoColour;
    if (features_.true_colour) return ColourDepth::kTrueColour;
    return features_.palette_256 ? ColourDepth::k256 : ColourDepth::kAnsi16;
  }
  // True when an earlier image of this process set the terminal up.
  bool taken_over() const { return taken_over_; }
  int input_fd() const { return input_fd_; }
  int output_fd() const { return output_fd_; }
  TerminalGeometry geometry() const;
  // Bytes that arrived among the terminal's answers at start: keys.
  std::string take_typed_ahead() { return std::move(typed_ahead_); }

  // The session's real end: the terminal as it was before, then
  // `epilogue` on its normal screen, then what was caught on stderr.
  void end(std::string_view epilogue);

 private:
  TerminalSession(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {}
  bool set_up(std::string& error);
  bool take_over(const TerminalMarker& marker, std::string& error);
  void probe();

  int input_fd_;
  int output_fd_;
  TerminalFeatures features_;
  bool taken_over_ = false;
  std::string typed_ahead_;
};

// Writes all of `bytes` to `fd`, waiting where it must; false when the
// terminal is gone.
bool write_to_terminal(int fd, std::string_view bytes);

}  // namespace korvanta
