// Watches one X window for the window-frontend latency benchmark. Reads its
// pixels again and again from the start and prints "ready" after the first
// read. The script then writes the key's send time on stdin (microseconds
// since the epoch, CLOCK_REALTIME, as `date +%s%N` gives it), taken just
// before it sends the key, and the watcher prints the time at which the
// first read after the send came back with a look of the window that no read
// before the send had shown. The looks before the send are the window at
// rest: the cursor's and the characters' blink phases, the end of the
// previous screen's drawing; so a change before the key, or a blink after
// it, is never taken for the key's answer, and the figure is never negative.
// The script lets the watcher read for longer than one whole blink cycle
// before it sends the key. Each read of a 640x480 window on Xvfb takes about
// a millisecond, so the change is seen within about that. Gives up 10
// seconds after the send.
// Usage: x_window_watch WINDOW_ID
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

// More looks than the blink phases and one screen's drawing give: the
// window is not at rest.
constexpr std::size_t kMaxLooks = 32;
constexpr int64_t kGiveUpUs = 10'000'000;
// At rest every look lasts a blink phase (8 frames, 133 ms) and comes back,
// so reading now and then finds them all; the wait ends when the send time
// comes, and from then on the window is read without a pause.
constexpr int kRestReadIntervalMs = 5;

int64_t now_us() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

std::vector<char> read_window(Display* display, Window window, int width, int height) {
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<char> pixels(image->data, image->data + static_cast<std::size_t>(image->bytes_per_line) * height);
  XDestroyImage(image);
  return pixels;
}

// The send time once its whole line has come on stdin.
class SendTime {
 public:
  // Waits at most `wait_ms` for input; false when stdin ended or its line
  // held no time.
  bool poll_input(int wait_ms) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, wait_ms) <= 0) return true;
    char buffer[64];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) return false;
    line_.append(buffer, static_cast<std::size_t>(got));
    if (line_.find('\n') == std::string::npos) return line_.size() < 32;
    char* parsed_end = nullptr;
    const long long value = std::strtoll(line_.c_str(), &parsed_end, 10);
    if (parsed_end == line_.c_str() || value <= 0) return false;
    sent_us_ = value;
    return true;
  }
  std::optional<int64_t> sent_us() const { return sent_us_; }

 private:
  std::string line_;
  std::optional<int64_t> sent_us_;
};

// Every distinct look the window showed, and which one each read saw.
class Looks {
 public:
  // The look `pixels` is, added when new; none when there are too many.
  std::optional<std::size_t> find_or_add(std::vector<char> pixels) {
    if (!looks_.empty() && pixels == looks_[last_]) return last_;
    for (std::size_t i = 0; i < looks_.size(); ++i) {
      if (pixels == looks_[i]) return last_ = i;
    }
    if (looks_.size() == kMaxLooks) return std::nullopt;
    looks_.push_back(std::move(pixels));
    return last_ = looks_.size() - 1;
  }

 private:
  std::vector<std::vector<char>> looks_;
  std::size_t last_ = 0;
};

struct Read {
  int64_t back_us;
  std::size_t look;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x_window_watch WINDOW_ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_window_watch: no display\n");
    return 1;
  }
  const auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return 1;

  Looks looks;
  std::vector<Read> reads;
  SendTime send;
  std::vector<bool> at_rest;  // per look: shown by a read before the send
  std::size_t checked = 0;    // reads before this one are no answer
  for (;;) {
    std::vector<char> pixels = read_window(display, window, attributes.width, attributes.height);
    const int64_t back = now_us();
    if (pixels.empty()) {
      std::fprintf(stderr, "x_window_watch: the window cannot be read\n");
      return 1;
    }
    const std::optional<std::size_t> look = looks.find_or_add(std::move(pixels));
    if (!look) {
      std::fprintf(stderr, "x_window_watch: the window does not come to rest\n");
      return 1;
    }
    reads.push_back({back, *look});
    if (reads.size() == 1) {
      std::printf("ready\n");
      std::fflush(stdout);
    }
    if (!send.sent_us()) {
      if (!send.poll_input(kRestReadIntervalMs)) {
        std::fprintf(stderr, "x_window_watch: no send time on stdin\n");
        return 1;
      }
      if (!send.sent_us()) continue;
      const int64_t sent = *send.sent_us();
      if (reads.front().back_us >= sent) {
        std::fprintf(stderr, "x_window_watch: the send time is before the first read\n");
        return 1;
      }
      for (; checked < reads.size() && reads[checked].back_us < sent; ++checked) {
        if (at_rest.size() <= reads[checked].look) at_rest.resize(reads[checked].look + 1);
        at_rest[reads[checked].look] = true;
      }
    }
    for (; checked < reads.size(); ++checked) {
      const std::size_t seen = reads[checked].look;
      if (seen >= at_rest.size() || !at_rest[seen]) {
        std::printf("%lld\n", static_cast<long long>(reads[checked].back_us));
        return 0;
      }
    }
    if (back > *send.sent_us() + kGiveUpUs) break;
  }
  std::fprintf(stderr, "x_window_watch: the window did not change\n");
  return 1;
}
