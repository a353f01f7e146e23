/*
 * Turns colour numbers into planar bytes, one bit per pixel, in the plane-line order the format
 * compresses.
 */
#include "tools/picture/colour_picture.h"

namespace korvanta {

std::vector<uint8_t> picture_stream(const ColourPicture& picture) {
  std::vector<uint8_t> stream;
  stream.reserve(kPictureStreamBytes);
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int plane : kStreamPlaneOrder) {
      for (int column = 0; column < kPlaneLineBytes; ++column) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int colour = picture.at(column * 8 + bit, y);
          // The leftmost of eight pixels goes to bit 7: colour 5 there sets 80h in planes 2 and 0.
          byte = static_cast<uint8_t>(byte | (((colour >> plane) & 1) << (7 - bit)));
        }
        stream.push_back(byte);
      }
    }
  }
  return stream;
}

}  // namespace korvanta
