// Interrupt 10h, the video BIOS: mode set and query, the cursor, the
// palette registers and colour table, and the display combination query
// that tells a VGA from older adapters.
#include <optional>

#include "platform/bios/detail/interrupt_services.h"
#include "platform/bios/screen_write.h"
#include "platform/bios/video.h"
#include "platform/dos/dos_string_output.h"
#include "platform/function_numbers.h"

namespace korvanta::detail {
namespace {

constexpr int kCursorPages = 8;
constexpr int kPaletteRegisters = 16;
// Register number 11h of the palette functions is the border (overscan).
constexpr uint8_t kBorderRegister = 0x11;
constexpr uint8_t kPaletteRegisterMask = 0x3F;
constexpr uint8_t kColourMask = 0x3F;
constexpr int kColourTableEntries = 256;

// The display combination code of a VGA with a colour monitor.
constexpr uint8_t kDisplayVgaColour = 0x08;
constexpr uint8_t kDisplayNone = 0x00;

bool has_palette_registers(const Machine& machine) {
  const Adapter adapter = machine.settings().adapter;
  return adapter == Adapter::vga || adapter == Adapter::ega;
}

bool is_vga(const Machine& machine) { return machine.settings().adapter == Adapter::vga; }

uint32_t far_address(uint16_t segment, uint16_t offset) { return Machine::linear(segment, offset); }

void set_cursor_of_page(Machine& machine, uint8_t page, uint8_t row, uint8_t column) {
  if (page >= kCursorPages) return;
  const auto slot = static_cast<uint16_t>(kBdaCursorPosition + 2 * page);
  machine.set_bda8(slot, column);
  machine.set_bda8(static_cast<uint16_t>(slot + 1), row);
}

void get_cursor_of_page(const Machine& machine, uint8_t page, Registers& registers) {
  const auto slot = static_cast<uint16_t>(kBdaCursorPosition + 2 * (page % kCursorPages));
  const uint8_t row = machine.bda8(static_cast<uint16_t>(slot + 1));
  registers.dx = static_cast<uint16_t>(row << 8 | machine.bda8(slot));
  registers.cx = cursor_shape(machine);
}

// AH = 10h. The functions that set registers or colours write the screen;
// the ones that read them change nothing a frontend shows.
bool sets_palette(uint8_t function) {
  return function <= palette_function::kSetAllRegisters || function == palette_function::kSetColour ||
         function == palette_function::kSetColourBlock;
}

void palette_service(Machine& machine, Registers& registers) {
  const uint8_t function = registers.al();
  std::optional<ScreenWrite> write;
  if (sets_palette(function)) write.emplace(machine);
  VgaState& vga = machine.state().vga;
  const bool palette = has_palette_registers(machine);
  const bool vga_only = is_vga(machine);
  uint32_t table = far_address(registers.es, registers.dx);
  switch (function) {
    case palette_function::kSetRegister:  // one register: BL, value BH
      if (!palette) return;
      if (registers.bl() < kPaletteRegisters) {
        vga.attribute_palette[registers.bl()] = static_cast<uint8_t>(registers.bh() & kPaletteRegisterMask);
      } else if (registers.bl() == kBorderRegister) {
        vga.border = registers.bh();
      }
      return;
    case palette_function::kSetBorder:  // border BH
      if (palette) vga.border = registers.bh();
      return;
    case palette_function::kSetAllRegisters:  // all sixteen registers and the border from ES:DX
      if (!palette) return;
      for (int i = 0; i < kPaletteRegisters; ++i) {
        vga.attribute_palette[i] = static_cast<uint8_t>(machine.read8(table + i) & kPaletteRegisterMask);
      }
      vga.border = machine.read8(table + kPaletteRegisters);
      return;
    case palette_function::kGetRegister:  // read register BL into BH
      if (vga_only && registers.bl() < kPaletteRegisters) {
        registers.set_bh(vga.attribute_palette[registers.bl()]);
      }
      return;
    case palette_function::kGetBorder:  // read the border into BH
      if (vga_only) registers.set_bh(vga.border);
      return;
    case palette_function::kGetAllRegisters:  // read all sixteen and the border to ES:DX
      if (!vga_only) return;
      for (int i = 0; i < kPaletteRegisters; ++i) machine.write8(table + i, vga.attribute_palette[i]);
      machine.write8(table + kPaletteRegisters, vga.border);
      return;
    case palette_function::kSetColour:  // colour table entry BX: red DH, green CH, blue CL
      if (!vga_only || registers.bx >= kColourTableEntries) return;
      vga.colour_table[registers.bx][0] = static_cast<uint8_t>(registers.dh() & kColourMask);
      vga.colour_table[registers.bx][1] = static_cast<uint8_t>((registers.cx >> 8) & kColourMask);
      vga.colour_table[registers.bx][2] = static_cast<uint8_t>(registers.cx & kColourMask);
      return;
    case palette_function::kSetColourBlock:  // CX entries from BX, three bytes each at ES:DX
      if (!vga_only) return;
      for (uint32_t n = 0; n < registers.cx && registers.bx + n < kColourTableEntries; ++n) {
        for (uint32_t part = 0; part < 3; ++part) {
          vga.colour_table[registers.bx + n][part] =
              static_cast<uint8_t>(machine.read8(table + 3 * n + part) & kColourMask);
        }
      }
      return;
    case palette_function::kGetColour: {  // read colour table entry BX into DH, CH, CL
      if (!vga_only || registers.bx >= kColourTableEntries) return;
      const uint8_t* entry = vga.colour_table[registers.bx];
      registers.dx = static_cast<uint16_t>((registers.dx & 0x00FF) | entry[0] << 8);
      registers.cx = static_cast<uint16_t>(entry[1] << 8 | entry[2]);
      return;
    }
    case palette_function::kGetColourBlock:  // read CX entries from BX to ES:DX
      if (!vga_only) return;
      for (uint32_t n = 0; n < registers.cx && registers.bx + n < kColourTableEntries; ++n) {
        for (uint32_t part = 0; part < 3; ++part) {
          machine.write8(table + 3 * n + part, vga.colour_table[registers.bx + n][part]);
        }
      }
      return;
    default:  // blinking (03h) and the rest: not kept by this machine
      return;
  }
}

}  // namespace

void video_service(Machine& machine, Registers& registers) {
  switch (registers.ah()) {
    case video_function::kSetMode:  // a mode the adapter cannot show is ignored, as the BIOS does
      set_video_mode(machine, registers.al());
      return;
    case video_function::kSetCursorShape:
      set_cursor_shape(machine, registers.cx);
      return;
    case video_function::kSetCursorPosition:
      set_cursor_of_page(machine, registers.bh(), registers.dh(), registers.dl());
      return;
    case video_function::kGetCursorPosition:
      get_cursor_of_page(machine, registers.bh(), registers);
      return;
    case video_function::kTeletypeOutput: {  // teletype output of AL
      const char character = static_cast<char>(registers.al());
      dos_write_console(machine, std::string_view(&character, 1));
      return;
    }
    case video_function::kGetMode:
      registers.set_al(current_video_mode(machine));
      registers.set_ah(static_cast<uint8_t>(machine.bda16(kBdaVideoColumns)));
      registers.set_bh(0);
      return;
    case video_function::kPalette:
      palette_service(machine, registers);
      return;
    case video_function::kDisplayCombination:
      // Only a VGA BIOS has the display combination functions; an older
      // BIOS leaves every register as it was.
      if (!is_vga(machine) || registers.al() > 0x01) return;
      if (registers.al() == 0x00) {
        registers.set_bl(kDisplayVgaColour);
        registers.set_bh(kDisplayNone);
      }
      registers.set_al(video_function::kDisplayCombinationAnswer);
      return;
    default:
      return;
  }
}

}  // namespace korvanta::detail
