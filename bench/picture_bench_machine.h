// A machine in the 640x480 mode whose drive C: is a temporary folder that
// holds KORV_001.DAT (the first title picture, encoded to its delivered
// size), for the decoder's measurements.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dos_drives.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "starter/title_picture_decoder.h"
#include "tools/picture/picture_encoder.h"
#include "tools/picture/title_art.h"

namespace korvanta {

inline constexpr uint64_t kFirstPictureFileBytes = 57082;

struct PictureBenchMachine {
  std::unique_ptr<Machine> machine;
  std::string folder;
  PictureBlocks blocks{};

  bool set_up() {
    std::string error;
    machine = Machine::create(MachineSettings{}, error);
    char pattern[] = "/tmp/korvanta-bench-XXXXXX";
    if (!machine || !mkdtemp(pattern)) return false;
    folder = pattern;
    const EncodedPicture encoded =
        encode_title_picture(kTitleArt[0].draw(), kTitleArt[0].file_name, kFirstPictureFileBytes);
    if (!encoded.ok()) return false;
    std::ofstream(folder + "/" + std::string(kTitleArt[0].file_name), std::ios::binary)
        .write(reinterpret_cast<const char*>(encoded.file.data()), static_cast<std::streamsize>(encoded.file.size()));
    map_drive_folder(machine->state().dos, kDriveC, folder);
    machine->state().dos.current_drive = kDriveC;
    blocks = picture_blocks(static_cast<uint32_t>(encoded.file.size()));
    return set_video_mode(*machine, kVideoModeVga640x480);
  }
  ~PictureBenchMachine() {
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
};

}  // namespace korvanta
