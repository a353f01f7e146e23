// The emulated PC of one session, shared by every program that runs on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/machine_state.h"

namespace korvanta {

class Frontend;
class ProcessContext;
class SpeakerSink;

// The environment variable that carries the mapping's descriptor to a child
// process or to the image a hand-over execs.
inline constexpr const char* kMachineFdVariable = "KORVANTA_MACHINE_FD";

// What a process does around a hand-over's exec of another image: suspend
// stops the threads it runs beside the program (the tone drainer, the
// frontend's) without restoring the host terminal; resume starts them again
// when the exec failed and the program goes on.
struct ExecHooks {
  std::function<void()> suspend;
  std::function<void()> resume;
};

// Turns a program module's packed image back into its host program, or
// gives nothing when the image is not a whole, sound one. It links a
// compression library, which the platform may not, so the program's
// composition root supplies it.
using ImageUnpacker = std::optional<std::vector<uint8_t>> (*)(std::span<const uint8_t> packed);

class Machine {
 public:
  // Makes a new machine in a fresh shared mapping, powered on: vectors, BIOS
  // data area, text mode 3 with a blank screen, standard palette.
  // Returns null and fills `error` when the host refuses the mapping.
  static std::unique_ptr<Machine> create(const MachineSettings& settings, std::string& error);
  // Maps the machine behind an inherited descriptor.
  static std::unique_ptr<Machine> attach(int descriptor, std::string& error);
  // Attaches when KORVANTA_MACHINE_FD names a machine, otherwise creates one.
  static std::unique_ptr<Machine> attach_or_create(const MachineSettings& settings, std::string& error);

  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The descriptor of the mapping; closed on exec but for the exec of a
  // kit program (platform/machine/kit_programs.h), so a hand-over keeps the machine.
  int descriptor() const { return descriptor_; }
  // True for the program that made the machine, false for one that attached.
  bool is_owner() const { return owner_; }

  MachineState& state() { return *state_; }
  const MachineState& state() const { return *state_; }
  const MachineSettings& settings() const { return state_->settings; }

  // Real-mode memory by segment:offset; the address wraps at 1 MiB as on a
  // PC with the A20 gate off, so no access can leave the memory.
  static uint32_t linear(uint16_t segment, uint16_t offset) {
    return ((uint32_t{segment} << 4) + offset) & (kMemoryBytes - 1);
  }
  uint8_t read8(uint32_t address) const { return state_->memory[address & (kMemoryBytes - 1)]; }
  void write8(uint32_t address, uint8_t value) { state_->memory[address & (kMemoryBytes - 1)] = value; }
  uint16_t read16(uint32_t address) const;
  void write16(uint32_t address, uint16_t value);
  uint32_t read32(uint32_t address) const;
  void write32(uint32_t address, uint32_t value);

  uint8_t bda8(uint16_t offset) const { return read8(kBiosDataArray + offset); }
  void set_bda8(uint16_t offset, uint8_t value) { write8(kBiosDataArray + offset, value); }
  uint16_t bda16(uint16_t offset) const { return read16(kBiosDataArray + offset); }
  void set_bda16(uint16_t offset, uint16_t value) { write16(kBiosDataArray + offset, value); }

  // Interrupt vector table.
  struct FarPointer {
    uint16_t segment;
    uint16_t offset;
    bool operator==(const FarPointer&) const = default;
  };
  FarPointer vector(uint8_t number) const;
  void set_vector(uint8_t number, FarPointer handler);

  // Process-local hooks: who shows the machine and who hears the speaker.
  // Not owned; the launcher keeps them alive for the program's lifetime.
  Frontend* frontend() const { return frontend_; }
  void set_frontend(Frontend* frontend) { frontend_ = frontend; }
  SpeakerSink* speaker_sink() const { return speaker_sink_; }
  void set_speaker_sink(SpeakerSink* sink) { speaker_sink_ = sink; }
  const ExecHooks& exec_hooks() const { return exec_hooks_; }
  void set_exec_hooks(ExecHooks hooks) { exec_hooks_ = std::move(hooks); }
  // Null: packed modules are refused as damaged.
  ImageUnpacker image_unpacker() const { return image_unpacker_; }
  void set_image_unpacker(ImageUnpacker unpacker) { image_unpacker_ = unpacker; }
  // What the services keep for the running program (platform/machine/process_context.h).
  ProcessContext* process_context() const { return process_context_; }
  void set_process_context(ProcessContext* context) { process_context_ = context; }

 private:
  Machine(MachineState* state, int descriptor, bool owner);
  void power_on(const MachineSettings& settings);

  MachineState* state_;
  int descriptor_;
  bool owner_;
  Frontend* frontend_ = nullptr;
  SpeakerSink* speaker_sink_ = nullptr;
  ExecHooks exec_hooks_;
  ImageUnpacker image_unpacker_ = nullptr;
  ProcessContext* process_context_ = nullptr;
};

}  // namespace korvanta
