/*
 * Hands out input bytes one at a time, from memory or from a descriptor. A pause, a signal and the
 * end of input all come back as nullopt, so a reader asks at_end() to tell the end from a pause.
 */
#include "frontends/keys/byte_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace korvanta {

// Bursts "a" and "b" read as a, nothing, b, nothing.
std::optional<uint8_t> StringByteSource::next(int /*timeout_ms*/) {
  if (burst_ >= bursts_.size()) return std::nullopt;
  if (offset_ < bursts_[burst_].size()) {
    return static_cast<uint8_t>(bursts_[burst_][offset_++]);
  }
  // The pause after a burst: this read waits in vain, the next one gets the
  // following burst.
  ++burst_;
  offset_ = 0;
  return std::nullopt;
}

// Empty bursts still to come do not count as input.
bool StringByteSource::at_end() const {
  if (burst_ < bursts_.size() && offset_ < bursts_[burst_].size()) return false;
  for (size_t i = burst_ + 1; i < bursts_.size(); ++i) {
    if (!bursts_[i].empty()) return false;
  }
  return true;
}

std::optional<uint8_t> FdByteSource::next(int timeout_ms) {
  // Buffered bytes go out first, without a poll.
  if (begin_ < end_) return buffer_[begin_++];
  if (at_end_) return std::nullopt;
  pollfd request{fd_, POLLIN, 0};
  int ready = poll(&request, 1, timeout_ms);
  if (ready <= 0) {
    if (ready < 0 && errno != EINTR && errno != EAGAIN) at_end_ = true;
    return std::nullopt;
  }
  // A hangup is left to read(), which may still find bytes.
  if ((request.revents & POLLNVAL) != 0) {
    at_end_ = true;
    return std::nullopt;
  }
  ssize_t got = read(fd_, buffer_.data(), buffer_.size());
  if (got <= 0) {
    if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) at_end_ = true;
    return std::nullopt;
  }
  begin_ = 0;
  end_ = static_cast<size_t>(got);
  return buffer_[begin_++];
}

}  // namespace korvanta
