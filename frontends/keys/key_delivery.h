// Moves the key decoder's events into the BIOS keyboard: the keystroke into
// the buffer (or, while it is full, to wait for room there, in order), the
// break key to its vector, and Ctrl, Alt and Shift into the shift flags at
// 0040:0017 from whichever source tells them best.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "frontends/keys/byte_source.h"
#include "frontends/keys/key_decoder.h"
#include "platform/bios/keyboard.h"

namespace korvanta {

enum class ModifierSource : uint8_t {
  kKeyEvents,     // the modifiers a key event came with; nothing tells a release
  kKittyEvents,   // press and release of the modifier keys themselves
  kLinuxConsole,  // the console's own shift state, read with ioctl
};

// Stores `key` for the running program: a press or repeat is typed (it
// waits while the buffer is full, its release and the modifiers' events
// behind it), a break key posted to its vector with its word; the shift
// flags follow the event unless the console tells them.
void deliver_key(Keyboard& keyboard, const DecodedKey& key, ModifierSource source);

// The shift flags of the Linux console's shift state byte (TIOCLINUX
// subcode 6): bit 0 Shift, 2 Ctrl, 3 Alt, 4 left and 5 right Shift.
uint8_t shift_flags_from_linux_state(uint8_t state);
// The console's shift state now; nullopt when `fd` is no Linux console.
std::optional<uint8_t> read_linux_shift_state(int fd);

// The tty's bytes for the decoder, after the keys typed while the frontend
// waited for the terminal's answers at start.
class TtyKeySource : public ByteSource {
 public:
  TtyKeySource(std::string typed_ahead, int fd) : typed_ahead_(std::move(typed_ahead)), tty_(fd) {}
  std::optional<uint8_t> next(int timeout_ms) override;
  bool at_end() const override { return at_ >= typed_ahead_.size() && tty_.at_end(); }

 private:
  std::string typed_ahead_;
  size_t at_ = 0;
  FdByteSource tty_;
};

}  // namespace korvanta
