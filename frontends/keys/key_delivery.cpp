/*
 * Passes decoded events on to the BIOS keyboard, splitting each into a keystroke to store and
 * shift flags to hold, and reads the two inputs beside it: the console's shift state and the tty's
 * bytes.
 */
#include "frontends/keys/key_delivery.h"

#include <sys/ioctl.h>

namespace korvanta {
namespace {

constexpr char kLinuxShiftState = 6;

}  // namespace

void deliver_key(Keyboard& keyboard, const DecodedKey& key, ModifierSource source) {
  HostKeyEvent event;
  if (source != ModifierSource::kLinuxConsole) event.held_flags = key.shift_flags & kHeldShiftFlags;
  // Ctrl-Break stores 0000h; a key without a BIOS word is never decoded.
  const bool stores =
      !key.modifier_only && key.kind != KeyEventKind::kRelease && (key.key.word() != 0 || key.break_vector != 0);
  if (stores) {
    event.key = key.key;
    event.break_vector = key.break_vector;
  }
  // On the Linux console a release has neither part and is not passed on.
  if (event.key || event.held_flags) keyboard.type(event);
}

uint8_t shift_flags_from_linux_state(uint8_t state) {
  uint8_t flags = 0;
  if (state & 0x10) flags |= kShiftLeft;
  if (state & 0x20) flags |= kShiftRight;
  // Without a side bit, Shift counts as the left one: 01h and 11h both give kShiftLeft.
  if ((state & 0x01) && !(state & 0x30)) flags |= kShiftLeft;
  if (state & 0x04) flags |= kShiftCtrl;
  if (state & 0x08) flags |= kShiftAlt;
  return flags;
}

std::optional<uint8_t> read_linux_shift_state(int fd) {
  // The same byte carries the subcode in and the shift state out.
  char request = kLinuxShiftState;
  if (ioctl(fd, TIOCLINUX, &request) != 0) return std::nullopt;
  return static_cast<uint8_t>(request);
}

std::optional<uint8_t> TtyKeySource::next(int timeout_ms) {
  if (at_ < typed_ahead_.size()) return static_cast<uint8_t>(typed_ahead_[at_++]);
  return tty_.next(timeout_ms);
}

}  // namespace korvanta
