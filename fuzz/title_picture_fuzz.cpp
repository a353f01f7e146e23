// Random files into the starter's title-picture decoder on a machine: it
// must neither crash nor write anywhere but the four planes, must leave
// the file closed and all planes enabled, and must leave the planes and the
// sequencer exactly as the plain reference decoder (one write per byte)
// leaves them from the same start. The first input byte picks the
// block counts: from the file's length as the starter computes them, or
// counts that promise more or less than the file holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios/video.h"
#include "platform/dos/dos_drives.h"
#include "platform/machine/machine.h"
#include "starter/title_picture_decoder.h"
#include "tests/support/reference_title_picture_decoder.h"

namespace korvanta {
namespace {

struct FuzzMachine {
  std::unique_ptr<Machine> machine;
  std::string file_path;
  std::vector<uint8_t> memory_before;
  std::vector<uint8_t> colours_before;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kPictureBlockBytes + 2);

  FuzzMachine() {
    std::string error;
    machine = Machine::create(MachineSettings{}, error);
    char pattern[] = "/tmp/korvanta-picture-fuzz-XXXXXX";
    if (!machine || !mkdtemp(pattern)) std::abort();
    map_drive_folder(machine->state().dos, kDriveC, pattern);
    machine->state().dos.current_drive = kDriveC;
    file_path = std::string(pattern) + "/KORV_001.DAT";
    if (!set_video_mode(*machine, kVideoModeVga640x480)) std::abort();
    const MachineState& state = machine->state();
    memory_before.assign(state.memory, state.memory + kMemoryBytes);
    const auto* colours = &state.vga.colour_table[0][0];
    colours_before.assign(colours, colours + sizeof state.vga.colour_table);
    folder = pattern;
  }
  ~FuzzMachine() { std::filesystem::remove_all(folder); }

  std::string folder;
};

FuzzMachine& fuzz_machine() {
  static FuzzMachine instance;
  return instance;
}

}  // namespace
}  // namespace korvanta

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvanta;
  if (size == 0) return 0;
  FuzzMachine& fuzz = fuzz_machine();
  {
    std::ofstream out(fuzz.file_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  PictureBlocks blocks = picture_blocks(static_cast<uint32_t>(size - 1));
  if (data[0] & 1) {
    blocks.full_blocks = static_cast<uint16_t>(data[0] >> 6);
    blocks.last_block_bytes = static_cast<uint16_t>((data[0] >> 1) * 2011 % kPictureBlockBytes);
  }
  VgaState& vga = fuzz.machine->state().vga;
  const std::vector<uint8_t> planes_before(&vga.planes[0][0], &vga.planes[0][0] + sizeof vga.planes);
  const uint8_t index_before = vga.sequencer_index;
  const uint8_t mask_before = vga.map_mask;
  reference::show_title_picture(*fuzz.machine, "KORV_001.DAT", fuzz.buffer, blocks.full_blocks,
                                blocks.last_block_bytes);
  const std::vector<uint8_t> planes_expected(&vga.planes[0][0], &vga.planes[0][0] + sizeof vga.planes);
  const uint8_t index_expected = vga.sequencer_index;
  std::memcpy(&vga.planes[0][0], planes_before.data(), planes_before.size());
  vga.sequencer_index = index_before;
  vga.map_mask = mask_before;
  ShowTitlePicture(*fuzz.machine, "KORV_001.DAT", fuzz.buffer, blocks.full_blocks, blocks.last_block_bytes);
  if (std::memcmp(&vga.planes[0][0], planes_expected.data(), planes_expected.size()) != 0) std::abort();
  if (vga.sequencer_index != index_expected) std::abort();

  const MachineState& state = fuzz.machine->state();
  if (std::memcmp(state.memory, fuzz.memory_before.data(), kMemoryBytes) != 0) std::abort();
  if (std::memcmp(&state.vga.colour_table[0][0], fuzz.colours_before.data(), fuzz.colours_before.size()) != 0) {
    std::abort();
  }
  if (state.vga.map_mask != 0x0F) std::abort();
  for (int handle = kFirstFileHandle; handle < kDosHandleCount; ++handle) {
    if (state.dos.handles[handle].in_use) std::abort();
  }
  return 0;
}
