/*
 * Makes, joins and accesses the shared memory that is the machine. create() sizes a memfd, maps
 * it, constructs the state and powers it on; attach() maps an existing one and checks it but
 * leaves its contents alone. Both hand back a Machine holding this process's mapping, while its
 * hooks stay outside the shared state. Wider reads and writes are built from read8 and write8, so
 * the address wrap lives in one place.
 */
#include "platform/machine/machine.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/bios/bios_layout.h"
#include "platform/bios/vga_palette.h"
#include "platform/dos/dos_environment.h"
#include "platform/machine/detail/own_pid.h"
#include "platform/machine/kit_programs.h"
#include "platform/machine/monotonic_clock.h"

namespace korvanta {
namespace {

MachineState* map_state(int descriptor, std::string& error) {
  void* mapping = mmap(nullptr, sizeof(MachineState), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
  if (mapping == MAP_FAILED) {
    error = std::string("cannot map the machine: ") + std::strerror(errno);
    return nullptr;
  }
  return static_cast<MachineState*>(mapping);
}

}  // namespace

Machine::Machine(MachineState* state, int descriptor, bool owner)
    : state_(state), descriptor_(descriptor), owner_(owner) {}

// Removes this process's view only; another process's mapping of the same machine stays valid.
Machine::~Machine() { munmap(state_, sizeof(MachineState)); }

std::unique_ptr<Machine> Machine::create(const MachineSettings& settings, std::string& error) {
  // Closed on exec: only the exec of a kit program (a hand-over, a child
  // that joins) passes it on.
  int descriptor = memfd_create("korvanta-machine", MFD_CLOEXEC);
  if (descriptor < 0) {
    error = std::string("cannot make the machine's memory: ") + std::strerror(errno);
    return nullptr;
  }
  if (ftruncate(descriptor, sizeof(MachineState)) != 0) {
    error = std::string("cannot size the machine's memory: ") + std::strerror(errno);
    close(descriptor);
    return nullptr;
  }
  MachineState* state = map_state(descriptor, error);
  if (state == nullptr) {
    close(descriptor);
    return nullptr;
  }
  // The fresh mapping is zero-filled; construct the shared state in place
  // without clearing it again: a value-initialisation would write, and so
  // fault in, every page of the 1 MiB memory and the planes, which most
  // sessions never touch.
  new (state) MachineState;
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<Machine> machine(new Machine(state, descriptor, true));
  machine->power_on(settings);
  return machine;
}

std::unique_ptr<Machine> Machine::attach(int descriptor, std::string& error) {
  struct stat info {};
  // The size is checked before mapping, because touching a mapped page beyond the end of the file
  // would raise SIGBUS.
  if (fstat(descriptor, &info) != 0 || info.st_size != static_cast<off_t>(sizeof(MachineState))) {
    error = "the inherited machine descriptor " + std::to_string(descriptor) + " is not a machine";
    return nullptr;
  }
  MachineState* state = map_state(descriptor, error);
  if (state == nullptr) return nullptr;
  // The descriptor had to come through an exec with its close-on-exec flag clear; setting it again
  // keeps the next guest from inheriting the machine.
  keep_from_exec(descriptor);
  if (state->magic != kMachineMagic || state->layout_version != kMachineLayoutVersion) {
    // No Machine owns the mapping yet, so no destructor would release it.
    munmap(state, sizeof(MachineState));
    error = "the inherited machine was made by another build";
    return nullptr;
  }
  return std::unique_ptr<Machine>(new Machine(state, descriptor, false));
}

std::unique_ptr<Machine> Machine::attach_or_create(const MachineSettings& settings, std::string& error) {
  const char* text = std::getenv(kMachineFdVariable);
  // An unset or empty variable means a new machine. A malformed one is an error, so that a program
  // meant to join a session does not quietly start its own.
  if (text == nullptr || *text == '\0') return create(settings, error);
  int descriptor = -1;
  auto [end, parse_error] = std::from_chars(text, text + std::strlen(text), descriptor);
  // from_chars stops at the first character it cannot use, so "7x" parses as 7 and only the check
  // on `end` refuses it.
  if (parse_error != std::errc{} || *end != '\0' || descriptor < 0) {
    error = std::string(kMachineFdVariable) + " is not a descriptor number: " + text;
    return nullptr;
  }
  return attach(descriptor, error);
}

void Machine::power_on(const MachineSettings& settings) {
  MachineState& s = *state_;
  s.magic = kMachineMagic;
  s.layout_version = kMachineLayoutVersion;
  s.settings = settings;

  s.clock.mode = settings.clock;
  // The origin is the moment of power-on, so a real clock counts from about 0; programs that
  // attach later share it and read the same time.
  s.clock.real_origin_ns = monotonic_ns();
  s.clock.virtual_pit_ticks.store(0);

  s.session.owner_pid = detail::own_pid();
  install_bios(*this);
  install_dos_environment(*this);
  reset_vga_palette(s.vga);
  // Copied out of the BIOS data area, so it has to follow install_bios, which prepares that area.
  s.session.start_mode = bda8(kBdaVideoMode);
}

// Low byte first, as on the PC. Each byte wraps by itself: a word at 0xFFFFF takes its high byte
// from address 0.
uint16_t Machine::read16(uint32_t address) const {
  return static_cast<uint16_t>(read8(address) | (read8(address + 1) << 8));
}

void Machine::write16(uint32_t address, uint16_t value) {
  write8(address, static_cast<uint8_t>(value));
  write8(address + 1, static_cast<uint8_t>(value >> 8));
}

uint32_t Machine::read32(uint32_t address) const { return read16(address) | (uint32_t{read16(address + 2)} << 16); }

void Machine::write32(uint32_t address, uint32_t value) {
  write16(address, static_cast<uint16_t>(value));
  write16(address + 2, static_cast<uint16_t>(value >> 16));
}

// An entry is four bytes, offset before segment: vector 0x21 has its offset at 0x84 and its
// segment at 0x86.
Machine::FarPointer Machine::vector(uint8_t number) const {
  uint32_t entry = uint32_t{number} * 4;
  return {read16(entry + 2), read16(entry)};
}

void Machine::set_vector(uint8_t number, FarPointer handler) {
  uint32_t entry = uint32_t{number} * 4;
  write16(entry, handler.offset);
  write16(entry + 2, handler.segment);
}

}  // namespace korvanta
