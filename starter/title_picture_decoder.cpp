#include "starter/title_picture_decoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "console/error.h"
#include "platform/bios/screen_write.h"
#include "platform/bios/vga.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_files.h"

namespace korvanta {
namespace {

// Bytes C1h-FFh repeat the byte after them (byte - C0h) times; C0h and
// everything below it stand for themselves.
constexpr uint8_t kRunCodeBase = 0xC0;

// Map mask for the plane each plane state writes: 2, 1, 0, 3.
constexpr uint8_t kPlaneStateMask[] = {0x04, 0x02, 0x01, 0x08};

void select_planes(Machine& machine, uint8_t mask) {
  vga_sequencer_write(machine, kPortSequencerIndex, kSequencerMapMask);
  vga_sequencer_write(machine, kPortSequencerData, mask);
}

// The compressed data, one block at a time.
class BlockReader {
 public:
  BlockReader(DosState& dos, uint16_t handle, std::span<uint8_t> buffer, uint16_t full_blocks,
              uint16_t last_block_bytes)
      : dos_(dos), handle_(handle), buffer_(buffer), full_blocks_(full_blocks), last_block_bytes_(last_block_bytes) {}

  // Reads `count` bytes into the start of the buffer; false on a short read.
  bool read(uint32_t count) {
    uint32_t got = 0;
    const uint16_t code = dos_read(dos_, handle_, buffer_.first(count), got);
    position_ = 0;
    end_ = got;
    return code == dos_code::kOk && got == count;
  }

  // The next block into the buffer; false when the data has ended or the
  // read came back short.
  bool fill() {
    if (full_blocks_ > 0) {
      --full_blocks_;
      return read(kPictureBlockBytes);
    }
    const uint16_t count = last_block_bytes_;
    last_block_bytes_ = 0;
    return count > 0 && read(count);
  }

  bool used_up() const { return position_ >= end_; }
  uint8_t next() { return buffer_[position_++]; }

 private:
  DosState& dos_;
  uint16_t handle_;
  std::span<uint8_t> buffer_;
  uint16_t full_blocks_;
  uint16_t last_block_bytes_;
  uint32_t position_ = 0;
  uint32_t end_ = 0;
};

// Video memory as the picture stream fills it. The bytes of a plane line
// are gathered in a line buffer and go to A000h through the map mask in
// one write when the line is full; then the map mask moves on to the next
// plane, and after the fourth plane line the offset to the next scan line.
// Nothing reads video memory while a picture is drawn, so the planes end
// as a write per byte would leave them.
class PlaneLines {
 public:
  explicit PlaneLines(Machine& machine) : machine_(machine) { select_planes(machine_, kPlaneStateMask[0]); }

  void put(uint8_t value) {
    line_[used_++] = value;
    if (used_ == kPlaneLineBytes) end_line();
  }

  // A run may cross the end of a plane line and goes on in the next one.
  void put_run(uint8_t value, int count) {
    while (count > 0) {
      const int part = std::min(count, kPlaneLineBytes - used_);
      std::memset(line_ + used_, value, static_cast<size_t>(part));
      used_ += part;
      count -= part;
      if (used_ == kPlaneLineBytes) end_line();
    }
  }

  // The start of the plane line the data ended in.
  void finish() {
    if (used_ > 0)
      vga_memory_write_line(machine_, offset_, std::span<const uint8_t>(line_, static_cast<size_t>(used_)));
  }

 private:
  void end_line() {
    vga_memory_write_line(machine_, offset_, line_);
    used_ = 0;
    plane_state_ = (plane_state_ + 1) % kPlaneCount;
    // A 16-bit offset, so data past a screen wraps inside segment A000h.
    if (plane_state_ == 0) offset_ = static_cast<uint16_t>(offset_ + kPlaneLineBytes);
    select_planes(machine_, kPlaneStateMask[plane_state_]);
  }

  Machine& machine_;
  uint8_t line_[kPlaneLineBytes];
  int used_ = 0;         // bytes of the plane line so far
  uint16_t offset_ = 0;  // where the plane line starts
  int plane_state_ = 0;  // 0-3 for the plane states 1-4
};

// Block by block; a run code that ends a block takes its byte from the
// first byte of the next one, and no block means the data has ended.
void decode(BlockReader& reader, PlaneLines& screen) {
  if (!reader.fill()) return;
  for (;;) {
    const uint8_t code = reader.next();
    if (code > kRunCodeBase) {
      if (reader.used_up() && !reader.fill()) return;
      screen.put_run(reader.next(), code - kRunCodeBase);
    } else {
      screen.put(code);
    }
    if (reader.used_up() && !reader.fill()) return;
  }
}

}  // namespace

PictureBlocks picture_blocks(uint32_t file_bytes) {
  const uint32_t data_bytes = file_bytes > kPictureHeaderBytes ? file_bytes - kPictureHeaderBytes : 0;
  const uint32_t full_blocks = data_bytes / kPictureBlockBytes;
  if (full_blocks > std::numeric_limits<uint16_t>::max()) raise_error(error::kOutOfRange);
  return {static_cast<uint16_t>(full_blocks), static_cast<uint16_t>(data_bytes - full_blocks * kPictureBlockBytes)};
}

void ShowTitlePicture(Machine& machine, std::string_view file_name, std::span<uint8_t> picture_buffer,
                      uint16_t full_blocks, uint16_t last_block_bytes) {
  const size_t name_end = file_name.find('\0');
  if (name_end != std::string_view::npos) file_name = file_name.substr(0, name_end);

  DosState& dos = machine.state().dos;
  uint16_t handle = 0;
  if (picture_buffer.size() >= kPictureBlockBytes &&
      dos_open(dos, file_name, DosAccess::read, handle) == dos_code::kOk) {
    BlockReader reader(dos, handle, picture_buffer, full_blocks, last_block_bytes);
    if (reader.read(kPictureHeaderBytes)) {
      // The whole picture is one change of the screen: a frontend shows it
      // finished, and the lines' own marks cost nothing inside it.
      ScreenWrite write(machine);
      PlaneLines screen(machine);
      decode(reader, screen);
      screen.finish();
    }
    dos_close(dos, handle);
  }
  // Whatever stopped the drawing, the planes are left as the mode set them.
  select_planes(machine, kMapMaskPlanes);
}

}  // namespace korvanta
