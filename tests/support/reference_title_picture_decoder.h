// The plain title-picture decoder, one video-memory write per picture byte
// and the map mask changed at each plane line's end, exactly as the
// picture format describes it. The starter's own decoder
// (starter/title_picture_decoder.h) writes whole plane lines; the tests and
// the fuzz target hold it to the planes and registers this one leaves.
// Header only, so that the tests and the fuzz target take it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/bios/vga.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_files.h"
#include "platform/machine/machine.h"
#include "platform/pc_constants.h"
#include "starter/title_picture_decoder.h"

namespace korvanta::reference {

inline constexpr uint8_t kRunCodeBase = 0xC0;
inline constexpr uint8_t kPlaneStateMask[] = {0x04, 0x02, 0x01, 0x08};

class BlockReader {
 public:
  BlockReader(DosState& dos, uint16_t handle, std::span<uint8_t> buffer, uint16_t full_blocks,
              uint16_t last_block_bytes)
      : dos_(dos), handle_(handle), buffer_(buffer), full_blocks_(full_blocks), last_block_bytes_(last_block_bytes) {}

  bool read(uint32_t count) {
    uint32_t got = 0;
    const uint16_t code = dos_read(dos_, handle_, buffer_.first(count), got);
    position_ = 0;
    end_ = got;
    return code == dos_code::kOk && got == count;
  }
  bool fill() {
    if (full_blocks_ > 0) {
      --full_blocks_;
      return read(kPictureBlockBytes);
    }
    if (last_block_bytes_ > 0) {
      const uint16_t count = last_block_bytes_;
      last_block_bytes_ = 0;
      return read(count);
    }
    return false;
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

inline void select_planes(Machine& machine, uint8_t mask) {
  vga_port_write(machine, kPortSequencerIndex, kSequencerMapMask);
  vga_port_write(machine, kPortSequencerData, mask);
}

class PlaneLineWriter {
 public:
  explicit PlaneLineWriter(Machine& machine) : machine_(machine) { select_planes(machine_, kPlaneStateMask[0]); }

  void put(uint8_t value) {
    vga_memory_write(machine_, offset_, value);
    ++offset_;
    if (++line_bytes_ < kPlaneLineBytes) return;
    line_bytes_ = 0;
    plane_state_ = (plane_state_ + 1) % kPlaneCount;
    if (plane_state_ != 0) offset_ = static_cast<uint16_t>(offset_ - kPlaneLineBytes);
    select_planes(machine_, kPlaneStateMask[plane_state_]);
  }

 private:
  Machine& machine_;
  uint16_t offset_ = 0;
  int line_bytes_ = 0;
  int plane_state_ = 0;
};

inline void decode(Machine& machine, BlockReader& reader) {
  PlaneLineWriter screen(machine);
  if (!reader.fill()) return;
  for (;;) {
    const uint8_t code = reader.next();
    if (code > kRunCodeBase) {
      if (reader.used_up() && !reader.fill()) return;
      const uint8_t value = reader.next();
      for (int count = code - kRunCodeBase; count > 0; --count) screen.put(value);
    } else {
      screen.put(code);
    }
    if (reader.used_up() && !reader.fill()) return;
  }
}

// ShowTitlePicture's contract, decoded byte by byte.
inline void show_title_picture(Machine& machine, std::string_view file_name, std::span<uint8_t> picture_buffer,
                               uint16_t full_blocks, uint16_t last_block_bytes) {
  const size_t name_end = file_name.find('\0');
  if (name_end != std::string_view::npos) file_name = file_name.substr(0, name_end);
  DosState& dos = machine.state().dos;
  uint16_t handle = 0;
  if (picture_buffer.size() >= kPictureBlockBytes &&
      dos_open(dos, file_name, DosAccess::read, handle) == dos_code::kOk) {
    BlockReader reader(dos, handle, picture_buffer, full_blocks, last_block_bytes);
    if (reader.read(kPictureHeaderBytes)) decode(machine, reader);
    dos_close(dos, handle);
  }
  select_planes(machine, 0x0F);
}

}  // namespace korvanta::reference
