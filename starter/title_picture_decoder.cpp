#include "starter/title_picture_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "console/error.h"
#include "platform/dos_codes.h"
#include "platform/dos_files.h"
#include "platform/screen_write.h"
#include "platform/vga.h"

namespace korvanta {
namespace {

// Bytes C1h-FFh repeat the byte after them (byte - C0h) times; C0h and
// everything below it stand for themselves.
constexpr uint8_t kRunCodeBase = 0xC0;
constexpr uint8_t kMapMaskAllPlanes = 0x0F;

// Map mask for the plane each plane state writes: 2, 1, 0, 3.
constexpr uint8_t kPlaneStateMask[] = {0x04, 0x02, 0x01, 0x08};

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

  // The next block into the buffer; false when the data has ended or a read
  // came back short.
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

  // The bytes of the block not decoded yet; `used` of them are now.
  std::span<const uint8_t> rest() const { return std::span<const uint8_t>(buffer_).subspan(position_, end_ - position_); }
  void take(size_t used) { position_ += static_cast<uint32_t>(used); }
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

// Video memory as the picture stream fills it: four plane lines on the same
// 80 bytes. A plane line is gathered here and written through the map mask
// in one go when it is full (or when the data ends inside it); the map mask
// changes at the end of each line, as the format has it.
class PlaneLineWriter {
 public:
  explicit PlaneLineWriter(Machine& machine) : machine_(machine) {
    select_planes(machine_, kPlaneStateMask[0]);
  }

  // Expands the codes of `codes` into plane lines and returns how many it
  // took: all of them, or all but a last run code whose byte to repeat is
  // still to come.
  size_t expand(std::span<const uint8_t> codes) {
    const uint8_t* code = codes.data();
    const uint8_t* const codes_end = code + codes.size();
    uint8_t* out = line_.data() + line_bytes_;
    uint8_t* const line_end = line_.data() + kPlaneLineBytes;
    // A literal is a run of one: the same steps for both, without a branch
    // on which it is. Most runs are short, so a short one stores only a few
    // bytes.
    const auto emit = [&](uint8_t value, int count) {
      std::memset(out, value, kShortRunBytes);
      if (count > kShortRunBytes) std::memset(out + kShortRunBytes, value, kRunMostBytes - kShortRunBytes);
      if (count < line_end - out) {
        out += count;
      } else {
        out = put_run(line_end, value, count - static_cast<int>(line_end - out));
      }
    };
    while (code + 1 < codes_end) {
      const uint8_t first = *code;
      const bool run = first > kRunCodeBase;
      const uint8_t value = run ? code[1] : first;
      code += run ? 2 : 1;
      emit(value, run ? first - kRunCodeBase : 1);
    }
    if (code < codes_end && *code <= kRunCodeBase) {
      *out++ = *code++;
      if (out == line_end) out = end_line();
    }
    line_bytes_ = static_cast<int>(out - line_.data());
    return static_cast<size_t>(code - codes.data());
  }

  // The byte after a run code that ended a block.
  void put_run(uint8_t value, int count) {
    line_bytes_ = static_cast<int>(put_run(line_.data() + line_bytes_, value, count) - line_.data());
  }

  // Writes the start of the plane line the data ended in.
  void finish() {
    if (line_bytes_ > 0) vga_memory_write_line(machine_, offset_, std::span(line_).first(static_cast<size_t>(line_bytes_)));
    line_bytes_ = 0;
  }

  static void select_planes(Machine& machine, uint8_t mask) {
    vga_port_write(machine, kPortSequencerIndex, kSequencerMapMask);
    vga_port_write(machine, kPortSequencerData, mask);
  }

 private:
  // A run of at most 63 may go on into the next plane lines. Each piece
  // stores a whole kRunMostBytes into the line (the slack behind it takes
  // what passes its end); the bytes past the run are written over by the
  // codes that follow before the line is written out.
  uint8_t* put_run(uint8_t* out, uint8_t value, int count) {
    uint8_t* const line_end = line_.data() + kPlaneLineBytes;
    if (out == line_end) out = end_line();
    while (count > 0) {
      std::memset(out, value, kRunMostBytes);
      const int now = std::min(count, static_cast<int>(line_end - out));
      out += now;
      count -= now;
      if (out == line_end) out = end_line();
    }
    return out;
  }

  // Writes the full line; returns where the next one starts.
  uint8_t* end_line() {
    vga_memory_write_line(machine_, offset_, std::span(line_).first<kPlaneLineBytes>());
    plane_state_ = (plane_state_ + 1) % kPlaneCount;
    // After the fourth plane the next scan line starts 80 bytes on; a
    // 16-bit offset, so it stays inside segment A000h.
    if (plane_state_ == 0) offset_ = static_cast<uint16_t>(offset_ + kPlaneLineBytes);
    select_planes(machine_, kPlaneStateMask[plane_state_]);
    return line_.data();
  }

  static constexpr size_t kRunMostBytes = 0xFF - kRunCodeBase;
  static constexpr int kShortRunBytes = 16;

  Machine& machine_;
  std::array<uint8_t, kPlaneLineBytes + kRunMostBytes> line_{};
  uint16_t offset_ = 0;     // where the current plane line starts
  int line_bytes_ = 0;
  int plane_state_ = 0;     // 0-3 for the plane states 1-4
};

// Block by block; a run code that ends a block takes its byte from the
// first byte of the next one, and no block means the data has ended.
void decode(BlockReader& reader, PlaneLineWriter& screen) {
  if (!reader.fill()) return;
  for (;;) {
    reader.take(screen.expand(reader.rest()));
    if (!reader.used_up()) {
      const uint8_t code = reader.next();
      if (!reader.fill()) return;
      screen.put_run(reader.next(), code - kRunCodeBase);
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
      PlaneLineWriter screen(machine);
      decode(reader, screen);
      screen.finish();
    }
    dos_close(dos, handle);
  }
  // Whatever stopped the drawing, the planes are left as the mode set them.
  PlaneLineWriter::select_planes(machine, kMapMaskAllPlanes);
}

}  // namespace korvanta
