// One title picture drawn as a start of the starter draws it: a fresh
// process makes a machine in the 640x480 mode whose drive C: is FOLDER,
// and times one ShowTitlePicture of NAME there, from the DOS open through
// every DOS read and the decode into the planes to the close. Prints the
// microseconds it took; bench/title_picture_frame.sh sets them against a
// 70 Hz frame.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/bios/video.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_files.h"
#include "platform/machine/machine.h"
#include "starter/title_picture_decoder.h"

int main(int argc, char** argv) {
  using namespace korvanta;
  if (argc != 3) {
    std::fprintf(stderr, "usage: title_picture_draw FOLDER NAME\n");
    return 2;
  }
  std::string error;
  const auto machine = Machine::create(MachineSettings{}, error);
  if (!machine) {
    std::fprintf(stderr, "title_picture_draw: %s\n", error.c_str());
    return 1;
  }
  DosState& dos = machine->state().dos;
  map_drive_folder(dos, kDriveC, argv[1]);
  dos.current_drive = kDriveC;
  // The length, as the starter takes it before the pictures.
  uint16_t handle = 0;
  uint32_t file_bytes = 0;
  if (dos_open(dos, argv[2], DosAccess::read, handle) != dos_code::kOk) {
    std::fprintf(stderr, "title_picture_draw: cannot open %s in %s\n", argv[2], argv[1]);
    return 1;
  }
  dos_file_length(dos, handle, file_bytes);
  dos_close(dos, handle);
  if (!set_video_mode(*machine, kVideoModeVga640x480)) {
    std::fprintf(stderr, "title_picture_draw: cannot set the 640x480 mode\n");
    return 1;
  }
  const PictureBlocks blocks = picture_blocks(file_bytes);
  // The starter's picture read buffer: 32001 cells of 16 bits.
  std::vector<uint8_t> buffer(32001 * 2);
  const auto start = std::chrono::steady_clock::now();
  ShowTitlePicture(*machine, argv[2], buffer, blocks.full_blocks, blocks.last_block_bytes);
  const auto end = std::chrono::steady_clock::now();
  std::printf("%.1f\n", std::chrono::duration<double, std::micro>(end - start).count());
  return 0;
}
