/*
 * Lays out the same bytes from two sources, a snapshot or the live machine, so an array made from
 * either can be compared with one from the other.
 */
#include "frontends/text_state.h"

#include <cstring>

#include "platform/bios/video.h"

namespace korvanta {

TextState text_state(const ScreenSnapshot& snapshot) {
  TextState state{};
  state[0] = snapshot.mode;
  state[1] = snapshot.cursor.row;
  state[2] = snapshot.cursor.column;
  // Low byte first: a shape of 0x0607 stores 0x07 here and 0x06 in the next byte.
  state[3] = static_cast<uint8_t>(snapshot.cursor_shape);
  state[4] = static_cast<uint8_t>(snapshot.cursor_shape >> 8);
  std::memcpy(state.data() + kTextStateHeader, snapshot.text.data(), kTextStateBytes - kTextStateHeader);
  return state;
}

TextState text_state(const Machine& machine) {
  TextState state{};
  state[0] = current_video_mode(machine);
  const CursorPosition cursor = cursor_position(machine);
  state[1] = cursor.row;
  state[2] = cursor.column;
  const uint16_t shape = cursor_shape(machine);
  state[3] = static_cast<uint8_t>(shape);
  state[4] = static_cast<uint8_t>(shape >> 8);
  const uint32_t base = Machine::linear(text_memory_segment(machine), 0);
  // Fills the array exactly, as the length is its size less the five header bytes.
  std::memcpy(state.data() + kTextStateHeader, &machine.state().memory[base], kTextStateBytes - kTextStateHeader);
  return state;
}

}  // namespace korvanta
