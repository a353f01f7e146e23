// The machine as it lies in the shared mapping. Every program of a session
// (the first one, the interpreter it starts, the module it hands over to)
// maps this one structure, so it holds plain data, atomics and the
// lock-free signals and locks of platform/machine/shared_signal.h and shared_lock.h:
// no pointers, no host handles, and nothing a process that dies can leave
// locked for the others (no process-shared pthread mutex or condition).
//
// Who writes what, and how a frontend reads it without tearing:
// - The screen (text memory at B000h/B800h, the BIOS data area's mode,
//   cursor and cursor shape, the VGA planes, attribute palette, border and
//   colour table) is written only by the running program's thread, and each
//   operation that writes it is one ScreenWrite (platform/bios/screen_write.h):
//   `screen_writes` is odd while it writes and moves to the next even value
//   when it has finished, and the machine is marked changed then. A frontend
//   thread of any process copies the screen with take_screen_snapshot
//   (platform/machine/screen_snapshot.h), which retries until no write overlapped
//   its copy: a sequence lock whose writer side is the program.
// - The keyboard buffer's head and tail words and the shift flags are
//   atomics (one producer, the frontend; one consumer, the program). Host
//   keys that wait for room in the buffer are changed only under
//   `keyboard.waiting_lock`, and so is the buffer's tail while any wait.
// - The tone queue is changed only under `tones.lock`, whose holder may
//   die without wedging the others.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/dos/carried_files.h"
#include "platform/dos/dos_state.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/shared_lock.h"
#include "platform/machine/shared_signal.h"
#include "platform/pc_constants.h"

namespace korvanta {

inline constexpr uint32_t kMachineMagic = 0x4B4F5256;  // "KORV"
inline constexpr uint32_t kMachineLayoutVersion = 4;

struct VgaState {
  uint8_t planes[kPlaneCount][kPlaneBytes];
  uint8_t colour_table[256][3];   // 6-bit red, green, blue
  uint8_t attribute_palette[16];  // colour number -> colour table entry
  uint8_t border;
  uint8_t sequencer_index;
  uint8_t map_mask;
  uint8_t dac_read_index;
  uint8_t dac_write_index;
  uint8_t dac_read_component;  // 0, 1, 2: which of red, green, blue comes next
  uint8_t dac_write_component;
  uint8_t dac_write_latch[3];
};

struct ClockState {
  ClockMode mode;
  int64_t real_origin_ns;  // CLOCK_MONOTONIC when the machine was made
  std::atomic<uint64_t> virtual_pit_ticks;
};

inline constexpr int kToneQueueCapacity = 32;

struct ToneEntry {
  uint16_t divisor;  // 0: a silence
  uint32_t duration_sound_ticks;
};

struct ToneQueueState {
  SharedLock lock;       // guards everything below
  SharedSignal changed;  // raised when an entry is queued or played out
  ToneEntry entries[kToneQueueCapacity];
  uint32_t head;
  uint32_t count;
  uint64_t head_start_pit;  // when the entry at head began to sound
  uint64_t entries_played;
  uint16_t speaker_divisor;  // what the speaker does now; 0 off
};

// A host key event that waits for room in the BIOS keyboard buffer.
struct WaitingKey {
  uint16_t word;         // the keystroke, when kWaitingKeyStores is set
  uint8_t held_flags;    // Shift, Ctrl and Alt as the event had them
  uint8_t parts;         // kWaitingKeyStores, kWaitingKeySetsFlags
  uint8_t break_vector;  // 0, or the break key's vector, posted with its word
};
inline constexpr uint8_t kWaitingKeyStores = 0x01;
inline constexpr uint8_t kWaitingKeySetsFlags = 0x02;
// Room for a paste of 4096 keys with a release event after each.
inline constexpr uint32_t kWaitingKeyCapacity = 8192;

struct KeyboardSignal {
  SharedSignal changed;                // wakes a program that sleeps in a key wait
  std::atomic<uint8_t> pending_break;  // 0, or the vector of a break key to deliver
  // The host's keys that came while the buffer was full, oldest first: a
  // ring of `waiting_count` entries from `waiting_head`.
  SharedLock waiting_lock;
  std::atomic<uint32_t> waiting_count;
  uint32_t waiting_head;
  WaitingKey waiting[kWaitingKeyCapacity];
};

struct SessionState {
  std::atomic<uint32_t> transcript_points;
  std::atomic<uint8_t> input_ended;
  std::atomic<uint8_t> sound_notice_said;  // the no-sound-device line, once a session
  // CLOCK_MONOTONIC milliseconds of the last empty key poll that any
  // program of the session made in the 640x480 graphics mode: what the
  // leading process's frontend shows the key-wait hint from.
  std::atomic<int64_t> graphics_key_poll_ms;
  int32_t owner_pid;
  uint16_t start_mode;  // the display mode the session began in
};

inline constexpr int kHandOverBlockBytes = 32;

struct ProgramArea {
  uint16_t next_free_segment;  // bottom of the free conventional memory
  uint16_t program_segment;    // data segment of the running program
  char command_tail[128];      // what followed the program name
};

struct MachineState {
  uint32_t magic;
  uint32_t layout_version;
  MachineSettings settings;
  uint8_t memory[kMemoryBytes];
  VgaState vga;
  ClockState clock;
  ToneQueueState tones;
  KeyboardSignal keyboard;
  SessionState session;
  ProgramArea program;
  // Raised whenever something a frontend shows or plays changes (text and
  // video memory, mode, cursor, colour table, tone entries); frontends sleep
  // on it instead of polling. See platform/machine/machine_changes.h.
  SharedSignal display_changes;
  // Odd while the running program writes the screen; see the rule above.
  std::atomic<uint32_t> screen_writes;
  uint8_t hand_over_block[kHandOverBlockBytes];
  CarriedFiles carried_files;  // the open files a hand-over passes on
  DosState dos;
};

}  // namespace korvanta
