#include "platform/bios/keyboard.h"

#include <atomic>

#include "platform/machine/clock.h"
#include "platform/machine/shared_lock.h"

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

bool buffer_full(Machine& machine) {
  const uint16_t tail = bda_word(machine, kBdaKeyboardTail).load(std::memory_order_relaxed);
  return next_slot(tail) == bda_word(machine, kBdaKeyboardHead).load(std::memory_order_acquire);
}

// Stores a keystroke in a buffer with room; the caller has looked.
void store(Machine& machine, uint16_t word) {
  auto tail = bda_word(machine, kBdaKeyboardTail);
  const uint16_t at = tail.load(std::memory_order_relaxed);
  machine.set_bda16(at, word);
  tail.store(next_slot(at), std::memory_order_release);
}

}  // namespace

bool Keyboard::push(KeyStroke key) {
  if (buffer_full(machine_)) return false;
  store(machine_, key.word());
  notify();
  return true;
}

bool Keyboard::deliver_now(const WaitingKey& event) {
  const bool stores = (event.parts & kWaitingKeyStores) != 0;
  if (stores && buffer_full(machine_)) return false;
  if ((event.parts & kWaitingKeySetsFlags) != 0) {
    set_shift_flags(static_cast<uint8_t>((shift_flags() & ~kHeldShiftFlags) | (event.held_flags & kHeldShiftFlags)));
  }
  if (stores) {
    store(machine_, event.word);
    notify();
  }
  if (event.break_vector != 0) post_break(event.break_vector);
  return true;
}

bool Keyboard::type(const HostKeyEvent& event) {
  KeyboardSignal& keys = machine_.state().keyboard;
  const WaitingKey entry{
      event.key ? event.key->word() : uint16_t{0}, event.held_flags.value_or(0),
      static_cast<uint8_t>((event.key ? kWaitingKeyStores : 0) | (event.held_flags ? kWaitingKeySetsFlags : 0)),
      event.key ? event.break_vector : uint8_t{0}};
  SharedLockGuard guard(keys.waiting_lock);
  const uint32_t count = keys.waiting_count.load(std::memory_order_relaxed);
  if (count == 0 && deliver_now(entry)) return true;
  WaitingKey* last = count == 0 ? nullptr : &keys.waiting[(keys.waiting_head + count - 1) % kWaitingKeyCapacity];
  if (entry.parts == kWaitingKeySetsFlags && last != nullptr && last->parts == kWaitingKeySetsFlags) {
    *last = entry;  // its flags are the ones that count
    return true;
  }
  if (count == kWaitingKeyCapacity) return false;
  keys.waiting[(keys.waiting_head + count) % kWaitingKeyCapacity] = entry;
  keys.waiting_count.store(count + 1, std::memory_order_relaxed);
  // The program may have emptied the buffer since the look: either it sees
  // the new count after its take, or this sees the room it made.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  move_waiting_keys();
  return true;
}

void Keyboard::move_waiting_keys() {
  KeyboardSignal& keys = machine_.state().keyboard;
  uint32_t count = keys.waiting_count.load(std::memory_order_relaxed);
  while (count > 0) {
    if (!deliver_now(keys.waiting[keys.waiting_head])) break;
    keys.waiting_head = (keys.waiting_head + 1) % kWaitingKeyCapacity;
    keys.waiting_count.store(--count, std::memory_order_relaxed);
  }
}

uint32_t Keyboard::waiting_keys() const {
  return machine_.state().keyboard.waiting_count.load(std::memory_order_relaxed);
}

std::optional<KeyStroke> Keyboard::peek() const {
  auto& self = const_cast<Machine&>(machine_);
  uint16_t head = bda_word(self, kBdaKeyboardHead).load(std::memory_order_relaxed);
  uint16_t tail = bda_word(self, kBdaKeyboardTail).load(std::memory_order_acquire);
  if (head == tail) return std::nullopt;
  uint16_t word = machine_.bda16(head);
  return KeyStroke{static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
}

std::optional<KeyStroke> Keyboard::take() {
  auto key = peek();
  if (key) {
    auto head = bda_word(machine_, kBdaKeyboardHead);
    head.store(next_slot(head.load(std::memory_order_relaxed)), std::memory_order_release);
  }
  return key;
}

std::optional<KeyStroke> Keyboard::pop() {
  auto key = take();
  if (key) {
    // Pairs with the fence in type(): a key that came meanwhile is moved
    // either there or here.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (waiting_keys() != 0) {
      SharedLockGuard guard(machine_.state().keyboard.waiting_lock);
      move_waiting_keys();
    }
  }
  return key;
}

void Keyboard::flush() {
  while (take()) {
  }
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (waiting_keys() != 0) {
    SharedLockGuard guard(machine_.state().keyboard.waiting_lock);
    move_waiting_keys();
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
