#include "platform/keyboard.h"

#include <atomic>

#include "platform/clock.h"

namespace korvanta {
namespace {

uint16_t next_slot(uint16_t offset) {
  offset = static_cast<uint16_t>(offset + 2);
  return offset >= kBdaKeyboardBufferEnd ? kBdaKeyboardBufferStart : offset;
}

// The head and tail words are written by different processes; atomic_ref
// keeps each access whole and ordered against the slot it guards.
std::atomic_ref<uint16_t> bda_word(Machine& machine, uint16_t offset) {
  auto* cell = reinterpret_cast<uint16_t*>(&machine.state().memory[kBiosDataArray + offset]);
  return std::atomic_ref<uint16_t>(*cell);
}

}  // namespace

bool Keyboard::push(KeyStroke key) {
  auto tail = bda_word(machine_, kBdaKeyboardTail);
  auto head = bda_word(machine_, kBdaKeyboardHead);
  uint16_t at = tail.load(std::memory_order_relaxed);
  uint16_t after = next_slot(at);
  if (after == head.load(std::memory_order_acquire)) return false;
  machine_.set_bda16(at, key.word());
  tail.store(after, std::memory_order_release);
  notify();
  return true;
}

std::optional<KeyStroke> Keyboard::peek() const {
  auto& self = const_cast<Machine&>(machine_);
  uint16_t head = bda_word(self, kBdaKeyboardHead).load(std::memory_order_relaxed);
  uint16_t tail = bda_word(self, kBdaKeyboardTail).load(std::memory_order_acquire);
  if (head == tail) return std::nullopt;
  uint16_t word = machine_.bda16(head);
  return KeyStroke{static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
}

std::optional<KeyStroke> Keyboard::pop() {
  auto key = peek();
  if (key) {
    auto head = bda_word(machine_, kBdaKeyboardHead);
    head.store(next_slot(head.load(std::memory_order_relaxed)), std::memory_order_release);
  }
  return key;
}

void Keyboard::flush() {
  while (pop()) {
  }
}

// The frontend thread sets the shift flags while the program reads them.
uint8_t Keyboard::shift_flags() const {
  return std::atomic_ref<uint8_t>(machine_.state().memory[kBiosDataArray + kBdaShiftFlags])
      .load(std::memory_order_relaxed);
}

void Keyboard::set_shift_flags(uint8_t flags) {
  std::atomic_ref<uint8_t>(machine_.state().memory[kBiosDataArray + kBdaShiftFlags])
      .store(flags, std::memory_order_relaxed);
}

void Keyboard::post_break(uint8_t vector) {
  machine_.state().keyboard.pending_break.store(vector);
  notify();
}

uint8_t Keyboard::take_break() { return machine_.state().keyboard.pending_break.exchange(0); }

void Keyboard::notify() { raise_shared_signal(machine_.state().keyboard.changed); }

void Keyboard::wait_for_key(int64_t deadline_host_ns) {
  SharedSignal& signal = machine_.state().keyboard.changed;
  // A break key raises the signal itself, so a new one wakes the wait; one
  // that is still pending must not, or a program that never takes it spins.
  const uint32_t seen = shared_signal_sequence(signal);
  if (!empty()) return;
  // An early return (a signal to the thread) is one more poll for the caller.
  wait_shared_signal(signal, seen, deadline_host_ns);
}

void KeyPollThrottle::on_empty_poll() {
  Clock clock(machine_);
  uint64_t tick = clock.bios_ticks();
  if (tick != tick_) {
    tick_ = tick;
    empty_polls_ = 0;
  }
  if (++empty_polls_ <= kFreeEmptyPollsPerTick) return;
  uint64_t next_tick_pit = (tick + 1) * kPitTicksPerBiosTick;
  if (clock.is_virtual()) {
    clock.wait_until_pit(next_tick_pit);
  } else {
    Keyboard(machine_).wait_for_key(clock.host_ns_for_pit(next_tick_pit));
  }
}

}  // namespace korvanta
