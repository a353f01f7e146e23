// Where the key decoder gets its bytes: the terminal, or a string in a test.
// A source tells "no byte within the timeout" apart from a byte, which is
// all the decoder needs to tell a lone Escape from the start of a sequence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvanta {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next input byte, or nullopt when none arrives within `timeout_ms`
  // (0: only a byte already there; negative: wait as long as it takes).
  virtual std::optional<uint8_t> next(int timeout_ms) = 0;
  // True once no byte can ever arrive again (end of input or a read error).
  virtual bool at_end() const = 0;
};

// Bytes from memory, for tests and the fuzzer. The bytes of one burst
// arrive together; between two bursts the user pauses for longer than any
// timeout, so the first read at a burst's end finds nothing.
class StringByteSource : public ByteSource {
 public:
  explicit StringByteSource(std::string_view bytes) : bursts_{std::string(bytes)} {}
  explicit StringByteSource(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {}

  std::optional<uint8_t> next(int timeout_ms) override;
  bool at_end() const override;

 private:
  std::vector<std::string> bursts_;
  size_t burst_ = 0;
  size_t offset_ = 0;
};

// Bytes from a file descriptor (the tty), read with poll(2) and read(2) in
// blocks. Does not own the descriptor. A signal that interrupts the wait
// counts as "nothing arrived", so the caller can react to it (a resize).
class FdByteSource : public ByteSource {
 public:
  explicit FdByteSource(int fd) : fd_(fd) {}

  std::optional<uint8_t> next(int timeout_ms) override;
  bool at_end() const override { return at_end_ && begin_ == end_; }

 private:
  static constexpr size_t kBufferBytes = 256;

  int fd_;
  std::array<uint8_t, kBufferBytes> buffer_{};
  size_t begin_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
};

}  // namespace korvanta
