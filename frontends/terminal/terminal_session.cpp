/*
 * Puts the tty into raw mode and the alternate screen, finds out what it can do, and carries that
 * knowledge across an exec in an environment variable. open() calls take_over() when the marker
 * decodes and holds this process's pid, and set_up() otherwise. Both fill features_, arm the
 * restore with the settings from before the frontend, and derive the enter and leave bytes from
 * the same features_, so that what is set up is also undone. end() runs the restore and drops the
 * marker.
 */
#include "frontends/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "frontends/terminal/terminal_probe.h"
#include "frontends/terminal/terminal_restore.h"
#include "frontends/terminal/terminfo_check.h"

namespace korvanta {
namespace {

// Every terminal answers the device attributes at once; one that does not
// answer within this time is taken to have none of the optional features.
constexpr int kProbeTimeoutMs = 2000;
// The caught stderr lives above the descriptors programs use.
constexpr int kFirstSpareFd = 10;
// TIOCLINUX subcode 6: the Linux console's shift state.
constexpr char kLinuxShiftState = 6;

// Each letter here needs its case in feature_flag(): encode_terminal_marker() dereferences the
// result without a null check. A feature without a letter is lost across an exec.
constexpr std::string_view kMarkerFeatureLetters = "tplkmgsn";

// With ICRNL off Enter arrives as a carriage return, and with IXON off Ctrl-S and Ctrl-Q arrive as
// bytes. With OPOST off a newline no longer returns to the first column, so output has to place
// the cursor itself.
termios raw_settings(const termios& original) {
  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// The ioctl serves as the test, since other ttys reject it. The kernel reads the subcode from
// `request` and overwrites it with the shift state, so it has to be a writable variable; the state
// is not used here.
bool is_linux_console(int fd) {
  char request = kLinuxShiftState;
  return ioctl(fd, TIOCLINUX, &request) == 0;
}

// Compares st_rdev, the device a node stands for, which says something only for device files. The
// callers' isatty checks make sure of that.
bool same_device(int a, int b) {
  struct stat first {
  }, second{};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_rdev == second.st_rdev;
}

// Lines on stderr would land in the middle of the screen; they go to a
// memory file instead, shown when the terminal is restored. Returns the
// real stderr, or -1 when stderr is not this terminal.
int catch_stderr(int output_fd) {
  if (isatty(STDERR_FILENO) != 1 || !same_device(STDERR_FILENO, output_fd)) return -1;
  const int caught = memfd_create("korvanta-stderr", 0);
  if (caught < 0) return -1;
  // F_DUPFD picks the lowest free descriptor from kFirstSpareFd up and leaves close-on-exec off,
  // so the real stderr stays open across an exec and take_over() can find it by its number.
  const int real = fcntl(STDERR_FILENO, F_DUPFD, kFirstSpareFd);
  if (real < 0 || dup2(caught, STDERR_FILENO) < 0) {
    if (real >= 0) close(real);
    close(caught);
    return -1;
  }
  close(caught);
  return real;
}

// Wall-clock changes do not move this clock, so they cannot stretch or cut short the deadline in
// probe().
int64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

// Only the low four bits count, so the encoder can pass a whole byte for its second digit: 0x5a
// gives '5' from 0x5a >> 4 and 'a' from 0x5a itself.
char hex_digit(int value) { return "0123456789abcdef"[value & 15]; }

int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

std::optional<int> parse_int(std::string_view text) {
  // Nine characters, a sign included, reach 999999999 at most, which fits an int, so the loop
  // below cannot overflow.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  size_t at = text.front() == '-' ? 1 : 0;
  if (at == text.size()) return std::nullopt;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    value = value * 10 + (text[at] - '0');
  }
  return text.front() == '-' ? -value : value;
}

// Returns a pointer into `features`, so that encoding and decoding share one mapping. Null marks
// an unknown letter, which makes the decoder refuse the whole marker.
bool* feature_flag(TerminalFeatures& features, char letter) {
  switch (letter) {
    case 't':
      return &features.true_colour;
    case 'p':
      return &features.palette_256;
    case 'l':
      return &features.linux_console;
    case 'k':
      return &features.kitty_keyboard;
    case 'm':
      return &features.modify_other_keys;
    case 'g':
      return &features.kitty_graphics;
    case 's':
      return &features.sixel;
    case 'n':
      return &features.no_colour;
    default:
      return nullptr;
  }
}

}  // namespace

std::string terminal_enter_bytes(const TerminalFeatures& features) {
  std::string bytes = "\x1b[?1049h";  // the alternate screen; the kitty stack is per screen
  if (features.kitty_keyboard) bytes += "\x1b[>" + std::to_string(kKittyKeyboardFlags) + "u";
  if (features.modify_other_keys) bytes += "\x1b[>4;2m";
  bytes += "\x1b[?7l\x1b[?25l";  // no autowrap, no cursor until the screen places it
  return bytes;
}

std::string terminal_leave_bytes(const TerminalFeatures& features) {
  // First end whatever a frame cut short left open (a sixel or kitty string,
  // a synchronised update).
  std::string bytes = "\x1b\\\x1b[?2026l\x1b[0m";
  // q=2 keeps the terminal from answering the deletion; an answer would arrive as input for
  // whatever reads the tty next.
  if (features.kitty_graphics) bytes += "\x1b_Ga=d,d=A,q=2\x1b\\";
  if (features.kitty_keyboard) bytes += "\x1b[<u";
  if (features.modify_other_keys) bytes += "\x1b[>4m";
  // The console has no alternate screen: it is cleared instead.
  if (features.linux_console) bytes += "\x1b[H\x1b[2J";
  // Leaving the alternate screen comes last: the kitty flags were pushed on that screen's own
  // stack and have to be popped while it is still shown.
  bytes += "\x1b[?7h\x1b[?25h\x1b[?1049l";
  return bytes;
}

PictureProtocol picture_protocol(const TerminalFeatures& features) {
  if (features.kitty_graphics) return PictureProtocol::kKitty;
  if (features.sixel) return PictureProtocol::kSixel;
  return PictureProtocol::kHalfBlocks;
}

// The form is pid:letters:stderr:settings. Process 4242 with true colour and the kitty keyboard,
// its real stderr on 10, gives "4242:tk:10:" and then two hex digits for each byte of the termios.
std::string encode_terminal_marker(const TerminalMarker& marker) {
  std::string text = std::to_string(marker.pid) + ":";
  TerminalFeatures features = marker.features;
  for (char letter : kMarkerFeatureLetters) {
    if (*feature_flag(features, letter)) text += letter;
  }
  text += ":" + std::to_string(marker.real_stderr_fd) + ":";
  const auto* bytes = reinterpret_cast<const unsigned char*>(&marker.original);
  for (size_t i = 0; i < sizeof marker.original; ++i) {
    text += hex_digit(bytes[i] >> 4);
    text += hex_digit(bytes[i]);
  }
  return text;
}

std::optional<TerminalMarker> decode_terminal_marker(std::string_view text) {
  std::string_view parts[4];
  for (int i = 0; i < 3; ++i) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    parts[i] = text.substr(0, colon);
    text.remove_prefix(colon + 1);
  }
  parts[3] = text;
  TerminalMarker marker;
  auto pid = parse_int(parts[0]);
  auto stderr_fd = parse_int(parts[2]);
  // A descriptor of -1 is valid and means that stderr was not caught.
  if (!pid || *pid <= 0 || !stderr_fd || *stderr_fd < -1) return std::nullopt;
  marker.pid = *pid;
  marker.real_stderr_fd = *stderr_fd;
  for (char letter : parts[1]) {
    bool* flag = feature_flag(marker.features, letter);
    if (flag == nullptr) return std::nullopt;
    *flag = true;
  }
  // Checked before the loop, which reads digits 2i and 2i+1 unconditionally. It also refuses a
  // marker from an image whose termios has another size.
  if (parts[3].size() != 2 * sizeof marker.original) return std::nullopt;
  auto* bytes = reinterpret_cast<unsigned char*>(&marker.original);
  for (size_t i = 0; i < sizeof marker.original; ++i) {
    const int high = hex_value(parts[3][2 * i]);
    const int low = hex_value(parts[3][2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<unsigned char>(high << 4 | low);
  }
  return marker;
}

bool write_to_terminal(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      // A non-blocking descriptor whose buffer is full: wait without a limit until it takes bytes
      // again.
      if (errno == EAGAIN) {
        pollfd wait{fd, POLLOUT, 0};
        poll(&wait, 1, -1);
        continue;
      }
      return false;
    }
    // A write may take only a part: after 4 of 10 bytes the next round sends the other 6.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::unique_ptr<TerminalSession> TerminalSession::open(int input_fd, int output_fd, std::string& error) {
  std::unique_ptr<TerminalSession> session(new TerminalSession(input_fd, output_fd));
  const char* text = std::getenv(kTerminalMarkerVariable);
  std::optional<TerminalMarker> marker = text != nullptr ? decode_terminal_marker(text) : std::nullopt;
  // The pid tells an exec of this very process from a program that merely
  // inherited the variable.
  const bool ok = marker && marker->pid == getpid() ? session->take_over(*marker, error) : session->set_up(error);
  if (!ok) return nullptr;
  return session;
}

bool TerminalSession::set_up(std::string& error) {
  termios original{};
  // Checked before anything is changed, so a failure here leaves nothing to undo.
  if (tcgetattr(input_fd_, &original) != 0 || isatty(output_fd_) != 1) {
    error = "the terminal frontend needs a terminal on stdin and stdout";
    return false;
  }
  const termios running = raw_settings(original);
  const int real_stderr = catch_stderr(output_fd_);
  // Armed before the settings change, so a signal that arrives during the change already finds the
  // original ones saved.
  arm_terminal_restore({input_fd_, output_fd_, original, running, real_stderr});
  if (tcsetattr(input_fd_, TCSANOW, &running) != 0) {
    restore_terminal();
    error = std::string("cannot set the terminal up: ") + std::strerror(errno);
    return false;
  }
  const char* term = std::getenv("TERM");
  const std::string_view term_name = term == nullptr ? std::string_view() : std::string_view(term);
  const ColourDepth offered = colour_depth_from(
      std::getenv("COLORTERM"), terminal_colour_count(term_name, [](const char* name) { return std::getenv(name); }),
      term_name);
  features_.true_colour = offered == ColourDepth::kTrueColour;
  features_.palette_256 = offered == ColourDepth::k256;
  // Has to be known before probe(), which asks the Linux console nothing.
  features_.linux_console = is_linux_console(input_fd_);
  probe();
  // NO_COLOR: the pictures too are drawn without colour, in half-blocks.
  features_.no_colour = no_colour_from(std::getenv("NO_COLOR"));
  // Has to follow probe(), which assigns both picture flags and would turn them on again.
  if (features_.no_colour) features_.kitty_graphics = features_.sixel = false;
  // Where the kitty protocol is missing, xterm's modifyOtherKeys still tells
  // Ctrl and Alt with more keys; the Linux console knows neither.
  features_.modify_other_keys = !features_.kitty_keyboard && !features_.linux_console;
  // features_ is final from here on; the enter bytes, the leave bytes and the marker all have to
  // describe the same set.
  const std::string enter = terminal_enter_bytes(features_);
  set_terminal_restore_bytes(terminal_leave_bytes(features_), enter);
  write_to_terminal(output_fd_, enter);
  const TerminalMarker marker{static_cast<int>(getpid()), features_, real_stderr, original};
  // The marker holds the settings from before raw mode, because a new image that asks the tty
  // would get the raw ones.
  setenv(kTerminalMarkerVariable, encode_terminal_marker(marker).c_str(), 1);
  return true;
}

// The device attributes reply ends the wait, so a terminal that ignores the other questions does
// not cost the full timeout. On a timeout, end of input or a read error, whatever was parsed so
// far counts.
void TerminalSession::probe() {
  if (features_.linux_console) return;
  // In a multiplexer's pane pictures are drawn with sixel or half-blocks.
  const std::string questions = probe_questions(under_terminal_multiplexer(std::getenv("TMUX"), std::getenv("TERM")));
  if (!write_to_terminal(output_fd_, questions)) return;
  ProbeReplyParser parser;
  const int64_t deadline = monotonic_ms() + kProbeTimeoutMs;
  while (!parser.replies().device_attributes) {
    // Worked out afresh each round, so interruptions and replies in small pieces do not extend the
    // wait: after 500 ms, 1500 are left.
    const int64_t left = deadline - monotonic_ms();
    if (left <= 0) break;
    pollfd wait{input_fd_, POLLIN, 0};
    const int ready = poll(&wait, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t got = read(input_fd_, buffer, sizeof buffer);
    if (got <= 0) break;
    parser.feed(std::string_view(buffer, static_cast<size_t>(got)));
  }
  typed_ahead_ = parser.take_typed_ahead();
  // Any reported flags, even 0, prove that the protocol is there; only a missing reply means it is
  // not.
  features_.kitty_keyboard = parser.replies().kitty_keyboard_flags.has_value();
  features_.kitty_graphics = parser.replies().kitty_graphics;
  features_.sixel = parser.replies().sixel;
}

bool TerminalSession::take_over(const TerminalMarker& marker, std::string& error) {
  termios running{};
  if (tcgetattr(input_fd_, &running) != 0) {
    error = "the terminal frontend needs a terminal on stdin and stdout";
    return false;
  }
  // F_GETFD fails on a closed descriptor; the restore then treats stderr as not caught.
  const int real_stderr =
      marker.real_stderr_fd >= 0 && fcntl(marker.real_stderr_fd, F_GETFD) >= 0 ? marker.real_stderr_fd : -1;
  features_ = marker.features;
  taken_over_ = true;
  // The exec dropped the handlers and memory of the earlier image, so the restore is armed anew.
  // `running` is what the tty has now, while marker.original is what it goes back to.
  arm_terminal_restore({input_fd_, output_fd_, marker.original, running, real_stderr});
  set_terminal_restore_bytes(terminal_leave_bytes(features_), terminal_enter_bytes(features_));
  // The image before the exec may have been cut off inside a string.
  write_to_terminal(output_fd_, "\x1b\\\x1b[?25l");
  return true;
}

TerminalGeometry TerminalSession::geometry() const {
  winsize size{};
  // Some ttys report a size of zero, which counts as unknown like a failed call. Pixel sizes of
  // zero are passed on as they are.
  if (ioctl(output_fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
  return {{size.ws_col, size.ws_row}, size.ws_xpixel, size.ws_ypixel};
}

void TerminalSession::end(std::string_view epilogue) {
  restore_terminal(epilogue);
  // The pid would still match after a later exec of this process, and open() would then take over
  // a terminal that is no longer set up.
  unsetenv(kTerminalMarkerVariable);
}

}  // namespace korvanta
