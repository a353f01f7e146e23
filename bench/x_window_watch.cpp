// Watches one X window for the window-frontend latency benchmark: reads
// its pixels once, prints "ready", then reads them again and again until
// they differ and prints the wall time of the first differing read in
// microseconds since the epoch (CLOCK_REALTIME, as `date +%s%N` gives it).
// Each read of a 640x480 window on Xvfb takes about a millisecond, so the
// change is seen within about that. Gives up after 10 seconds.
// Usage: x_window_watch WINDOW_ID
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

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
  const std::vector<char> before = read_window(display, window, attributes.width, attributes.height);
  std::printf("ready\n");
  std::fflush(stdout);
  const int64_t give_up = now_us() + 10'000'000;
  while (now_us() < give_up) {
    const std::vector<char> now = read_window(display, window, attributes.width, attributes.height);
    const int64_t seen = now_us();
    if (now != before) {
      std::printf("%lld\n", static_cast<long long>(seen));
      return 0;
    }
  }
  std::fprintf(stderr, "x_window_watch: the window did not change\n");
  return 1;
}
