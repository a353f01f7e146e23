// The machine as it lies in the shared mapping. Every program of a session
// (the first one, the interpreter it starts, the module it hands over to)
// maps this one structure, so it holds plain data and process-shared locks
// only: no pointers, no host handles.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "platform/carried_files.h"
#include "platform/dos_state.h"
#include "platform/machine_settings.h"
#include "platform/pc_constants.h"
#include "platform/shared_signal.h"

namespace korvanta {

inline constexpr uint32_t kMachineMagic = 0x4B4F5256;  // "KORV"
inline constexpr uint32_t kMachineLayoutVersion = 2;

struct VgaState {
  uint8_t planes[kPlaneCount][kPlaneBytes];
  uint8_t colour_table[256][3];      // 6-bit red, green, blue
  uint8_t attribute_palette[16];     // colour number -> colour table entry
  uint8_t border;
  uint8_t sequencer_index;
  uint8_t map_mask;
  uint8_t dac_read_index;
  uint8_t dac_write_index;
  uint8_t dac_read_component;        // 0, 1, 2: which of red, green, blue comes next
  uint8_t dac_write_component;
  uint8_t dac_write_latch[3];
};

struct ClockState {
  ClockMode mode;
  int64_t real_origin_ns;                 // CLOCK_MONOTONIC when the machine was made
  std::atomic<uint64_t> virtual_pit_ticks;
};

inline constexpr int kToneQueueCapacity = 32;

struct ToneEntry {
  uint16_t divisor;                 // 0: a silence
  uint32_t duration_sound_ticks;
};

struct ToneQueueState {
  pthread_mutex_t mutex;
  pthread_cond_t changed;
  ToneEntry entries[kToneQueueCapacity];
  uint32_t head;
  uint32_t count;
  uint64_t head_start_pit;          // when the entry at head began to sound
  uint64_t entries_played;
  uint16_t speaker_divisor;         // what the speaker does now; 0 off
};

// Wakes a program that sleeps in a key wait when a key arrives.
struct KeyboardSignal {
  pthread_mutex_t mutex;
  pthread_cond_t changed;
  std::atomic<uint32_t> sequence;
  std::atomic<uint8_t> pending_break;     // 0, or the vector of a break key to deliver
};

struct SessionState {
  std::atomic<uint32_t> transcript_points;
  std::atomic<uint8_t> input_ended;
  std::atomic<uint8_t> sound_notice_said;   // the no-sound-device line, once a session
  int32_t owner_pid;
  uint16_t start_mode;              // the display mode the session began in
};

inline constexpr int kHandOverBlockBytes = 32;

struct ProgramArea {
  uint16_t next_free_segment;       // bottom of the free conventional memory
  uint16_t program_segment;         // data segment of the running program
  char command_tail[128];           // what followed the program name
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
  // on it instead of polling. See platform/machine_changes.h.
  SharedSignal display_changes;
  uint8_t hand_over_block[kHandOverBlockBytes];
  CarriedFiles carried_files;       // the open files a hand-over passes on
  DosState dos;
};

}  // namespace korvanta
