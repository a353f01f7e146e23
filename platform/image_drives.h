// Disk images as drives. A drive mapped onto a FAT12 or FAT16 image file
// (setup_drives) answers every DOS call from the image, read-only, once
// the program has called this; without it the drive refuses every call
// (DOS error 5). The launcher calls it for the kit's host programs; the
// delivered starter (KORVANTA.EXE), whose size the manifest fixes, does
// not, and so carries none of the image code.
#pragma once

namespace korvanta {

void enable_image_drives();

}  // namespace korvanta
