// A real terminal for the end-to-end tests: one tmux pane of 80x25 on a
// tmux server of its own (its socket in a temporary folder, no
// configuration file read), so a run never touches a person's tmux. Keys go
// in with send-keys, the screen comes back with capture-pane.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvanta::e2e {

// A colour as tmux keeps it: 0xRRGGBB; kIndexedColour plus the number for
// one of the 256 numbered colours; kDefaultColour for the terminal's own.
inline constexpr int64_t kDefaultColour = -1;
inline constexpr int64_t kIndexedColour = 0x1000000;

struct PaneCell {
  std::string glyph;  // one character, UTF-8
  int64_t foreground = kDefaultColour;
  int64_t background = kDefaultColour;
};

using PaneRows = std::vector<std::string>;
using PaneCells = std::vector<std::vector<PaneCell>>;

// The longest a program in a pane may run before its shell ends it.
inline constexpr int kLongestRunSeconds = 110;

// True when the pane shows `text` as its row `row` (1-based).
bool row_is(const PaneRows& rows, int row, const std::string& text);

// Runs `argv` (argv[0] looked up on PATH), waits for it and returns its
// stdout (empty unless `keep_output`); nothing when it could not start or
// ended with a status other than 0.
std::optional<std::string> command_output(const std::vector<std::string>& argv, bool keep_output = true);

// True when a tmux program can be run.
bool tmux_available();

class TmuxPane {
 public:
  // Starts a server on a socket in `folder` with one detached session of
  // `columns` by `rows` (80x25 unless said) running `shell_command` through sh.
  TmuxPane(const std::string& folder, const std::string& shell_command, int columns = 80, int rows = 25);
  // Kills the server and everything still running in it.
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool started() const { return started_; }

  // Types `keys`, tmux key names ("c", "Enter", "C-c", "M-c", "F1").
  bool send_keys(const std::vector<std::string>& keys);
  // Pastes `text` into the pane at once, as a terminal pastes a selection.
  bool paste(const std::string& text);
  // The rows of the pane, trailing blanks kept; empty when it is gone.
  PaneRows rows();
  // The cells of the pane with their colours; empty when it is gone.
  PaneCells cells();
  // The pane's capture with its SGR sequences as tmux writes them.
  std::string captured_with_sgr();
  // Makes the window, and so the pane, `columns` by `rows`.
  bool resize(int columns, int rows);
  // The pane's title, as the program in it set it (OSC 2).
  std::string title();

  // Captures the rows until `ready` holds for them or `deadline` has
  // passed; returns the last rows captured and whether `ready` held.
  bool wait_for(const std::function<bool(const PaneRows&)>& ready, std::chrono::milliseconds deadline, PaneRows& last);

 private:
  // The command line of tmux on this server with `arguments`.
  std::vector<std::string> tmux(std::vector<std::string> arguments) const;

  std::string socket_;
  bool started_ = false;
};

// Parses capture-pane -e output (SGR sequences between UTF-8 characters)
// into cells, keeping the 24-bit and 256-colour forms tmux writes.
PaneCells parse_captured_cells(const std::string& captured);

}  // namespace korvanta::e2e
