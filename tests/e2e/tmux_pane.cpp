/*
 * Drives one tmux pane by running the tmux program as a child process for each action and reading
 * back what it prints. Each method has tmux() put the server options and the socket path before
 * its own arguments, then hands the line to command_output(), where failure to start and a
 * non-zero exit both become an empty optional. The socket path is what ties the separate calls to
 * one server, from the constructor's new-session to the destructor's kill-server. Coloured
 * captures go on through parse_captured_cells(), which carries the current colours from character
 * to character.
 */
#include "tests/e2e/tmux_pane.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace korvanta::e2e {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(40);

// An empty parameter counts as 0, so "1;;31" gives 1, 0, 31. Empty text gives a single 0, which
// makes a bare ESC[m a reset.
std::vector<int> sgr_parameters(const std::string& text) {
  std::vector<int> values;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ';');) values.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
  if (values.empty()) values.push_back(0);
  return values;
}

// Applies one SGR sequence's parameters to the colours in force.
void apply_sgr(const std::vector<int>& values, int64_t& foreground, int64_t& background) {
  for (size_t i = 0; i < values.size(); ++i) {
    const int value = values[i];
    if (value == 0) {
      foreground = background = kDefaultColour;
    } else if (value == 39) {
      foreground = kDefaultColour;
    } else if (value == 49) {
      // The extended forms take their operands from the same list, so i has to step over them or
      // they would be read as codes of their own. 38;2;255;128;0 gives foreground 0xFF8000, and
      // 48;5;31 gives background kIndexedColour + 31 without also setting a red foreground.
      background = kDefaultColour;
    } else if ((value == 38 || value == 48) && i + 1 < values.size()) {
      int64_t colour = kDefaultColour;
      if (values[i + 1] == 2 && i + 4 < values.size()) {
        colour = (int64_t{values[i + 2]} << 16) | (int64_t{values[i + 3]} << 8) | values[i + 4];
        i += 4;
      } else if (values[i + 1] == 5 && i + 2 < values.size()) {
        colour = kIndexedColour + values[i + 2];
        i += 2;
      }
      (value == 38 ? foreground : background) = colour;
    } else if (value >= 30 && value <= 37) {
      foreground = kIndexedColour + (value - 30);
    } else if (value >= 40 && value <= 47) {
      background = kIndexedColour + (value - 40);
    } else if (value >= 90 && value <= 97) {
      // The bright colours are numbers 8 to 15: 91 gives kIndexedColour + 9, where 31 gives
      // kIndexedColour + 1.
      foreground = kIndexedColour + (value - 90 + 8);
    } else if (value >= 100 && value <= 107) {
      background = kIndexedColour + (value - 100 + 8);
    }
  }
}

}  // namespace

std::optional<std::string> command_output(const std::vector<std::string>& argv, bool keep_output) {
  int out[2];
  // Close-on-exec: the server tmux starts must not keep the pipe open.
  if (argv.empty() || pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  // execvp takes mutable, null-terminated strings and a closing null pointer. The copies own that
  // text and must outlive the pointers into them.
  std::vector<std::string> copies = argv;
  std::vector<char*> pointers;
  for (auto& argument : copies) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    // A test run inside a person's tmux still gets a server of its own.
    unsetenv("TMUX");
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDERR_FILENO);
    // The descriptor dup2 makes does not inherit close-on-exec, so standard output survives the
    // exec while the original pipe ends close.
    dup2(keep_output ? out[1] : null_fd, STDOUT_FILENO);
    execvp(pointers[0], pointers.data());
    // Reached only when execvp fails. _exit leaves out the exit handlers and stream buffers copied
    // from the test process, and the 127 reaches the caller as nullopt.
    _exit(127);
  }
  // With the parent's own write end still open, read would never report end of file. The pipe is
  // emptied before waitpid, since a child blocked on a full pipe could not exit.
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (got > 0)
      text.append(buffer, static_cast<size_t>(got));
    else if (errno != EINTR)
      break;
  }
  close(out[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// The size is checked before indexing, so a short or empty capture is simply no match. The
// comparison is exact, trailing blanks included, and `row` must be at least 1.
bool row_is(const PaneRows& rows, int row, const std::string& text) {
  return rows.size() >= static_cast<size_t>(row) && rows[static_cast<size_t>(row - 1)] == text;
}

bool tmux_available() { return command_output({"tmux", "-V"}).has_value(); }

TmuxPane::TmuxPane(const std::string& folder, const std::string& shell_command, int columns, int rows)
    : socket_(folder + "/tmux.socket") {
  // A detached new-session returns without waiting for the shell command, so started_ says that
  // tmux made the session, not that the command succeeded.
  started_ =
      command_output(
          tmux({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), shell_command}), false)
          .has_value();
}

bool TmuxPane::resize(int columns, int rows) {
  return command_output(tmux({"resize-window", "-t", "0", "-x", std::to_string(columns), "-y", std::to_string(rows)}),
                        false)
      .has_value();
}

std::string TmuxPane::title() {
  auto shown = command_output(tmux({"display-message", "-p", "-t", "0", "#{pane_title}"}));
  if (!shown) return {};
  while (!shown->empty() && shown->back() == '\n') shown->pop_back();
  return *shown;
}

std::string TmuxPane::captured_with_sgr() {
  return command_output(tmux({"capture-pane", "-p", "-N", "-e", "-t", "0"})).value_or("");
}

TmuxPane::~TmuxPane() { command_output(tmux({"kill-server"}), false); }

std::vector<std::string> TmuxPane::tmux(std::vector<std::string> arguments) const {
  // -f /dev/null: no configuration of the person's; -u: UTF-8 whatever the locale.
  std::vector<std::string> line{"tmux", "-f", "/dev/null", "-u", "-S", socket_};
  line.insert(line.end(), arguments.begin(), arguments.end());
  return line;
}

bool TmuxPane::send_keys(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments{"send-keys", "-t", "0"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  return command_output(tmux(arguments), false).has_value();
}

bool TmuxPane::paste(const std::string& text) {
  // The "--" lets text that begins with a dash through as data. Nothing is pasted if the buffer
  // could not be set, and -d drops the buffer afterwards.
  return command_output(tmux({"set-buffer", "--", text}), false).has_value() &&
         command_output(tmux({"paste-buffer", "-d", "-t", "0"}), false).has_value();
}

PaneRows TmuxPane::rows() {
  auto captured = command_output(tmux({"capture-pane", "-p", "-N", "-t", "0"}));
  PaneRows result;
  if (!captured) return result;
  std::stringstream in(*captured);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

PaneCells TmuxPane::cells() {
  auto captured = command_output(tmux({"capture-pane", "-p", "-N", "-e", "-t", "0"}));
  return captured ? parse_captured_cells(*captured) : PaneCells{};
}

// `ready` is tried at least once, even with a zero deadline, and `last` is the very capture it
// judged. A failed capture arrives as empty rows, so `ready` must cope with that.
bool TmuxPane::wait_for(const std::function<bool(const PaneRows&)>& ready, std::chrono::milliseconds deadline,
                        PaneRows& last) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (true) {
    last = rows();
    if (ready(last)) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

PaneCells parse_captured_cells(const std::string& captured) {
  PaneCells result;
  std::vector<PaneCell> row;
  // Colours live outside the row, because a colour set on one line stays in force on the next
  // until a sequence changes it.
  int64_t foreground = kDefaultColour;
  int64_t background = kDefaultColour;
  for (size_t i = 0; i < captured.size();) {
    const auto byte = static_cast<unsigned char>(captured[i]);
    if (byte == '\n') {
      result.push_back(std::move(row));
      row.clear();
      ++i;
    } else if (byte == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
      // A sequence ends at its first byte from 0x40 to 0x7E. Those not ending in 'm' are skipped,
      // and one cut off by the end of the capture puts i past the end, which stops the loop.
      size_t end = i + 2;
      while (end < captured.size() && (captured[end] < 0x40 || captured[end] > 0x7E)) ++end;
      if (end < captured.size() && captured[end] == 'm') {
        apply_sgr(sgr_parameters(captured.substr(i + 2, end - i - 2)), foreground, background);
      }
      i = end + 1;
    } else {
      // Continuation bytes (10xxxxxx) join their lead byte, so the two bytes C3 A9 make one cell.
      // An index into a row therefore counts characters, not bytes.
      size_t length = 1;
      while (i + length < captured.size() && (static_cast<unsigned char>(captured[i + length]) & 0xC0) == 0x80) {
        ++length;
      }
      row.push_back({captured.substr(i, length), foreground, background});
      i += length;
    }
  }
  // Keeps a last line that has no newline after it.
  if (!row.empty()) result.push_back(std::move(row));
  return result;
}

}  // namespace korvanta::e2e
