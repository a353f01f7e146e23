// What kind of PC the session emulates: set by the configuration file and
// KORVANTA_MACHINE, fixed for the whole session once the machine is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvanta {

enum class Adapter : uint8_t { vga, ega, cga, hercules, mda };
enum class ClockMode : uint8_t { real, virtual_time };
enum class FrontendKind : uint8_t { headless, terminal, window, web };

struct MachineSettings {
  Adapter adapter = Adapter::vga;
  bool mouse_driver = true;
  uint8_t floppy_drives = 1;
  bool coprocessor = true;
  uint8_t dos_major = 5;
  uint8_t dos_minor = 0;
  uint16_t memory_kb = 640;
  bool comspec = true;  // DOS's environment names the interpreter (COMSPEC)
  ClockMode clock = ClockMode::real;
  FrontendKind frontend = FrontendKind::headless;
};

// Applies "key=value,key=value" (the KORVANTA_MACHINE form) on top of
// `settings`. Returns an empty string on success, else one plain line that
// names the bad item.
std::string apply_machine_overrides(std::string_view text, MachineSettings& settings);

// A value a person set, as an error line quotes it: at most
// kShownValueChars characters, each byte that is no printable ASCII as
// \xNN, and a value cut short ends in "..." and its whole length, so that
// a long or binary value gives a short line that still names it.
inline constexpr std::size_t kShownValueChars = 40;
std::string shown_value(std::string_view value);

// True for an adapter that can show 640x480 in 16 colours (mode 12h).
bool adapter_has_vga_graphics(Adapter adapter);
// True for an adapter whose text mode is the monochrome mode 7.
bool adapter_is_monochrome(Adapter adapter);

}  // namespace korvanta
